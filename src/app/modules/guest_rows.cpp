/*
 * Turns a registration or a found guest into display rows, and rows back into check-in/out items.
 * Both of() overloads put the main guest in row 0 and append the escorts in the order given.
 * itemForRow() relies on exactly that order, so rows must not be sorted, dropped or inserted
 * between building the list and asking for its items.
 */
#include "guest_rows.h"

#include <limits>
#include <optional>

namespace tallivo::guestRows {

namespace {

const QString noGuestDetail = QStringLiteral("No Guest Detail");

// The present parts joined by a blank; none when both are absent.
std::optional<QString> joinNames(const std::optional<QString> &first,
                                 const std::optional<QString> &last) {
    if (first && last)
        return *first + QLatin1Char(' ') + *last;
    if (first)
        return *first;
    return last;
}

GuestListElement mainRow(QString name, bool checkedIn, qint64 checkins) {
    GuestListElement row;
    row.fullName = std::move(name);
    row.isCheckedIn = checkedIn;
    row.isEscort = false;
    row.checkins = checkins;
    return row;
}

// Adds one row per escort. The shown number is one higher than the received one, so 0 appears as
// 1; without a received number escortNumber stays unset.
void appendEscorts(const std::optional<QList<EscortInfo>> &escorts, QList<GuestListElement> &rows) {
    if (!escorts)
        return;
    for (const EscortInfo &escort : *escorts) {
        GuestListElement row;
        // An escort without any name still gets a row with empty text, since leaving it out would
        // shift the rows after it onto the wrong escorts.
        row.fullName = joinNames(escort.firstName, escort.lastName).value_or(QString());
        row.isCheckedIn = escort.isCheckedIn();
        row.isEscort = true;
        // A server number at the top of the range has no successor to show.
        if (escort.number && *escort.number < std::numeric_limits<qint64>::max())
            row.escortNumber = *escort.number + 1;
        row.checkins = escort.presentDatesCount();
        rows.append(row);
    }
}

} // namespace

// The main guest counts as checked in only when the check-in flag is set and the check-out flag is
// not; an absent flag reads as false. Without names the e-mail address is shown, and without that
// an empty text.
QList<GuestListElement> of(const GuestInfo &info) {
    QList<GuestListElement> rows;
    rows.append(mainRow(
        joinNames(info.firstName, info.lastName).value_or(info.email.value_or(QString())),
        info.mainGuestCheckedIn.value_or(false) && !info.mainGuestCheckedOut.value_or(false),
        info.mainGuestPresentDatesCount()));
    appendEscorts(info.escortPersons, rows);
    return rows;
}

QList<GuestListElement> of(const Guest &guest) {
    std::optional<QString> name;
    if (guest.userAccount) {
        name = joinNames(guest.userAccount->firstName, guest.userAccount->lastName);
        // The address may be absent as well, which leaves name empty and lets the placeholder step
        // in below.
        if (!name)
            name = guest.userAccount->email;
    }
    QList<GuestListElement> rows;
    rows.append(
        mainRow(name.value_or(noGuestDetail), isCheckedIn(guest), guest.checkinCount.value_or(0)));
    appendEscorts(guest.escortPersons, rows);
    return rows;
}

QString nameOrEmail(const Guest &guest) {
    const std::optional<UserAccount> &account = guest.userAccount;
    if (account) {
        const QString first = account->firstName.value_or(QString());
        const QString last = account->lastName.value_or(QString());
        // Empty names count as missing here. When just one part has text, trimmed() removes the
        // blank left beside the empty one.
        if (!first.isEmpty() || !last.isEmpty())
            return (first + QLatin1Char(' ') + last).trimmed();
        if (account->email)
            return *account->email;
    }
    return noGuestDetail;
}

// Works out the main guest's state from counts. For a lone visitor a single check-in is enough.
// Otherwise checkinCount covers the whole party, and the main guest is in when it exceeds the
// escorts who are in: 3 against 2 escorts gives true, 2 against 2 gives false. An absent
// visitorCount takes this second way too.
bool isCheckedIn(const Guest &guest) {
    const qint64 checkinCount = guest.checkinCount.value_or(0);
    if (guest.visitorCount && *guest.visitorCount <= 1)
        return checkinCount > 0;
    qint64 escortsCheckedIn = 0;
    if (guest.escortPersons) {
        for (const EscortInfo &escort : *guest.escortPersons) {
            if (escort.isCheckedIn())
                ++escortsCheckedIn;
        }
    }
    // checkinCount - escortsCheckedIn > 0, without overflowing for extreme counts.
    return checkinCount > escortsCheckedIn;
}

CheckInOutGuest itemForRow(qsizetype row) {
    return row == 0 ? CheckInOutGuest::forMainGuest() : CheckInOutGuest::forEscort(row - 1);
}

QList<CheckInOutGuest> itemsOf(const QList<GuestListElement> &rows, bool checkedIn,
                               bool selectedOnly, qsizetype end) {
    QList<CheckInOutGuest> items;
    // With 3 rows, an end of 2 visits rows 0 and 1, while an end of 9 is cut to 3 and stays within
    // the list.
    const qsizetype last = end < 0 ? rows.size() : qMin(end, rows.size());
    for (qsizetype row = 0; row < last; ++row) {
        // Filtering must not renumber: when row 1 is passed over, row 2 still becomes the item of
        // escort 1.
        if (rows[row].isCheckedIn == checkedIn && (!selectedOnly || rows[row].isSelected))
            items.append(itemForRow(row));
    }
    return items;
}

} // namespace tallivo::guestRows
