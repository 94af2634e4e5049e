/*
 * Moves a numbering rule between backend JSON and `NumberRange`. Reading has no path that returns
 * an empty optional: gaps are filled with defaults, and writing sends those defaults out as
 * explicit values. The reset policy travels as its value name, so `valueName` and
 * `accountingNumberResetPolicyFromDb` must agree on the word "never", the one text the reader
 * tests for.
 */
#include "mervane_shared/models/number_range.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

AccountingNumberResetPolicy accountingNumberResetPolicyFromDb(const std::optional<QString> &text)
{
    // None becomes the empty text, which fails the comparison and so ends at `yearly` just as an
    // unknown word does; " Never " is cut to "never" and matches.
    return text.value_or(QString()).trimmed().toLower() == QLatin1String("never")
               ? AccountingNumberResetPolicy::never
               : AccountingNumberResetPolicy::yearly;
}

QString valueName(AccountingNumberResetPolicy policy)
{
    switch (policy) {
    case AccountingNumberResetPolicy::never:
        return QStringLiteral("never");
    case AccountingNumberResetPolicy::yearly:
        // Leaves for the return below the switch, so that a number outside the enum also gets a
        // defined text, "yearly".
        break;
    }
    return QStringLiteral("yearly");
}

QString textForm(AccountingNumberResetPolicy policy)
{
    return QStringLiteral("AccountingNumberResetPolicy.") + valueName(policy);
}

std::optional<NumberRange> NumberRange::fromJson(const Json &json)
{
    NumberRange range;
    range.id = readText(field(json, "id"));
    // "id_companies" counts only when "company_id" is absent or null; `toJson` writes the value
    // back under "company_id" alone.
    range.companyId = readText(field(json, "company_id", "id_companies"));
    range.docType = readTrimmedTextOr(field(json, "doc_type"));
    range.series = readTrimmedTextOr(field(json, "series"));
    range.resetPolicy = accountingNumberResetPolicyFromDb(readText(field(json, "reset_policy")));
    range.format = readTrimmedTextOr(field(json, "format"), QString::fromLatin1(kDefaultFormat));
    range.padding = detail::readIntFieldOr(field(json, "padding"), 6);
    range.startValue = detail::readIntFieldOr(field(json, "start_value"), 1);
    range.isDefault = isTrue(field(json, "is_default"));
    range.active = isTrueOrNone(field(json, "active"));
    range.createdAt = readTimestamp(field(json, "created_at"));
    return range;
}

Json NumberRange::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["doc_type"] = jsonText(docType);
    out["series"] = jsonText(series);
    out["reset_policy"] = jsonText(valueName(resetPolicy));
    out["format"] = jsonText(format);
    out["padding"] = padding;
    out["start_value"] = startValue;
    out["is_default"] = isDefault;
    out["active"] = active;
    detail::putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
