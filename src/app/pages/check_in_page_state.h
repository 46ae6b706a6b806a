#pragma once

#include "app_context.h"
#include "auth_check_state.h"
#include "badge_printer.h"
#include "entities/check_in_out_guest.h"
#include "entities/checkin_mode.h"
#include "entities/escort_checkin_mode.h"
#include "entities/guest_info.h"
#include "entities/scanner_settings.h"
#include "guest_list_model.h"
#include "net/http_client.h"
#include "result_feedback.h"
#include "snackbar_manager_state.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

namespace tallivo {

// The CHECKIN tab: a scanned ticket text becomes a lookup of the visitor information, then either
// the guest list for a manual choice or an automatic check-in/out, depending on the scanner
// settings read at every scan. Requests are not serialised, but the newest action decides the
// view. A scan is an order all the same: a lookup answered after a newer scan or a reset still
// goes on to its automatic check-in/out, and whatever becomes of it (checked in or out, refused,
// not carried out) is told in a banner naming the ticket. A ticket whose
// check-in/out has just completed (or is still on its way) is held back from a second read for
// the guard time chosen on the SETTINGS tab: a trigger pressed twice, or a ticket held up twice,
// must not check the guest in and at once out again.
class CheckInPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(tallivo::AuthCheckState *authCheck READ authCheck WRITE setAuthCheck NOTIFY
                   authCheckChanged)
    Q_PROPERTY(tallivo::SnackbarManagerState *snackbarManager READ snackbarManager WRITE
                   setSnackbarManager NOTIFY snackbarManagerChanged)
    Q_PROPERTY(QString scanText READ scanText WRITE setScanText NOTIFY scanTextChanged)
    Q_PROPERTY(tallivo::GuestListModel *guestList READ guestList CONSTANT)
    Q_PROPERTY(bool showsGuestInfo READ showsGuestInfo NOTIFY showsGuestInfoChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(bool showsSuccess READ showsSuccess NOTIFY showsSuccessChanged)
    Q_PROPERTY(bool showsError READ showsError NOTIFY showsErrorChanged)
    Q_PROPERTY(bool hasGuestRows READ hasGuestRows NOTIFY hasGuestRowsChanged)
    Q_PROPERTY(QString labelPath READ labelPath NOTIFY labelPathChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString eventInternalNote READ eventInternalNote NOTIFY eventInternalNoteChanged)
    Q_PROPERTY(QString internalNote READ internalNote NOTIFY internalNoteChanged)
    // A line under the success view or the guest list: a badge that cannot be printed, or what
    // became of an attempt whose outcome was unknown.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    // The guest list's check-in/out is on its way: its buttons send nothing more meanwhile.
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    // Empty, or the line that tells that the server has not answered the pending request yet.
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY waitingTextChanged)
    Q_PROPERTY(int maxScanLength READ maxScanLength CONSTANT)
    Q_PROPERTY(tallivo::ResultFeedback *feedback READ feedback CONSTANT)
public:
    // Failure texts of causes that the screen's own checks do not name.
    static const QString answerLostText;
    static const QString unsendableCodeText;
    // Grey banners of a scan that the repeat guard holds back.
    static const QString justProcessedText;
    static const QString beingProcessedText;
    // The line shown while a request waits longer than the slow-answer delay.
    static const QString waitingForServerText;
    // Why a scan overtaken by a newer one was not carried out.
    static const QString overtakenText;
    static const QString badgeUnavailableText;
    static const QString scanTooLongText;
    // Longer than any ticket's text: the field takes no more, and a scan this long was cut.
    static constexpr int maximumScanLength = 2048;
    // The banner of a scan that was not carried out.
    static QString notProcessedText(const QString &code, const QString &guest,
                                    const QString &reason);

    explicit CheckInPageState(QObject *parent = nullptr);
    ~CheckInPageState() override;

    // The ticket code: what follows the first "checkin/" up to the first "?" of the whole text
    // (or the end); empty without "checkin/". Throws a Failure when that "?" stands before the
    // code's start, so that the text cannot be cut.
    static QString extractCodeOldPattern(const QString &scannedText);

    AppContext *context() const { return m_context; }
    void setContext(AppContext *context);
    AuthCheckState *authCheck() const { return m_authCheck; }
    void setAuthCheck(AuthCheckState *authCheck);
    SnackbarManagerState *snackbarManager() const { return m_snackbarManager; }
    void setSnackbarManager(SnackbarManagerState *manager);

    QString scanText() const { return m_scanText; }
    void setScanText(const QString &text);
    GuestListModel *guestList() const { return m_guestList; }
    bool showsGuestInfo() const { return m_showsGuestInfo; }
    bool isProcessing() const { return m_isProcessing; }
    bool showsSuccess() const { return m_showsSuccess; }
    bool showsError() const { return m_showsError; }
    bool hasGuestRows() const { return !m_guestList->isEmpty(); }
    QString labelPath() const { return m_labelPath; }
    QString errorMessage() const { return m_errorMessage; }
    QString eventInternalNote() const { return m_eventInternalNote; }
    QString internalNote() const { return m_internalNote; }
    QString notice() const { return m_notice; }
    bool isSending() const;
    QString waitingText() const;
    int maxScanLength() const { return maximumScanLength; }
    ResultFeedback *feedback() const { return m_feedback; }
    // How long a request may wait before the view says that the server has not answered yet.
    void setSlowAnswerDelay(int milliseconds) { m_slowTimer->setInterval(milliseconds); }
    // Milliseconds on a monotonic clock, for the repeat guard; tests put in their own.
    void setMonotonicClock(std::function<qint64()> nowMilliseconds);

    CheckinMode checkinMode() const { return m_checkinMode; }
    EscortCheckinMode escortCheckinMode() const { return m_escortCheckinMode; }
    const std::optional<GuestInfo> &guestInfo() const { return m_guestInfo; }
    const QList<CheckInOutGuest> &checkinGuests() const { return m_checkinGuests; }
    const QList<CheckInOutGuest> &checkoutGuests() const { return m_checkoutGuests; }
    QString scannedCode() const { return m_scannedCode; }

    // What the view calls. A submit while the failure view is shown does nothing.
    Q_INVOKABLE void submitScan(const QString &scannedText);
    Q_INVOKABLE void onResetButtonPressed() { resetCheckInPage(); }
    Q_INVOKABLE void onShowTicketDetailsPressed();
    Q_INVOKABLE void onCheckInPressed();
    Q_INVOKABLE void onCheckOutPressed();
    Q_INVOKABLE void onCheckInAllPressed();
    Q_INVOKABLE void onCheckOutAllPressed();
    Q_INVOKABLE void onPrintLabelButtonPressed();

    // The scan and its follow-ups; tests wait for them.
    QCoro::Task<void> onScanSubmitted(QString scannedText);
    QCoro::Task<HttpResponse> getGuestInfo(QString code);
    QCoro::Task<void> checkInOutCurrentLists();
    QCoro::Task<void> checkInAll();
    QCoro::Task<void> checkOutAll();
    QCoro::Task<void> checkInOutAll();
    QCoro::Task<void> checkInMainGuest();
    QCoro::Task<void> checkOutMainGuest();
    QCoro::Task<void> checkInOutMainGuest();
    QCoro::Task<void> printLabel();

    static QList<GuestListElement> getGuestList(const GuestInfo &info);
    void buildCheckInAndOutLists(bool checkIn, bool checkOut, bool mainGuestOnly);
    void buildSelectedCheckInLists();
    void buildSelectedCheckOutLists();
    bool canCheckIn();
    bool canCheckOut();
    bool canCheckInOrOut();

    void displayGuestInfo();
    void showError(const QString &message);
    void clearError();
    void resetCheckInPage();
    void resetSuccessCheckInPage();

signals:
    void contextChanged();
    void authCheckChanged();
    void snackbarManagerChanged();
    void scanTextChanged();
    // Each view property has its own signal, sent only when its value changed, so that a state
    // update re-evaluates only the view's bindings that it concerns.
    void showsGuestInfoChanged();
    void isProcessingChanged();
    void showsSuccessChanged();
    void showsErrorChanged();
    void hasGuestRowsChanged();
    void labelPathChanged();
    void errorMessageChanged();
    void eventInternalNoteChanged();
    void internalNoteChanged();
    void noticeChanged();
    void isSendingChanged();
    void waitingTextChanged();
    // After the signals of a state update that changed any of the view properties above.
    void viewChanged();
    // The view gives the scan field the keyboard focus.
    void focusScanFieldRequested();

private:
    // Every scan, reset and check-in/out is a new action; an answer to an older one no longer
    // decides the view.
    quint64 beginAction();
    bool isCurrentAction(quint64 action) const;
    QString guestNameForBanner() const;
    // A check-in/out outcome that arrived after a newer action: a banner naming the guest.
    void reportLateOutcome(const QString &guest, bool checksIn, bool checksOut,
                           const QString &failureText, const QString &addition = {});
    void reportNotProcessed(const QString &code, const QString &guest, const QString &reason);

    // What a lookup leads to, by the registration's size and the modes read at its scan.
    struct FollowUp {
        enum Kind { nothing, showList, automatic } kind = nothing;
        bool checkIn = false;
        bool checkOut = false;
        bool mainGuestOnly = false;
    };
    static FollowUp followUpOf(qint64 visitorCount, const ScannerSettings &modes);
    // One check-in/out request: the ticket, the name for banners and the two lists.
    struct Order {
        QString code;
        QString guest;
        QList<CheckInOutGuest> checkin;
        QList<CheckInOutGuest> checkout;
    };
    static void fillLists(const QList<GuestListElement> &rows, bool checkIn, bool checkOut,
                          bool mainGuestOnly, Order &order);
    // Empty when the order may go; otherwise the refusal's text.
    static QString refusalOf(const Order &order, bool checkIn, bool checkOut);
    // Sends the order; the outcome takes the view while `action` is the newest one, and becomes a
    // banner otherwise (at once with action 0).
    QCoro::Task<void> sendOrder(Order order, quint64 action);
    // The lookup's answer as far as it concerns every scan: the registration's object, or a
    // failure thrown.
    Json readLookupAnswer(const HttpResponse &response);
    QCoro::Task<void> finishOvertakenScan(QString code, ScannerSettings modes,
                                          std::optional<GuestInfo> info, std::exception_ptr fault);
    QCoro::Task<void> runAutomatic(bool checkIn, bool checkOut, bool mainGuestOnly);
    void startFollowUp(const FollowUp &followUp);
    void startCheckTokenValidity();
    static CheckInOutGuest itemForRow(qsizetype row);

    // The slow-answer line belongs to the newest action's pending request.
    void awaitAnswerFor(quint64 action);
    void answerCameFor(quint64 action);

    // A ticket whose last check-in/out was sent but got no answer to judge: what it asked for.
    struct UnknownOutcome {
        QList<CheckInOutGuest> checkin;
        QList<CheckInOutGuest> checkout;
    };
    // What the lookup shows of that attempt: through, not through, or in part.
    static QString unknownOutcomeNotice(const UnknownOutcome &attempt,
                                        const QList<GuestListElement> &rows);

    // The view properties as last announced.
    struct ShownView {
        bool showsGuestInfo = false;
        bool isProcessing = false;
        bool showsSuccess = false;
        bool showsError = false;
        bool hasGuestRows = false;
        QString labelPath;
        QString errorMessage;
        QString eventInternalNote;
        QString internalNote;
        QString notice;
        bool isSending = false;
        QString waitingText;
    };
    // Announces what changed in the view since the last call.
    void notifyView();

    // The repeat guard's memory of one ticket code.
    struct RecentCheckInOut {
        qint64 completedAt = -1; // the last success; -1 when none counts
        qint64 sentAt = -1;      // the last request sent
        int pending = 0;         // requests still on their way
        // Lookups on their way: the same ticket again meanwhile would check in or out twice,
        // once for each scan, now that an overtaken lookup goes on to its check-in/out.
        int lookups = 0;
    };
    void noteCheckInOutSent(const QString &code);
    void noteCheckInOutFinished(const QString &code, bool succeeded);
    void noteLookupSent(const QString &code);
    void noteLookupFinished(const QString &code);
    // The banner text when a scan of the code is held back; empty when it goes through.
    QString repeatGuardText(const QString &code, int guardSeconds);

    QPointer<AppContext> m_context;
    QPointer<AuthCheckState> m_authCheck;
    QPointer<SnackbarManagerState> m_snackbarManager;
    BadgePrinter *m_badgePrinter;
    GuestListModel *m_guestList;
    ResultFeedback *m_feedback;
    QElapsedTimer m_monotonic;
    std::function<qint64()> m_now;
    QHash<QString, RecentCheckInOut> m_recent;
    QHash<QString, UnknownOutcome> m_unknownOutcomes;
    QTimer *m_slowTimer;
    quint64 m_waitingAction = 0; // whose request the slow-answer line concerns
    bool m_serverSlow = false;
    quint64 m_sendingAction = 0; // whose check-in/out is on its way

    quint64 m_latestAction = 0;
    CheckinMode m_checkinMode = CheckinMode::checkInAndOut;
    EscortCheckinMode m_escortCheckinMode = EscortCheckinMode::manualSelection;
    QString m_scanText;
    std::optional<GuestInfo> m_guestInfo;
    QList<CheckInOutGuest> m_checkinGuests;
    QList<CheckInOutGuest> m_checkoutGuests;
    QString m_scannedCode;
    bool m_showsGuestInfo = false;
    bool m_isProcessing = false;
    bool m_showsSuccess = false;
    bool m_showsError = false;
    QString m_labelPath;
    QString m_errorMessage;
    QString m_eventInternalNote;
    QString m_internalNote;
    QString m_notice;
    ShownView m_shown;
};

} // namespace tallivo
