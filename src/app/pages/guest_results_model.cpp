/*
 * Keeps the search results together with one slot per row for a state object that is created on
 * demand. A view reads a row through data(), which asks rowState(), which calls the row factory if
 * the slot is still empty. setGuests() replaces the list and the slots within one model reset, so
 * both have the same length whenever a row is looked up. Without a row factory the slots stay
 * null.
 */
#include "guest_results_model.h"

#include "guest_dropdown_state.h"

#include <QQmlEngine>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace tallivo {

namespace {

// Freeing the records of a large search takes the GUI thread tens of milliseconds (100,000 guests:
// up to 150 ms), a visible stall when a new search replaces them; a worker frees them instead.
// Their strings are shared with atomic counts, so what the view still holds stays valid.
void releaseOnWorker(QList<Guest> guests) {
    constexpr qsizetype freedHereBelow = 2000;
    if (guests.size() < freedHereBelow)
        return;
    // clear() frees the records inside the task. Leaving that to the last shared pointer could
    // bring the work back here, if the task finished before this function let go of its own copy.
    auto held = std::make_shared<QList<Guest>>(std::move(guests));
    QThreadPool::globalInstance()->start([held] { held->clear(); });
}

} // namespace

GuestResultsModel::GuestResultsModel(QObject *parent)
    : QAbstractListModel(parent) {}

GuestResultsModel::~GuestResultsModel() = default;

void GuestResultsModel::setGuests(QList<Guest> guests) {
    std::vector<GuestDropdownState *> old;
    const bool countChanges = guests.size() != m_guests.size();
    beginResetModel();
    QList<Guest> replaced = std::exchange(m_guests, std::move(guests));
    old.swap(m_rowStates);
    m_rowStates.assign(size_t(m_guests.size()), nullptr);
    endResetModel();
    // Retired only after endResetModel(), when the views have been told that the old rows are
    // gone. Slots that no view asked for are null.
    for (GuestDropdownState *state : old) {
        if (state)
            state->retire();
    }
    releaseOnWorker(std::move(replaced));
    if (countChanges)
        emit countChanged();
}

GuestDropdownState *GuestResultsModel::rowState(int row) const {
    if (row < 0 || size_t(row) >= m_rowStates.size())
        return nullptr;
    // A reference to the slot itself, so that the new state is stored and later calls return the
    // same object.
    GuestDropdownState *&state = m_rowStates[size_t(row)];
    if (!state && m_rowFactory) {
        state = m_rowFactory(m_guests.at(row));
        state->setParent(const_cast<GuestResultsModel *>(this));
        QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    }
    return state;
}

QList<GuestDropdownState *> GuestResultsModel::createdRowStates() const {
    QList<GuestDropdownState *> states;
    for (GuestDropdownState *state : m_rowStates) {
        if (state)
            states.append(state);
    }
    return states;
}

int GuestResultsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_guests.size());
}

QVariant GuestResultsModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case DropdownRole:
        return QVariant::fromValue(rowState(index.row()));
    case GuestIdRole:
    case Qt::DisplayRole:
        return m_guests.at(index.row()).id.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> GuestResultsModel::roleNames() const {
    return {{DropdownRole, "dropdown"}, {GuestIdRole, "guestId"}};
}

} // namespace tallivo
