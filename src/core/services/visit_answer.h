#pragma once

#include "../entities/guest_info.h"
#include "net/http_message.h"

#include <QString>

#include <exception>
#include <optional>

namespace tallivo {

// What the server said to a visitor-information request or to a check-in/out, read once here for
// every screen. The body is read as a whole by the strict parser. A body that names
// "invalid_token" anywhere stands for an expired token, whatever else it says.
struct VisitAnswer {
    enum class Kind {
        expiredToken,
        notAnObject, // not text in its charset, not JSON, or no JSON object
        refused,     // a JSON object with a status other than 200
        accepted,    // a JSON object with status 200
    };
    Kind kind = Kind::notAnObject;
    int statusCode = 0;
    QString fault; // notAnObject: why, for the console
};

struct VisitorInfoAnswer : VisitAnswer {
    // Accepted: the registration, or the TypeError of a value of the wrong kind in it.
    std::optional<GuestInfo> info;
    std::exception_ptr registrationFault;
};

struct CheckInOutAnswer : VisitAnswer {
    // Accepted: labelAsset.defaultImagePath; empty without a labelAsset.
    QString labelPath;
    // Accepted, but labelAsset names no usable badge; badgeFault says why, for the console. The
    // server has checked the guest in or out all the same.
    bool badgeUnusable = false;
    QString badgeFault;
    // Refused: the answer's errorMessage when it is a single value (a text as it is, a number or
    // truth value as JSON writes it); none when it is absent, null, structured or not finite.
    std::optional<QString> errorMessage;
};

VisitorInfoAnswer readVisitorInfoAnswer(const HttpResponse &response);
CheckInOutAnswer readCheckInOutAnswer(const HttpResponse &response);

} // namespace tallivo
