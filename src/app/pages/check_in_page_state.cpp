/*
 * Runs the check-in screen: a scanned text is cut to its ticket code and looked up, then leads to
 * the guest list, an automatic check-in/out or a failure view. Work that may take the view draws a
 * number from m_actions; after a wait it touches the view only while that number is current, and
 * otherwise reports by banner. Changes go into m_view first and reach the bindings through
 * notifyView. m_guard and m_unknownOutcomes carry what is known of a ticket from one scan to the
 * next. Coroutines check a QPointer to this object after waiting, because the screen may be gone
 * by then.
 */
#include "check_in_page_state.h"

#include "entities/failure.h"
#include "guest_rows.h"
#include "services/check_in_service.h"
#include "services/detached.h"
#include "services/logging.h"
#include "services/scan_feedback_settings_service.h"
#include "services/scanner_settings_service.h"
#include "json/json_reader.h"
#include "json/json_text.h"

namespace tallivo {

namespace texts = faultText::scan;

CheckInPageState::CheckInPageState(QObject *parent)
    : QObject(parent)
    , m_badgePrinter(new BadgePrinter(this))
    , m_guestList(new GuestListModel(this))
    , m_feedback(new ResultFeedback(this))
    , m_slowTimer(new QTimer(this))
    , m_notifier(this, {"showsGuestInfo", "isProcessing", "showsSuccess", "showsError",
                        "hasGuestRows", "labelPath", "errorMessage", "eventInternalNote",
                        "internalNote", "notice", "isSending", "waitingText"}) {
    // hasGuestRows is computed from the list, so a change of the row count has to pass through
    // notifyView as well.
    connect(m_guestList, &GuestListModel::countChanged, this, &CheckInPageState::notifyView);
    m_slowTimer->setSingleShot(true);
    m_slowTimer->setInterval(faultText::serverSlowAfterMs);
    // The line is raised only if a request is still waiting; waitingText additionally hides it
    // once a newer action has begun.
    connect(m_slowTimer, &QTimer::timeout, this, [this] {
        m_serverSlow = m_waitingAction != 0;
        notifyView();
    });
}

CheckInPageState::~CheckInPageState() = default;

// For "checkin/AB12?x=1" the code starts at 8 and the "?" is at 12, so four characters remain:
// "AB12". In "a?checkin/X" the "?" at 1 lies before the code start at 10, which throws.
QString CheckInPageState::extractCodeOldPattern(const QString &scannedText) {
    static const QString marker = QStringLiteral("checkin/");
    const qsizetype start = scannedText.indexOf(marker);
    if (start < 0)
        return {};
    const qsizetype codeStart = start + marker.size();
    const qsizetype query = scannedText.indexOf(QLatin1Char('?'));
    if (query < 0)
        return scannedText.mid(codeStart);
    if (query < codeStart)
        throw faultText::ShownFailure(texts::uncuttable);
    return scannedText.mid(codeStart, query - codeStart);
}

void CheckInPageState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    // The badge printer and the feedback keep a context of their own, so both get the new one
    // before contextChanged lets listeners react.
    m_context = context;
    m_badgePrinter->setContext(context);
    m_feedback->setContext(context);
    emit contextChanged();
}

void CheckInPageState::setScanText(const QString &text) {
    // Setting the same text again ends here, so a view that writes its text back in answer to the
    // signal starts no loop.
    if (m_scanText == text)
        return;
    m_scanText = text;
    emit scanTextChanged();
}

void CheckInPageState::submitScan(const QString &scannedText) {
    if (m_view.showsError)
        return;
    startDetached(onScanSubmitted(scannedText), "scan");
}

// Takes the text by value, because the coroutine goes on after submitScan has returned. The order
// is: read both settings, cut the code, ask the repeat guard, clear the view, look the ticket up,
// judge the answer. The guard comes before the clearing so that a held-back repeat leaves the
// shown result untouched.
QCoro::Task<void> CheckInPageState::onScanSubmitted(QString scannedText) {
    QPointer self(this);
    if (!m_context) {
        qCWarning(lcCheckIn) << "Scan without an application context";
        co_return;
    }
    // From here on, answers to earlier lookups and check-ins/outs no longer decide the view.
    const quint64 before = m_actions.latest();
    const quint64 run = m_actions.begin();
    ScannerSettings settings;
    bool settingsRead = true;
    try {
        settings = co_await ScannerSettingsService(m_context->services()).getScannerSettings();
    } catch (...) {
        // Only noted here: the repeat guard still has its say before the missing modes end the
        // scan.
        settingsRead = false;
        qCWarning(lcCheckIn)
            << "Scanner settings unreadable:"
            << texts::lookupFault(faultText::classify(std::current_exception(), lcCheckIn())).text;
    }
    if (!self || !m_context)
        co_return;
    const ScanFeedbackSettings feedbackSettings =
        co_await ScanFeedbackSettingsService(m_context->services()).getScanFeedbackSettings();
    if (!self || !m_context)
        co_return;

    // A scan overtaken already (the next ticket came while the settings were read) is carried out
    // all the same; only its outcome goes to a banner instead of the view.
    QString code;
    // Failures travel on as an exception_ptr, since co_await is not allowed inside a catch block
    // and an overtaken scan has to await finishOvertakenScan with its fault.
    std::exception_ptr fault;
    try {
        code = extractCodeOldPattern(scannedText);
    } catch (...) {
        fault = std::current_exception();
    }
    // The same ticket again, just after its check-in/out: nothing is sent and the view stays, so
    // the outcome of the first read (shown, or still on its way) is what the door sees.
    if (const QString held = m_guard.holdBack(code, feedbackSettings.repeatGuardSeconds);
        !held.isEmpty()) {
        qCInfo(lcCheckIn).noquote() << "Repeated scan of ticket code" << code << "held back";
        if (m_actions.isCurrent(run)) {
            // Nothing began: what was current before this scan still decides the view.
            m_actions.restore(before);
            setScanText(QString());
            emit focusScanFieldRequested();
        }
        showBanner(held, false);
        co_return;
    }
    // The first fault wins: a text that could not be cut also leaves the code empty, but keeps its
    // own message. The length limit is exclusive, so a text of exactly maximumScanLength
    // characters is refused too.
    if (!fault && code.isEmpty())
        fault = std::make_exception_ptr(MessageFailure(texts::invalidInput));
    if (!fault && scannedText.size() >= maximumScanLength)
        fault = std::make_exception_ptr(faultText::ShownFailure(texts::scanTooLong));

    // A newer scan may have begun while the settings were read; the view is then its own, and
    // clearing it here would wipe the newer guest.
    if (m_actions.isCurrent(run)) {
        clearGuest();
        m_view.eventInternalNote.clear();
        m_view.internalNote.clear();
        m_view.notice.clear();
        m_view.showsSuccess = false;
        m_view.labelPath.clear();
    }
    if (!settingsRead) {
        // Without the modes the scan cannot be judged; say where to repair them.
        if (m_actions.isCurrent(run)) {
            notifyView();
            showError(texts::unreadableSettings);
        } else {
            reportNotProcessed(code, {}, texts::unreadableSettings);
        }
        co_return;
    }
    if (m_actions.isCurrent(run)) {
        m_view.isProcessing = true;
        // Kept for the scan on screen alone. The follow-up below uses the local settings, so an
        // overtaken scan still acts on the modes read for it.
        m_modes = settings;
    }

    std::optional<VisitorInfoAnswer> answer;
    if (!fault) {
        qCInfo(lcCheckIn).noquote() << "Looking up ticket code" << code;
        try {
            // The view hears of the lookup once the request is on its way: it is drawn while
            // the server answers.
            m_guard.lookupSent(code);
            // A QCoro task starts running at the call, not at co_await. The request is therefore
            // under way before notifyView, and the await below only collects its answer.
            QCoro::Task<VisitorInfoAnswer> lookup =
                CheckInService(m_context->services()).lookUpVisitor(code);
            if (m_actions.isCurrent(run)) {
                awaitAnswerFor(run);
                notifyView();
            }
            answer = co_await std::move(lookup);
        } catch (...) {
            fault = std::current_exception();
        }
        // A request that failed (rather than answered) after the screen was torn down lands here
        // too.
        if (!self)
            co_return;
        // Closes what lookupSent opened, after a failed request as well, and before the check for
        // a newer action, so that an overtaken scan closes it too.
        m_guard.lookupFinished(code);
        answerCameFor(run);
    }

    // Taken once, right after the wait. Asking again further down would give a different answer,
    // because startFollowUp may begin a newer action of its own.
    const bool current = m_actions.isCurrent(run);
    std::optional<GuestInfo> info;
    try {
        if (fault)
            std::rethrow_exception(fault);
        info = registrationOf(*answer, code, current);
    } catch (...) {
        fault = std::current_exception();
    }
    if (!current) {
        // The view belongs to a newer scan (or was reset), but this ticket was scanned all the
        // same.
        co_await finishOvertakenScan(code, settings, std::move(info), fault);
        co_return;
    }
    if (fault) {
        showError(texts::lookupFailurePrefix +
                  texts::lookupFault(faultText::classify(fault, lcCheckIn())).text);
    } else {
        // The list has to be filled before startFollowUp: the automatic order takes its persons
        // and the guest's name from it.
        m_guestList->setElements(guestRows::of(*info));
        m_view.eventInternalNote = info->eventInternalNote.value_or(QString());
        m_view.internalNote = info->internalNote.value_or(QString());
        m_hasGuest = true;
        if (const auto unknown = m_unknownOutcomes.constFind(code);
            unknown != m_unknownOutcomes.cend()) {
            // The last attempt may have gone through: a toggle now could undo it. The guest is
            // shown as the server has them, and staff choose.
            m_view.notice = unknown->unknownOutcomeNotice(m_guestList->elements());
            // Erased only after the notice has been built from it. The next scan of this ticket
            // then follows the scanner modes again.
            m_unknownOutcomes.erase(unknown);
            qCInfo(lcCheckIn).noquote()
                << "Last outcome unknown; shown without a check-in/out:" << m_view.notice;
            displayGuestInfo();
        } else {
            // Likewise an automatic check-in/out is on its way before the view hears of the guest.
            startFollowUp(FollowUp::of(info->visitorCount.value_or(0), settings));
        }
        notifyView();
    }
    // Cleared without asking whether the scan is still current: an automatic follow-up has already
    // drawn a newer number, and the check would leave the view processing.
    m_view.isProcessing = false;
    notifyView();
}

// Each kind except accepted throws, so the code after the switch can rely on the server's
// acceptance. An accepted answer may still carry a registrationFault, which is rethrown before
// info is read.
GuestInfo CheckInPageState::registrationOf(const VisitorInfoAnswer &answer, const QString &code,
                                           bool current) {
    qCInfo(lcCheckIn) << "Visitor information answered with status" << answer.statusCode;
    switch (answer.kind) {
    case VisitAnswer::Kind::expiredToken:
        startCheckTokenValidity();
        throw MessageFailure(faultText::expiredToken);
    case VisitAnswer::Kind::notAnObject:
        throw FormatFailure(answer.fault);
    case VisitAnswer::Kind::refused:
        throw MessageFailure(texts::noGuestForId);
    case VisitAnswer::Kind::accepted:
        break;
    }
    // An overtaken scan must leave the code alone: orderOnScreen pairs it with the rows on screen,
    // and a foreign code would send one guest's persons under another guest's ticket.
    if (current)
        m_scannedCode = code;
    if (answer.registrationFault)
        std::rethrow_exception(answer.registrationFault);
    return *answer.info;
}

// Works from its own arguments instead of m_guestList and m_modes, which belong to the newer scan
// by now. Without a fault, info must hold a value.
QCoro::Task<void> CheckInPageState::finishOvertakenScan(QString code, ScannerSettings modes,
                                                        std::optional<GuestInfo> info,
                                                        std::exception_ptr fault) {
    if (fault) {
        reportNotProcessed(code, {},
                           texts::lookupFault(faultText::classify(fault, lcCheckIn())).text);
        co_return;
    }
    const QList<GuestListElement> rows = guestRows::of(*info);
    const QString guest = rows.first().fullName;
    const FollowUp followUp = FollowUp::of(info->visitorCount.value_or(0), modes);
    // The entry is only looked up, not removed, so the next scan of this ticket that reaches the
    // view still shows the notice about the unknown outcome.
    if (followUp.kind != FollowUp::automatic || m_unknownOutcomes.contains(code)) {
        // A choice to make, or an attempt to look at first: the guest must be scanned again.
        reportNotProcessed(code, guest, texts::overtaken);
        co_return;
    }
    CheckInOrder order{code, guest.isEmpty() ? QStringLiteral("Ticket ") + code : guest, {}, {}};
    order.fillAutomatic(rows, followUp);
    if (const QString refusal = order.refusal(followUp.checkIn, followUp.checkOut);
        !refusal.isEmpty()) {
        reportNotProcessed(code, guest, refusal);
        co_return;
    }
    // Action 0 stands for no claim on the view: sendOrder then shows no waiting line and tells the
    // outcome in a banner.
    co_await sendOrder(std::move(order), 0);
}

void CheckInPageState::startFollowUp(const FollowUp &followUp) {
    switch (followUp.kind) {
    case FollowUp::nothing:
        return;
    case FollowUp::showList:
        displayGuestInfo();
        return;
    case FollowUp::automatic:
        startDetached(runAutomatic(followUp), "automatic check-in/out");
        return;
    }
}

// Leaves both lists empty for the caller to fill. Without a name on the first row, banners call
// the guest by the ticket, as in "Ticket AB12".
CheckInOrder CheckInPageState::orderOnScreen() const {
    const QList<GuestListElement> &rows = m_guestList->elements();
    const QString guest = !rows.isEmpty() && !rows.first().fullName.isEmpty()
                              ? rows.first().fullName
                              : QStringLiteral("Ticket ") + m_scannedCode;
    return {m_scannedCode, guest, {}, {}};
}

QCoro::Task<void> CheckInPageState::runAutomatic(FollowUp followUp) {
    // Also a refusal below is the newest action: an earlier check-in/out must not replace it.
    const quint64 action = m_actions.begin();
    // The order copies its persons and name before the first wait, because the next scan clears
    // the list while the request is still on its way.
    CheckInOrder order = orderOnScreen();
    order.fillAutomatic(m_guestList->elements(), followUp);
    if (const QString refusal = order.refusal(followUp.checkIn, followUp.checkOut);
        !refusal.isEmpty()) {
        showError(refusal);
        co_return;
    }
    if (m_context)
        co_await sendOrder(std::move(order), action);
}

// Asks for one direction and for every row, whatever the scanner modes say. Without a guest on
// screen, or while the shown guest's request is pending, the press does nothing.
void CheckInPageState::startEveryone(bool checkIn) {
    if (!m_hasGuest || isSending())
        return;
    FollowUp everyone{FollowUp::automatic, checkIn, !checkIn, false};
    startDetached(runAutomatic(everyone),
                  checkIn ? "check-in of everyone" : "check-out of everyone");
}

// Fills just one of the two lists. refusal(true, true) objects only when both are empty, which
// here means that no ticked person is left for the chosen direction.
void CheckInPageState::sendTicked(bool checkIn) {
    if (isSending())
        return;
    const quint64 action = m_actions.begin();
    CheckInOrder order = orderOnScreen();
    (checkIn ? order.checkin : order.checkout) =
        guestRows::itemsOf(m_guestList->elements(), !checkIn, true);
    if (const QString refusal = order.refusal(true, true); !refusal.isEmpty()) {
        showError(refusal);
        return;
    }
    if (m_context)
        startDetached(sendOrder(std::move(order), action), checkIn
                                                               ? "check-in of the ticked persons"
                                                               : "check-out of the ticked persons");
}

// Sends one order and sorts its outcome: the answer or exception becomes a fault or a success, the
// guard and m_unknownOutcomes are updated for the ticket, and only then is it decided whether the
// view or a banner tells it. The bookkeeping comes first because it is due for overtaken orders
// too.
QCoro::Task<void> CheckInPageState::sendOrder(CheckInOrder order, quint64 action) {
    QPointer self(this);
    if (!m_context)
        co_return;
    const bool checksIn = !order.checkin.isEmpty();
    const bool checksOut = !order.checkout.isEmpty();
    // The guard hears of the order before the request starts, so that the same ticket scanned
    // during the wait can already be held back.
    m_guard.checkInOutSent(order.code);
    QCoro::Task<CheckInOutAnswer> request =
        CheckInService(m_context->services()).checkInOut(order.code, order.checkin, order.checkout);
    // An order overtaken before this point still goes out, but raises neither the sending state
    // nor the waiting line over the newer guest.
    if (action != 0 && m_actions.isCurrent(action)) {
        m_sendingAction = action;
        awaitAnswerFor(action);
        notifyView();
    }
    std::optional<CheckInOutAnswer> answer;
    std::exception_ptr fault;
    try {
        answer = co_await std::move(request);
    } catch (...) {
        fault = std::current_exception();
    }
    if (!self)
        co_return;
    bool badgeUnusable = false;
    if (answer) {
        qCInfo(lcCheckIn) << "Check-in/out answered with status" << answer->statusCode;
        switch (answer->kind) {
        case VisitAnswer::Kind::expiredToken:
            startCheckTokenValidity();
            fault = std::make_exception_ptr(MessageFailure(faultText::expiredToken));
            break;
        case VisitAnswer::Kind::notAnObject:
            fault = std::make_exception_ptr(FormatFailure(answer->fault));
            break;
        case VisitAnswer::Kind::refused:
            fault = std::make_exception_ptr(MessageFailure(texts::checkInOutFailed));
            break;
        case VisitAnswer::Kind::accepted:
            // The server did check in or out, also when the badge is missing.
            if (answer->badgeUnusable) {
                qCWarning(lcCheckIn).noquote() << "Unusable badge:" << answer->badgeFault;
                badgeUnusable = true;
            }
            break;
        }
    }
    // Only the action that set the number takes it back; an earlier order finishing late leaves a
    // newer one's sending state in place.
    if (m_sendingAction == action)
        m_sendingAction = 0;
    answerCameFor(action);
    // Runs after the answer kinds have been turned into faults, so a refusal or an expired token
    // counts as a failure here, while an unusable badge still counts as done.
    m_guard.checkInOutFinished(order.code, !fault);
    const texts::Text failure =
        fault ? texts::checkInOutFault(faultText::classify(fault, lcCheckIn())) : texts::Text{};
    // The order itself is kept, since the next lookup has to compare its persons with the server's
    // rows. A clear outcome, success or failure, drops an older entry for the ticket.
    if (failure.outcomeUnknown)
        m_unknownOutcomes.insert(order.code, order);
    else
        m_unknownOutcomes.remove(order.code);
    if (action == 0 || !m_actions.isCurrent(action)) {
        // The outcome of a guest who is no longer on screen: told, without taking the view.
        QString message = faultText::lateOutcome(order.guest, checksIn, checksOut, failure.text);
        if (badgeUnusable)
            message += QLatin1Char(' ') + texts::badgeUnavailable;
        qCInfo(lcCheckIn).noquote() << "Outcome after the view moved on:" << message;
        showBanner(message, !failure.text.isEmpty());
        // The banner changes no view field, but the sending state or the waiting line may have
        // ended above.
        notifyView();
        co_return;
    }
    if (fault) {
        showError(failure.text);
        co_return;
    }
    showSuccess(answer->labelPath, badgeUnusable ? texts::badgeUnavailable : QString());
}

// Turns false as soon as a newer action begins, even with the request still pending, so one
// guest's order does not block the buttons for the next guest.
bool CheckInPageState::isSending() const {
    return m_sendingAction != 0 && m_actions.isCurrent(m_sendingAction);
}

QString CheckInPageState::waitingText() const {
    return m_serverSlow && m_waitingAction != 0 && m_actions.isCurrent(m_waitingAction)
               ? texts::waitingForServer
               : QString();
}

// Starting a running timer restarts it, so the delay is counted from the newest request.
void CheckInPageState::awaitAnswerFor(quint64 action) {
    m_waitingAction = action;
    m_serverSlow = false;
    m_slowTimer->start();
}

// A late answer to an earlier action must not stop the timer of the newer one. 0 means that nobody
// is waiting and so matches no action.
void CheckInPageState::answerCameFor(quint64 action) {
    if (action == 0 || m_waitingAction != action)
        return;
    m_waitingAction = 0;
    m_serverSlow = false;
    m_slowTimer->stop();
}

void CheckInPageState::onPrintLabelButtonPressed() {
    startDetached(printLabel(), "badge print");
}

QCoro::Task<void> CheckInPageState::printLabel() {
    QPointer self(this);
    co_await m_badgePrinter->onPrintLabelButtonPressed(m_view.labelPath);
    if (!self)
        co_return;
    // The next ticket can be scanned while the download and the dialog are still pending.
    emit focusScanFieldRequested();
}

void CheckInPageState::startCheckTokenValidity() {
    if (auto *holder = sessionHolderOf(m_context))
        holder->startCheckTokenValidity();
    else
        qCWarning(lcCheckIn) << "Expired token, but no session holder to check it";
}

void CheckInPageState::showBanner(const QString &message, bool isError) {
    // Without a banner host the text goes to the log, which keeps a trace of a ticket whose
    // outcome the view does not show.
    if (auto *banners = bannersOf(m_context))
        banners->showSnackBar(message, isError);
    else
        qCWarning(lcCheckIn).noquote() << "No banner host for:" << message;
}

void CheckInPageState::reportNotProcessed(const QString &code, const QString &guest,
                                          const QString &reason) {
    const QString message = texts::notProcessed(code, guest, reason);
    qCInfo(lcCheckIn).noquote() << "Overtaken scan:" << message;
    showBanner(message, true);
}

void CheckInPageState::notifyView() {
    if (m_notifier.announce())
        emit viewChanged();
}

// The list is announced before the failure is taken away, so listeners are not told of a state in
// which neither is shown.
void CheckInPageState::displayGuestInfo() {
    m_view.showsGuestInfo = true;
    notifyView();
    m_view.errorMessage.clear();
    m_view.showsError = false;
    notifyView();
}

// The rows and m_hasGuest stay as they are: after a failed check-in/out,
// onShowTicketDetailsPressed can bring the same guest back. While the failure is shown, submitScan
// ignores further scans.
void CheckInPageState::showError(const QString &message) {
    qCInfo(lcCheckIn).noquote() << "Failure view:" << message;
    m_view.showsGuestInfo = false;
    m_view.errorMessage = message;
    m_view.showsError = true;
    notifyView();
    emit focusScanFieldRequested();
    m_feedback->report(false);
}

// Emptying the list can already announce a change through countChanged, before the fields below
// are reset. Callers therefore still have to call notifyView when they are done.
void CheckInPageState::clearGuest() {
    m_hasGuest = false;
    m_guestList->clear();
    m_view.showsGuestInfo = false;
    m_view.errorMessage.clear();
    m_view.showsError = false;
}

void CheckInPageState::resetCheckInPage() {
    // Answers still on the way belong to the guest before the reset.
    m_actions.begin();
    // A scan overtaken by the new number returns without touching this flag, so the reset has to
    // clear it.
    m_view.isProcessing = false;
    clearGuest();
    setScanText(QString());
    m_view.eventInternalNote.clear();
    m_view.internalNote.clear();
    m_view.notice.clear();
    m_view.showsSuccess = false;
    notifyView();
    emit focusScanFieldRequested();
}

// The label path and the notice survive clearGuest, which touches neither. With m_hasGuest gone,
// the buttons for everyone send nothing until the next lookup succeeds.
void CheckInPageState::showSuccess(const QString &labelPath, const QString &notice) {
    m_view.labelPath = labelPath;
    m_view.notice = notice;
    clearGuest();
    setScanText(QString());
    m_view.showsSuccess = true;
    notifyView();
    emit focusScanFieldRequested();
    m_feedback->report(true);
}

// Returns from the failure view to the rows that are still loaded. Hiding the failure also makes
// submitScan accept scans again.
void CheckInPageState::onShowTicketDetailsPressed() {
    m_view.showsGuestInfo = true;
    m_view.showsError = false;
    notifyView();
}

} // namespace tallivo
