/*
 * Compares chosen properties with the values last announced and fires the notify signals of those
 * that differ. The constructor records the starting values as already shown, so the first
 * announce() reports only what changed since then.
 */
#include "view_notifier.h"

namespace tallivo {

ViewNotifier::ViewNotifier(QObject *state, std::initializer_list<const char *> properties)
    : m_state(state) {
    const QMetaObject *meta = state->metaObject();
    m_entries.reserve(properties.size());
    for (const char *name : properties) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        Q_ASSERT_X(property.isValid() && property.hasNotifySignal(), "ViewNotifier", name);
        m_entries.push_back({property, property.read(state)});
    }
}

bool ViewNotifier::announce() {
    bool changed = false;
    for (Entry &entry : m_entries) {
        QVariant now = entry.property.read(m_state);
        if (now == entry.shown)
            continue;
        // Stored before the signal fires, so a handler that calls announce() again does not repeat
        // this change.
        entry.shown = std::move(now);
        changed = true;
        entry.property.notifySignal().invoke(m_state, Qt::DirectConnection);
    }
    return changed;
}

} // namespace tallivo
