#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <initializer_list>
#include <vector>

namespace tallivo {

// Announces which of a state's view properties changed since the last call, each through its own
// NOTIFY signal, so that a state update re-evaluates only the view's bindings that it concerns.
// The state changes its values freely in between; only what differs from the last announcement
// is told.
class ViewNotifier {
public:
    ViewNotifier(QObject *state, std::initializer_list<const char *> properties);

    // Emits the NOTIFY signal of every property whose value changed; true when any did.
    bool announce();

private:
    struct Entry {
        QMetaProperty property;
        QVariant shown;
    };
    QObject *m_state;
    std::vector<Entry> m_entries;
};

} // namespace tallivo
