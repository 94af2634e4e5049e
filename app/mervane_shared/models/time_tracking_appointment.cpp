/*
 * Reads and writes time tracking appointments, converts their status to and from text, and makes
 * rescheduled copies. The read runs inside readStrictly, so a value refused by a strict reader
 * fails the whole appointment, while an unknown status is tolerated. Writing always includes the
 * ids held as plain texts, the status and the four required timestamps; other fields appear only
 * when set.
 */
#include "mervane_shared/models/time_tracking_appointment.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

// None stands for both a missing text and an unknown word, so the caller chooses the default;
// fromJson takes planned.
std::optional<TimeTrackingAppointmentStatus>
timeTrackingAppointmentStatusFromString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = normalizeEnumText(*text);
    if (word == QLatin1String("planned"))
        return TimeTrackingAppointmentStatus::planned;
    if (word == QLatin1String("booked"))
        return TimeTrackingAppointmentStatus::booked;
    // Both spellings are accepted, but valueName writes only "cancelled", so a record read with
    // "canceled" changes its spelling on the way out.
    if (word == QLatin1String("cancelled") || word == QLatin1String("canceled"))
        return TimeTrackingAppointmentStatus::cancelled;
    return std::nullopt;
}

// These words are the stored form and must stay readable by
// timeTrackingAppointmentStatusFromString; a word it does not know would come back as planned.
QString valueName(TimeTrackingAppointmentStatus status)
{
    switch (status) {
    case TimeTrackingAppointmentStatus::planned:
        return QStringLiteral("planned");
    case TimeTrackingAppointmentStatus::booked:
        return QStringLiteral("booked");
    case TimeTrackingAppointmentStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the named enumerators, which gives an empty text. A new
    // enumerator needs a case here and a word in the parser.
    return {};
}

// Puts the type name in front, as in "TimeTrackingAppointmentStatus.booked". toJson uses valueName
// instead, because the parser does not compare against the prefixed form.
QString textForm(TimeTrackingAppointmentStatus status)
{
    return QStringLiteral("TimeTrackingAppointmentStatus.") + valueName(status);
}

std::optional<TimeTrackingAppointment> TimeTrackingAppointment::fromJson(const Json &json)
{
    return readStrictly([&] {
        TimeTrackingAppointment a;
        a.id = readTextOr(field(json, "id"), QString());
        a.groupId = readText(field(json, "group_id"));
        a.seriesId = readText(field(json, "series_id"));
        a.departmentId = readText(field(json, "department_id"));
        a.companyId = readTextOr(field(json, "company_id"), QString());
        a.userId = readTextOr(field(json, "user_id"), QString());
        a.createdBy = readTextOr(field(json, "created_by"), QString());
        // Start and end are plain timestamps with no fallback, unlike the booking and cancellation
        // times, which may be null.
        a.start = strictTimestamp(field(json, "start"));
        a.end = strictTimestamp(field(json, "end"));
        a.projectId = readText(field(json, "project_id"));
        a.taskId = readText(field(json, "task_id"));
        a.projectName = readText(field(json, "project_name"));
        a.taskName = readText(field(json, "task_name"));
        a.title = readText(field(json, "title"));
        a.notes = readText(field(json, "notes"));
        a.gpsLocationId = readText(field(json, "gps_location_id"));
        a.gpsLocationName = readText(field(json, "gps_location_name"));
        a.locationRequired = isTrueOrOne(field(json, "location_required"));
        // A missing or unknown status such as "done" becomes planned, and toJson then writes
        // "planned", so the received word is not kept.
        a.status = timeTrackingAppointmentStatusFromString(readText(field(json, "status")))
                       .value_or(TimeTrackingAppointmentStatus::planned);
        a.bookedTimeEntryId = readText(field(json, "booked_time_entry_id"));
        a.bookedAt = strictTimestampOrNull(field(json, "booked_at"));
        a.cancelledAt = strictTimestampOrNull(field(json, "cancelled_at"));
        a.createdAt = strictTimestampOrNowUtc(field(json, "created_at"));
        a.updatedAt = strictTimestampOrNowUtc(field(json, "updated_at"));
        return a;
    });
}

Json TimeTrackingAppointment::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    putIfSet(out, "group_id", groupId);
    putIfSet(out, "series_id", seriesId);
    putIfSet(out, "department_id", departmentId);
    out["company_id"] = jsonText(companyId);
    out["user_id"] = jsonText(userId);
    out["created_by"] = jsonText(createdBy);
    out["start"] = record_support::timestampJson(start);
    out["end"] = record_support::timestampJson(end);
    putIfSet(out, "project_id", projectId);
    putIfSet(out, "task_id", taskId);
    putIfSet(out, "project_name", projectName);
    putIfSet(out, "task_name", taskName);
    putIfSet(out, "title", title);
    putIfSet(out, "notes", notes);
    putIfSet(out, "gps_location_id", gpsLocationId);
    putIfSet(out, "gps_location_name", gpsLocationName);
    // False is expressed by leaving the key out, so a reader has to treat a missing key as false.
    if (locationRequired)
        out["location_required"] = true;
    out["status"] = jsonText(valueName(status));
    putIfSet(out, "booked_time_entry_id", bookedTimeEntryId);
    // The third argument turns the timestamp into its JSON text, which a plain text writer could
    // not do.
    putIfSet(out, "booked_at", bookedAt, record_support::timestampJson);
    putIfSet(out, "cancelled_at", cancelledAt, record_support::timestampJson);
    out["created_at"] = record_support::timestampJson(createdAt);
    out["updated_at"] = record_support::timestampJson(updatedAt);
    return out;
}

// Moves an appointment without touching the original. Id, status and booking details are carried
// over, so the copy still stands for the same appointment. The caller supplies the update time,
// since nothing here reads the clock, and start and end are taken as given without comparing them.
TimeTrackingAppointment TimeTrackingAppointment::copyWith(const Timestamp &newStart,
                                                          const Timestamp &newEnd,
                                                          const Timestamp &newUpdatedAt) const
{
    TimeTrackingAppointment copy = *this;
    copy.start = newStart;
    copy.end = newEnd;
    copy.updatedAt = newUpdatedAt;
    return copy;
}

} // namespace mervane_shared
