/*
 * Reads and writes the yearly vacation allowance of one user. Most fields fall back to a default
 * or to none; the user's email and names are read strictly, which is why the read sits in
 * `readStrictly`. The number of days has its own reader, since it may arrive as a number or as
 * text.
 */
#include "mervane_shared/models/vacation_allowance.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

#include <QtCore/QDate>

namespace mervane_shared {

namespace {

std::optional<double> readAllowanceDays(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    if (value.is_number())
        return numToDouble(value);
    const QString text = textForm(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A comma is taken as the decimal mark: "12,5" becomes "12.5" and gives 12.5, while "1,234"
    // gives 1.234 and not a thousand. The text is copied because `replace` changes the string it
    // is called on.
    return parseDecimalText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}

} // namespace

std::optional<VacationAllowance> VacationAllowance::fromJson(const Json &json)
{
    return readStrictly([&] {
        VacationAllowance a;
        a.id = readNonBlankText(field(json, "id"));
        a.companyId = readTextOr(field(json, "company_id", "id_companies"), QString());
        a.userId = readTextOr(field(json, "user_id", "id_users"), QString());
        // The fallback depends on the day of reading: an object without a year read on 31 December
        // and again a day later gives two different years.
        a.year = int(readWholeIntOr(field(json, "year"), QDate::currentDate().year()));
        a.allowanceDays = readAllowanceDays(field(json, "allowance_days"));
        a.createdAt = readTimestamp(field(json, "created_at"));
        a.updatedAt = readTimestamp(field(json, "updated_at"));
        a.userEmail = strictTextOrNull(field(json, "user_email"));
        a.userFirstname = strictTextOrNull(field(json, "user_firstname"));
        a.userLastname = strictTextOrNull(field(json, "user_lastname"));
        return a;
    });
}

Json VacationAllowance::toJson() const
{
    Json out = Json::object();
    out["id"] = record_support::textOrNull(id);
    out["company_id"] = jsonText(companyId);
    out["user_id"] = jsonText(userId);
    out["year"] = year;
    // No allowance is written as null, which keeps it apart from an allowance of 0 days. Both
    // branches are wrapped in Json so that the conditional has one type.
    out["allowance_days"] = allowanceDays ? Json(*allowanceDays) : Json(nullptr);
    putIfSet(out, "created_at", createdAt, record_support::timestampJson);
    putIfSet(out, "updated_at", updatedAt, record_support::timestampJson);
    putIfSet(out, "user_email", userEmail);
    putIfSet(out, "user_firstname", userFirstname);
    putIfSet(out, "user_lastname", userLastname);
    return out;
}

} // namespace mervane_shared
