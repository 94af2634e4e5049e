#pragma once

// Exact decimal arithmetic for money. Records keep amounts as double; every sum, product and
// rounding of money goes through this type so that 0.1 + 0.2 is 0.3 and a half cent rounds the
// way an accountant expects.

#include <QtCore/QString>

#include <stdexcept>

namespace mervane_shared {

/// Raised when a value has no decimal form (NaN, infinity) or a result leaves the range.
class DecimalError : public std::runtime_error {
public:
    explicit DecimalError(const std::string &what) : std::runtime_error(what) {}
};

/// A decimal number: a signed 128-bit integer of units and a count of fraction digits.
///
/// Sums are exact. Products are exact while they fit 38 significant digits; beyond that the
/// operand with more fraction digits gives up its last ones (rounded), so only digits far below
/// a cent are lost. A result whose whole part does not fit throws `DecimalError`.
class Decimal final {
public:
    Decimal() = default;
    explicit Decimal(qint64 whole);

    /// The value of the double's shortest round-trip text: 0.1 is exactly one tenth.
    static Decimal fromDouble(double value);

    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    Decimal operator*(const Decimal &other) const;
    Decimal &operator+=(const Decimal &other) { return *this = *this + other; }

    /// The value divided by 10^digits (exact).
    Decimal shiftedRight(int digits) const;
    /// Rounded to `places` fraction digits, halves away from zero.
    Decimal rounded(int places) const;

    bool isZero() const { return _units == 0; }
    bool operator==(const Decimal &other) const;

    /// Rounded to `places`, with a point and exactly `places` fraction digits, no grouping; a
    /// value that rounds to zero has no sign.
    QString toFixed(int places) const;
    /// The double nearest to the value, for records and the wire.
    double toDouble() const;

private:
    Decimal(__int128 units, int scale) : _units(units), _scale(scale) {}

    __int128 _units = 0;
    int _scale = 0;
};

} // namespace mervane_shared
