#pragma once

#include "app_context.h"
#include "auth_check_state.h"
#include "badge_printer.h"
#include "entities/event.h"
#include "entities/guest.h"
#include "guest_dropdown_state.h"
#include "guest_results_model.h"
#include "result_feedback.h"
#include "services/domain_service.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "snackbar_manager_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tallivo {

// State of the SEARCH tab: the current events, the guest search and the outcome views of the
// result rows' check-ins and check-outs. The newest action decides what is shown: an event list
// or a search answered after a newer one started is dropped, and the outcome of a row's
// check-in/out that a newer search, reset or check-in/out overtook is told in a banner.
class SearchPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QString selectedEventId READ selectedEventId NOTIFY stateChanged)
    // Told only when the offered events change: the event select's list is not touched by the
    // state updates of searches and outcomes (an open list stays as it is).
    Q_PROPERTY(QVariantList eventItems READ eventItems NOTIFY eventItemsChanged)
    Q_PROPERTY(bool hasEvents READ hasEvents NOTIFY stateChanged)
    // The search field's text (the field writes it as the user types; the state empties it).
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(tallivo::GuestResultsModel *guests READ guests CONSTANT)
    // Why the last search has no results to show; empty when it had an answer (which may be
    // empty: no guest matched).
    Q_PROPERTY(QString searchFailure READ searchFailure NOTIFY stateChanged)
    Q_PROPERTY(QString expandedGuestId READ expandedGuestId NOTIFY stateChanged)
    Q_PROPERTY(bool showsError READ showsError NOTIFY stateChanged)
    Q_PROPERTY(bool showsSuccess READ showsSuccess NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(QString labelPath READ labelPath NOTIFY stateChanged)
    Q_PROPERTY(tallivo::ResultFeedback *feedback READ feedback CONSTANT)
public:
    static const QString noEventsText;
    // Shown text of an offered event that has no displayName.
    static const QString unnamedEventText;
    // Causes of a failed search that the shared connection texts do not cover.
    static const QString unexpectedAnswerText;
    static const QString unsendableEventText;
    static const QString unexpectedFailureText;
    static QString serverErrorText(int statusCode);
    // The text in place of the results of a failed search.
    static QString searchFailedText(const QString &cause);
    // That text for the failure a search threw; the failure's details go to the console.
    static QString describeSearchFailure(std::exception_ptr fault);

    explicit SearchPageState(QObject *parent = nullptr);
    ~SearchPageState() override;

    AppContext *context() const { return m_context; }
    void setContext(AppContext *context);

    QString selectedEventId() const { return m_selectedEventId; }
    QVariantList eventItems() const { return m_eventItems; }
    bool hasEvents() const { return !m_events.isEmpty(); }
    const QList<Event> &events() const { return m_events; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    GuestResultsModel *guests() const { return m_guests; }
    QString searchFailure() const { return m_searchFailure; }
    QString expandedGuestId() const { return m_expandedGuestId; }
    bool showsError() const { return m_showsError; }
    bool showsSuccess() const { return m_showsSuccess; }
    QString errorMessage() const { return m_errorMessage; }
    QString labelPath() const { return m_labelPath; }
    // Sound and tint of a row's check-in/out outcome.
    ResultFeedback *feedback() const { return m_feedback; }

    // The present instant in microseconds since the Unix epoch; tests put in a fixed clock.
    void setClock(std::function<qint64()> nowMicroseconds);
    // How long a row's check-in/out waits before the row says that the server is slow (for the
    // rows made from now on); tests put in their own.
    void setSlowAfterMs(int milliseconds) { m_slowAfterMs = milliseconds; }
    // Offered: status "OK", not "OFFLINE", and when dated, end + 7 days strictly after now.
    static bool isEventOffered(const Event &event, qint64 nowMicroseconds);

    // Start-up work: loads the events. Runs once, when the component is complete (or when a
    // test calls it).
    Q_INVOKABLE void start();

    QCoro::Task<void> initDropDowns();
    QCoro::Task<void> loadGuests();
    // The search field's submit. The submitted text itself is not used: the search reads the field.
    Q_INVOKABLE void onSearchSubmitted();
    Q_INVOKABLE void onEventSelectionChanged(const QString &eventId);
    void openCheckin(const Guest &guest);
    Q_INVOKABLE void showSuccess(const QString &labelPath);
    Q_INVOKABLE void showError(const QString &message);
    Q_INVOKABLE void onResetButtonPressed();
    Q_INVOKABLE void onReloadEventsButtonPressed();
    Q_INVOKABLE void onPrintLabelButtonPressed();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void contextChanged();
    void searchTextChanged();
    void eventItemsChanged();
    // One state update: the view redraws after it.
    void stateChanged();

private:
    // Ends one state update: tells the view and draws the result rows again.
    void stateUpdated();
    GuestDropdownState *makeRow(const Guest &guest);
    bool isRowExpanded(const Guest &guest) const;
    void startCheckTokenValidity();

    QPointer<AppContext> m_context;
    std::optional<EventService> m_eventService;
    std::optional<GuestService> m_guestService;
    std::optional<DomainService> m_domainService;
    std::function<qint64()> m_now;
    // Shared with the result rows, which outlive their results while a request is pending.
    std::shared_ptr<ActionSequence> m_actions;
    std::shared_ptr<PendingCheckIns> m_pendingCheckIns;
    int m_slowAfterMs;
    quint64 m_latestEventLoad = 0;
    quint64 m_latestSearch = 0;

    QString m_selectedEventId;
    QVariantList m_eventItems;
    QString m_searchText;
    QList<Event> m_events;
    GuestResultsModel *m_guests;
    QString m_searchFailure;
    BadgePrinter *m_badgePrinter;
    ResultFeedback *m_feedback;
    QString m_expandedGuestId;
    bool m_showsError = false;
    bool m_showsSuccess = false;
    QString m_errorMessage;
    QString m_labelPath;
    bool m_started = false;
};

} // namespace tallivo
