#pragma once

#include "entities/guest.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace tallivo {

class GuestDropdownState;

// The guest search results as a list model. A row's state (GuestDropdownState) is made only when
// a view first asks for it, so that thousands of results cost one Guest each until shown. Row
// states belong to the model and outlive their delegates, which come and go while scrolling.
class GuestResultsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SearchPageState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { DropdownRole = Qt::UserRole + 1, GuestIdRole };
    // Makes the state of one row; the model takes ownership.
    using RowFactory = std::function<GuestDropdownState *(const Guest &)>;

    explicit GuestResultsModel(QObject *parent = nullptr);
    ~GuestResultsModel() override;

    void setRowFactory(RowFactory factory) { m_rowFactory = std::move(factory); }

    // Replaces every row. The states of the old rows are retired: each goes away once it has
    // reported its pending check-in/out, if any.
    void setGuests(QList<Guest> guests);
    const QList<Guest> &guests() const { return m_guests; }
    int count() const { return int(m_guests.size()); }

    // The row's state, made on first use; nullptr outside the list.
    GuestDropdownState *rowState(int row) const;
    // The states made so far.
    QList<GuestDropdownState *> createdRowStates() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Guest> m_guests;
    mutable std::vector<GuestDropdownState *> m_rowStates;
    RowFactory m_rowFactory;
};

} // namespace tallivo
