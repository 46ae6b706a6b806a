#pragma once

#include "entities/failure.h"
#include "entities/json.h"
#include "services/http_client.h"

namespace tallivo {

// An answer's body as JSON. Throws FormatFailure when it is not text in its charset or not JSON;
// whether it is an object is for the reader to check.
inline Json decodeJsonBody(const HttpResponse &response) {
    const QString text = response.text();
    try {
        return Json::parse(text.toStdString());
    } catch (const Json::exception &) {
        throw FormatFailure(QStringLiteral("The answer is not JSON"));
    }
}

} // namespace tallivo
