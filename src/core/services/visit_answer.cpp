#include "visit_answer.h"

#include "../entities/failure.h"
#include "json/json_reader.h"
#include "json/json_text.h"

#include <cmath>

namespace tallivo {

namespace {

// The body as a JSON object, or the answer's kind when it is none. Only the member keepOnly is
// built; the others are read, so that the whole body must be JSON all the same.
std::optional<Json> readObject(const HttpResponse &response, const char *keepOnly,
                               VisitAnswer &answer) {
    answer.statusCode = response.statusCode;
    QString text;
    try {
        text = response.text();
    } catch (const Failure &failure) {
        answer.kind = VisitAnswer::Kind::notAnObject;
        answer.fault = failure.description();
        return std::nullopt;
    }
    if (text.contains(QLatin1String("invalid_token"))) {
        answer.kind = VisitAnswer::Kind::expiredToken;
        return std::nullopt;
    }
    Json value;
    try {
        value = parseJsonText(text.toUtf8(), keepOnly);
    } catch (const Failure &failure) {
        answer.kind = VisitAnswer::Kind::notAnObject;
        answer.fault = failure.description();
        return std::nullopt;
    }
    if (!value.is_object()) {
        answer.kind = VisitAnswer::Kind::notAnObject;
        answer.fault = QStringLiteral("The body is not a JSON object");
        return std::nullopt;
    }
    answer.kind =
        response.statusCode == 200 ? VisitAnswer::Kind::accepted : VisitAnswer::Kind::refused;
    return value;
}

std::optional<QString> errorMessageOf(const Json &object) {
    const auto it = object.find("errorMessage");
    // Writing out an array or object of outside input would recurse once per nesting level.
    if (it == object.end() || it->is_null() || it->is_structured())
        return std::nullopt;
    if (it->is_string())
        return fromJsonString(it->get_ref<const std::string &>());
    // A number beyond the range of a double is read as infinite, which dump() writes as null.
    if (it->is_number_float() && !std::isfinite(it->get<double>()))
        return std::nullopt;
    return QString::fromStdString(it->dump());
}

void readBadge(const Json &object, CheckInOutAnswer &answer) {
    const auto asset = object.find("labelAsset");
    if (asset == object.end() || asset->is_null())
        return;
    answer.badgeUnusable = true;
    if (!asset->is_object()) {
        answer.badgeFault = QStringLiteral("labelAsset is not an object");
        return;
    }
    const auto path = asset->find("defaultImagePath");
    if (path == asset->end() || !path->is_string()) {
        answer.badgeFault = QStringLiteral("labelAsset.defaultImagePath is not a text");
        return;
    }
    answer.badgeUnusable = false;
    answer.labelPath = fromJsonString(path->get_ref<const std::string &>());
}

} // namespace

VisitorInfoAnswer readVisitorInfoAnswer(const HttpResponse &response) {
    VisitorInfoAnswer answer;
    const std::optional<Json> object = readObject(response, nullptr, answer);
    if (answer.kind == VisitAnswer::Kind::accepted) {
        try {
            answer.info = GuestInfo::fromJson(*object);
        } catch (const TypeError &) {
            answer.registrationFault = std::current_exception();
        }
    }
    return answer;
}

CheckInOutAnswer readCheckInOutAnswer(const HttpResponse &response) {
    CheckInOutAnswer answer;
    // Of a success only the badge is used, of a refusal only its message.
    const char *used = response.statusCode == 200 ? "labelAsset" : "errorMessage";
    const std::optional<Json> object = readObject(response, used, answer);
    if (answer.kind == VisitAnswer::Kind::accepted)
        readBadge(*object, answer);
    else if (answer.kind == VisitAnswer::Kind::refused)
        answer.errorMessage = errorMessageOf(*object);
    return answer;
}

} // namespace tallivo
