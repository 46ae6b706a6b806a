#pragma once

#include <nlohmann/json.hpp>

namespace tallivo {

// Decoded server answers. Key order does not matter when reading.
using Json = nlohmann::json;
// Request bodies: keys are written in the order they are inserted.
using OrderedJson = nlohmann::ordered_json;

// The value types a handler of the JSON scanner names in its calls.
struct JsonSaxTypes {
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;
};

} // namespace tallivo
