/*
 * Holds the state and rules behind the appointment dialogs: times cut to the minute, an ordered
 * set of invitees, and project, task and location choices that depend on each other. `setProject`
 * restarts the task cycle, in which `takeTaskLoad` says whether to load, `tasksLoaded` ends the
 * load and `takePreselection` hands out the stored task. The functions named "take" change their
 * own flags, so a positive answer comes once and the caller has to act on it. The lists of tasks,
 * projects and locations are passed in on each call and not kept.
 */
#include "viewmodels/appointments/appointment_form_model.h"

#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <algorithm>

namespace palvero::appointments {

// 10:37:45.120 becomes 10:37:00.000. The conversion comes first because the result is built as a
// local time from the date, hour and minute.
QDateTime normalizeMinute(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()));
}

// Invitees are stored as ids, so a member with a missing or blank id could not be invited and is
// left out. Members with equal display names keep their order.
QList<mervane_shared::User> listedMembers(const QList<mervane_shared::User> &members)
{
    QList<mervane_shared::User> listed;
    for (const mervane_shared::User &member : members) {
        if (member.id && !member.id->trimmed().isEmpty())
            listed.append(member);
    }
    std::stable_sort(listed.begin(), listed.end(), [](const mervane_shared::User &a, const mervane_shared::User &b) {
        return timetracking::displayUserName(a) < timetracking::displayUserName(b);
    });
    return listed;
}

void AppointmentFormModel::invite(const QString &userId)
{
    if (!_invited.contains(userId))
        _invited.append(userId);
}

void AppointmentFormModel::uninvite(const QString &userId)
{
    _invited.removeAll(userId);
}

// Goes through `invite`, so b, a, b becomes b, a. The old list is cleared first; passing the
// reference that `invited()` returns would therefore leave nothing to copy.
void AppointmentFormModel::setInvited(const QStringList &userIds)
{
    _invited.clear();
    for (const QString &id : userIds)
        invite(id);
}

// `pendingTaskId` stays, so the stored task can still be matched against the new project's tasks.
// The loading flag stays too, until `tasksLoaded` is called.
void AppointmentFormModel::setProject(const std::optional<QString> &id)
{
    projectId = id;
    taskId.reset();
    _taskLoadStarted = false;
    _preselectionSettled = false;
}

// After true the caller must start the load and call `tasksLoaded` when it ends, or
// `tasksLoading()` stays on.
bool AppointmentFormModel::takeTaskLoad(const QList<TaskInfo> &cache)
{
    if (!projectId || _taskLoadStarted)
        return false;
    // Set before the cache is searched, so finding cached tasks also uses up the one check for
    // this project.
    _taskLoadStarted = true;
    const bool cached = std::any_of(cache.cbegin(), cache.cend(),
                                    [this](const TaskInfo &task) { return task.projectId == *projectId; });
    if (cached)
        return false;
    _tasksLoading = true;
    return true;
}

QList<TaskInfo> AppointmentFormModel::tasksOfProject(const QList<TaskInfo> &cache) const
{
    QList<TaskInfo> tasks;
    if (!projectId)
        return tasks;
    for (const TaskInfo &task : cache) {
        if (task.projectId == *projectId)
            tasks.append(task);
    }
    std::stable_sort(tasks.begin(), tasks.end(), [](const TaskInfo &a, const TaskInfo &b) { return a.name < b.name; });
    return tasks;
}

// The task is only returned; setting `taskId` is left to the caller. With t7 pending and an empty
// cache the answer is none, once the cache holds t7 it is t7, and after that none again.
std::optional<QString> AppointmentFormModel::takePreselection(const QList<TaskInfo> &cache)
{
    if (_preselectionSettled || !pendingTaskId || !projectId)
        return std::nullopt;
    const QList<TaskInfo> tasks = tasksOfProject(cache);
    if (std::any_of(tasks.cbegin(), tasks.cend(), [this](const TaskInfo &t) { return t.id == *pendingTaskId; })) {
        _preselectionSettled = true;
        return pendingTaskId;
    }
    // The project's tasks are known and the stored one is not among them, so the search ends.
    // While a load runs or the list is empty, the question stays open for a later call.
    if (!_tasksLoading && !tasks.isEmpty())
        _preselectionSettled = true;
    return std::nullopt;
}

std::optional<QString> AppointmentFormModel::knownProject(const std::optional<QString> &id,
                                                          const QList<ProjectInfo> &projects)
{
    if (!id)
        return std::nullopt;
    const bool known =
        std::any_of(projects.cbegin(), projects.cend(), [&id](const ProjectInfo &p) { return p.id == *id; });
    return known ? id : std::nullopt;
}

// A requirement can't stand without a location. Choosing one leaves the requirement as it was.
void AppointmentFormModel::setGpsLocation(const std::optional<QString> &id)
{
    gpsLocationId = id;
    if (!id)
        locationRequired = false;
}

QList<GpsEntry> AppointmentFormModel::gpsEntries(const QList<mervane_shared::TimeTrackingGpsLocation> &locations) const
{
    QList<mervane_shared::TimeTrackingGpsLocation> active;
    for (const auto &location : locations) {
        if (location.active)
            active.append(location);
    }
    std::stable_sort(active.begin(), active.end(),
                     [](const auto &a, const auto &b) { return a.name < b.name; });
    QList<GpsEntry> entries;
    const auto label = [](const mervane_shared::TimeTrackingGpsLocation &l) {
        return QStringLiteral("%1 (%2 m)").arg(l.name).arg(l.radiusM);
    };
    for (const auto &location : active)
        entries.append({location.id, label(location)});
    // Added after the sort, so an inactive stored location comes last and the current choice still
    // has an entry. An active one is already listed, and one that is no longer in `locations` gets
    // no entry.
    if (gpsLocationId) {
        const auto stored = std::find_if(locations.cbegin(), locations.cend(),
                                         [this](const auto &l) { return l.id == *gpsLocationId; });
        if (stored != locations.cend() && !stored->active)
            entries.append({stored->id, label(*stored) + QStringLiteral(" (inaktiv)")});
    }
    return entries;
}

// Only a true answer uses up the chance; a call made while busy leaves it for later.
bool AppointmentFormModel::takeGpsRefresh(bool locationsEmpty, bool busy)
{
    if (_gpsRefreshAsked || !locationsEmpty || busy)
        return false;
    _gpsRefreshAsked = true;
    return true;
}

std::optional<QString> AppointmentFormModel::invitedAndTimesRefusal() const
{
    if (_invited.isEmpty())
        return QStringLiteral("Bitte mindestens einen Benutzer auswählen");
    // An end equal to the start is refused as well.
    if (end <= start)
        return QStringLiteral("Ende muss nach Start liegen");
    return std::nullopt;
}

std::optional<QString> AppointmentFormModel::bookingRefusal(const QDateTime &now) const
{
    if (end <= start)
        return QStringLiteral("Ende muss nach Start liegen");
    // An end equal to `now` is accepted: an end of 10:00 is refused at 9:59 and allowed at 10:00.
    if (endInFuture(now))
        return QStringLiteral("Einbuchen ist nur möglich, wenn das Ende nicht in der Zukunft liegt");
    return std::nullopt;
}

} // namespace palvero::appointments
