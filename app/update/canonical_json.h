#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QByteArray>

namespace palvero {

/**
 * The bytes a manifest signature covers: `value` written as compact JSON with the members of
 * every object sorted by their UTF-16 code units, without any space. Texts escape only the double
 * quote, the backslash and characters below U+0020 (\b \t \n \f \r by name, the rest as \u00xx);
 * a surrogate code point that stands alone in the text is written as \uxxxx, every other
 * character (including "/" and all non-ASCII ones) as its UTF-8 bytes.
 */
QByteArray canonicalJsonBytes(const Json &value);

} // namespace palvero
