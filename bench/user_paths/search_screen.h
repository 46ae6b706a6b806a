#pragma once

// The SEARCH tab of the real window over a demo server seeded with many registrations of the
// event that the tab selects first.

#include "app_window.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QQuickItem;

namespace tallivo::bench {

// The bundled seed with `count` registrations of its first event in place of its own, varied as at
// a large event; that event's id in eventId.
// Null when the bundled seed cannot be read.
OrderedJson seedWithRegistrations(int count, QString *eventId);

class SearchScreen {
public:
    // With ownServerProcess, the server runs in a process of its own (see ServerProcess).
    explicit SearchScreen(int registrations, bool ownServerProcess = false);
    ~SearchScreen();

    // Brings up the window, opens the SEARCH tab and waits for the first search (all guests of
    // the event, as the tab starts it itself) to be on screen. False with a message on failure.
    bool open();

    AppWindow &app() { return *m_app; }
    QQuickItem *results() const { return m_results; } // the ListView
    QQuickItem *field() const { return m_field; }     // the TextField of the search field
    int registrations() const { return m_registrations; }
    QString eventId() const { return m_eventId; }
    // The server process, when there is one.
    const ServerProcess *server() const { return m_serverChild.server(); }
    int shownRows() const;
    // Untimed: a search that finds nobody empties the list, then the field is emptied again.
    bool emptyList();

private:
    int m_registrations;
    bool m_ownServerProcess;
    QString m_eventId;
    QTemporaryDir m_dir;
    ServerChild m_serverChild;
    std::unique_ptr<AppWindow> m_app;
    QQuickItem *m_results = nullptr;
    QQuickItem *m_field = nullptr;
};

} // namespace tallivo::bench
