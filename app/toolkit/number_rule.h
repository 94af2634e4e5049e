#pragma once

// The one rule by which an editable number field writes its value and reads what is typed: plain
// digits, never an exponent, and a typed text is taken only when the field would show that very
// value again; anything else is refused, never rounded.

#include <QtCore/QString>

#include <optional>

namespace palvero {

/// How one field writes and reads its number.
struct NumberRule {
    /// Fraction digits always written (1 writes 1 as "1.0", 2 as "1.00").
    int minDecimals = 1;
    /// Fraction digits at most; a value with more is written rounded, a typed one is refused.
    /// None: as many as the value needs.
    std::optional<int> maxDecimals;
    /// Whether "," is read as the decimal point.
    bool decimalComma = true;
    /// Inclusive bounds; a value outside is refused.
    std::optional<double> minimum;
    std::optional<double> maximum;
    /// A value below zero is refused (the same as a minimum of 0, with its own fault).
    bool negative = true;

    static NumberRule shortest() { return {}; }
    static NumberRule fixed(int decimals)
    {
        NumberRule rule;
        rule.minDecimals = decimals;
        rule.maxDecimals = decimals;
        return rule;
    }
    NumberRule withComma(bool comma) const { NumberRule rule = *this; rule.decimalComma = comma; return rule; }
    NumberRule atLeast(double bound) const { NumberRule rule = *this; rule.minimum = bound; return rule; }
    NumberRule atMost(double bound) const { NumberRule rule = *this; rule.maximum = bound; return rule; }
    NumberRule notNegative() const { NumberRule rule = *this; rule.negative = false; return rule; }
};

/// Whole digits a field takes at most: up to this every value with a few decimals is exact.
inline constexpr int kNumberMaxWholeDigits = 15;

enum class NumberFault {
    none,
    empty,      ///< blank text
    unreadable, ///< letters, signs in the wrong place, two points, an exponent, a grouping
    inexact,    ///< more decimals than the field writes, or digits a double does not hold
    negative,   ///< below zero where the field takes none
    outOfRange, ///< beyond a bound, or more whole digits than a field takes
};

/// What a typed text reads as.
struct NumberReading {
    NumberFault fault = NumberFault::empty;
    /// The value; set only without a fault.
    std::optional<double> value;
    /// The value's exact digits, "-1234.5" (no exponent, no needless zeros); set only without a
    /// fault. Exact amounts are built from this text, not from the double.
    QString digits;

    bool ok() const { return fault == NumberFault::none; }
};

/// The text a field shows for `value`: plain digits with a point, at least `minDecimals` and (when
/// set) at most `maxDecimals` fraction digits. Empty for a value that is not finite.
QString numberText(double value, const NumberRule &rule);

/// Reads `text` (blanks around it allowed) by `rule`.
NumberReading readNumber(const QString &text, const NumberRule &rule);

} // namespace palvero
