#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

enum class TimeTrackingAppointmentStatus { planned, booked, cancelled };

/// Normalised by `normalizeEnumText`; "canceled" also gives `cancelled`; unknown gives none.
std::optional<TimeTrackingAppointmentStatus>
timeTrackingAppointmentStatusFromString(const std::optional<QString> &text);
QString valueName(TimeTrackingAppointmentStatus status);
/// "TimeTrackingAppointmentStatus." followed by the value name.
QString textForm(TimeTrackingAppointmentStatus status);

/// One planned appointment of one user.
///
/// Read strictly: a missing or unparsable "start" or "end", or a present "booked_at",
/// "cancelled_at", "created_at" or "updated_at" that is no timestamp text, gives none.
struct TimeTrackingAppointment final {
    QString id;
    /// Appointments that share it are moved together.
    std::optional<QString> groupId;
    std::optional<QString> seriesId;
    std::optional<QString> departmentId;
    QString companyId;
    QString userId;
    QString createdBy;
    Timestamp start;
    Timestamp end;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    std::optional<QString> projectName;
    std::optional<QString> taskName;
    std::optional<QString> title;
    std::optional<QString> notes;
    std::optional<QString> gpsLocationId;
    std::optional<QString> gpsLocationName;
    bool locationRequired = false;
    TimeTrackingAppointmentStatus status = TimeTrackingAppointmentStatus::planned;
    std::optional<QString> bookedTimeEntryId;
    std::optional<Timestamp> bookedAt;
    std::optional<Timestamp> cancelledAt;
    Timestamp createdAt;
    Timestamp updatedAt;

    static std::optional<TimeTrackingAppointment> fromJson(const Json &json);
    Json toJson() const;

    /// The same appointment moved to a new start and end, with a new update time.
    TimeTrackingAppointment copyWith(const Timestamp &newStart, const Timestamp &newEnd,
                                     const Timestamp &newUpdatedAt) const;
};

} // namespace mervane_shared
