/*
 * Runs the search screen: it loads the events, offers those that are current, searches the guests
 * of the chosen one and shows the outcome of check-ins. start() leads to initDropDowns(), which
 * picks the first offered event and starts loadGuests(), which fills the results model. Both
 * coroutines take a number before they wait and drop their answer if a newer request has raised
 * the counter since. The model builds rows through makeRow(), whose signals lead back to this
 * page, and stateUpdated() passes changes of the screen on to the rows already made.
 */
#include "search_page_state.h"

#include "entities/failure.h"
#include "fault_texts.h"
#include "guest_dropdown_state.h"
#include "services/detached.h"
#include "services/logging.h"

#include <QVariantMap>

#include <chrono>

namespace tallivo {

const QString SearchPageState::noEventsText = QStringLiteral("Keine gültigen Events gefunden!");
const QString SearchPageState::unnamedEventText = QStringLiteral("(Event ohne Namen)");
const QString SearchPageState::unexpectedAnswerText =
    QStringLiteral("Unerwartete Antwort vom Server.");
const QString SearchPageState::unsendableEventText = QStringLiteral(
    "Die ID des gewählten Events kann nicht an den Server gesendet werden. Es wurde nichts "
    "gesendet.");
const QString SearchPageState::unexpectedFailureText =
    QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.");

QString SearchPageState::serverErrorText(int statusCode) {
    return QStringLiteral("Der Server meldet einen Fehler (Status %1).").arg(statusCode);
}

// With serverErrorText(503) as the cause this gives "Die Suche ist fehlgeschlagen. Der Server
// meldet einen Fehler (Status 503)."
QString SearchPageState::searchFailedText(const QString &cause) {
    return QStringLiteral("Die Suche ist fehlgeschlagen. ") + cause;
}

namespace {

// 7 days x 86,400 seconds x 1,000,000.
constexpr qint64 sevenDaysMicroseconds = 604'800'000'000;

qint64 systemNowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The cause of a failed search in the door's words.
QString causeOf(const Failure &failure) {
    // The checks run from top to bottom and the first match decides, so a type derived from
    // another has to be tested before its base. A failure of any type not listed ends as an
    // unexpected answer.
    if (dynamic_cast<const TlsFailure *>(&failure))
        return faultText::untrustedCertificate;
    if (const auto *redirect = dynamic_cast<const RedirectFailure *>(&failure))
        return faultText::redirectText(*redirect);
    if (dynamic_cast<const AnswerLostFailure *>(&failure))
        return faultText::answerLost;
    if (dynamic_cast<const TransportFailure *>(&failure))
        return faultText::noConnection;
    if (const auto *serverError = dynamic_cast<const ServerErrorFailure *>(&failure))
        return SearchPageState::serverErrorText(serverError->statusCode());
    if (dynamic_cast<const InvalidRequestFailure *>(&failure))
        return SearchPageState::unsendableEventText;
    if (dynamic_cast<const StoreFailure *>(&failure))
        return faultText::row::storeFailure;
    return SearchPageState::unexpectedAnswerText;
}

} // namespace

// The fault must not be null, as there would be nothing to rethrow. loadGuests() captures only
// std::exception and what derives from it, so each fault it passes in ends in one of these
// handlers.
QString SearchPageState::describeSearchFailure(std::exception_ptr fault) {
    try {
        std::rethrow_exception(fault);
    } catch (const Failure &failure) {
        qCWarning(lcSearch).noquote() << "Error loading guests:" << failure.description();
        return searchFailedText(causeOf(failure));
    } catch (const TypeError &error) {
        qCWarning(lcSearch).noquote() << "Error loading guests:" << error.description();
        return searchFailedText(unexpectedAnswerText);
    } catch (const std::exception &error) {
        // Whatever else the decoding of outside input throws is a failed search, not a stuck
        // screen.
        qCWarning(lcSearch) << "Error loading guests:" << error.what();
    }
    return searchFailedText(unexpectedFailureText);
}

SearchPageState::SearchPageState(QObject *parent)
    : QObject(parent)
    , m_now(systemNowMicroseconds)
    , m_actions(std::make_shared<ActionSequence>())
    , m_pendingCheckIns(std::make_shared<PendingCheckIns>())
    , m_slowAfterMs(faultText::serverSlowAfterMs)
    , m_guests(new GuestResultsModel(this))
    , m_badgePrinter(new BadgePrinter(this))
    , m_feedback(new ResultFeedback(this)) {
    // Rows are made long after this constructor, when a view asks for them, so makeRow() reads the
    // page's state as it is at that moment.
    m_guests->setRowFactory([this](const Guest &guest) { return makeRow(guest); });
}

SearchPageState::~SearchPageState() = default;

void SearchPageState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    // Services are made over the context's parts; a new context needs new ones.
    m_eventService.reset();
    m_guestService.reset();
    m_domainService.reset();
    m_badgePrinter->setContext(context);
    m_feedback->setContext(context);
    emit contextChanged();
}

void SearchPageState::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

// Replaces the system clock for deciding which events are still on offer. The function must be
// callable, since initDropDowns() calls it without a check.
void SearchPageState::setClock(std::function<qint64()> nowMicroseconds) {
    m_now = std::move(nowMicroseconds);
}

// Decides whether an event belongs in the list: its status must be "OK" and its visibility must
// not be "OFFLINE". An event that does not use its date is then offered without a time limit; a
// dated one until seven days after its end.
bool SearchPageState::isEventOffered(const Event &event, qint64 nowMicroseconds) {
    if (event.status != QStringLiteral("OK"))
        return false;
    if (event.visibility == QStringLiteral("OFFLINE"))
        return false;
    if (!event.useDate.value_or(false))
        return true;
    // A dated event without an end cannot be shown to be over, so it stays on offer.
    if (!event.endDate)
        return true;
    qint64 endMicroseconds = 0;
    qint64 offeredUntil = 0;
    // The end is in milliseconds, the clock in microseconds. An end of 1,700,000,000,000 becomes
    // 1,700,000,000,000,000, and with seven days added 1,700,604,800,000,000; the event is offered
    // while the clock is below that. The builtins report an overflow, which in plain signed
    // arithmetic would be undefined behaviour.
    if (__builtin_mul_overflow(*event.endDate, qint64(1000), &endMicroseconds) ||
        __builtin_add_overflow(endMicroseconds, sevenDaysMicroseconds, &offeredUntil)) {
        // Beyond the range of instants: far in the future or far in the past.
        return *event.endDate > 0;
    }
    return offeredUntil > nowMicroseconds;
}

void SearchPageState::start() {
    // Later calls do nothing; after the first one the events are loaded again only by the reload
    // button.
    if (m_started)
        return;
    m_started = true;
    qCDebug(lcSearch) << "Search page created";
    startDetached(initDropDowns(), "initDropDowns");
}

void SearchPageState::startCheckTokenValidity() {
    if (auto *holder = sessionHolderOf(m_context))
        holder->startCheckTokenValidity();
}

QCoro::Task<void> SearchPageState::initDropDowns() {
    QPointer self(this);
    if (!m_context) {
        qCWarning(lcSearch) << "Search page has no context; events not loaded";
        co_return;
    }
    if (!m_eventService)
        m_eventService.emplace(m_context->services());
    // Loading the events again resets the screen: searches still pending are overtaken by it.
    const quint64 load = ++m_latestEventLoad;
    ++m_latestSearch;
    m_actions->begin();

    QList<Event> events;
    bool failed = false;
    try {
        events = co_await m_eventService->getEvents();
    } catch (const Failure &failure) {
        qCWarning(lcSearch).noquote() << "Error loading events:" << failure.description();
        failed = true;
    } catch (const TypeError &error) {
        qCWarning(lcSearch).noquote() << "Error loading events:" << error.description();
        failed = true;
    } catch (const std::exception &error) {
        // Whatever else the decoding of outside input throws is a failed load, not a stuck screen.
        qCWarning(lcSearch) << "Error loading events:" << error.what();
        failed = true;
    }
    if (!self)
        co_return;
    // If load 1 answers after load 2 was requested, 1 no longer equals the counter and the answer
    // is dropped. This comes before the failure is handled, so an overtaken load that failed does
    // not start a token check either.
    if (load != m_latestEventLoad) {
        qCDebug(lcSearch) << "Event list dropped: a newer one was requested";
        co_return;
    }
    // A failed load continues with an empty list and so ends in the same message as a server that
    // has no current events.
    if (failed) {
        startCheckTokenValidity();
        events.clear();
    }
    m_events = events;

    // Read once, so that all events are measured against the same instant.
    const qint64 now = m_now();
    QVariantList items;
    for (const Event &event : std::as_const(m_events)) {
        if (!isEventOffered(event, now))
            continue;
        QVariantMap entry;
        // An event without an ID is still listed, but its entry has no value.
        if (event.id)
            entry.insert(QStringLiteral("value"), *event.id);
        entry.insert(QStringLiteral("text"),
                     QStringLiteral("   ") + event.displayName.value_or(unnamedEventText));
        items.append(entry);
    }
    // Compared before the assignment, so that the signal for the list is sent only if its entries
    // differ.
    const bool itemsChange = items != m_eventItems;
    m_eventItems = items;

    if (!m_eventItems.isEmpty()) {
        // The choice goes to the first entry, whatever was chosen before. If that entry has no
        // value, the result is an empty string and no search follows.
        m_selectedEventId = m_eventItems.first().toMap().value(QStringLiteral("value")).toString();
    } else {
        m_showsError = true;
        m_errorMessage = noEventsText;
    }
    qCDebug(lcSearch).noquote() << "Events offered:" << m_eventItems.size() << "of"
                                << m_events.size() << "- chosen:" << m_selectedEventId;
    if (itemsChange)
        emit eventItemsChanged();
    stateUpdated();

    if (!m_selectedEventId.isEmpty())
        startDetached(loadGuests(), "loadGuests");
}

QCoro::Task<void> SearchPageState::loadGuests() {
    QPointer self(this);
    if (!m_context) {
        qCWarning(lcSearch) << "Search page has no context; no search";
        co_return;
    }
    if (!m_guestService)
        m_guestService.emplace(m_context->services());

    const quint64 search = ++m_latestSearch;
    m_actions->begin();
    // Event and text are copied because both can change during the wait. The log line about
    // dropped results would otherwise name the text of a later search.
    const QString eventId = m_selectedEventId;
    const QString text = m_searchText;
    qCDebug(lcSearch).noquote() << "Searching event" << eventId << "for" << text;
    QList<Guest> result;
    // Carries the exception past the checks below, so that the failure of an overtaken search is
    // neither shown nor followed by a token check.
    std::exception_ptr fault;
    try {
        result = co_await m_guestService->searchGuests(eventId, text);
    } catch (const std::exception &) {
        fault = std::current_exception();
    }
    if (!self)
        co_return;
    if (search != m_latestSearch) {
        // Its results would replace those of the search the user made after it.
        qCDebug(lcSearch).noquote() << "Results for" << text << "dropped: a newer search started";
        co_return;
    }
    // "Keine Gäste gefunden" is the answer of a server that found none, never a search that
    // failed: the screen says why it has no results instead.
    m_searchFailure = fault ? describeSearchFailure(fault) : QString();
    if (fault) {
        startCheckTokenValidity();
        result.clear();
    }
    // Set after the failure text and before stateUpdated(), so that listeners to stateChanged find
    // the new list and its failure text together. After a failed search the list is empty, so no
    // guests of an earlier search remain beside the error.
    m_guests->setGuests(std::move(result));
    stateUpdated();
}

void SearchPageState::onSearchSubmitted() {
    startDetached(loadGuests(), "loadGuests");
}

void SearchPageState::onEventSelectionChanged(const QString &eventId) {
    qCDebug(lcSearch).noquote() << "Event chosen:" << eventId;
    // Cleared before the search starts, because loadGuests() reads the text at once and would
    // otherwise apply the old one to the new event.
    setSearchText(QString());
    m_selectedEventId = eventId;
    stateUpdated();
    if (!m_selectedEventId.isEmpty())
        startDetached(loadGuests(), "loadGuests");
}

void SearchPageState::openCheckin(const Guest &guest) {
    const QString id = guest.id.value_or(QString());
    // At most one guest ID is expanded. With "A" open, selecting "A" again closes it and selecting
    // "B" opens "B" instead. A guest without an ID counts as an empty string, which closes
    // whatever was open.
    m_expandedGuestId = m_expandedGuestId == id ? QString() : id;
    stateUpdated();
}

void SearchPageState::showSuccess(const QString &labelPath) {
    qCDebug(lcSearch).noquote() << "Check-in/out succeeded; badge:"
                                << (labelPath.isEmpty() ? QStringLiteral("none") : labelPath);
    // Kept for the print button, which takes the path from here. It is empty if the check-in
    // brought no badge.
    m_labelPath = labelPath;
    m_showsSuccess = true;
    stateUpdated();
    m_feedback->report(true);
}

void SearchPageState::showError(const QString &message) {
    qCDebug(lcSearch).noquote() << "Showing error:" << message;
    m_errorMessage = message;
    m_showsError = true;
    stateUpdated();
    m_feedback->report(false);
}

// Leaves the success or error view and repeats the search with the same event and text, so the
// list shows the guests as the server has them now.
void SearchPageState::onResetButtonPressed() {
    m_showsError = false;
    m_showsSuccess = false;
    m_errorMessage.clear();
    m_labelPath.clear();
    stateUpdated();
    startDetached(loadGuests(), "loadGuests");
}

void SearchPageState::onReloadEventsButtonPressed() {
    startDetached(initDropDowns(), "initDropDowns");
    m_showsError = false;
    m_showsSuccess = false;
    m_errorMessage.clear();
    m_labelPath.clear();
    stateUpdated();
}

void SearchPageState::onPrintLabelButtonPressed() {
    // The success view stays as it is while the badge downloads and the dialog is open.
    startDetached(m_badgePrinter->onPrintLabelButtonPressed(m_labelPath),
                  "onPrintLabelButtonPressed");
}

bool SearchPageState::isRowExpanded(const Guest &guest) const {
    // An empty ID stands for "no row open". Without the first test, a guest whose ID is an empty
    // string would count as expanded. A guest with no ID at all never equals a string.
    return !m_expandedGuestId.isEmpty() && guest.id == m_expandedGuestId;
}

GuestDropdownState *SearchPageState::makeRow(const Guest &guest) {
    // Made without a parent; the model becomes its parent as soon as this function returns it.
    auto *row = new GuestDropdownState;
    row->setActionSequence(m_actions);
    row->setPendingCheckIns(m_pendingCheckIns);
    row->setSlowAfterMs(m_slowAfterMs);
    row->setContext(m_context);
    row->setGuest(guest);
    row->setExpanded(isRowExpanded(guest));
    // Connected only after the row is set up, so nothing the setters emit reaches this page.
    connect(row, &GuestDropdownState::select, this,
            [this](const QVariant &selected) { openCheckin(selected.value<Guest>()); });
    connect(row, &GuestDropdownState::success, this, &SearchPageState::showSuccess);
    connect(row, &GuestDropdownState::failure, this, &SearchPageState::showError);
    return row;
}

void SearchPageState::stateUpdated() {
    emit stateChanged();
    // Works on a copy of the list, so a row created during the loop does not disturb it. Rows not
    // made yet need no update, because makeRow() gives them their expanded state.
    for (GuestDropdownState *row : m_guests->createdRowStates()) {
        const bool wasExpanded = row->isExpanded();
        const bool expanded = isRowExpanded(row->guest());
        row->setExpanded(expanded);
        // Only a row that was open and stays open is drawn here; one that opens or closes just now
        // is told through setExpanded().
        if (expanded && wasExpanded)
            row->draw();
    }
}

} // namespace tallivo
