#pragma once

#include <QtGlobal>

namespace tallivo {

// Numbers a screen's actions (scans, searches, resets, check-ins/outs) so that an answer can tell
// whether a newer action has started since its request was sent. Shared with a screen's result
// rows, which may outlive the screen while their last request is pending.
class ActionSequence {
public:
    quint64 begin() { return ++m_latest; }
    bool isCurrent(quint64 action) const { return action == m_latest; }
    quint64 latest() const { return m_latest; }
    // Takes back the action just begun, when nothing came of it: `before` decides again.
    void restore(quint64 before) { m_latest = before; }

private:
    quint64 m_latest = 0;
};

} // namespace tallivo
