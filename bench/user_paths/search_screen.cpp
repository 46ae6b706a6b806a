/*
 * Writes a seed with a chosen number of registrations, starts the window over a demo server that
 * uses it, and drives the SEARCH tab with clicks and keys. open() has to succeed before
 * emptyList() is called, because it creates the window and finds the list and the field that
 * emptyList() works on. emptyList() leaves no rows and no text, so that the next Enter can be
 * timed from an empty list.
 */
#include "search_screen.h"

#include "search_page_state.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

namespace tallivo::bench {

// The bundled seed with `count` registrations of its first event in place of its own, with names,
// companies, badges, escorts and attendance varied as at a large event.
OrderedJson seedWithRegistrations(int count, QString *eventId) {
    OrderedJson seed = bundledSeed();
    if (seed.is_null())
        return nullptr;
    OrderedJson &produktiv = seed["produktiv"];
    const std::string event = produktiv["events"][0]["id"].get<std::string>();
    *eventId = QString::fromStdString(event);
    // The lengths of these two lists, 15 and 13, are written out in the modulos below, so adding
    // or removing a name means changing those too.
    static const char *const first[] = {"Anna",  "Ben",   "Clara",  "David", "Eva",
                                        "Felix", "Greta", "Hannes", "Ida",   "Jonas",
                                        "Karla", "Lukas", "Mara",   "Nils",  "Olga"};
    static const char *const last[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber",
                                       "Meyer",  "Wagner",  "Becker",    "Schulz",  "Hoffmann",
                                       "Koch",   "Richter", "Wolf"};
    // Only these registrations, so that the event's guests are exactly `count`.
    OrderedJson &registrations = produktiv["registrations"];
    registrations = OrderedJson::array();
    for (int i = 0; i < count; ++i) {
        const std::string f = first[i % 15];
        // The surname moves on once per 15 registrations: 16 is Ben Schmidt. After 15 * 13 = 195
        // the pairs repeat, so 195 is Anna Müller again; the number in the id, ticket code and
        // email keeps them apart.
        const std::string l = last[(i / 15) % 13];
        const std::string n = std::to_string(i);
        OrderedJson escorts = OrderedJson::array();
        // None, one or two escorts. The shift by 4 keeps their first names different from the
        // guest's: registration 2, Clara, brings Greta and Hannes.
        for (int e = 0; e < i % 3; ++e)
            escorts.push_back({{"firstName", first[(i + e + 4) % 15]},
                               {"lastName", l},
                               {"salutation", e % 2 ? "Herr" : "Frau"},
                               {"checkedIn", (i + e) % 4 == 0}});
        registrations.push_back({
            {"id", "reg-b" + n},
            {"eventId", event},
            {"ticketCode", "BENCH" + n},
            {"status", "CONFIRMED"},
            {"salutation", i % 2 ? "Herr" : "Frau"},
            {"firstName", f},
            {"lastName", l},
            {"email", f + "." + l + n + "@example.org"},
            {"company", "Firma " + std::to_string(i % 400) + " GmbH"},
            {"language", "de"},
            {"vip", i % 17 == 0},
            {"badge", i % 3 == 0 ? "pdf" : "none"},
            {"internalNote", i % 5 == 0 ? "Bitte am Empfang melden" : ""},
            {"eventInternalNote", ""},
            {"checkedIn", i % 6 == 0},
            {"escorts", escorts},
        });
    }
    return seed;
}

SearchScreen::SearchScreen(int registrations, bool ownServerProcess)
    : m_registrations(registrations)
    , m_ownServerProcess(ownServerProcess) {}

SearchScreen::~SearchScreen() {
    // The window goes first: nothing may wait on the server when it stops.
    m_app.reset();
}

// -1 until open() has found the list, so that a missing list is not taken for the zero rows
// emptyList() waits for.
int SearchScreen::shownRows() const {
    return m_results ? m_results->property("count").toInt() : -1;
}

bool SearchScreen::emptyList() {
    QQuickWindow *window = m_app->window();
    typeText(window, QStringLiteral("zzzz"));
    pressKey(window, Qt::Key_Return);
    if (!waitUntil([&] { return shownRows() == 0; }))
        return false;
    // One Backspace for each letter typed above; the count has to follow the text.
    for (int i = 0; i < 4; ++i)
        pressKey(window, Qt::Key_Backspace);
    const bool empty = waitUntil([&] { return m_field->property("text").toString().isEmpty(); });
    settle(300);
    return empty;
}

bool SearchScreen::open() {
    // A reference to the member: filling the seed also sets what eventId() returns.
    QString &eventId = m_eventId;
    const QString seedFile =
        writeSeedFile(m_dir.path(), seedWithRegistrations(m_registrations, &eventId));
    if (seedFile.isEmpty())
        return false;
    demo::DemoServerOptions options;
    // The seed goes to one server only: the child process, or the options handed to the window.
    if (m_ownServerProcess) {
        if (!m_serverChild.start(seedFile))
            return false;
    } else {
        options.seedFile = seedFile;
    }
    m_app = std::make_unique<AppWindow>(options);
    if (!m_app->start(CheckinMode::checkInAndOut, EscortCheckinMode::manualSelection, server()))
        return false;

    QQuickItem *tab = findItemWithText(m_app->window()->contentItem(), QStringLiteral("SEARCH"));
    if (!tab) {
        std::fprintf(stderr, "no SEARCH tab\n");
        return false;
    }
    clickItem(tab);
    auto *state = qobject_cast<SearchPageState *>(m_app->find(QStringLiteral("searchPageState")));
    const bool shown = waitUntil(
        [&] {
            // Looked up again at each poll, since the list need not exist right after the click.
            m_results = qobject_cast<QQuickItem *>(m_app->find(QStringLiteral("searchResults")));
            return state && m_results && m_results->isVisible() && shownRows() == m_registrations;
        },
        120000);
    if (!shown) {
        std::fprintf(stderr, "the first search did not show %d rows (event %s, shown %d)\n",
                     m_registrations, qPrintable(state ? state->selectedEventId() : QString()),
                     shownRows());
        return false;
    }
    // From here state is not null, as shown requires it. The event must match because the replayed
    // request in search_path.cpp takes its URL from eventId().
    if (state->selectedEventId() != eventId) {
        std::fprintf(stderr, "the tab chose event %s, the seed filled %s\n",
                     qPrintable(state->selectedEventId()), qPrintable(eventId));
        return false;
    }
    QObject *searchField = m_app->find(QStringLiteral("searchField"));
    m_field = searchField ? searchField->property("field").value<QQuickItem *>() : nullptr;
    if (!m_field)
        return false;
    // Keys are sent to the window and reach whichever item has focus, so the field must hold it
    // before emptyList() types.
    clickItem(m_field);
    if (!waitUntil([this] { return m_field->hasActiveFocus(); })) {
        std::fprintf(stderr, "the search field took no focus\n");
        return false;
    }
    settle(200);
    return true;
}

} // namespace tallivo::bench
