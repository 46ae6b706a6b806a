/*
 * Reads an escort person from JSON and derives the attendance state from its optional fields.
 */
#include "escort_info.h"

#include "record_keys.h"
#include "json/json_reader.h"

namespace tallivo {

bool EscortInfo::isCheckedIn() const {
    // An absent value equals neither true nor false: checkedIn true with checkedOut absent counts
    // as present, while an absent checkedIn does not.
    return checkedIn == true && checkedOut != true;
}

qint64 EscortInfo::presentDatesCount() const {
    return presentDateEntries.value_or(0);
}

EscortInfo EscortInfo::fromJson(const Json &object) {
    const JsonReader reader(object, "EscortInfo");
    EscortInfo escort;
    escort.number = reader.integer("number");
    escort.firstName = reader.text("firstName");
    escort.lastName = reader.text("lastName");
    escort.checkedIn = reader.boolean("checkedIn");
    escort.checkedOut = reader.boolean("checkedOut");
    escort.presentDateEntries = reader.listSize("presentDates");

    reader.verify(recordKeys::escort);
    return escort;
}

} // namespace tallivo
