#pragma once

#include "entities/guest_list_element.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace tallivo {

// The rows of one registration for the GuestList view: main guest first, then the escort
// persons. The model owns the rows; the host screen reads isSelected from elements() when a
// button is pressed. The view changes nothing but isSelected, in place.
class GuestListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a screen state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        IsSelectedRole,
        IsCheckedInRole,
        IsEscortRole,
        FullNameRole,
    };
    Q_ENUM(Role)

    explicit GuestListModel(QObject *parent = nullptr);

    // "Hauptgast: Anna Beispiel - Checkins: 2", "Begleitperson 1: Ben Beispiel - Checkins: 1".
    static QString titleFor(const GuestListElement &element);
    // "Eingecheckt" or "Ausgecheckt".
    static QString subtitleFor(const GuestListElement &element);

    const QList<GuestListElement> &elements() const { return m_elements; }
    // Replaces all rows (a model reset).
    void setElements(QList<GuestListElement> elements);
    void clear() { setElements({}); }
    bool isEmpty() const { return m_elements.isEmpty(); }
    int count() const { return int(m_elements.size()); }

    // Changes isSelected of one row and nothing else; out-of-range rows are ignored.
    Q_INVOKABLE void setSelected(int row, bool selected);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    bool isRow(const QModelIndex &index) const;

    QList<GuestListElement> m_elements;
};

} // namespace tallivo
