/*
 * Reads the reminder window's JSON arguments into a struct, checks them, and derives from them the
 * line to display and the payload to send back. Reading and checking are separate steps:
 * `fromJson` rejects members of the wrong kind but accepts missing ones, so `isValid` has to be
 * asked before the ids and the start are relied on. The text is stored as it came; trimming
 * happens only where a value is tested or displayed.
 */
#include "services/appointments/timetracking_appointment_reminder_popup_args.h"

#include "mervane_shared/models/json_readers.h"

#include <QtCore/QDateTime>

namespace palvero {

namespace reminder_popup_args_detail {

// A text member: none for absent or null; throws for another kind of value.
QString strictText(const Json &json, const char *key)
{
    // An absent member and a null both give an empty string, which `isValid` later refuses for the
    // required fields. The exception for other kinds stays inside `fromJson`, which turns it into
    // an empty result.
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return {};
    if (!found->is_string())
        throw std::invalid_argument(key);
    return QString::fromStdString(found->get<std::string>());
}

} // namespace reminder_popup_args_detail

namespace rpa = reminder_popup_args_detail;

std::optional<TimetrackingAppointmentReminderPopupArgs>
TimetrackingAppointmentReminderPopupArgs::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    try {
        TimetrackingAppointmentReminderPopupArgs args;
        args.mainWindowId = rpa::strictText(json, "mainWindowId");
        args.companyId = rpa::strictText(json, "companyId");
        args.appointmentId = rpa::strictText(json, "appointmentId");
        args.startsAt = rpa::strictText(json, "startsAt");
        // The end is read leniently, unlike the other text: the window manager copies "ends_at"
        // over unchanged, so it may be of another kind. A number 1700 is kept as the text "1700".
        if (const auto end = json.find("endsAt"); end != json.end() && !end->is_null())
            args.endsAt = end->is_string() ? QString::fromStdString(end->get<std::string>())
                                           : QString::fromStdString(end->dump());
        args.title = rpa::strictText(json, "title");
        if (const auto dark = json.find("isDarkMode"); dark != json.end() && !dark->is_null()) {
            if (!dark->is_boolean())
                return std::nullopt;
            args.isDarkMode = dark->get<bool>();
        }
        return args;
    } catch (const std::invalid_argument &) { // a member of the wrong kind spoils the whole read
        return std::nullopt;
    }
}

bool TimetrackingAppointmentReminderPopupArgs::isValid() const
{
    // Blank text counts as missing, so a company id of two spaces fails. The title and the end are
    // optional and not checked.
    return !mainWindowId.trimmed().isEmpty() && !companyId.trimmed().isEmpty()
        && !appointmentId.trimmed().isEmpty() && !startsAt.trimmed().isEmpty();
}

Json TimetrackingAppointmentReminderPopupArgs::openDayPayload() const
{
    // The keys change from the camelCase of the window's arguments to the snake_case of the
    // reminder payload.
    Json payload = Json::object();
    payload["company_id"] = companyId.toStdString();
    payload["appointment_id"] = appointmentId.toStdString();
    payload["starts_at"] = startsAt.toStdString();
    if (endsAt)
        payload["ends_at"] = endsAt->toStdString();
    return payload;
}

QString TimetrackingAppointmentReminderPopupArgs::formatStartTime() const
{
    const std::optional<mervane_shared::Timestamp> start = mervane_shared::parseTimestamp(startsAt.trimmed());
    if (!start || !start->isValid())
        return {};
    // A start of 08:30 UTC reads "10:30" on a machine at UTC+2.
    return start->dateTime().toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString TimetrackingAppointmentReminderPopupArgs::detailLine() const
{
    const QString t = title.trimmed();
    const QString time = formatStartTime();
    if (!t.isEmpty() && !time.isEmpty())
        return t + QStringLiteral(" • ") + time;
    // At least one part is empty here, so no separator is needed; with both empty the result is
    // empty too.
    return t.isEmpty() ? time : t;
}

} // namespace palvero
