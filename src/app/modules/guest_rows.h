#pragma once

#include "entities/check_in_out_guest.h"
#include "entities/guest.h"
#include "entities/guest_info.h"
#include "entities/guest_list_element.h"

#include <QList>
#include <QString>

// The persons of a registration as the guest lists show them, main guest first, and the
// check-in/out items that rows stand for. Both tabs build their lists here.
namespace tallivo::guestRows {

// A ticket's registration, as the visitor information gives it.
QList<GuestListElement> of(const GuestInfo &info);
// A guest found by the search.
QList<GuestListElement> of(const Guest &guest);

// The guest's name, else the e-mail address, else "No Guest Detail".
QString nameOrEmail(const Guest &guest);
bool isCheckedIn(const Guest &guest);

// The item of the person in `row`: the main guest in row 0, escort row - 1 after it.
CheckInOutGuest itemForRow(qsizetype row);
// The items of the rows before `end` (every row when end < 0) whose person is (checkedIn) or is
// not checked in; with selectedOnly, of the ticked rows alone.
QList<CheckInOutGuest> itemsOf(const QList<GuestListElement> &rows, bool checkedIn,
                               bool selectedOnly, qsizetype end = -1);

} // namespace tallivo::guestRows
