#pragma once

#include "action_sequence.h"
#include "app_context.h"
#include "auth_check_state.h"
#include "badge_printer.h"
#include "check_in_orders.h"
#include "entities/scanner_settings.h"
#include "fault_texts.h"
#include "guest_list_model.h"
#include "repeat_guard.h"
#include "result_feedback.h"
#include "services/visit_answer.h"
#include "snackbar_manager_state.h"
#include "view_notifier.h"

#include <QCoroTask>
#include <QHash>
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
// not carried out) is told in a banner naming the ticket. The repeat guard holds back a ticket
// scanned again just after (or during) its check-in/out.
class CheckInPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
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
    static constexpr int maximumScanLength = faultText::scan::maximumScanLength;

    explicit CheckInPageState(QObject *parent = nullptr);
    ~CheckInPageState() override;

    // The ticket code: what follows the first "checkin/" up to the first "?" of the whole text
    // (or the end); empty without "checkin/". Throws a Failure when that "?" stands before the
    // code's start, so that the text cannot be cut.
    static QString extractCodeOldPattern(const QString &scannedText);

    AppContext *context() const { return m_context; }
    void setContext(AppContext *context);

    QString scanText() const { return m_scanText; }
    void setScanText(const QString &text);
    GuestListModel *guestList() const { return m_guestList; }
    bool showsGuestInfo() const { return m_view.showsGuestInfo; }
    bool isProcessing() const { return m_view.isProcessing; }
    bool showsSuccess() const { return m_view.showsSuccess; }
    bool showsError() const { return m_view.showsError; }
    bool hasGuestRows() const { return !m_guestList->isEmpty(); }
    QString labelPath() const { return m_view.labelPath; }
    QString errorMessage() const { return m_view.errorMessage; }
    QString eventInternalNote() const { return m_view.eventInternalNote; }
    QString internalNote() const { return m_view.internalNote; }
    QString notice() const { return m_view.notice; }
    bool isSending() const;
    QString waitingText() const;
    int maxScanLength() const { return maximumScanLength; }
    ResultFeedback *feedback() const { return m_feedback; }
    // How long a request may wait before the view says that the server has not answered yet.
    void setSlowAnswerDelay(int milliseconds) { m_slowTimer->setInterval(milliseconds); }
    // Milliseconds on a monotonic clock, for the repeat guard; tests put in their own.
    void setMonotonicClock(std::function<qint64()> nowMilliseconds) {
        m_guard.setClock(std::move(nowMilliseconds));
    }

    // The modes and the ticket code of the scan shown.
    CheckinMode checkinMode() const { return m_modes.checkinMode; }
    EscortCheckinMode escortCheckinMode() const { return m_modes.escortCheckinMode; }
    QString scannedCode() const { return m_scannedCode; }

    // What the view calls. A submit while the failure view is shown does nothing.
    Q_INVOKABLE void submitScan(const QString &scannedText);
    Q_INVOKABLE void onResetButtonPressed() { resetCheckInPage(); }
    Q_INVOKABLE void onShowTicketDetailsPressed();
    Q_INVOKABLE void onCheckInPressed() { sendTicked(true); }
    Q_INVOKABLE void onCheckOutPressed() { sendTicked(false); }
    Q_INVOKABLE void onCheckInAllPressed() { startEveryone(true); }
    Q_INVOKABLE void onCheckOutAllPressed() { startEveryone(false); }
    Q_INVOKABLE void onPrintLabelButtonPressed();

    // The scan and its follow-ups; tests wait for it.
    QCoro::Task<void> onScanSubmitted(QString scannedText);

signals:
    void contextChanged();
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
    // The registration of an answered lookup; throws the failure that the view shows otherwise.
    GuestInfo registrationOf(const VisitorInfoAnswer &answer, const QString &code, bool current);
    // A lookup answered after a newer action took the view: carried out all the same, or told.
    QCoro::Task<void> finishOvertakenScan(QString code, ScannerSettings modes,
                                          std::optional<GuestInfo> info, std::exception_ptr fault);
    void startFollowUp(const FollowUp &followUp);
    // The check-in/out of everyone (or the main guest alone) on the list, as the modes ask.
    QCoro::Task<void> runAutomatic(FollowUp followUp);
    void startEveryone(bool checkIn);
    void sendTicked(bool checkIn);
    // Sends the order; the outcome takes the view while `action` is the newest one, and becomes a
    // banner otherwise (at once with action 0).
    QCoro::Task<void> sendOrder(CheckInOrder order, quint64 action);
    // The order for the guest on screen.
    CheckInOrder orderOnScreen() const;
    void startCheckTokenValidity();
    QCoro::Task<void> printLabel();
    void showBanner(const QString &message, bool isError);
    // The banner of a scan that was not carried out.
    void reportNotProcessed(const QString &code, const QString &guest, const QString &reason);

    // The slow-answer line belongs to the newest action's pending request.
    void awaitAnswerFor(quint64 action);
    void answerCameFor(quint64 action);

    // Announces what changed in the view since the last call, then viewChanged.
    void notifyView();
    void displayGuestInfo();
    void showError(const QString &message);
    // The guest goes from the view, and with it the failure.
    void clearGuest();
    void resetCheckInPage();
    void showSuccess(const QString &labelPath, const QString &notice);

    struct View {
        bool showsGuestInfo = false;
        bool isProcessing = false;
        bool showsSuccess = false;
        bool showsError = false;
        QString labelPath;
        QString errorMessage;
        QString eventInternalNote;
        QString internalNote;
        QString notice;
    };

    QPointer<AppContext> m_context;
    BadgePrinter *m_badgePrinter;
    GuestListModel *m_guestList;
    ResultFeedback *m_feedback;
    RepeatGuard m_guard;
    // Tickets whose last check-in/out was sent but got no answer to judge: what it asked for.
    QHash<QString, CheckInOrder> m_unknownOutcomes;
    ActionSequence m_actions;
    QTimer *m_slowTimer;
    quint64 m_waitingAction = 0; // whose request the slow-answer line concerns
    bool m_serverSlow = false;
    quint64 m_sendingAction = 0; // whose check-in/out is on its way

    ScannerSettings m_modes;
    QString m_scanText;
    QString m_scannedCode;
    bool m_hasGuest = false; // a looked-up guest is on screen (list or automatic check-in/out)
    View m_view;
    ViewNotifier m_notifier;
};

} // namespace tallivo
