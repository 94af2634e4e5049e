#pragma once

// How the report pages read the numbers of a reply and write them into cells and chips.

#include "mervane_shared/json.h"

#include <QtCore/QString>

#include <optional>

namespace palvero::reports {

/// A JSON number as a real number; a text holding a decimal number (sign, fraction, exponent,
/// "NaN", "Infinity", blanks around it; no decimal comma) read as one; none for anything else.
std::optional<double> asDouble(const Json &value);

/// A whole JSON number as it is, another one cut toward zero; a text holding a whole number
/// (sign, decimal digits or "0x" and hex digits, blanks around it) read as one; none for
/// anything else, "3.0" included, and for numbers beyond 64 bits.
std::optional<qint64> asInt(const Json &value);

/// Fixed-point with `places` decimals rounded from the exact value of the double (1.005 gives
/// 1.00); "NaN", "Infinity", "-Infinity"; from 1e21 on the shortest exponent
/// form ("1e+21").
QString numberText(double value, int places = 2);

} // namespace palvero::reports
