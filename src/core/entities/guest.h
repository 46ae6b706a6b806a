#pragma once

#include "escort_info.h"
#include "user_account.h"

#include <QList>
#include <QString>

#include <optional>

namespace tallivo {

// One registration found by guest search.
struct Guest {
    std::optional<QString> id;
    std::optional<qint64> visitorCount;
    std::optional<qint64> checkinCount;
    std::optional<QList<EscortInfo>> escortPersons; // absent differs from empty
    std::optional<UserAccount> userAccount;

    bool operator==(const Guest &) const = default;
};

} // namespace tallivo
