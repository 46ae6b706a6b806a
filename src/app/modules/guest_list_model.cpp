/*
 * Serves guest rows to item views and QML by role, with German display text built on demand. Reads
 * go through data(), which leaves title and subtitle to the two static text builders. Ticks come
 * back through setData(), either from a view or by way of setSelected(). Both directions check the
 * index with isRow() before touching m_elements, so an out-of-range or foreign index reads as
 * empty and changes nothing.
 */
#include "guest_list_model.h"

namespace tallivo {

GuestListModel::GuestListModel(QObject *parent)
    : QAbstractListModel(parent) {}

QString GuestListModel::titleFor(const GuestListElement &element) {
    const QString checkins = QStringLiteral(" - Checkins: ") + QString::number(element.checkins);
    if (!element.isEscort)
        return QStringLiteral("Hauptgast: ") + element.fullName + checkins;
    // An escort without a number is still named as an escort, just without a number.
    const QString label = element.escortNumber ? QStringLiteral("Begleitperson ") +
                                                     QString::number(*element.escortNumber)
                                               : QStringLiteral("Begleitperson");
    return label + QStringLiteral(": ") + element.fullName + checkins;
}

QString GuestListModel::subtitleFor(const GuestListElement &element) {
    return element.isCheckedIn ? QStringLiteral("Eingecheckt") : QStringLiteral("Ausgecheckt");
}

void GuestListModel::setElements(QList<GuestListElement> elements) {
    // Compared before the move, because the old size is gone once m_elements holds the new rows.
    const bool countChanges = elements.size() != m_elements.size();
    beginResetModel();
    m_elements = std::move(elements);
    endResetModel();
    // Emitted after the reset has ended, so a listener reading count gets the new value. Replacing
    // three rows by three others resets the model but leaves this signal out.
    if (countChanges)
        emit countChanged();
}

void GuestListModel::setSelected(int row, bool selected) {
    // Takes the way through setData() so that its row check and change signal apply here too.
    setData(index(row), selected, IsSelectedRole);
}

bool GuestListModel::isRow(const QModelIndex &index) const {
    // An index of another model can carry a row number that fits this list by chance, hence the
    // model comparison.
    return index.isValid() && index.model() == this && !index.parent().isValid() &&
           index.row() >= 0 && index.row() < m_elements.size();
}

int GuestListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: only the invisible root has rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_elements.size());
}

QVariant GuestListModel::data(const QModelIndex &index, int role) const {
    if (!isRow(index))
        return {};
    const GuestListElement &element = m_elements.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return titleFor(element);
    case SubtitleRole:
        return subtitleFor(element);
    case Qt::CheckStateRole:
        return element.isSelected ? Qt::Checked : Qt::Unchecked;
    case IsSelectedRole:
        return element.isSelected;
    case IsCheckedInRole:
        return element.isCheckedIn;
    case IsEscortRole:
        return element.isEscort;
    case FullNameRole:
        return element.fullName;
    default:
        return {};
    }
}

bool GuestListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!isRow(index))
        return false;
    // Both roles write the same flag. A partially checked state differs from Qt::Checked and
    // therefore unticks.
    bool selected = false;
    if (role == IsSelectedRole)
        selected = value.toBool(); // a missing value unticks
    else if (role == Qt::CheckStateRole)
        selected = value.toInt() == Qt::Checked;
    else
        return false;
    GuestListElement &element = m_elements[index.row()];
    // Writing the value a row already has still succeeds but emits nothing, so a view that writes
    // back what it was told starts no further round of updates.
    if (element.isSelected != selected) {
        element.isSelected = selected;
        // One field feeds both roles, so both are named; a view bound to the other one would
        // otherwise keep its old tick.
        emit dataChanged(index, index, {IsSelectedRole, Qt::CheckStateRole});
    }
    return true;
}

Qt::ItemFlags GuestListModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
           Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> GuestListModel::roleNames() const {
    return {
        {TitleRole, "title"},           {SubtitleRole, "subtitle"},
        {IsSelectedRole, "isSelected"}, {IsCheckedInRole, "isCheckedIn"},
        {IsEscortRole, "isEscort"},     {FullNameRole, "fullName"},
    };
}

} // namespace tallivo
