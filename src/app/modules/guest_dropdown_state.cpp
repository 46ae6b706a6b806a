#include "guest_dropdown_state.h"

#include "entities/failure.h"
#include "fault_texts.h"
#include "guest_rows.h"
#include "services/detached.h"
#include "services/logging.h"
#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_text.h"

namespace tallivo {

namespace texts = faultText::row;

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
    return request->slow ? texts::awaiting : texts::sending;
}

void GuestDropdownState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    // Services are made over the context's parts; a new context needs new ones.
    m_checkInService.reset();
    emit contextChanged();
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
    m_guestListElements->setElements(guestRows::of(m_guest));
}

QString GuestDropdownState::label() const {
    return guestRows::nameOrEmail(m_guest);
}

void GuestDropdownState::buildLists(bool checkedIn, bool selectedOnly) {
    const QList<CheckInOutGuest> items =
        guestRows::itemsOf(m_guestListElements->elements(), checkedIn, selectedOnly);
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
        qCInfo(lcSearch).noquote() << "Check-in/out of" << label() << "not sent: one is on its way";
        co_return;
    }
    // A press is a new action of the host, also when it is refused before sending.
    const quint64 actionNumber = m_actions ? m_actions->begin() : 0;
    if (!canCheckInOrOut()) {
        onFailure(texts::nothingToChange);
        co_return;
    }
    if (!m_guest.id) {
        onFailure(texts::noId);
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
    CheckInOutAnswer answer;
    std::optional<QString> failureText;
    try {
        answer = co_await m_checkInService->checkInOut(guestId, m_checkinGuests, m_checkoutGuests);
    } catch (...) {
        failureText = texts::sendFault(faultText::classify(std::current_exception(), lcSearch()));
    }
    if (!self)
        co_return;
    const Outcome outcome =
        failureText ? Outcome{false, *failureText, {}} : judge(answer, checksIn, checksOut);
    // A retired row is deleted later, never during the report below.
    requestFinished(guestId);
    if (m_actions && !m_actions->isCurrent(actionNumber)) {
        // The host shows a newer search or outcome: tell this guest's outcome without taking it.
        QString message = faultText::lateOutcome(label(), checksIn, checksOut,
                                                 outcome.succeeded ? QString() : outcome.text);
        // Also then the door hears that the badge cannot be printed.
        if (!outcome.notice.isEmpty())
            message += QLatin1Char(' ') + outcome.notice;
        qCInfo(lcSearch).noquote() << "Outcome after the view moved on:" << message;
        if (auto *banners = bannersOf(m_context))
            banners->showSnackBar(message, !outcome.succeeded);
        co_return;
    }
    if (outcome.succeeded)
        onSuccess(outcome.text);
    else
        onFailure(outcome.text);
    if (self && !outcome.notice.isEmpty()) {
        qCInfo(lcSearch).noquote() << outcome.notice;
        if (auto *banners = bannersOf(m_context))
            banners->showSnackBar(outcome.notice, false);
    }
}

GuestDropdownState::Outcome GuestDropdownState::judge(const CheckInOutAnswer &answer, bool checksIn,
                                                      bool checksOut) {
    qCDebug(lcSearch) << "Check-in/out answered with status" << answer.statusCode;
    switch (answer.kind) {
    case VisitAnswer::Kind::expiredToken:
        if (auto *holder = sessionHolderOf(m_context))
            holder->startCheckTokenValidity();
        return {false, faultText::expiredToken, {}};
    case VisitAnswer::Kind::notAnObject:
        return {false, texts::notAnObject, {}};
    case VisitAnswer::Kind::refused:
        return {false,
                texts::unsuccessfulPrefix + answer.errorMessage.value_or(texts::noErrorMessage),
                {}};
    case VisitAnswer::Kind::accepted:
        break;
    }
    // The server answered 200: the guest is in (or out) whatever it says of the badge.
    if (answer.badgeUnusable)
        return {true, QString(), texts::badgeUnprintable(checksIn, checksOut)};
    return {true, answer.labelPath, {}};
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
        qCInfo(lcSearch).noquote()
            << "Press ignored: a check-in/out of" << label() << "is on its way";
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
