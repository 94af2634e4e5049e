#pragma once

#include "mervane_shared/json.h"

#include <string_view>

namespace mervane_shared {

/// The reader behind `parseJson` (call that one): the tree `Json::parse` would build from
/// `text`, or a discarded value where it would fail or where arrays and objects nest deeper
/// than `maxDepth`, in one pass.
Json readJson(std::string_view text, int maxDepth);

} // namespace mervane_shared
