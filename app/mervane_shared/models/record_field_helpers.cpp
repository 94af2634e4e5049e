/*
 * Cuts a JSON number down to a signed 64-bit integer, giving none when it does not fit.
 */
#include "mervane_shared/models/record_field_helpers.h"

#include <cmath>

namespace mervane_shared::detail {

std::optional<qint64> truncateNumber(const Json &number)
{
    // Tested first because is_number_integer also holds for unsigned values, and a large one must
    // be range-checked before the cast.
    if (number.is_number_unsigned()) {
        const auto value = number.get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value);
    }
    if (number.is_number_integer())
        return number.get<std::int64_t>();
    if (number.is_number_float()) {
        // 12.9 gives 12 and -12.9 gives -12; NaN and infinity give none.
        const double value = std::trunc(number.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
            return std::nullopt;
        return qint64(value);
    }
    return std::nullopt;
}

} // namespace mervane_shared::detail
