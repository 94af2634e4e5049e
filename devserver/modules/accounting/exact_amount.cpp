/*
 * Does decimal arithmetic on a 128-bit integer and a count of decimal places, so 12.5 is 125 with
 * scale 1. Numbers enter from JSON, are combined at whatever scale keeps them exact up to a limit,
 * and are rounded to cents only when the caller asks. They leave as text or as a JSON number.
 * Results that overflow in the checked operations end in a 400 answer.
 */
#include "devserver/modules/accounting/exact_amount.h"

#include "devserver/api_kit.h"

#include <charconv>
#include <cmath>
#include <string>

namespace devserver::accounting_store {

namespace {

// Products add their scales and would soon outgrow 128 bits; beyond this many decimal places
// results are rounded.
constexpr int kMaxScale = 24;

__int128 powerOfTen(int exponent)
{
    __int128 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

[[noreturn]] void outOfRange()
{
    throw ApiFailure(400, "An amount is out of range");
}

__int128 checkedMul(__int128 a, __int128 b)
{
    __int128 result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        outOfRange();
    return result;
}

// Drops `digits` decimal places, rounding half away from zero. For 1.005 to cents, 1005 / 10 gives
// 100 remainder 5, and 5 * 2 >= 10 makes it 101; -1005 gives -101, as C++ division truncates
// towards zero and the remainder keeps the sign.
__int128 roundedDivide(__int128 units, int digits)
{
    const __int128 divisor = powerOfTen(digits);
    __int128 quotient = units / divisor;
    const __int128 remainder = units % divisor;
    if ((remainder < 0 ? -remainder : remainder) * 2 >= divisor)
        quotient += units < 0 ? -1 : 1;
    return quotient;
}

} // namespace

// Reads the shortest text that gives the same double back, so 0.1 becomes exactly 1 with scale 1
// instead of its binary approximation.
ExactAmount ExactAmount::fromDouble(double value)
{
    if (!std::isfinite(value))
        outOfRange();
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    // "d.ddde±x": mantissa digits and a power of ten.
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    const auto point = mantissa.find('.');
    std::string digits = mantissa;
    int fraction = 0;
    if (point != std::string::npos) {
        digits = mantissa.substr(0, point) + mantissa.substr(point + 1);
        fraction = int(mantissa.size() - point - 1);
    }
    // For 12.5 the text is "1.25e+01": digits 125, two after the point, exponent 1, so scale 1.
    // For 1500, "1.5e+03" gives 15 with scale -2, which the next step turns into 1500 with scale
    // 0.
    int scale = fraction - exponent;
    __int128 units = 0;
    for (char digit : digits)
        units = checkedMul(units, 10) + (digit - '0');
    if (scale < 0) {
        units = checkedMul(units, powerOfTen(-scale));
        scale = 0;
    }
    if (scale > kMaxScale) {
        units = roundedDivide(units, scale - kMaxScale);
        scale = kMaxScale;
    }
    return {negative ? -units : units, scale};
}

ExactAmount ExactAmount::fromJson(const Json &value, const char *key)
{
    // Integers bypass double, so 9007199254740993 keeps its last digit.
    if (value.is_number_integer())
        return ExactAmount(value.get<long long>());
    if (!value.is_number())
        badRequest(key, "must be a number");
    return fromDouble(value.get<double>());
}

// Going to a larger scale is exact; going to a smaller one rounds.
ExactAmount ExactAmount::scaledTo(int scale) const
{
    if (scale >= _scale)
        return {checkedMul(_units, powerOfTen(scale - _scale)), scale};
    return {roundedDivide(_units, _scale - scale), scale};
}

ExactAmount ExactAmount::operator+(const ExactAmount &other) const
{
    const int scale = std::max(_scale, other._scale);
    __int128 sum = 0;
    if (__builtin_add_overflow(scaledTo(scale)._units, other.scaledTo(scale)._units, &sum))
        outOfRange();
    return {sum, scale};
}

ExactAmount ExactAmount::operator-(const ExactAmount &other) const
{
    return *this + ExactAmount(-other._units, other._scale);
}

// Multiplies the units and adds the scales: 2.5 * 1.2 is 25 * 12 = 300 with scale 2.
ExactAmount ExactAmount::operator*(const ExactAmount &other) const
{
    ExactAmount product{checkedMul(_units, other._units), _scale + other._scale};
    return product._scale > kMaxScale ? product.scaledTo(kMaxScale) : product;
}

// Moves only the point: 19 becomes 19 with scale 2, which is 0.19.
ExactAmount ExactAmount::percent() const
{
    const ExactAmount shifted{_units, _scale + 2};
    return shifted._scale > kMaxScale ? shifted.scaledTo(kMaxScale) : shifted;
}

ExactAmount ExactAmount::cents() const
{
    return scaledTo(2);
}

// Trailing zeros are dropped, so equal values give equal text whatever their scale.
// `computeTotals` depends on that when it groups lines by rate.
std::string ExactAmount::text() const
{
    __int128 magnitude = _units < 0 ? -_units : _units;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    // Pads so that a digit stands before the point: 5 with scale 2 becomes "005", then "0.05".
    while (int(digits.size()) <= _scale)
        digits.insert(digits.begin(), '0');
    std::string out = digits;
    if (_scale > 0) {
        out.insert(out.end() - _scale, '.');
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.')
            out.pop_back();
    }
    return _units < 0 && out != "0" ? "-" + out : out;
}

Json ExactAmount::toJson() const
{
    // Gives the double nearest to the decimal text, so 0.1 is written as 0.1.
    return std::stod(text());
}

} // namespace devserver::accounting_store
