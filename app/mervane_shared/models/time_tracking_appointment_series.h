#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A recurring appointment pattern.
///
/// Read strictly: a missing or unreadable "start_date", a present "repeat_until" that is no
/// date, or a present "created_at"/"updated_at" that is no timestamp gives none. Both dates
/// stand for midnight UTC of their day.
struct TimeTrackingAppointmentSeries final {
    QString id;
    QString companyId;
    QString createdBy;
    std::optional<QString> departmentId;
    std::optional<QString> title;
    std::optional<QString> notes;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    std::optional<QString> gpsLocationId;
    bool locationRequired = false;
    QDate startDate;
    /// The time of day as the server sends it, carried unchanged.
    QString startTime;
    int durationMinutes = 0;
    int repeatEveryDays = 0;
    std::optional<QDate> repeatUntil;
    Timestamp createdAt;
    Timestamp updatedAt;

    static std::optional<TimeTrackingAppointmentSeries> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
