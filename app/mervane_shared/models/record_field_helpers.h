#pragma once

// More building blocks for the accounting records, beside record_support.h: narrowing the
// 64-bit reader results into `int` fields, truncating strict numbers, and writers for numbers
// and timestamps that may be none.

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

#include <limits>
#include <optional>

namespace mervane_shared::detail {

/// The value when it fits an `int`; a value beyond that range counts as unreadable.
inline std::optional<int> narrowToInt(std::optional<qint64> value)
{
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

inline std::optional<int> readIntField(const Json &value) { return narrowToInt(readInt(value)); }
inline int readIntFieldOr(const Json &value, int fallback)
{
    return readIntField(value).value_or(fallback);
}

/// A JSON number truncated toward zero; none when it does not fit 64 bits (or is no number).
std::optional<qint64> truncateNumber(const Json &number);

/// A trimmed status; blank means "draft".
inline QString statusOrDraft(const QString &status)
{
    const QString trimmed = status.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("draft") : trimmed;
}

inline Json numberOrNull(const std::optional<Json> &number) { return number ? *number : Json(nullptr); }

inline void putTimestampIfSet(Json &out, const char *key, const std::optional<Timestamp> &timestamp)
{
    if (timestamp)
        out[key] = jsonText(formatTimestamp(*timestamp));
}
inline void putNumberIfSet(Json &out, const char *key, const std::optional<Json> &number)
{
    if (number)
        out[key] = *number;
}
template <typename T>
void putValueIfSet(Json &out, const char *key, const std::optional<T> &value)
{
    if (value)
        out[key] = *value;
}

/// The priced-line amounts that invoice, sales-document and purchase-document items share.
template <typename Item>
void readLineAmounts(Item &item, const Json &json)
{
    item.quantity = readDoubleOr(field(json, "quantity"), 1);
    item.unitPriceNet = readDoubleOr(field(json, "unit_price_net"), 0);
    item.discountPercent = readDoubleOr(field(json, "discount_percent"), 0);
    item.vatRate = readDoubleOr(field(json, "vat_rate"), 19);
    item.lineNet = readDoubleOr(field(json, "line_net"), 0);
    item.lineTax = readDoubleOr(field(json, "line_tax"), 0);
    item.lineGross = readDoubleOr(field(json, "line_gross"), 0);
}

/// Writes such a line's head and amounts, in the order the server sends them.
template <typename Item>
void putLineFields(Json &out, const Item &item)
{
    putIfSet(out, "id", item.id);
    out["position"] = item.position;
    out["name"] = jsonText(item.name);
    putIfSet(out, "description", item.description);
    out["quantity"] = item.quantity;
    putIfSet(out, "unit", item.unit);
    out["unit_price_net"] = item.unitPriceNet;
    out["discount_percent"] = item.discountPercent;
    out["vat_rate"] = item.vatRate;
    out["line_net"] = item.lineNet;
    out["line_tax"] = item.lineTax;
    out["line_gross"] = item.lineGross;
}

} // namespace mervane_shared::detail
