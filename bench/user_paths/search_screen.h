#pragma once

// The SEARCH tab of the real window over a demo server seeded with many registrations of the
// event that the tab selects first.

#include "app_window.h"

#include <QTemporaryDir>

#include <memory>

class QQuickItem;

namespace tallivo::bench {

class SearchScreen {
public:
    explicit SearchScreen(int registrations);

    // Brings up the window, opens the SEARCH tab and waits for the first search (all guests of
    // the event, as the tab starts it itself) to be on screen. False with a message on failure.
    bool open();

    AppWindow &app() { return *m_app; }
    QQuickItem *results() const { return m_results; } // the ListView
    QQuickItem *field() const { return m_field; }     // the TextField of the search field
    int registrations() const { return m_registrations; }
    int shownRows() const;
    // Untimed: a search that finds nobody empties the list, then the field is emptied again.
    bool emptyList();

private:
    int m_registrations;
    QTemporaryDir m_dir;
    std::unique_ptr<AppWindow> m_app;
    QQuickItem *m_results = nullptr;
    QQuickItem *m_field = nullptr;
};

} // namespace tallivo::bench
