/*
 * Builds the guest entries of a check-in/out request and writes them as JSON; an escort at
 * position 0 gives mainGuest false, escortPerson true, escortPersonNumber 0.
 */
#include "check_in_out_guest.h"

namespace tallivo {

CheckInOutGuest CheckInOutGuest::forMainGuest() {
    return CheckInOutGuest{true, std::nullopt, std::nullopt};
}

CheckInOutGuest CheckInOutGuest::forEscort(qint64 position) {
    return CheckInOutGuest{false, true, position};
}

OrderedJson CheckInOutGuest::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["mainGuest"] = mainGuest;
    // Both branches are wrapped to share one type; an absent value becomes a JSON null.
    json["escortPerson"] = escortPerson ? OrderedJson(*escortPerson) : OrderedJson(nullptr);
    json["escortPersonNumber"] =
        escortPersonNumber ? OrderedJson(*escortPersonNumber) : OrderedJson(nullptr);
    return json;
}

} // namespace tallivo
