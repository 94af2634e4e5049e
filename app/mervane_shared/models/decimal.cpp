/*
 * Does decimal arithmetic on a 128-bit integer and a scale: the value is units / 10^scale, so
 * 12.34 is 1234 with scale 2. Units stay below 10^38 in size and the scale between 0 and 38. When
 * a sum or product does not fit, the operators give up fraction digits, rounding halves away from
 * zero, and throw DecimalError once none are left. Doubles enter and leave through their decimal
 * text, not through binary arithmetic.
 */
#include "mervane_shared/models/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace mervane_shared {

namespace {

using Int128 = __int128;

constexpr int kMaxDigits = 38; // 10^38 < 2^127
constexpr int kMaxScale = kMaxDigits;

// One entry more than kMaxDigits, because both 10^0 and 10^38 are needed, the latter as the limit
// in fits.
constexpr std::array<Int128, kMaxDigits + 1> makePowersOfTen()
{
    std::array<Int128, kMaxDigits + 1> powers{};
    powers[0] = 1;
    for (int i = 1; i <= kMaxDigits; ++i)
        powers[i] = powers[i - 1] * 10;
    return powers;
}
constexpr auto kPowersOfTen = makePowersOfTen();

[[noreturn]] void overflow() { throw DecimalError("decimal value out of range"); }

// The limit is the same on both sides, so negating a value that fits gives one that fits.
bool fits(Int128 value) { return value < kPowersOfTen[kMaxDigits] && value > -kPowersOfTen[kMaxDigits]; }

// `ok` is false both on 128-bit overflow and when the result has more than 38 digits; the result
// must not be used then.
Int128 checkedMul(Int128 a, Int128 b, bool *ok)
{
    Int128 result = 0;
    *ok = !__builtin_mul_overflow(a, b, &result) && fits(result);
    return result;
}

// Divides by 10^digits, halves away from zero.
Int128 dropDigits(Int128 units, int digits)
{
    if (digits <= 0)
        return units;
    // Units below 10^38 divided by 10^39 or more are under 0.1 and round to 0. Returning here also
    // keeps the table index in range.
    if (digits > kMaxDigits)
        return 0;
    const Int128 divisor = kPowersOfTen[digits];
    Int128 quotient = units / divisor;
    const Int128 remainder = units % divisor;
    const Int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
    // The sign is taken from `units` because the quotient may be 0: dropping two digits from -60
    // gives quotient 0 and remainder -60, and the result is -1. Likewise -250 becomes -3, and
    // 12345 becomes 123.
    if (twice >= divisor)
        quotient += units < 0 ? -1 : 1;
    return quotient;
}

} // namespace

Decimal::Decimal(qint64 whole) : _units(whole), _scale(0) {}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw DecimalError("not a finite number");
    std::array<char, 64> buffer{};
    // Gives the shortest text that reads back as the same double, so 0.1 becomes units 1 with
    // scale 1 and not its long binary expansion.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc())
        throw DecimalError("no decimal form");
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));

    // The shortest form is "-ddd.ddde±xx" at most; read its digits and exponent.
    Int128 units = 0;
    int scale = 0;
    bool negative = false;
    bool inFraction = false;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            inFraction = true;
            continue;
        }
        units = units * 10 + (text[i] - '0');
        if (inFraction)
            ++scale;
    }
    if (i < text.size()) {
        int exponent = 0;
        // from_chars does not accept a leading plus sign, so it is stepped over.
        std::from_chars(text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0), text.data() + text.size(),
                        exponent);
        // For 1.5e-07 the digits give 15 with scale 1, and the exponent raises the scale to 8.
        scale -= exponent;
    }
    // A negative scale means trailing zeros: 1e+22 becomes 1 * 10^22 with scale 0. The size test
    // has to come before the table lookup.
    if (scale < 0) {
        if (-scale > kMaxDigits)
            overflow();
        bool ok = false;
        units = checkedMul(units, kPowersOfTen[-scale], &ok);
        if (!ok)
            overflow();
        scale = 0;
    } else if (scale > kMaxScale) {
        units = dropDigits(units, scale - kMaxScale);
        scale = kMaxScale;
    }
    return Decimal(negative ? -units : units, scale);
}

Decimal Decimal::operator+(const Decimal &other) const
{
    Decimal a = *this;
    Decimal b = other;
    // After the swap `a` has the larger scale, so only `b` needs raising. For 1.5 + 0.25, 15 is
    // raised to 150 and the sum is 175 with scale 2.
    if (a._scale < b._scale)
        std::swap(a, b);
    // Bring b up to a's scale; where that would not fit, a gives up fraction digits instead.
    while (a._scale > b._scale) {
        bool ok = false;
        const Int128 raised = checkedMul(b._units, kPowersOfTen[a._scale - b._scale], &ok);
        if (ok) {
            b = Decimal(raised, a._scale);
            break;
        }
        a = Decimal(dropDigits(a._units, 1), a._scale - 1);
    }
    Int128 sum = 0;
    if (__builtin_add_overflow(a._units, b._units, &sum) || !fits(sum)) {
        // The scales are equal here, so dropping one digit from each side keeps them aligned. The
        // recursion ends when the sum fits or the scale reaches 0.
        if (a._scale == 0)
            overflow();
        return Decimal(dropDigits(a._units, 1), a._scale - 1) +
               Decimal(dropDigits(b._units, 1), b._scale - 1);
    }
    return Decimal(sum, a._scale);
}

Decimal Decimal::operator-(const Decimal &other) const { return *this + Decimal(-other._units, other._scale); }

Decimal Decimal::operator*(const Decimal &other) const
{
    Decimal a = *this;
    Decimal b = other;
    for (;;) {
        bool ok = false;
        const Int128 product = checkedMul(a._units, b._units, &ok);
        if (ok && a._scale + b._scale <= kMaxScale)
            return Decimal(product, a._scale + b._scale);
        // The operand with more fraction digits gives one up, and the product is tried again. If
        // even that one has scale 0, neither has a digit left to drop.
        Decimal &finer = a._scale >= b._scale ? a : b;
        if (finer._scale == 0)
            overflow();
        finer = Decimal(dropDigits(finer._units, 1), finer._scale - 1);
    }
}

Decimal Decimal::shiftedRight(int digits) const
{
    if (digits <= 0)
        return *this;
    // Raising the scale divides by a power of ten without touching the units: 1900 shifted by 2 is
    // 19.00, with no rounding.
    const int scale = _scale + digits;
    if (scale <= kMaxScale)
        return Decimal(_units, scale);
    return Decimal(dropDigits(_units, scale - kMaxScale), kMaxScale);
}

Decimal Decimal::rounded(int places) const
{
    places = std::clamp(places, 0, kMaxScale);
    // Does not pad: 1.5 rounded to 2 places keeps scale 1. Adding zeros is left to toFixed.
    if (_scale <= places)
        return *this;
    return Decimal(dropDigits(_units, _scale - places), places);
}

// Compares by value, so 1.5 and 1.50 are equal although their units differ.
bool Decimal::operator==(const Decimal &other) const { return (*this - other).isZero(); }

QString Decimal::toFixed(int places) const
{
    const Decimal r = rounded(places);
    places = std::clamp(places, 0, kMaxScale);
    Int128 units = r._units;
    if (r._scale < places) {
        bool ok = false;
        // Pads with zeros: 1.5 at 2 places becomes 150. A large value with many places may not fit
        // and then throws.
        units = checkedMul(units, kPowersOfTen[places - r._scale], &ok);
        if (!ok)
            overflow();
    }
    // Tested after rounding, so -0.004 at 2 places gives "0.00" without a minus sign.
    const bool negative = units < 0;
    if (negative)
        units = -units;
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(units % 10)));
        units /= 10;
    } while (units != 0);
    // The digits are stored lowest first, so these zeros end up in front. For 5 at 2 places they
    // give "005", which leaves a digit before the point: "0.05".
    while (static_cast<int>(digits.size()) <= places)
        digits.push_back('0');
    std::reverse(digits.begin(), digits.end());
    if (places > 0)
        digits.insert(digits.end() - places, '.');
    if (negative)
        digits.insert(digits.begin(), '-');
    return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

double Decimal::toDouble() const
{
    // The exact digits, read back by the correctly rounding parser (locale-independent).
    const std::string text = toFixed(_scale).toStdString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace mervane_shared
