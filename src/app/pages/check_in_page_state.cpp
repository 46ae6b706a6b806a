#include "check_in_page_state.h"

#include "entities/failure.h"
#include "entities/scanner_settings.h"
#include "fault_texts.h"
#include "guest_dropdown_state.h"
#include "services/check_in_service.h"
#include "services/detached.h"
#include "services/logging.h"
#include "services/scan_feedback_settings_service.h"
#include "services/scanner_settings_service.h"
#include "json/json_reader.h"
#include "json/json_text.h"

#include <exception>
#include <limits>

namespace tallivo {

const QString CheckInPageState::answerLostText = faultText::answerLost;
const QString CheckInPageState::unsendableCodeText =
    QStringLiteral("Dieser Ticket-Code kann nicht an den Server gesendet werden.");
const QString CheckInPageState::justProcessedText =
    QStringLiteral("Dieses Ticket wurde gerade bearbeitet und wird nicht nochmal gesendet.");
const QString CheckInPageState::beingProcessedText =
    QStringLiteral("Dieses Ticket wird gerade bearbeitet und wird nicht nochmal gesendet.");
const QString CheckInPageState::waitingForServerText =
    faultText::serverSlow + QStringLiteral(" Das nächste Ticket kann gescannt werden; die Antwort "
                                           "wird gemeldet, sobald sie kommt.");
const QString CheckInPageState::overtakenText =
    QStringLiteral("Ein neuerer Scan kam zuvor. Bitte das Ticket nochmal scannen.");
const QString CheckInPageState::badgeUnavailableText =
    QStringLiteral("Das Namenschild kann nicht gedruckt werden: Die Antwort des Servers nennt kein "
                   "gültiges Namenschild.");
const QString CheckInPageState::scanTooLongText =
    QStringLiteral("Der gescannte Text ist länger als %1 Zeichen und wurde abgeschnitten.")
        .arg(CheckInPageState::maximumScanLength);

QString CheckInPageState::notProcessedText(const QString &code, const QString &guest,
                                           const QString &reason) {
    const QString ticket = code.isEmpty()    ? QStringLiteral("Ein Scan")
                           : guest.isEmpty() ? QStringLiteral("Ticket %1").arg(code)
                                             : QStringLiteral("Ticket %1 (%2)").arg(code, guest);
    return QStringLiteral("%1 wurde nicht bearbeitet: %2").arg(ticket, reason);
}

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

// A scanned text that reached the field's limit: what the scanner sent was cut there.
class ScanTooLongFailure : public Failure {
public:
    ScanTooLongFailure()
        : Failure(CheckInPageState::scanTooLongText) {}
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

struct FaultText {
    QString text;
    // A check-in/out that may have been applied although no usable answer says so.
    bool outcomeUnknown = false;
};

// The German sentence shown for a fault; the technical description goes to the console only.
// A lookup changes nothing on the server, so only a check-in/out can have an unknown outcome:
// everything but a definite refusal and a failure before sending says so.
FaultText describeFault(std::exception_ptr fault, Request request) {
    const bool sent = request == Request::checkInOut;
    const auto unknown = [sent](const QString &text) {
        return sent ? FaultText{text + unknownOutcomeSuffix, true} : FaultText{text};
    };
    try {
        std::rethrow_exception(fault);
    } catch (const MessageFailure &failure) {
        return {failure.description()};
    } catch (const UncuttableScanFailure &failure) {
        return {failure.description()};
    } catch (const ScanTooLongFailure &failure) {
        return {failure.description()};
    } catch (const InvalidRequestFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "Not sent:" << failure.description();
        return {CheckInPageState::unsendableCodeText};
    } catch (const TlsFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "TLS failure:" << failure.description();
        return {faultText::untrustedCertificate};
    } catch (const RedirectFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "Redirect not followed:" << failure.description();
        return {faultText::redirectText(failure)};
    } catch (const AnswerLostFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "Answer lost:" << failure.description();
        return unknown(CheckInPageState::answerLostText);
    } catch (const TransportFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "No connection:" << failure.description();
        return {faultText::noConnection};
    } catch (const FormatFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "Unreadable answer:" << failure.description();
        return unknown(QStringLiteral("Die Antwort des Servers ist unlesbar."));
    } catch (const StoreFailure &failure) {
        qCWarning(lcCheckIn).noquote() << "Store failure:" << failure.description();
        return {QStringLiteral("Die gespeicherten Daten der App konnten nicht gelesen werden.")};
    } catch (const TypeError &error) {
        qCWarning(lcCheckIn).noquote() << "Unexpected answer:" << error.description();
        return unknown(QStringLiteral("Die Antwort des Servers enthält unerwartete Daten."));
    } catch (const Failure &failure) {
        qCWarning(lcCheckIn).noquote() << "Failure:" << failure.description();
    } catch (const std::exception &error) {
        qCWarning(lcCheckIn) << "Unexpected error:" << error.what();
    } catch (...) {
        qCWarning(lcCheckIn) << "Unexpected error of unknown kind";
    }
    return unknown(QStringLiteral("Ein unerwarteter Fehler ist aufgetreten."));
}

// With keepOnly, the object keeps that member alone: the others are read (the whole body must be
// JSON) but never built.
Json decodeObject(const QString &text, const char *keepOnly = nullptr) {
    Json value = parseJsonText(text.toUtf8(), keepOnly);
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
    return fromJsonString(path->get_ref<const std::string &>());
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
    , m_feedback(new ResultFeedback(this))
    , m_slowTimer(new QTimer(this)) {
    connect(m_guestList, &GuestListModel::countChanged, this, &CheckInPageState::notifyView);
    m_slowTimer->setSingleShot(true);
    m_slowTimer->setInterval(faultText::serverSlowAfterMs);
    connect(m_slowTimer, &QTimer::timeout, this, [this] {
        m_serverSlow = m_waitingAction != 0;
        notifyView();
    });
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
                             << describeFault(std::current_exception(), Request::lookup).text;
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
    std::exception_ptr fault;
    try {
        code = extractCodeOldPattern(scannedText);
    } catch (...) {
        fault = std::current_exception();
    }
    // The same ticket again, just after its check-in/out: nothing is sent and the view stays, so
    // the outcome of the first read (shown, or still on its way) is what the door sees.
    if (const QString held = repeatGuardText(code, feedbackSettings.repeatGuardSeconds);
        !held.isEmpty()) {
        qCInfo(lcCheckIn).noquote() << "Repeated scan of ticket code" << code << "held back";
        if (isCurrentAction(run)) {
            // Nothing began: what was current before this scan still decides the view.
            m_latestAction = before;
            setScanText(QString());
            emit focusScanFieldRequested();
        }
        if (m_snackbarManager)
            m_snackbarManager->showSnackBar(held, false);
        co_return;
    }
    if (!fault && code.isEmpty())
        fault = std::make_exception_ptr(MessageFailure(QStringLiteral("Ungültige Eingabe")));
    if (!fault && scannedText.size() >= maximumScanLength)
        fault = std::make_exception_ptr(ScanTooLongFailure());

    if (isCurrentAction(run)) {
        m_guestInfo.reset();
        m_guestList->clear();
        m_showsGuestInfo = false;
        m_showsError = false;
        m_errorMessage.clear();
        m_eventInternalNote.clear();
        m_internalNote.clear();
        m_notice.clear();
        m_showsSuccess = false;
        m_labelPath.clear();
    }
    if (!settingsRead) {
        // Without the modes the scan cannot be judged; say where to repair them.
        if (isCurrentAction(run)) {
            notifyView();
            showError(unreadableSettingsMessage);
        } else {
            reportNotProcessed(code, {}, unreadableSettingsMessage);
        }
        co_return;
    }
    if (isCurrentAction(run)) {
        m_isProcessing = true;
        m_checkinMode = settings.checkinMode;
        m_escortCheckinMode = settings.escortCheckinMode;
    }

    std::optional<HttpResponse> answer;
    if (!fault) {
        qCInfo(lcCheckIn).noquote() << "Looking up ticket code" << code;
        try {
            // The view hears of the lookup once the request is on its way: it is drawn while
            // the server answers.
            noteLookupSent(code);
            QCoro::Task<HttpResponse> lookup = getGuestInfo(code);
            if (isCurrentAction(run)) {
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
        noteLookupFinished(code);
        answerCameFor(run);
    }

    if (!isCurrentAction(run)) {
        // The view belongs to a newer scan (or was reset), but this ticket was scanned all the
        // same.
        std::optional<GuestInfo> info;
        try {
            if (fault)
                std::rethrow_exception(fault);
            info = GuestInfo::fromJson(readLookupAnswer(*answer));
        } catch (...) {
            fault = std::current_exception();
        }
        co_await finishOvertakenScan(code, settings, std::move(info), fault);
        co_return;
    }

    try {
        if (fault)
            std::rethrow_exception(fault);
        const Json object = readLookupAnswer(*answer);
        m_scannedCode = code;
        GuestInfo info = GuestInfo::fromJson(object);

        m_guestList->setElements(getGuestList(info));
        m_eventInternalNote = info.eventInternalNote.value_or(QString());
        m_internalNote = info.internalNote.value_or(QString());
        const std::optional<qint64> visitorCount = info.visitorCount;
        m_guestInfo = std::move(info);
        if (const auto unknown = m_unknownOutcomes.constFind(code);
            unknown != m_unknownOutcomes.cend()) {
            // The last attempt may have gone through: a toggle now could undo it. The guest is
            // shown as the server has them, and staff choose.
            m_notice = unknownOutcomeNotice(*unknown, m_guestList->elements());
            m_unknownOutcomes.erase(unknown);
            qCInfo(lcCheckIn).noquote()
                << "Last outcome unknown; shown without a check-in/out:" << m_notice;
            displayGuestInfo();
        } else {
            // Likewise an automatic check-in/out is on its way before the view hears of the guest.
            startFollowUp(followUpOf(visitorCount.value_or(0), settings));
        }
        notifyView();
    } catch (...) {
        showError(lookupFailurePrefix +
                  describeFault(std::current_exception(), Request::lookup).text);
    }
    m_isProcessing = false;
    notifyView();
}

Json CheckInPageState::readLookupAnswer(const HttpResponse &response) {
    qCInfo(lcCheckIn) << "Visitor information answered with status" << response.statusCode;
    const QString text = response.text();
    if (text.contains(QLatin1String("invalid_token"))) {
        startCheckTokenValidity();
        throw MessageFailure(expiredTokenMessage);
    }
    Json object = decodeObject(text);
    if (response.statusCode != 200)
        throw MessageFailure(QStringLiteral("Keinen Gast für diese ID gefunden"));
    return object;
}

QCoro::Task<void> CheckInPageState::finishOvertakenScan(QString code, ScannerSettings modes,
                                                        std::optional<GuestInfo> info,
                                                        std::exception_ptr fault) {
    if (fault) {
        reportNotProcessed(code, {}, describeFault(fault, Request::lookup).text);
        co_return;
    }
    const QList<GuestListElement> rows = getGuestList(*info);
    const QString guest = rows.first().fullName;
    const FollowUp followUp = followUpOf(info->visitorCount.value_or(0), modes);
    if (followUp.kind != FollowUp::automatic || m_unknownOutcomes.contains(code)) {
        // A choice to make, or an attempt to look at first: the guest must be scanned again.
        reportNotProcessed(code, guest, overtakenText);
        co_return;
    }
    Order order{code, guest.isEmpty() ? QStringLiteral("Ticket ") + code : guest, {}, {}};
    fillLists(rows, followUp.checkIn, followUp.checkOut, followUp.mainGuestOnly, order);
    if (const QString refusal = refusalOf(order, followUp.checkIn, followUp.checkOut);
        !refusal.isEmpty()) {
        reportNotProcessed(code, guest, refusal);
        co_return;
    }
    co_await sendOrder(std::move(order), 0);
}

CheckInPageState::FollowUp CheckInPageState::followUpOf(qint64 visitorCount,
                                                        const ScannerSettings &modes) {
    if (visitorCount < 1)
        return {};
    if (modes.escortCheckinMode == EscortCheckinMode::manualSelection && visitorCount >= 2)
        return {FollowUp::showList};
    const bool mainGuestOnly = modes.escortCheckinMode != EscortCheckinMode::all;
    switch (modes.checkinMode) {
    case CheckinMode::checkIn:
        return {FollowUp::automatic, true, false, mainGuestOnly};
    case CheckinMode::checkOut:
        return {FollowUp::automatic, false, true, mainGuestOnly};
    case CheckinMode::checkInAndOut:
        break;
    }
    return {FollowUp::automatic, true, true, mainGuestOnly};
}

void CheckInPageState::startFollowUp(const FollowUp &followUp) {
    switch (followUp.kind) {
    case FollowUp::nothing:
        return;
    case FollowUp::showList:
        displayGuestInfo();
        return;
    case FollowUp::automatic:
        startDetached(runAutomatic(followUp.checkIn, followUp.checkOut, followUp.mainGuestOnly),
                      "automatic check-in/out");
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

void CheckInPageState::fillLists(const QList<GuestListElement> &rows, bool checkIn, bool checkOut,
                                 bool mainGuestOnly, Order &order) {
    order.checkin.clear();
    order.checkout.clear();
    const qsizetype end = mainGuestOnly ? qMin<qsizetype>(1, rows.size()) : rows.size();
    for (qsizetype row = 0; row < end; ++row) {
        if (!rows[row].isCheckedIn && checkIn)
            order.checkin.append(itemForRow(row));
        else if (rows[row].isCheckedIn && checkOut)
            order.checkout.append(itemForRow(row));
    }
}

QString CheckInPageState::refusalOf(const Order &order, bool checkIn, bool checkOut) {
    if (checkIn && checkOut) {
        if (order.checkin.isEmpty() && order.checkout.isEmpty())
            return QStringLiteral("Fehler: Gast bereits ein oder ausgecheckt.");
        return {};
    }
    if (checkIn && order.checkin.isEmpty())
        return QStringLiteral("Gast ist bereits eingecheckt.");
    if (checkOut && order.checkout.isEmpty())
        return QStringLiteral("Gast ist bereits ausgecheckt.");
    return {};
}

void CheckInPageState::buildCheckInAndOutLists(bool checkIn, bool checkOut, bool mainGuestOnly) {
    Order order;
    fillLists(m_guestList->elements(), checkIn, checkOut, mainGuestOnly, order);
    m_checkinGuests = std::move(order.checkin);
    m_checkoutGuests = std::move(order.checkout);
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
    const QString refusal = refusalOf({{}, {}, m_checkinGuests, m_checkoutGuests}, true, false);
    if (refusal.isEmpty())
        return true;
    showError(refusal);
    return false;
}

bool CheckInPageState::canCheckOut() {
    const QString refusal = refusalOf({{}, {}, m_checkinGuests, m_checkoutGuests}, false, true);
    if (refusal.isEmpty())
        return true;
    showError(refusal);
    return false;
}

bool CheckInPageState::canCheckInOrOut() {
    const QString refusal = refusalOf({{}, {}, m_checkinGuests, m_checkoutGuests}, true, true);
    if (refusal.isEmpty())
        return true;
    showError(refusal);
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
    if (!m_context)
        return []() -> QCoro::Task<void> { co_return; }();
    const quint64 action = beginAction();
    return sendOrder({m_scannedCode, guestNameForBanner(), m_checkinGuests, m_checkoutGuests},
                     action);
}

QCoro::Task<void> CheckInPageState::sendOrder(Order order, quint64 action) {
    QPointer self(this);
    if (!m_context)
        co_return;
    const bool checksIn = !order.checkin.isEmpty();
    const bool checksOut = !order.checkout.isEmpty();
    noteCheckInOutSent(order.code);
    QCoro::Task<HttpResponse> request =
        CheckInService(m_context->services())
            .checkInOutVisitor(order.code, order.checkin, order.checkout);
    if (action != 0 && isCurrentAction(action)) {
        m_sendingAction = action;
        awaitAnswerFor(action);
        notifyView();
    }
    QString labelPath;
    bool badgeUnavailable = false;
    std::exception_ptr fault;
    try {
        std::optional<HttpResponse> answer;
        std::exception_ptr sendFault;
        try {
            answer = co_await std::move(request);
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
        try {
            labelPath = labelPathOf(object);
        } catch (const BadLabelAsset &error) {
            // The server did check in or out; only the badge is missing.
            qCWarning(lcCheckIn).noquote() << "Unusable badge:" << error.description();
            badgeUnavailable = true;
        }
    } catch (...) {
        fault = std::current_exception();
    }
    if (m_sendingAction == action)
        m_sendingAction = 0;
    answerCameFor(action);
    noteCheckInOutFinished(order.code, !fault);
    const FaultText failure = fault ? describeFault(fault, Request::checkInOut) : FaultText{};
    if (failure.outcomeUnknown)
        m_unknownOutcomes.insert(order.code, {order.checkin, order.checkout});
    else
        m_unknownOutcomes.remove(order.code);
    if (action == 0 || !isCurrentAction(action)) {
        // The outcome of a guest who is no longer on screen: told, without taking the view.
        reportLateOutcome(order.guest, checksIn, checksOut, failure.text,
                          badgeUnavailable ? badgeUnavailableText : QString());
        notifyView();
        co_return;
    }
    if (fault) {
        showError(failure.text);
        co_return;
    }
    m_labelPath = labelPath;
    m_notice = badgeUnavailable ? badgeUnavailableText : QString();
    resetSuccessCheckInPage();
}

QString CheckInPageState::unknownOutcomeNotice(const UnknownOutcome &attempt,
                                               const QList<GuestListElement> &rows) {
    qsizetype applied = 0;
    const auto count = [&rows, &applied](const QList<CheckInOutGuest> &items, bool checkedIn) {
        for (const CheckInOutGuest &item : items) {
            const qsizetype row =
                item.mainGuest ? 0 : qsizetype(item.escortPersonNumber.value_or(-1)) + 1;
            if (row >= 0 && row < rows.size() && rows[row].isCheckedIn == checkedIn)
                ++applied;
        }
    };
    count(attempt.checkin, true);
    count(attempt.checkout, false);
    const qsizetype asked = attempt.checkin.size() + attempt.checkout.size();
    const QString verdict = applied == asked ? QStringLiteral("ist es durchgegangen")
                            : applied == 0   ? QStringLiteral("ist es nicht durchgegangen")
                                             : QStringLiteral("ist es nur zum Teil durchgegangen");
    return QStringLiteral("Das Ergebnis des letzten Ein- oder Auscheckens dieses Tickets war "
                          "unbekannt. Laut Server %1. Es wurde nichts gesendet: Bitte hier wählen, "
                          "was geschehen soll.")
        .arg(verdict);
}

bool CheckInPageState::isSending() const {
    return m_sendingAction != 0 && isCurrentAction(m_sendingAction);
}

QString CheckInPageState::waitingText() const {
    return m_serverSlow && m_waitingAction != 0 && isCurrentAction(m_waitingAction)
               ? waitingForServerText
               : QString();
}

void CheckInPageState::awaitAnswerFor(quint64 action) {
    m_waitingAction = action;
    m_serverSlow = false;
    m_slowTimer->start();
}

void CheckInPageState::answerCameFor(quint64 action) {
    if (action == 0 || m_waitingAction != action)
        return;
    m_waitingAction = 0;
    m_serverSlow = false;
    m_slowTimer->stop();
}

void CheckInPageState::onCheckInPressed() {
    if (isSending())
        return;
    beginAction();
    buildSelectedCheckInLists();
    if (canCheckInOrOut())
        startDetached(checkInOutCurrentLists(), "check-in of the ticked persons");
}

void CheckInPageState::onCheckOutPressed() {
    if (isSending())
        return;
    beginAction();
    buildSelectedCheckOutLists();
    if (canCheckInOrOut())
        startDetached(checkInOutCurrentLists(), "check-out of the ticked persons");
}

void CheckInPageState::onCheckInAllPressed() {
    if (m_guestInfo && !isSending())
        startDetached(checkInAll(), "check-in of everyone");
}

void CheckInPageState::onCheckOutAllPressed() {
    if (m_guestInfo && !isSending())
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
    if (it->completedAt < 0 && it->pending == 0 && it->lookups == 0)
        m_recent.erase(it);
}

void CheckInPageState::noteLookupSent(const QString &code) {
    RecentCheckInOut &recent = m_recent[code];
    recent.sentAt = m_now();
    ++recent.lookups;
}

void CheckInPageState::noteLookupFinished(const QString &code) {
    const auto it = m_recent.find(code);
    if (it == m_recent.end())
        return;
    it->lookups = qMax(0, it->lookups - 1);
    if (it->completedAt < 0 && it->pending == 0 && it->lookups == 0)
        m_recent.erase(it);
}

QString CheckInPageState::repeatGuardText(const QString &code, int guardSeconds) {
    const qint64 now = m_now();
    const qint64 window = qint64(guardSeconds) * 1000;
    // Forget what no guard time can reach any more; a request on its way stays until it ends.
    static constexpr qint64 longestWindow = 10'000;
    m_recent.removeIf([now](QHash<QString, RecentCheckInOut>::iterator entry) {
        return entry->pending == 0 && entry->lookups == 0 &&
               now - entry->completedAt >= longestWindow;
    });
    if (code.isEmpty() || window <= 0)
        return {};
    const auto it = m_recent.constFind(code);
    if (it == m_recent.cend())
        return {};
    if ((it->pending > 0 || it->lookups > 0) && now - it->sentAt < window)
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
                                         const QString &failureText, const QString &addition) {
    QString message = GuestDropdownState::lateOutcomeText(guest, checksIn, checksOut, failureText);
    if (!addition.isEmpty())
        message += QLatin1Char(' ') + addition;
    qCInfo(lcCheckIn).noquote() << "Outcome after the view moved on:" << message;
    if (m_snackbarManager)
        m_snackbarManager->showSnackBar(message, !failureText.isEmpty());
    else
        qCWarning(lcCheckIn) << "No banner host to report a late outcome";
}

void CheckInPageState::reportNotProcessed(const QString &code, const QString &guest,
                                          const QString &reason) {
    const QString message = notProcessedText(code, guest, reason);
    qCInfo(lcCheckIn).noquote() << "Overtaken scan:" << message;
    if (m_snackbarManager)
        m_snackbarManager->showSnackBar(message, true);
    else
        qCWarning(lcCheckIn) << "No banner host to report an overtaken scan";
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
    announce(m_shown.notice, m_notice, &CheckInPageState::noticeChanged);
    announce(m_shown.isSending, isSending(), &CheckInPageState::isSendingChanged);
    announce(m_shown.waitingText, waitingText(), &CheckInPageState::waitingTextChanged);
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
    m_notice.clear();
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
