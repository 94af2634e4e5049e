/*
 * Converts a tax period between its JSON record and the struct, deriving missing dates and numbers
 * so that the period's bounds, year and number are always filled.
 */
#include "mervane_shared/models/accounting_tax_period.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingTaxPeriod> AccountingTaxPeriod::fromJson(const Json &json)
{
    AccountingTaxPeriod period;
    period.id = readText(field(json, "id"));
    period.companyId = readText(field(json, "company_id", "id_companies"));
    period.periodType = readTrimmedTextOr(field(json, "period_type", "kind"));
    // The order matters: the end date and the year both fall back to dateFrom, so it must be
    // settled first. A record with only a start date becomes a one-day period, number 1, in the
    // year of that date; one without dates starts today.
    period.dateFrom = readDate(field(json, "date_from", "period_start")).value_or(QDate::currentDate());
    period.dateTo = readDate(field(json, "date_to", "period_end")).value_or(period.dateFrom);
    period.periodYear = detail::readIntFieldOr(field(json, "period_year"), period.dateFrom.year());
    period.periodNo = detail::readIntFieldOr(field(json, "period_no"), 1);
    period.status = readTrimmedTextOr(field(json, "status"), QStringLiteral("open"));
    period.createdAt = readTimestamp(field(json, "created_at"));
    return period;
}

Json AccountingTaxPeriod::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["period_type"] = jsonText(periodType);
    out["period_year"] = periodYear;
    out["period_no"] = periodNo;
    // Goes out through formatDate as a plain date, unlike price list validity, which uses local
    // midnight.
    out["date_from"] = jsonText(formatDate(dateFrom));
    out["date_to"] = jsonText(formatDate(dateTo));
    out["status"] = jsonText(status);
    detail::putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
