#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tallivo {

// The choice of one drop-down select. The control remembers the user's choice itself: the owner
// hands in `initialValue` once and is told of every choice through `changed`; a later
// `initialValue` is ignored, so the owner never pushes a selection into a live control.
//
// An entry is a map with "text" (shown unchanged) and "value" (a text; null, undefined or missing
// when the entry has none, and then it cannot be chosen).
class CustomSelectState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(
        QString initialValue READ initialValue WRITE setInitialValue NOTIFY initialValueChanged)
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesChanged)
    Q_PROPERTY(QString currentValue READ currentValue NOTIFY currentValueChanged)
    // Position of the first entry whose value is currentValue; -1 when none has it.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
public:
    explicit CustomSelectState(QObject *parent = nullptr);

    QString initialValue() const { return m_initialValue; }
    void setInitialValue(const QString &value);
    QVariantList entries() const { return m_entries; }
    void setEntries(const QVariantList &entries);
    QString currentValue() const { return m_currentValue; }
    int currentIndex() const { return m_currentIndex; }

    // Takes initialValue as the current value; only the first call has an effect.
    Q_INVOKABLE void start();
    // The user picked the entry at index. Every pick of an entry with a value is reported, also
    // a pick of the entry already chosen.
    Q_INVOKABLE void choose(int index);

    // The value of an entry, or none when it has no text value.
    static std::optional<QString> entryValue(const QVariant &entry);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void initialValueChanged();
    void entriesChanged();
    void currentValueChanged();
    void currentIndexChanged();
    void changed(const QString &value);

private:
    void updateCurrentIndex();

    QString m_initialValue;
    QVariantList m_entries;
    QString m_currentValue;
    int m_currentIndex = -1;
    bool m_started = false;
};

} // namespace tallivo
