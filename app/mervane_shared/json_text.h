#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <string_view>

namespace mervane_shared {

/// Arrays and objects nested deeper than this are refused before any tree is built: copying
/// or printing a tree recurses once per level, and outside input must not choose the depth.
inline constexpr int kMaxJsonDepth = 512;

/// The one way to read JSON text that comes from outside (HTTP bodies, socket frames, files,
/// window arguments, local commands). Malformed text and text nested deeper than `maxDepth`
/// both give a discarded value (`is_discarded()`), like `Json::parse` without exceptions.
Json parseJson(std::string_view text, int maxDepth = kMaxJsonDepth);
Json parseJson(const QByteArray &text, int maxDepth = kMaxJsonDepth);
Json parseJson(const QString &text, int maxDepth = kMaxJsonDepth);

/// Whether the text nests arrays and objects no deeper than `maxDepth`; one pass, no tree.
bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

} // namespace mervane_shared
