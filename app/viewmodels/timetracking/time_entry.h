#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <optional>

namespace palvero {

/// One item drawn in a time-tracking calendar: a booking, the running entry or an appointment.
/// Rows are shared by pointer, so a calendar drag can move one in place.
struct TimeEntry {
    /// Unique among the rows on screen; bookings get a fresh one at every reload.
    QString key;
    /// "id_local" of the queue row the row was built from.
    std::optional<QString> localId;
    std::optional<QString> serverId;
    std::optional<QString> appointmentId;
    std::optional<QString> sourceAppointmentId;
    QString companyId;
    QDateTime start;
    /// For a running row: the moment of the last refresh or tick.
    QDateTime end;
    std::optional<QString> projectId;
    QString projectName;
    std::optional<QString> taskId;
    QString taskName;
    QString description;
    bool billable = false;
    std::optional<QString> userId;
    /// "local", "pending" or "confirmed" for bookings; "appointment" for appointments.
    QString status;
    bool running = false;
    bool isAppointment = false;
    std::optional<QString> appointmentStatus;
    bool bookedFromAppointment = false;
    std::optional<QString> gpsLocationId;
    std::optional<QString> gpsLocationName;
    bool locationRequired = false;
    bool isShift = false;

    /// A running row lasts until `now`; the others from start to end.
    std::chrono::milliseconds duration(const QDateTime &now) const
    {
        return std::chrono::milliseconds(start.msecsTo(running ? now : end));
    }
};

using TimeEntryPtr = std::shared_ptr<TimeEntry>;
using TimeEntries = QList<TimeEntryPtr>;

/// A project the booking dialogs offer.
struct TimetrackingProjectOption {
    QString id;
    QString name;
};

/// A task the booking dialogs offer, with the project it was asked for.
struct TimetrackingTaskOption {
    QString id;
    QString name;
    QString projectId;
};

} // namespace palvero
