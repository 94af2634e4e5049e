#pragma once

#include <nlohmann/json.hpp>

// One JSON type everywhere: keeps key order and whether a number came as an integer or a decimal.
using Json = nlohmann::ordered_json;
