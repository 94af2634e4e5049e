/*
 * Converts a recurring appointment pattern between its JSON object and the record. Reading runs
 * inside one `readStrictly` call, so a date or timestamp that fails gives up the whole record,
 * while a missing text or number falls back to a default or to none. Writing uses the same keys
 * but leaves out optional values that are none.
 */
#include "mervane_shared/models/time_tracking_appointment_series.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

std::optional<TimeTrackingAppointmentSeries>
TimeTrackingAppointmentSeries::fromJson(const Json &json)
{
    return readStrictly([&] {
        TimeTrackingAppointmentSeries s;
        s.id = readTextOr(field(json, "id"), QString());
        s.companyId = readTextOr(field(json, "company_id"), QString());
        s.createdBy = readTextOr(field(json, "created_by"), QString());
        s.departmentId = readText(field(json, "department_id"));
        s.title = readText(field(json, "title"));
        s.notes = readText(field(json, "notes"));
        s.projectId = readText(field(json, "project_id"));
        s.taskId = readText(field(json, "task_id"));
        s.gpsLocationId = readText(field(json, "gps_location_id"));
        s.locationRequired = isTrueOrOne(field(json, "location_required"));
        s.startDate = strictDate(field(json, "start_date"));
        s.startTime = readTextOr(field(json, "start_time"), QString());
        // A missing count becomes 0, the same as a 0 that was sent, so code using the record
        // cannot tell the two apart and must cope with 0 in both counts.
        s.durationMinutes = int(readWholeIntOr(field(json, "duration_minutes"), 0));
        s.repeatEveryDays = int(readWholeIntOr(field(json, "repeat_every_days"), 0));
        // An absent end date has to be sorted out first, because `strictDate` would fail on it.
        // The pattern then has no last day; a present value still goes through the strict read.
        if (const Json &until = field(json, "repeat_until"); !isNone(until))
            s.repeatUntil = strictDate(until);
        // Without the key, the time of reading is used, so reading the same object twice can give
        // two different values.
        s.createdAt = strictTimestampOrNowUtc(field(json, "created_at"));
        s.updatedAt = strictTimestampOrNowUtc(field(json, "updated_at"));
        return s;
    });
}

Json TimeTrackingAppointmentSeries::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["company_id"] = jsonText(companyId);
    out["created_by"] = jsonText(createdBy);
    putIfSet(out, "department_id", departmentId);
    putIfSet(out, "title", title);
    putIfSet(out, "notes", notes);
    putIfSet(out, "project_id", projectId);
    putIfSet(out, "task_id", taskId);
    putIfSet(out, "gps_location_id", gpsLocationId);
    // Written only when true. Leaving the key out loses nothing, since a missing flag reads back
    // as false.
    if (locationRequired)
        out["location_required"] = true;
    out["start_date"] = jsonText(formatDate(startDate));
    out["start_time"] = jsonText(startTime);
    out["duration_minutes"] = durationMinutes;
    out["repeat_every_days"] = repeatEveryDays;
    // A QDate needs its own converter here; the shorter `putIfSet` calls above handle texts.
    putIfSet(out, "repeat_until", repeatUntil,
             [](const QDate &date) { return jsonText(formatDate(date)); });
    out["created_at"] = record_support::timestampJson(createdAt);
    out["updated_at"] = record_support::timestampJson(updatedAt);
    return out;
}

} // namespace mervane_shared
