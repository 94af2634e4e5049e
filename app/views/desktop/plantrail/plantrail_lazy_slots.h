#pragma once

#include <algorithm>
#include <utility>

namespace palvero::plantrail_lazy {

/// The slots (each with a `top` and a `height`, in order down the content) that reach into
/// [from, to]: the first and one past the last.
template <typename Slots>
auto slotsWithin(const Slots &slots, int from, int to)
{
    using Slot = typename Slots::value_type;
    const auto first = std::partition_point(slots.cbegin(), slots.cend(),
                                            [from](const Slot &slot) { return slot.top + slot.height < from; });
    const auto last = std::partition_point(first, slots.cend(), [to](const Slot &slot) { return slot.top <= to; });
    return std::pair{first, last};
}

/// The scroll value that shows [top, top + height) in a view of `seen` pixels now at `value`,
/// moving it as little as it takes.
inline int scrolledToShow(int value, int seen, int top, int height)
{
    if (top < value)
        return top;
    if (top + height > value + seen)
        return top + height - seen;
    return value;
}

} // namespace palvero::plantrail_lazy
