/*
 * Holds a drop-down's current value and derives its index from the entries. start() copies the
 * initial value once; after that only choose() changes the current value. Both, like setEntries(),
 * end in updateCurrentIndex(), so the index follows the value even when entries arrive late or are
 * replaced.
 */
#include "custom_select_state.h"

#include <QVariantMap>

namespace tallivo {

CustomSelectState::CustomSelectState(QObject *parent)
    : QObject(parent) {}

void CustomSelectState::setInitialValue(const QString &value) {
    if (m_initialValue == value)
        return;
    m_initialValue = value;
    emit initialValueChanged();
}

void CustomSelectState::setEntries(const QVariantList &entries) {
    m_entries = entries;
    emit entriesChanged();
    updateCurrentIndex();
}

void CustomSelectState::start() {
    if (m_started)
        return;
    m_started = true;
    if (m_currentValue != m_initialValue) {
        m_currentValue = m_initialValue;
        emit currentValueChanged();
    }
    updateCurrentIndex();
}

std::optional<QString> CustomSelectState::entryValue(const QVariant &entry) {
    const QVariant value = entry.toMap().value(QStringLiteral("value"));
    // Tests the stored type instead of converting: a number 5 yields none, not "5".
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void CustomSelectState::choose(int index) {
    if (index < 0 || index >= m_entries.size())
        return;
    const std::optional<QString> value = entryValue(m_entries.at(index));
    if (!value)
        return;
    if (m_currentValue != *value) {
        m_currentValue = *value;
        emit currentValueChanged();
    }
    updateCurrentIndex();
    // Comes last, so a receiver already finds value and index updated.
    emit changed(*value);
}

void CustomSelectState::updateCurrentIndex() {
    int index = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        // An entry without a value never equals, not even an empty current value.
        if (entryValue(m_entries.at(i)) == m_currentValue) {
            index = i;
            break;
        }
    }
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

} // namespace tallivo
