/*
 * Turns any JSON number into an int by way of double, clamping at the int limits where
 * truncateNumber would give none.
 */
#include "mervane_shared/models/record_support.h"

#include <cmath>
#include <limits>

namespace mervane_shared::record_support {

int truncatedToInt(const Json &number)
{
    // Both int limits are exact in a double, so the comparisons below are too.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // Stays 0 when the value is no number.
    double value = 0;
    if (number.is_number_unsigned())
        value = double(number.get<quint64>());
    else if (number.is_number_integer())
        value = double(number.get<qint64>());
    else if (number.is_number_float())
        value = std::trunc(number.get<double>());
    // A cast of an out-of-range double is undefined behaviour, so saturate first.
    if (std::isnan(value))
        return 0;
    if (value <= lowest)
        return std::numeric_limits<int>::min();
    // 3000000000 ends as 2147483647.
    if (value >= highest)
        return std::numeric_limits<int>::max();
    return int(value);
}

} // namespace mervane_shared::record_support
