/*
 * Hands the bookings screen the two services it calls, next to read-only views of entries,
 * projects and tasks. The constructor only stores references to the services, so both must outlive
 * this object, and callers of the getters work on the shared instances rather than on copies.
 */
#pragma once

#include "services/timetracking/projects_tasks_service.h"
#include "services/timetracking/timetracking_entries_service.h"
#include "toolkit/change_notifier.h"

#include <QtCore/QHash>
#include <QtCore/QList>

namespace palvero {

/// The bookings' services and lists as the time-tracking scope provides them. It has no
/// operations: the bookings tab keeps its rows in the screen.
class TimetrackingBookingsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    TimetrackingBookingsViewModel(TimetrackingEntriesService &entries, ProjectsTasksService &projectsTasks,
                                  QObject *parent = nullptr)
        : ChangeNotifier(parent), _entriesService(entries), _projectsTasks(projectsTasks)
    {
    }

    TimetrackingEntriesService &entriesService() const { return _entriesService; }
    ProjectsTasksService &projectsTasksService() const { return _projectsTasks; }
    bool busy() const { return _busy; }
    // Handed out by reference like the two below, so it is valid only while this object lives; a
    // caller that needs it longer takes a copy.
    const QList<TimetrackingEntryDto> &entries() const { return _entries; }
    const QList<ProjectInfo> &projects() const { return _projects; }
    const QHash<QString, QList<TaskInfo>> &tasksByProject() const { return _tasksByProject; }

private:
    TimetrackingEntriesService &_entriesService;
    ProjectsTasksService &_projectsTasks;
    bool _busy = false;
    QList<TimetrackingEntryDto> _entries;
    QList<ProjectInfo> _projects;
    QHash<QString, QList<TaskInfo>> _tasksByProject;
};

} // namespace palvero
