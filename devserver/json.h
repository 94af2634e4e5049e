#pragma once

#include <nlohmann/json.hpp>

namespace devserver {

// Key order on the wire follows insertion, as the client's readers and logs expect.
using Json = nlohmann::ordered_json;

} // namespace devserver
