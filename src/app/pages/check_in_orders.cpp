/*
 * Decides what a looked-up registration leads to and prepares the request for it. FollowUp::of
 * weighs the visitor count against the scanner modes, fillAutomatic turns that decision into the
 * two person lists, and refusal judges those lists, so it must run after they are filled. When a
 * request got no clear answer, unknownOutcomeNotice later compares the same order with freshly
 * looked-up rows.
 */
#include "check_in_orders.h"

#include "guest_rows.h"

namespace tallivo {

// Manual selection needs at least two visitors. With one visitor it falls through to the automatic
// case for the main guest alone: manualSelection, checkIn and a count of 1 give {automatic, true,
// false, true}.
FollowUp FollowUp::of(qint64 visitorCount, const ScannerSettings &modes) {
    if (visitorCount < 1)
        return {};
    if (modes.escortCheckinMode == EscortCheckinMode::manualSelection && visitorCount >= 2)
        return {showList};
    const bool mainGuestOnly = modes.escortCheckinMode != EscortCheckinMode::all;
    switch (modes.checkinMode) {
    case CheckinMode::checkIn:
        return {automatic, true, false, mainGuestOnly};
    case CheckinMode::checkOut:
        return {automatic, false, true, mainGuestOnly};
    case CheckinMode::checkInAndOut:
        break;
    }
    return {automatic, true, true, mainGuestOnly};
}

void CheckInOrder::fillAutomatic(const QList<GuestListElement> &rows, const FollowUp &followUp) {
    // Row 0 is the main guest, so an end of 1 keeps the list to that person; -1 sets no limit.
    const qsizetype end = followUp.mainGuestOnly ? 1 : -1;
    checkin =
        followUp.checkIn ? guestRows::itemsOf(rows, false, false, end) : QList<CheckInOutGuest>();
    checkout =
        followUp.checkOut ? guestRows::itemsOf(rows, true, false, end) : QList<CheckInOutGuest>();
}

QString CheckInOrder::refusal(bool checkIn, bool checkOut) const {
    if (checkIn && checkOut) {
        // One filled list is enough here: a guest who is already checked in can still be checked
        // out.
        if (checkin.isEmpty() && checkout.isEmpty())
            return QStringLiteral("Fehler: Gast bereits ein oder ausgecheckt.");
        return {};
    }
    if (checkIn && checkin.isEmpty())
        return QStringLiteral("Gast ist bereits eingecheckt.");
    if (checkOut && checkout.isEmpty())
        return QStringLiteral("Gast ist bereits ausgecheckt.");
    return {};
}

QString CheckInOrder::unknownOutcomeNotice(const QList<GuestListElement> &rows) const {
    qsizetype applied = 0;
    const auto count = [&rows, &applied](const QList<CheckInOutGuest> &items, bool checkedIn) {
        for (const CheckInOutGuest &item : items) {
            // Rows start with the main guest, so escort number 0 is found on row 1. A person whose
            // row is no longer in the list does not count as applied.
            const qsizetype row =
                item.mainGuest ? 0 : qsizetype(item.escortPersonNumber.value_or(-1)) + 1;
            if (row >= 0 && row < rows.size() && rows[row].isCheckedIn == checkedIn)
                ++applied;
        }
    };
    count(checkin, true);
    count(checkout, false);
    const qsizetype asked = checkin.size() + checkout.size();
    // With three persons asked for and two now in the wanted state, the verdict is "in part".
    const QString verdict = applied == asked ? QStringLiteral("ist es durchgegangen")
                            : applied == 0   ? QStringLiteral("ist es nicht durchgegangen")
                                             : QStringLiteral("ist es nur zum Teil durchgegangen");
    return QStringLiteral("Das Ergebnis des letzten Ein- oder Auscheckens dieses Tickets war "
                          "unbekannt. Laut Server %1. Es wurde nichts gesendet: Bitte hier wählen, "
                          "was geschehen soll.")
        .arg(verdict);
}

} // namespace tallivo
