#pragma once

#include "action_sequence.h"
#include "app_context.h"
#include "auth_check_state.h"
#include "entities/check_in_out_guest.h"
#include "entities/guest.h"
#include "entities/guest_list_element.h"
#include "guest_list_model.h"
#include "pending_check_ins.h"
#include "services/check_in_service.h"
#include "snackbar_manager_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(tallivo::Guest)

namespace tallivo {

// One row of the guest search results: the guest's name button and, while expanded, the
// registration's persons with four check-in/out buttons. The row shows no outcome itself; it
// reports through `success` (badge path, empty when none) and `failure` (message). While a
// check-in/out of its guest is on its way, the row says so and its buttons send nothing.
class GuestDropdownState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
    // A tallivo::Guest.
    Q_PROPERTY(QVariant guest READ guestVariant WRITE setGuestVariant NOTIFY guestChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(QString label READ label NOTIFY guestChanged)
    Q_PROPERTY(tallivo::GuestListModel *guestListElements READ guestListElements CONSTANT)
    // A check-in/out of this guest is on its way; which button sent it, and what the row says.
    Q_PROPERTY(bool isPending READ isPending NOTIFY pendingChanged)
    Q_PROPERTY(int pendingAction READ pendingAction NOTIFY pendingChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY pendingChanged)
public:
    enum Action { NoAction, CheckInSelected, CheckInAll, CheckOutSelected, CheckOutAll };
    Q_ENUM(Action)

    explicit GuestDropdownState(QObject *parent = nullptr);
    ~GuestDropdownState() override;

    AppContext *context() const { return m_context; }
    void setContext(AppContext *context);

    const Guest &guest() const { return m_guest; }
    void setGuest(const Guest &guest);
    QVariant guestVariant() const { return QVariant::fromValue(m_guest); }
    void setGuestVariant(const QVariant &guest);
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    QString label() const;
    GuestListModel *guestListElements() const { return m_guestListElements; }

    const QList<CheckInOutGuest> &checkinGuests() const { return m_checkinGuests; }
    const QList<CheckInOutGuest> &checkoutGuests() const { return m_checkoutGuests; }
    // Requests sent and not yet answered.
    int pendingRequests() const { return m_pendingRequests; }
    bool isPending() const { return pendingRequest() != nullptr; }
    int pendingAction() const;
    QString pendingText() const;
    // How long a request waits for its answer before the row says that the server is slow; the
    // request itself waits on. Tests put in their own.
    void setSlowAfterMs(int milliseconds) { m_slowAfterMs = milliseconds; }
    // The requests on their way of the host's rows, given before the row sends any; without one,
    // the row keeps its own.
    void setPendingCheckIns(std::shared_ptr<PendingCheckIns> pending);
    // The host's actions: an outcome that arrives after a newer one has started goes to a banner
    // instead of the host. Without one, every outcome goes to the host.
    void setActionSequence(std::shared_ptr<ActionSequence> sequence) {
        m_actions = std::move(sequence);
    }

    // One drawing of the row by its host: while expanded, the persons are made afresh (and their
    // ticks with them). Called by the host at every redraw; also when guest or isExpanded change.
    Q_INVOKABLE void draw();

    void buildCheckInLists(bool selectedOnly);
    void buildCheckOutLists(bool selectedOnly);
    bool canCheckInOrOut() const;
    // Sends nothing while a check-in/out of the guest is on its way. action: the button pressed.
    QCoro::Task<void> checkInOutCurrentLists(Action action = NoAction);
    void onSuccess(const QString &labelPath);
    void onFailure(const QString &message);

    Q_INVOKABLE void onSelectPressed();
    Q_INVOKABLE void onCheckInSelectedPressed();
    Q_INVOKABLE void onCheckInAllPressed();
    Q_INVOKABLE void onCheckOutSelectedPressed();
    Q_INVOKABLE void onCheckOutAllPressed();

    // The host no longer lists this row. It goes away at once, or once its last pending request
    // has reported, so that no outcome is lost.
    void retire();

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void contextChanged();
    void guestChanged();
    void isExpandedChanged();
    void pendingChanged();
    void select(const QVariant &guest);
    void success(const QString &labelPath);
    void failure(const QString &message);

private:
    struct Outcome {
        bool succeeded;
        QString text;   // badge path on success, message on failure
        QString notice; // a grey banner beside a success
    };
    // What the row makes of the answer; starts the session check on an expired token.
    Outcome judge(const CheckInOutAnswer &answer, bool checksIn, bool checksOut);
    void buildLists(bool checkedIn, bool selectedOnly);
    void press(Action action, bool checkedIn, bool selectedOnly);
    const PendingCheckIns::Request *pendingRequest() const;
    void requestFinished(const QString &guestId);

    QPointer<AppContext> m_context;
    std::shared_ptr<ActionSequence> m_actions;
    std::shared_ptr<PendingCheckIns> m_pending;
    QMetaObject::Connection m_pendingConnection;
    QTimer m_slowTimer;
    int m_slowAfterMs;
    std::optional<CheckInService> m_checkInService;
    Guest m_guest;
    bool m_isExpanded = false;
    bool m_complete = true;
    bool m_retired = false;
    int m_pendingRequests = 0;
    GuestListModel *m_guestListElements;
    QList<CheckInOutGuest> m_checkinGuests;
    QList<CheckInOutGuest> m_checkoutGuests;
};

} // namespace tallivo
