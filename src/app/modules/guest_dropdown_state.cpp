#include "guest_dropdown_state.h"

#include "entities/failure.h"
#include "fault_texts.h"
#include "services/detached.h"
#include "services/logging.h"
#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_text.h"

#include <cmath>
#include <limits>

namespace tallivo {

const QString GuestDropdownState::noAnswerText =
    QStringLiteral("Keine Antwort vom Server. Bitte die Verbindung prüfen und nochmal versuchen.");
const QString GuestDropdownState::untrustedCertificateText = faultText::untrustedCertificate;
const QString GuestDropdownState::unsendableIdText = QStringLiteral(
    "Die ID dieses Gastes kann nicht an den Server gesendet werden. Es wurde nichts gesendet.");
const QString GuestDropdownState::storeFailureText = QStringLiteral(
    "Die gespeicherten Daten der App konnten nicht gelesen werden. Es wurde nichts gesendet.");
const QString GuestDropdownState::noIdText =
    QStringLiteral("Dieser Gast hat keine ID und kann nicht ein- oder ausgecheckt werden.");
const QString GuestDropdownState::answerLostText = QStringLiteral(
    "Die Verbindung zum Server brach ab, bevor seine Antwort vollständig war. Bitte in der "
    "Gästeliste prüfen, ob der Gast ein- oder ausgecheckt wurde.");
const QString GuestDropdownState::notAnObjectText = QStringLiteral(
    "Unerwartete Antwort vom Server. Bitte in der Gästeliste prüfen, ob der Gast ein- oder "
    "ausgecheckt wurde.");
const QString GuestDropdownState::badLabelAssetText = QStringLiteral(
    "Die Antwort des Servers nennt kein gültiges Namenschild. Bitte in der Gästeliste prüfen, ob "
    "der Gast ein- oder ausgecheckt wurde.");
const QString GuestDropdownState::unexpectedFailureText = QStringLiteral(
    "Ein unerwarteter Fehler ist aufgetreten. Bitte in der Gästeliste prüfen, ob der Gast ein- "
    "oder ausgecheckt wurde.");
const QString GuestDropdownState::noErrorMessageText = QStringLiteral("Unbekannter Fehler");
const QString GuestDropdownState::sendingText = QStringLiteral("Wird gesendet …");
const QString GuestDropdownState::awaitingText =
    faultText::serverSlow +
    QStringLiteral(" Seine Antwort wird abgewartet und gemeldet, sobald sie kommt.");

namespace {

const QString nothingToChangeText = QStringLiteral("Fehler: Gast bereits ein oder ausgecheckt.");
const QString expiredTokenText =
    QStringLiteral("Sicherheits Token abgelaufen. Bitte nochmal versuchen");
const QString unsuccessfulPrefix =
    QStringLiteral("Error: CheckInOut was unsuccessfull - Message: ");

// The row's text for a check-in/out that got no answer to judge; the cause goes to the console.
QString describeSendFault(std::exception_ptr fault) {
    try {
        std::rethrow_exception(fault);
    } catch (const TlsFailure &failure) {
        qCWarning(lcSearch).noquote() << "Check-in/out not sent:" << failure.description();
        return GuestDropdownState::untrustedCertificateText;
    } catch (const RedirectFailure &failure) {
        qCWarning(lcSearch).noquote() << "Check-in/out redirected:" << failure.description();
        return faultText::redirectText(failure);
    } catch (const AnswerLostFailure &failure) {
        qCWarning(lcSearch).noquote() << "Check-in/out answer lost:" << failure.description();
        return GuestDropdownState::answerLostText;
    } catch (const TransportFailure &failure) {
        qCWarning(lcSearch).noquote() << "Check-in/out not sent:" << failure.description();
        return GuestDropdownState::noAnswerText;
    } catch (const InvalidRequestFailure &failure) {
        qCWarning(lcSearch).noquote() << "Check-in/out not sent:" << failure.description();
        return GuestDropdownState::unsendableIdText;
    } catch (const StoreFailure &failure) {
        qCWarning(lcSearch).noquote() << "Check-in/out not sent:" << failure.description();
        return GuestDropdownState::storeFailureText;
    } catch (const Failure &failure) {
        qCWarning(lcSearch).noquote() << "Check-in/out failed:" << failure.description();
    } catch (const TypeError &error) {
        qCWarning(lcSearch).noquote() << "Check-in/out failed:" << error.description();
    } catch (const std::exception &error) {
        qCWarning(lcSearch) << "Check-in/out failed:" << error.what();
    } catch (...) {
        qCWarning(lcSearch) << "Check-in/out failed with an error of unknown kind";
    }
    return GuestDropdownState::unexpectedFailureText;
}

// The present parts joined by a blank; none when both are absent.
std::optional<QString> joinNames(const std::optional<QString> &first,
                                 const std::optional<QString> &last) {
    if (first && last)
        return *first + QLatin1Char(' ') + *last;
    if (first)
        return *first;
    return last;
}

// The refusal's errorMessage. A value of another kind is shown only when it is a single value:
// writing out an array or object of outside input would recurse once per nesting level.
QString describeErrorMessage(const Json &object) {
    const auto it = object.find("errorMessage");
    if (it == object.end() || it->is_null() || it->is_structured())
        return GuestDropdownState::noErrorMessageText;
    if (it->is_string())
        return fromJsonString(it->get_ref<const std::string &>());
    // A number beyond the range of a double is read as infinite, which dump() writes as null.
    if (it->is_number_float() && !std::isfinite(it->get<double>()))
        return GuestDropdownState::noErrorMessageText;
    return QString::fromStdString(it->dump());
}

} // namespace

QString GuestDropdownState::badgeUnprintableText(bool checksIn, bool checksOut) {
    const QString done = checksIn && checksOut ? QStringLiteral("ein- und ausgecheckt")
                         : checksOut           ? QStringLiteral("ausgecheckt")
                                               : QStringLiteral("eingecheckt");
    return QStringLiteral("Der Gast wurde %1, aber das Namenschild kann nicht gedruckt werden: Die "
                          "Antwort des Servers nennt kein gültiges Namenschild.")
        .arg(done);
}

QString GuestDropdownState::lateOutcomeText(const QString &guest, bool checksIn, bool checksOut,
                                            const QString &failureText) {
    if (!failureText.isEmpty())
        return QStringLiteral("Fehler bei %1: %2").arg(guest, failureText);
    if (checksIn && checksOut)
        return QStringLiteral("Erfolgreich ein- und ausgecheckt: %1").arg(guest);
    if (checksOut)
        return QStringLiteral("Erfolgreich ausgecheckt: %1").arg(guest);
    return QStringLiteral("Erfolgreich eingecheckt: %1").arg(guest);
}

GuestDropdownState::GuestDropdownState(QObject *parent)
    : QObject(parent)
    , m_slowAfterMs(faultText::serverSlowAfterMs)
    , m_guestListElements(new GuestListModel(this)) {
    m_slowTimer.setSingleShot(true);
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        if (m_pending && m_guest.id)
            m_pending->markSlow(*m_guest.id, this);
    });
    setPendingCheckIns(std::make_shared<PendingCheckIns>());
}

GuestDropdownState::~GuestDropdownState() {
    // A row that goes while its request is on its way (its screen closed) leaves no request
    // behind that would hold the guest's other rows.
    disconnect(m_pendingConnection);
    if (m_pending && m_guest.id)
        m_pending->end(*m_guest.id, this);
}

void GuestDropdownState::setPendingCheckIns(std::shared_ptr<PendingCheckIns> pending) {
    // A request on its way ends in the registry it began in.
    if (!pending || pending == m_pending || m_pendingRequests > 0)
        return;
    disconnect(m_pendingConnection);
    m_pending = std::move(pending);
    m_pendingConnection =
        connect(m_pending.get(), &PendingCheckIns::changed, this, [this](const QString &guestId) {
            if (m_guest.id == guestId)
                emit pendingChanged();
        });
    emit pendingChanged();
}

const PendingCheckIns::Request *GuestDropdownState::pendingRequest() const {
    return m_guest.id ? m_pending->find(*m_guest.id) : nullptr;
}

int GuestDropdownState::pendingAction() const {
    const PendingCheckIns::Request *request = pendingRequest();
    return request ? request->action : NoAction;
}

QString GuestDropdownState::pendingText() const {
    const PendingCheckIns::Request *request = pendingRequest();
    if (!request)
        return {};
    return request->slow ? awaitingText : sendingText;
}

void GuestDropdownState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    // Services are made over the context's parts; a new context needs new ones.
    m_checkInService.reset();
    emit contextChanged();
}

void GuestDropdownState::setAuthCheck(AuthCheckState *authCheck) {
    if (m_authCheck == authCheck)
        return;
    m_authCheck = authCheck;
    emit authCheckChanged();
}

void GuestDropdownState::setSnackbarManager(SnackbarManagerState *manager) {
    if (m_snackbarManager == manager)
        return;
    m_snackbarManager = manager;
    emit snackbarManagerChanged();
}

void GuestDropdownState::setGuest(const Guest &guest) {
    m_guest = guest;
    emit guestChanged();
    emit pendingChanged();
    draw();
}

void GuestDropdownState::setGuestVariant(const QVariant &guest) {
    setGuest(guest.value<Guest>());
}

void GuestDropdownState::setExpanded(bool expanded) {
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    emit isExpandedChanged();
    draw();
}

void GuestDropdownState::componentComplete() {
    m_complete = true;
    draw();
}

void GuestDropdownState::draw() {
    if (!m_complete || !m_isExpanded)
        return;
    m_guestListElements->setElements(getGuestListItems(m_guest));
}

QString GuestDropdownState::getGuestNameOrEmail(const Guest &guest) {
    const std::optional<UserAccount> &account = guest.userAccount;
    if (account) {
        const QString first = account->firstName.value_or(QString());
        const QString last = account->lastName.value_or(QString());
        if (!first.isEmpty() || !last.isEmpty())
            return (first + QLatin1Char(' ') + last).trimmed();
        if (account->email)
            return *account->email;
    }
    return QStringLiteral("No Guest Detail");
}

QList<GuestListElement> GuestDropdownState::getGuestListItems(const Guest &guest) {
    QList<GuestListElement> rows;
    GuestListElement main;
    std::optional<QString> mainName;
    if (guest.userAccount) {
        mainName = joinNames(guest.userAccount->firstName, guest.userAccount->lastName);
        if (!mainName)
            mainName = guest.userAccount->email;
    }
    main.fullName = mainName.value_or(QStringLiteral("No Guest Detail"));
    main.isCheckedIn = isGuestCheckedIn(guest);
    main.isEscort = false;
    main.checkins = guest.checkinCount.value_or(0);
    rows.append(main);

    if (guest.escortPersons) {
        for (const EscortInfo &escort : *guest.escortPersons) {
            GuestListElement row;
            row.fullName = joinNames(escort.firstName, escort.lastName).value_or(QString());
            row.isCheckedIn = isEscortCheckedIn(escort);
            row.isEscort = true;
            if (escort.number && *escort.number < std::numeric_limits<qint64>::max())
                row.escortNumber = *escort.number + 1;
            row.checkins = escort.presentDatesCount();
            rows.append(row);
        }
    }
    return rows;
}

bool GuestDropdownState::isEscortCheckedIn(const EscortInfo &escort) {
    return escort.checkedIn.value_or(false) && !escort.checkedOut.value_or(false);
}

bool GuestDropdownState::isGuestCheckedIn(const Guest &guest) {
    const qint64 checkinCount = guest.checkinCount.value_or(0);
    if (guest.visitorCount && *guest.visitorCount <= 1)
        return checkinCount > 0;
    qint64 escortsCheckedIn = 0;
    if (guest.escortPersons) {
        for (const EscortInfo &escort : *guest.escortPersons) {
            if (isEscortCheckedIn(escort))
                ++escortsCheckedIn;
        }
    }
    // checkinCount - escortsCheckedIn > 0, without overflowing for extreme counts.
    return checkinCount > escortsCheckedIn;
}

void GuestDropdownState::buildLists(bool checkedIn, bool selectedOnly) {
    QList<CheckInOutGuest> items;
    const QList<GuestListElement> rows = m_guestListElements->elements();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const GuestListElement &row = rows.at(i);
        if (row.isCheckedIn != checkedIn || (selectedOnly && !row.isSelected))
            continue;
        items.append(i == 0 ? CheckInOutGuest::forMainGuest() : CheckInOutGuest::forEscort(i - 1));
    }
    m_checkinGuests.clear();
    m_checkoutGuests.clear();
    (checkedIn ? m_checkoutGuests : m_checkinGuests) = items;
}

void GuestDropdownState::buildCheckInLists(bool selectedOnly) {
    buildLists(false, selectedOnly);
}

void GuestDropdownState::buildCheckOutLists(bool selectedOnly) {
    buildLists(true, selectedOnly);
}

bool GuestDropdownState::canCheckInOrOut() const {
    return !m_checkinGuests.isEmpty() || !m_checkoutGuests.isEmpty();
}

void GuestDropdownState::onSuccess(const QString &labelPath) {
    emit success(labelPath);
}

void GuestDropdownState::onFailure(const QString &message) {
    emit failure(message);
}

QCoro::Task<void> GuestDropdownState::checkInOutCurrentLists(Action action) {
    QPointer self(this);
    if (isPending()) {
        // The answer to the request on its way decides; a second one would be judged against the
        // state the first has made (everyone is in, so "Alle Einchecken" is refused).
        qCInfo(lcSearch).noquote()
            << "Check-in/out of" << getGuestNameOrEmail(m_guest) << "not sent: one is on its way";
        co_return;
    }
    // A press is a new action of the host, also when it is refused before sending.
    const quint64 actionNumber = m_actions ? m_actions->begin() : 0;
    if (!canCheckInOrOut()) {
        onFailure(nothingToChangeText);
        co_return;
    }
    if (!m_guest.id) {
        onFailure(noIdText);
        co_return;
    }
    if (!m_context) {
        qCWarning(lcSearch) << "Guest row has no context; nothing sent";
        co_return;
    }
    if (!m_checkInService)
        m_checkInService.emplace(m_context->services());
    const QString guestId = *m_guest.id;
    const bool checksIn = !m_checkinGuests.isEmpty();
    const bool checksOut = !m_checkoutGuests.isEmpty();

    ++m_pendingRequests;
    m_pending->begin(guestId, action, this);
    // No time-out: the request waits for its answer however long it takes, and the row says
    // after a while that it still waits.
    m_slowTimer.start(m_slowAfterMs);
    HttpResponse response;
    std::optional<QString> failureText;
    try {
        response = co_await m_checkInService->checkInOutVisitor(guestId, m_checkinGuests,
                                                                m_checkoutGuests);
    } catch (...) {
        failureText = describeSendFault(std::current_exception());
    }
    if (!self)
        co_return;
    const Outcome outcome =
        failureText ? Outcome{false, *failureText, {}} : judge(response, checksIn, checksOut);
    // A retired row is deleted later, never during the report below.
    requestFinished(guestId);
    if (m_actions && !m_actions->isCurrent(actionNumber)) {
        // The host shows a newer search or outcome: tell this guest's outcome without taking it.
        QString message = lateOutcomeText(getGuestNameOrEmail(m_guest), checksIn, checksOut,
                                          outcome.succeeded ? QString() : outcome.text);
        // Also then the door hears that the badge cannot be printed.
        if (!outcome.notice.isEmpty())
            message += QLatin1Char(' ') + outcome.notice;
        qCInfo(lcSearch).noquote() << "Outcome after the view moved on:" << message;
        if (m_snackbarManager)
            m_snackbarManager->showSnackBar(message, !outcome.succeeded);
        co_return;
    }
    if (outcome.succeeded)
        onSuccess(outcome.text);
    else
        onFailure(outcome.text);
    if (self && !outcome.notice.isEmpty()) {
        qCInfo(lcSearch).noquote() << outcome.notice;
        if (m_snackbarManager)
            m_snackbarManager->showSnackBar(outcome.notice, false);
    }
}

GuestDropdownState::Outcome GuestDropdownState::judge(const HttpResponse &response, bool checksIn,
                                                      bool checksOut) {
    qCDebug(lcSearch) << "Check-in/out answered with status" << response.statusCode;
    QString text;
    try {
        text = response.text();
    } catch (const Failure &) {
        return {false, notAnObjectText, {}};
    }
    if (text.contains(QLatin1String("invalid_token"))) {
        if (m_authCheck)
            m_authCheck->startCheckTokenValidity();
        return {false, expiredTokenText, {}};
    }
    Json body;
    try {
        body = parseJsonText(text.toUtf8());
    } catch (const Failure &) {
        return {false, notAnObjectText, {}};
    }
    if (!body.is_object())
        return {false, notAnObjectText, {}};
    if (response.statusCode != 200)
        return {false, unsuccessfulPrefix + describeErrorMessage(body), {}};
    const auto labelAsset = body.find("labelAsset");
    if (labelAsset == body.end() || labelAsset->is_null())
        return {true, QString(), {}};
    // The server answered 200: the guest is in (or out) whatever it says of the badge.
    const QString unprintable = badgeUnprintableText(checksIn, checksOut);
    if (!labelAsset->is_object())
        return {true, QString(), unprintable};
    const auto path = labelAsset->find("defaultImagePath");
    if (path == labelAsset->end() || !path->is_string())
        return {true, QString(), unprintable};
    return {true, fromJsonString(path->get_ref<const std::string &>()), {}};
}

void GuestDropdownState::requestFinished(const QString &guestId) {
    m_slowTimer.stop();
    m_pending->end(guestId, this);
    --m_pendingRequests;
    if (m_retired && m_pendingRequests == 0)
        deleteLater();
}

void GuestDropdownState::retire() {
    m_retired = true;
    if (m_pendingRequests == 0) {
        deleteLater();
        return;
    }
    // Keeps living (without a parent) until the last answer has been reported.
    setParent(nullptr);
}

void GuestDropdownState::onSelectPressed() {
    emit select(guestVariant());
}

void GuestDropdownState::press(Action action, bool checkedIn, bool selectedOnly) {
    if (isPending()) {
        // Keeps the lists the request on its way was built from.
        qCInfo(lcSearch).noquote() << "Press ignored: a check-in/out of"
                                   << getGuestNameOrEmail(m_guest) << "is on its way";
        return;
    }
    buildLists(checkedIn, selectedOnly);
    startDetached(checkInOutCurrentLists(action), "checkInOutCurrentLists");
}

void GuestDropdownState::onCheckInSelectedPressed() {
    press(CheckInSelected, false, true);
}

void GuestDropdownState::onCheckInAllPressed() {
    press(CheckInAll, false, false);
}

void GuestDropdownState::onCheckOutSelectedPressed() {
    press(CheckOutSelected, true, true);
}

void GuestDropdownState::onCheckOutAllPressed() {
    press(CheckOutAll, true, false);
}

} // namespace tallivo
