#pragma once

#include "mervane_shared/models/time_tracking_gps_location.h"
#include "mervane_shared/models/user.h"
#include "services/timetracking/projects_tasks_service.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero::appointments {

/// Seconds and fractions dropped, in local time.
QDateTime normalizeMinute(const QDateTime &dateTime);

/// The members a dialog lists: those with an id, by display name.
QList<mervane_shared::User> listedMembers(const QList<mervane_shared::User> &members);

/// One entry of the GPS drop-down.
struct GpsEntry {
    QString id;
    QString label;
};

/// The field rules the create, edit and book dialogs share; no widget, no request.
class AppointmentFormModel final {
public:
    QDateTime start;
    QDateTime end;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    /// The stored task, chosen once the project's tasks are known.
    std::optional<QString> pendingTaskId;
    std::optional<QString> gpsLocationId;
    bool locationRequired = false;

    // Invitees: an ordered set of user ids.
    const QStringList &invited() const { return _invited; }
    void invite(const QString &userId);
    void uninvite(const QString &userId);
    void setInvited(const QStringList &userIds);

    void setStart(const QDateTime &value) { start = normalizeMinute(value); }
    void setEnd(const QDateTime &value) { end = normalizeMinute(value); }

    /// Another project: the task and its checks start over.
    void setProject(const std::optional<QString> &id);
    /// The task check of the chosen project, once per choice: true when its tasks must be
    /// loaded (none of them is cached yet); the loading flag is then on until `tasksLoaded`.
    bool takeTaskLoad(const QList<TaskInfo> &cache);
    void tasksLoaded() { _tasksLoading = false; }
    bool tasksLoading() const { return _tasksLoading; }
    /// The cached tasks of the chosen project, by name; none without a project.
    QList<TaskInfo> tasksOfProject(const QList<TaskInfo> &cache) const;
    /// The stored task to choose now, once, when the project's tasks hold it.
    std::optional<QString> takePreselection(const QList<TaskInfo> &cache);
    /// A project is kept only when it is among the options.
    static std::optional<QString> knownProject(const std::optional<QString> &id, const QList<ProjectInfo> &projects);

    /// Choosing no location drops the location requirement.
    void setGpsLocation(const std::optional<QString> &id);
    /// The active locations by name, and the stored one marked "(inaktiv)" when it is not active.
    QList<GpsEntry> gpsEntries(const QList<mervane_shared::TimeTrackingGpsLocation> &locations) const;
    /// True once per opening when the locations are still to be asked for.
    bool takeGpsRefresh(bool locationsEmpty, bool busy);

    /// The create and save checks, in their order: invitees, then the times.
    std::optional<QString> invitedAndTimesRefusal() const;
    /// The booking checks, in their order.
    std::optional<QString> bookingRefusal(const QDateTime &now) const;
    /// The end lies after `now`: booking is refused while it does.
    bool endInFuture(const QDateTime &now) const { return end > now; }

private:
    QStringList _invited;
    bool _taskLoadStarted = false;
    bool _tasksLoading = false;
    bool _preselectionSettled = false;
    bool _gpsRefreshAsked = false;
};

} // namespace palvero::appointments
