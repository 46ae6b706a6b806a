#pragma once

#include "net/http_client.h"
#include "services/service_request.h"
#include "json/json.h"

namespace tallivo {

// An answer's body as JSON. Throws FormatFailure when it is not text in its charset or not JSON;
// whether it is an object is for the reader to check.
inline Json decodeJsonBody(const HttpResponse &response) {
    return readJsonBody(response);
}

} // namespace tallivo
