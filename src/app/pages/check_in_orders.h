#pragma once

#include "entities/check_in_out_guest.h"
#include "entities/guest_list_element.h"
#include "entities/scanner_settings.h"

#include <QList>
#include <QString>

namespace tallivo {

// What a lookup leads to, by the registration's size and the modes read at its scan.
struct FollowUp {
    enum Kind { nothing, showList, automatic } kind = nothing;
    bool checkIn = false;
    bool checkOut = false;
    bool mainGuestOnly = false;

    static FollowUp of(qint64 visitorCount, const ScannerSettings &modes);
};

// One check-in/out request of the CHECKIN tab: the ticket, the name for banners and the lists.
struct CheckInOrder {
    QString code;
    QString guest;
    QList<CheckInOutGuest> checkin;
    QList<CheckInOutGuest> checkout;

    // The persons an automatic check-in/out concerns: every row, or the main guest alone.
    void fillAutomatic(const QList<GuestListElement> &rows, const FollowUp &followUp);
    // Empty when the order may go; otherwise the refusal's text.
    QString refusal(bool checkIn, bool checkOut) const;
    // What a lookup shows of this order after its outcome was unknown: through, not through, or
    // in part.
    QString unknownOutcomeNotice(const QList<GuestListElement> &rows) const;
};

} // namespace tallivo
