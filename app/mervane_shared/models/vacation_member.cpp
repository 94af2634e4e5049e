/*
 * Moves a vacation member between JSON and a plain struct. Reading runs as one block inside
 * `readStrictly`, so a refused "year" discards the whole record instead of leaving it half filled.
 * Writing uses the keys that reading looks up, and the display name is derived on demand from the
 * stored texts.
 */
#include "mervane_shared/models/vacation_member.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

#include <QtCore/QDate>

#include <algorithm>

namespace mervane_shared {

// A working week outside the range is pulled to its nearest end: 3 is stored as 5, and 9 as 7.
std::optional<VacationMember> VacationMember::fromJson(const Json &json)
{
    return readStrictly([&] {
        VacationMember m;
        m.userId = readTextOr(field(json, "user_id"), QString());
        m.email = readTextOr(field(json, "email"), QString());
        m.firstname = readTextOr(field(json, "firstname"), QString());
        m.lastname = readTextOr(field(json, "lastname"), QString());
        m.companyRole =
            companyRoleFromString(readTextOr(field(json, "company_role"), QStringLiteral("user")))
                .value_or(CompanyRole::user);
        m.allowanceDays = readDouble(field(json, "allowance_days"));
        const std::optional<Json> year = strictNumOrNull(field(json, "year"));
        m.year = year ? record_support::truncatedToInt(*year) : QDate::currentDate().year();
        m.monthlyWorkHours = readDouble(field(json, "monthly_work_hours"));
        // Clamped before narrowing, so an absurd count cannot wrap into the valid range.
        m.workdaysPerWeek =
            int(std::clamp<qint64>(readIntOr(field(json, "workdays_per_week"), 5), 5, 7));
        return m;
    });
}

Json VacationMember::toJson() const
{
    Json out = Json::object();
    out["user_id"] = jsonText(userId);
    out["email"] = jsonText(email);
    out["firstname"] = jsonText(firstname);
    out["lastname"] = jsonText(lastname);
    out["company_role"] = jsonText(valueName(companyRole));
    out["allowance_days"] = allowanceDays ? Json(*allowanceDays) : Json(nullptr);
    out["year"] = year;
    out["monthly_work_hours"] = monthlyWorkHours ? Json(*monthlyWorkHours) : Json(nullptr);
    out["workdays_per_week"] = workdaysPerWeek;
    return out;
}

QString VacationMember::displayName() const
{
    // The outer trim removes the joining blank when one name is missing: an empty first name and
    // "Meier" give "Meier". The e-mail fallback is returned untrimmed.
    const QString name =
        (firstname.trimmed() + QLatin1Char(' ') + lastname.trimmed()).trimmed();
    return name.isEmpty() ? email : name;
}

} // namespace mervane_shared
