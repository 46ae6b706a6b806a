#pragma once

#include <nlohmann/json.hpp>

namespace tallivo {

// Decoded server answers. Key order does not matter when reading.
using Json = nlohmann::json;
// Request bodies: keys are written in the order they are inserted.
using OrderedJson = nlohmann::ordered_json;

} // namespace tallivo
