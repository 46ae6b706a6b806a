#include "check_in_page_state.h"

#include "entities/failure.h"
#include "entities/scanner_settings.h"
#include "guest_dropdown_state.h"
#include "services/check_in_service.h"
#include "services/detached.h"
#include "services/logging.h"
#include "services/scan_feedback_settings_service.h"
#include "services/scanner_settings_service.h"

#include <exception>
#include <limits>

namespace tallivo {

const QString CheckInPageState::answerLostText =
    QStringLiteral("Die Verbindung zum Server brach ab, bevor seine Antwort vollständig war.");
const QString CheckInPageState::unsendableCodeText =
    QStringLiteral("Dieser Ticket-Code kann nicht an den Server gesendet werden.");
const QString CheckInPageState::justProcessedText =
    QStringLiteral("Dieses Ticket wurde gerade bearbeitet und wird nicht nochmal gesendet.");
const QString CheckInPageState::beingProcessedText =
    QStringLiteral("Dieses Ticket wird gerade bearbeitet und wird nicht nochmal gesendet.");

namespace {

const QString lookupFailurePrefix = QStringLiteral("Kein gültiges Ticket gefunden: ");
const QString expiredTokenMessage =
    QStringLiteral("Sicherheits Token abgelaufen. Bitte nochmal versuchen");
const QString unreadableSettingsMessage =
    QStringLiteral("Die Scanner-Einstellungen konnten nicht gelesen werden. Bitte im Tab "
                   "SETTINGS die Einstellungen neu auswählen.");

// A scanned text whose first "?" stands before the code's start.
class UncuttableScanFailure : public Failure {
public:
    UncuttableScanFailure()
        : Failure(QStringLiteral("Der gescannte Text enthält ein „?“ vor dem Ticket-Code.")) {}
};

// A successful answer whose labelAsset names no usable badge.
class BadLabelAsset : public TypeError {
public:
    using TypeError::TypeError;
};

// After these faults the server may have applied a check-in/out although no usable answer says so.
const QString unknownOutcomeSuffix =
    QStringLiteral(" Ob der Gast ein- oder ausgecheckt wurde, ist unbekannt: Bitte im Tab SEARCH "
                   "prüfen, bevor das Ticket nochmal gescannt wird.");

enum class Request { lookup, checkInOut };

// The German sentence shown for a fault; the technical description goes to the console only.
// A lookup changes nothing on the server, so only a check-in/out can have an unknown outcome:
// everything but a definite refusal and a failure before sending says so.
QString describeFault(std::exception_ptr fault, Request request) {
    const QString unknown = request == Request::checkInOut ? unknownOutcomeSuffix : QString();
    try {
        std::rethrow_exception(fault);
    } catch (const MessageFailure &failure) {
        return failure.description();
    } catch (const UncuttableScanFailure &failure) {
        return failure.description();
    } catch (const InvalidRequestFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "Not sent:" << failure.description();
        return CheckInPageState::unsendableCodeText;
    } catch (const TlsFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "TLS failure:" << failure.description();
        return GuestDropdownState::untrustedCertificateText;
    } catch (const AnswerLostFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "Answer lost:" << failure.description();
        return CheckInPageState::answerLostText + unknown;
    } catch (const TransportFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "No connection:" << failure.description();
        return QStringLiteral("Keine Verbindung zum Server.");
    } catch (const FormatFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "Unreadable answer:" << failure.description();
        return QStringLiteral("Die Antwort des Servers ist unlesbar.") + unknown;
    } catch (const StoreFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "Store failure:" << failure.description();
        return QStringLiteral("Die gespeicherten Daten der App konnten nicht gelesen werden.");
    } catch (const BadLabelAsset &error) {
        qCWarning(lcCheckIn).noquote() << "Unusable badge:" << error.description();
        return QStringLiteral("Die Antwort des Servers nennt kein gültiges Namenschild.") + unknown;
    } catch (const TypeError &error) {
        qCWarning(lcCheckIn).noquote() << "Unexpected answer:" << error.description();
        return QStringLiteral("Die Antwort des Servers enthält unerwartete Daten.") + unknown;
    } catch (const Failure &failure) {
        qCWarning(lcCheckIn).noquote() << "Failure:" << failure.description();
    } catch (const std::exception &error) {
        qCWarning(lcCheckIn) << "Unexpected error:" << error.what();
    } catch (...) {
        qCWarning(lcCheckIn) << "Unexpected error of unknown kind";
    }
    return QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.") + unknown;
}

// With keepOnly, the object keeps that member alone: the others are read (the whole body must be
// JSON) but never built.
Json decodeObject(const QString &text, const char *keepOnly = nullptr) {
    const QByteArray utf8 = text.toUtf8();
    Json::parser_callback_t filter;
    if (keepOnly) {
        filter = [keepOnly](int depth, Json::parse_event_t event, Json &parsed) {
            return depth != 1 || event != Json::parse_event_t::key || parsed == keepOnly;
        };
    }
    Json value = Json::parse(utf8.begin(), utf8.end(), filter, false);
    if (value.is_discarded())
        throw FormatFailure(QStringLiteral("The body is not JSON"));
    if (!value.is_object())
        throw FormatFailure(QStringLiteral("The body is not a JSON object"));
    return value;
}

// labelAsset.defaultImagePath of a successful answer; empty without labelAsset.
QString labelPathOf(const Json &object) {
    const auto asset = object.find("labelAsset");
    if (asset == object.end() || asset->is_null())
        return {};
    if (!asset->is_object())
        throw BadLabelAsset(QStringLiteral("labelAsset is not an object"));
    const auto path = asset->find("defaultImagePath");
    if (path == asset->end() || !path->is_string())
        throw BadLabelAsset(QStringLiteral("labelAsset.defaultImagePath is not a text"));
    return QString::fromStdString(path->get<std::string>());
}

QString fullNameOf(const std::optional<QString> &first, const std::optional<QString> &last) {
    if (first && last)
        return *first + QLatin1Char(' ') + *last;
    if (first)
        return *first;
    if (last)
        return *last;
    return {};
}

} // namespace

CheckInPageState::CheckInPageState(QObject *parent)
    : QObject(parent)
    , m_badgePrinter(new BadgePrinter(this))
    , m_guestList(new GuestListModel(this))
    , m_feedback(new ResultFeedback(this)) {
    connect(m_guestList, &GuestListModel::countChanged, this, &CheckInPageState::notifyView);
    m_monotonic.start();
    m_now = [this] { return m_monotonic.elapsed(); };
}

CheckInPageState::~CheckInPageState() = default;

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
        throw UncuttableScanFailure();
    return scannedText.mid(codeStart, query - codeStart);
}

void CheckInPageState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    m_badgePrinter->setContext(context);
    m_feedback->setContext(context);
    emit contextChanged();
}

void CheckInPageState::setAuthCheck(AuthCheckState *authCheck) {
    if (m_authCheck == authCheck)
        return;
    m_authCheck = authCheck;
    emit authCheckChanged();
}

void CheckInPageState::setSnackbarManager(SnackbarManagerState *manager) {
    if (m_snackbarManager == manager)
        return;
    m_snackbarManager = manager;
    m_badgePrinter->setSnackbarManager(manager);
    emit snackbarManagerChanged();
}

void CheckInPageState::setScanText(const QString &text) {
    if (m_scanText == text)
        return;
    m_scanText = text;
    emit scanTextChanged();
}

void CheckInPageState::submitScan(const QString &scannedText) {
    if (m_showsError)
        return;
    startDetached(onScanSubmitted(scannedText), "scan");
}

QCoro::Task<void> CheckInPageState::onScanSubmitted(QString scannedText) {
    QPointer self(this);
    if (!m_context) {
        qCWarning(lcCheckIn) << "Scan without an application context";
        co_return;
    }
    // From here on, answers to earlier lookups and check-ins/outs no longer decide the view.
    const quint64 before = m_latestAction;
    const quint64 run = beginAction();
    ScannerSettings settings;
    bool settingsRead = true;
    try {
        settings = co_await ScannerSettingsService(m_context->services()).getScannerSettings();
    } catch (...) {
        settingsRead = false;
        qCWarning(lcCheckIn) << "Scanner settings unreadable:"
                             << describeFault(std::current_exception(), Request::lookup);
    }
    if (!self || !m_context)
        co_return;
    const ScanFeedbackSettings feedbackSettings =
        co_await ScanFeedbackSettingsService(m_context->services()).getScanFeedbackSettings();
    if (!self)
        co_return;
    if (!isCurrentAction(run)) {
        qCInfo(lcCheckIn) << "Scan dropped: a newer scan or a reset came first";
        co_return;
    }

    // The same ticket again, just after its check-in/out: nothing is sent and the view stays, so
    // the outcome of the first read (shown, or still on its way) is what the door sees.
    QString guardedCode;
    try {
        guardedCode = extractCodeOldPattern(scannedText);
    } catch (const Failure &) {
        // Not a ticket; the scan below says why.
    }
    if (const QString held = repeatGuardText(guardedCode, feedbackSettings.repeatGuardSeconds);
        !held.isEmpty()) {
        qCInfo(lcCheckIn).noquote() << "Repeated scan of ticket code" << guardedCode << "held back";
        // Nothing began: what was current before this scan still decides the view.
        m_latestAction = before;
        setScanText(QString());
        emit focusScanFieldRequested();
        if (m_snackbarManager)
            m_snackbarManager->showSnackBar(held, false);
        co_return;
    }

    m_guestInfo.reset();
    m_guestList->clear();
    m_showsGuestInfo = false;
    m_showsError = false;
    m_errorMessage.clear();
    m_eventInternalNote.clear();
    m_internalNote.clear();
    m_showsSuccess = false;
    m_labelPath.clear();
    if (!settingsRead) {
        // Without the modes the scan cannot be judged; say where to repair them.
        notifyView();
        showError(unreadableSettingsMessage);
        co_return;
    }
    m_isProcessing = true;
    m_checkinMode = settings.checkinMode;
    m_escortCheckinMode = settings.escortCheckinMode;

    std::exception_ptr fault;
    try {
        const QString code = extractCodeOldPattern(scannedText);
        if (code.isEmpty())
            throw MessageFailure(QStringLiteral("Ungültige Eingabe"));
        qCInfo(lcCheckIn).noquote() << "Looking up ticket code" << code;
        std::optional<HttpResponse> answer;
        std::exception_ptr sendFault;
        try {
            // The view hears of the lookup once the request is on its way: it is drawn while
            // the server answers.
            QCoro::Task<HttpResponse> lookup = getGuestInfo(code);
            notifyView();
            answer = co_await std::move(lookup);
        } catch (...) {
            sendFault = std::current_exception();
        }
        // A request that failed (rather than answered) after the screen was torn down lands here
        // too.
        if (!self)
            co_return;
        if (!isCurrentAction(run)) {
            // The view belongs to a newer scan (or was reset): this guest is no longer at the door.
            qCInfo(lcCheckIn).noquote() << "Late answer for ticket code" << code << "dropped";
            co_return;
        }
        if (sendFault)
            std::rethrow_exception(sendFault);
        const HttpResponse &response = *answer;
        qCInfo(lcCheckIn) << "Visitor information answered with status" << response.statusCode;
        const QString text = response.text();
        if (text.contains(QLatin1String("invalid_token"))) {
            startCheckTokenValidity();
            throw MessageFailure(expiredTokenMessage);
        }
        const Json object = decodeObject(text);
        if (response.statusCode != 200)
            throw MessageFailure(QStringLiteral("Keinen Gast für diese ID gefunden"));
        m_scannedCode = code;
        GuestInfo info = GuestInfo::fromJson(object);

        m_guestList->setElements(getGuestList(info));
        m_eventInternalNote = info.eventInternalNote.value_or(QString());
        m_internalNote = info.internalNote.value_or(QString());
        const std::optional<qint64> visitorCount = info.visitorCount;
        m_guestInfo = std::move(info);
        // Likewise an automatic check-in/out is on its way before the view hears of the guest.
        startAutomaticAction(visitorCount.value_or(0));
        notifyView();
    } catch (...) {
        fault = std::current_exception();
    }
    if (fault)
        showError(lookupFailurePrefix + describeFault(fault, Request::lookup));
    m_isProcessing = false;
    notifyView();
}

void CheckInPageState::startAutomaticAction(qint64 visitorCount) {
    if (visitorCount < 1)
        return;
    switch (m_escortCheckinMode) {
    case EscortCheckinMode::manualSelection:
        if (visitorCount >= 2) {
            displayGuestInfo();
            return;
        }
        [[fallthrough]];
    case EscortCheckinMode::mainGuestOnly:
        switch (m_checkinMode) {
        case CheckinMode::checkIn:
            startDetached(checkInMainGuest(), "check-in of the main guest");
            return;
        case CheckinMode::checkOut:
            startDetached(checkOutMainGuest(), "check-out of the main guest");
            return;
        case CheckinMode::checkInAndOut:
            startDetached(checkInOutMainGuest(), "check-in/out of the main guest");
            return;
        }
        return;
    case EscortCheckinMode::all:
        switch (m_checkinMode) {
        case CheckinMode::checkIn:
            startDetached(checkInAll(), "check-in of everyone");
            return;
        case CheckinMode::checkOut:
            startDetached(checkOutAll(), "check-out of everyone");
            return;
        case CheckinMode::checkInAndOut:
            startDetached(checkInOutAll(), "check-in/out of everyone");
            return;
        }
        return;
    }
}

QCoro::Task<HttpResponse> CheckInPageState::getGuestInfo(QString code) {
    return CheckInService(m_context->services()).sendVisitorInfoRequest(std::move(code));
}

QList<GuestListElement> CheckInPageState::getGuestList(const GuestInfo &info) {
    QList<GuestListElement> rows;
    GuestListElement main;
    main.fullName = fullNameOf(info.firstName, info.lastName);
    if (!info.firstName && !info.lastName)
        main.fullName = info.email.value_or(QString());
    main.isCheckedIn =
        info.mainGuestCheckedIn.value_or(false) && !info.mainGuestCheckedOut.value_or(false);
    main.isEscort = false;
    main.checkins = info.mainGuestPresentDatesCount();
    rows.append(main);
    for (const EscortInfo &escort : info.escortPersons.value_or(QList<EscortInfo>())) {
        GuestListElement row;
        row.fullName = fullNameOf(escort.firstName, escort.lastName);
        row.isCheckedIn = escort.isCheckedIn();
        row.isEscort = true;
        // A server number at the top of the range has no successor to show.
        if (escort.number && *escort.number < std::numeric_limits<qint64>::max())
            row.escortNumber = *escort.number + 1;
        row.checkins = escort.presentDatesCount();
        rows.append(row);
    }
    return rows;
}

CheckInOutGuest CheckInPageState::itemForRow(qsizetype row) {
    return row == 0 ? CheckInOutGuest::forMainGuest() : CheckInOutGuest::forEscort(row - 1);
}

void CheckInPageState::buildCheckInAndOutLists(bool checkIn, bool checkOut, bool mainGuestOnly) {
    m_checkinGuests.clear();
    m_checkoutGuests.clear();
    const QList<GuestListElement> &rows = m_guestList->elements();
    const qsizetype end = mainGuestOnly ? qMin<qsizetype>(1, rows.size()) : rows.size();
    for (qsizetype row = 0; row < end; ++row) {
        if (!rows[row].isCheckedIn && checkIn)
            m_checkinGuests.append(itemForRow(row));
        else if (rows[row].isCheckedIn && checkOut)
            m_checkoutGuests.append(itemForRow(row));
    }
}

void CheckInPageState::buildSelectedCheckInLists() {
    m_checkinGuests.clear();
    m_checkoutGuests.clear();
    const QList<GuestListElement> &rows = m_guestList->elements();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows[row].isSelected && !rows[row].isCheckedIn)
            m_checkinGuests.append(itemForRow(row));
    }
}

void CheckInPageState::buildSelectedCheckOutLists() {
    m_checkinGuests.clear();
    m_checkoutGuests.clear();
    const QList<GuestListElement> &rows = m_guestList->elements();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows[row].isSelected && rows[row].isCheckedIn)
            m_checkoutGuests.append(itemForRow(row));
    }
}

bool CheckInPageState::canCheckIn() {
    if (!m_checkinGuests.isEmpty())
        return true;
    showError(QStringLiteral("Gast ist bereits eingecheckt."));
    return false;
}

bool CheckInPageState::canCheckOut() {
    if (!m_checkoutGuests.isEmpty())
        return true;
    showError(QStringLiteral("Gast ist bereits ausgecheckt."));
    return false;
}

bool CheckInPageState::canCheckInOrOut() {
    if (!m_checkinGuests.isEmpty() || !m_checkoutGuests.isEmpty())
        return true;
    showError(QStringLiteral("Fehler: Gast bereits ein oder ausgecheckt."));
    return false;
}

QCoro::Task<void> CheckInPageState::runAutomatic(bool checkIn, bool checkOut, bool mainGuestOnly) {
    QPointer self(this);
    // Also a refusal below is the newest action: an earlier check-in/out must not replace it.
    beginAction();
    buildCheckInAndOutLists(checkIn, checkOut, mainGuestOnly);
    const bool pass = checkIn && checkOut ? canCheckInOrOut()
                      : checkIn           ? canCheckIn()
                                          : canCheckOut();
    if (!pass)
        co_return;
    co_await checkInOutCurrentLists();
}

QCoro::Task<void> CheckInPageState::checkInAll() {
    return runAutomatic(true, false, false);
}

QCoro::Task<void> CheckInPageState::checkOutAll() {
    return runAutomatic(false, true, false);
}

QCoro::Task<void> CheckInPageState::checkInOutAll() {
    return runAutomatic(true, true, false);
}

QCoro::Task<void> CheckInPageState::checkInMainGuest() {
    return runAutomatic(true, false, true);
}

QCoro::Task<void> CheckInPageState::checkOutMainGuest() {
    return runAutomatic(false, true, true);
}

QCoro::Task<void> CheckInPageState::checkInOutMainGuest() {
    return runAutomatic(true, true, true);
}

QCoro::Task<void> CheckInPageState::checkInOutCurrentLists() {
    QPointer self(this);
    if (!m_context)
        co_return;
    const quint64 action = beginAction();
    // What a banner needs, should a newer scan or a reset take the view before the answer.
    const QString guest = guestNameForBanner();
    const bool checksIn = !m_checkinGuests.isEmpty();
    const bool checksOut = !m_checkoutGuests.isEmpty();
    const QString code = m_scannedCode;
    noteCheckInOutSent(code);
    QString labelPath;
    std::exception_ptr fault;
    try {
        std::optional<HttpResponse> answer;
        std::exception_ptr sendFault;
        try {
            answer = co_await CheckInService(m_context->services())
                         .checkInOutVisitor(code, m_checkinGuests, m_checkoutGuests);
        } catch (...) {
            sendFault = std::current_exception();
        }
        if (!self)
            co_return;
        if (sendFault)
            std::rethrow_exception(sendFault);
        const HttpResponse &response = *answer;
        qCInfo(lcCheckIn) << "Check-in/out answered with status" << response.statusCode;
        const QString text = response.text();
        if (text.contains(QLatin1String("invalid_token"))) {
            startCheckTokenValidity();
            throw MessageFailure(expiredTokenMessage);
        }
        // Only the badge is read from the answer.
        const Json object = decodeObject(text, "labelAsset");
        if (response.statusCode != 200)
            throw MessageFailure(QStringLiteral("Ein oder Auschecken ist fehlgeschlagen"));
        labelPath = labelPathOf(object);
    } catch (...) {
        fault = std::current_exception();
    }
    noteCheckInOutFinished(code, !fault);
    const QString failureText = fault ? describeFault(fault, Request::checkInOut) : QString();
    if (!isCurrentAction(action)) {
        // The outcome of a guest who is no longer on screen: told, without taking the view.
        reportLateOutcome(guest, checksIn, checksOut, failureText);
        co_return;
    }
    if (fault) {
        showError(failureText);
        co_return;
    }
    m_labelPath = labelPath;
    resetSuccessCheckInPage();
}

void CheckInPageState::onCheckInPressed() {
    beginAction();
    buildSelectedCheckInLists();
    if (canCheckInOrOut())
        startDetached(checkInOutCurrentLists(), "check-in of the ticked persons");
}

void CheckInPageState::onCheckOutPressed() {
    beginAction();
    buildSelectedCheckOutLists();
    if (canCheckInOrOut())
        startDetached(checkInOutCurrentLists(), "check-out of the ticked persons");
}

void CheckInPageState::onCheckInAllPressed() {
    if (m_guestInfo)
        startDetached(checkInAll(), "check-in of everyone");
}

void CheckInPageState::onCheckOutAllPressed() {
    if (m_guestInfo)
        startDetached(checkOutAll(), "check-out of everyone");
}

void CheckInPageState::onPrintLabelButtonPressed() {
    startDetached(printLabel(), "badge print");
}

QCoro::Task<void> CheckInPageState::printLabel() {
    QPointer self(this);
    co_await m_badgePrinter->onPrintLabelButtonPressed(m_labelPath);
    if (!self)
        co_return;
    // The next ticket can be scanned while the download and the dialog are still pending.
    emit focusScanFieldRequested();
}

void CheckInPageState::startCheckTokenValidity() {
    if (m_authCheck)
        m_authCheck->startCheckTokenValidity();
    else
        qCWarning(lcCheckIn) << "Expired token, but no session holder to check it";
}

quint64 CheckInPageState::beginAction() {
    return ++m_latestAction;
}

bool CheckInPageState::isCurrentAction(quint64 action) const {
    return action == m_latestAction;
}

void CheckInPageState::setMonotonicClock(std::function<qint64()> nowMilliseconds) {
    m_now = std::move(nowMilliseconds);
}

void CheckInPageState::noteCheckInOutSent(const QString &code) {
    RecentCheckInOut &recent = m_recent[code];
    recent.sentAt = m_now();
    ++recent.pending;
}

void CheckInPageState::noteCheckInOutFinished(const QString &code, bool succeeded) {
    const auto it = m_recent.find(code);
    if (it == m_recent.end())
        return;
    it->pending = qMax(0, it->pending - 1);
    // After a failure the door must be able to try again at once: whatever the server made of
    // an earlier read, this last answer is what it knows.
    it->completedAt = succeeded ? m_now() : -1;
    if (it->completedAt < 0 && it->pending == 0)
        m_recent.erase(it);
}

QString CheckInPageState::repeatGuardText(const QString &code, int guardSeconds) {
    const qint64 now = m_now();
    const qint64 window = qint64(guardSeconds) * 1000;
    // Forget what no guard time can reach any more; a request on its way stays until it ends.
    static constexpr qint64 longestWindow = 10'000;
    m_recent.removeIf([now](QHash<QString, RecentCheckInOut>::iterator entry) {
        return entry->pending == 0 && now - entry->completedAt >= longestWindow;
    });
    if (code.isEmpty() || window <= 0)
        return {};
    const auto it = m_recent.constFind(code);
    if (it == m_recent.cend())
        return {};
    if (it->pending > 0 && now - it->sentAt < window)
        return beingProcessedText;
    if (it->completedAt >= 0 && now - it->completedAt < window)
        return justProcessedText;
    return {};
}

QString CheckInPageState::guestNameForBanner() const {
    const QList<GuestListElement> &rows = m_guestList->elements();
    if (!rows.isEmpty() && !rows.first().fullName.isEmpty())
        return rows.first().fullName;
    return QStringLiteral("Ticket ") + m_scannedCode;
}

void CheckInPageState::reportLateOutcome(const QString &guest, bool checksIn, bool checksOut,
                                         const QString &failureText) {
    const QString message =
        GuestDropdownState::lateOutcomeText(guest, checksIn, checksOut, failureText);
    qCInfo(lcCheckIn).noquote() << "Outcome after the view moved on:" << message;
    if (m_snackbarManager)
        m_snackbarManager->showSnackBar(message, !failureText.isEmpty());
    else
        qCWarning(lcCheckIn) << "No banner host to report a late outcome";
}

void CheckInPageState::notifyView() {
    bool changed = false;
    const auto announce = [this, &changed](auto &shown, const auto &now,
                                           void (CheckInPageState::*signal)()) {
        if (shown == now)
            return;
        shown = now;
        changed = true;
        emit(this->*signal)();
    };
    announce(m_shown.showsGuestInfo, m_showsGuestInfo, &CheckInPageState::showsGuestInfoChanged);
    announce(m_shown.isProcessing, m_isProcessing, &CheckInPageState::isProcessingChanged);
    announce(m_shown.showsSuccess, m_showsSuccess, &CheckInPageState::showsSuccessChanged);
    announce(m_shown.showsError, m_showsError, &CheckInPageState::showsErrorChanged);
    announce(m_shown.hasGuestRows, hasGuestRows(), &CheckInPageState::hasGuestRowsChanged);
    announce(m_shown.labelPath, m_labelPath, &CheckInPageState::labelPathChanged);
    announce(m_shown.errorMessage, m_errorMessage, &CheckInPageState::errorMessageChanged);
    announce(m_shown.eventInternalNote, m_eventInternalNote,
             &CheckInPageState::eventInternalNoteChanged);
    announce(m_shown.internalNote, m_internalNote, &CheckInPageState::internalNoteChanged);
    if (changed)
        emit viewChanged();
}

void CheckInPageState::displayGuestInfo() {
    m_showsGuestInfo = true;
    notifyView();
    clearError();
}

void CheckInPageState::showError(const QString &message) {
    qCInfo(lcCheckIn).noquote() << "Failure view:" << message;
    m_showsGuestInfo = false;
    m_errorMessage = message;
    m_showsError = true;
    notifyView();
    emit focusScanFieldRequested();
    m_feedback->report(false);
}

void CheckInPageState::clearError() {
    m_errorMessage.clear();
    m_showsError = false;
    notifyView();
}

void CheckInPageState::resetCheckInPage() {
    // Answers still on the way belong to the guest before the reset.
    beginAction();
    m_isProcessing = false;
    m_guestInfo.reset();
    m_guestList->clear();
    m_showsGuestInfo = false;
    setScanText(QString());
    m_errorMessage.clear();
    m_eventInternalNote.clear();
    m_internalNote.clear();
    m_showsError = false;
    m_showsSuccess = false;
    notifyView();
    emit focusScanFieldRequested();
}

void CheckInPageState::resetSuccessCheckInPage() {
    m_guestInfo.reset();
    m_guestList->clear();
    m_showsGuestInfo = false;
    setScanText(QString());
    m_errorMessage.clear();
    m_showsError = false;
    m_showsSuccess = true;
    notifyView();
    emit focusScanFieldRequested();
    m_feedback->report(true);
}

void CheckInPageState::onShowTicketDetailsPressed() {
    m_showsGuestInfo = true;
    m_showsError = false;
    notifyView();
}

} // namespace tallivo
