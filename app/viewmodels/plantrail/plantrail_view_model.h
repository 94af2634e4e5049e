#pragma once

#include "api/plantrail/plantrail_map.h"
#include "api/plantrail/plantrail_service.h"
#include "mervane_shared/models/plantrail_task_subtask.h"
#include "mervane_shared/models/user_preferences.h"
#include "toolkit/change_notifier.h"
#include "toolkit/mounted.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace palvero {

class SessionLog;
class SessionState;

/// Entries kept per key (a space or a task), with the keys being loaded and the last error
/// of each key.
template <typename V> struct PlantrailKeyedCache {
    QHash<QString, V> entries;
    QSet<QString> loading;
    QHash<QString, QString> errors;
    /// Raised when the cache is dropped with answers in flight that must not land in it.
    quint64 epoch = 0;

    void clear()
    {
        entries.clear();
        loading.clear();
        errors.clear();
    }
    void remove(const QString &key)
    {
        entries.remove(key);
        loading.remove(key);
        errors.remove(key);
    }
};

/// A list that belongs to one owner (a task, a project, a space) at a time.
template <typename T> struct PlantrailSlot {
    bool loading = false;
    std::optional<QString> error;
    std::optional<QString> ownerId;
    QList<T> items;
};

using PlantrailSubtasks = QList<mervane_shared::PlantrailTaskSubtask>;

/**
 * The project module's one change notifier: the server's objects of the selected company,
 * the selection of space and project, caches per space for the sidebar and dashboard, the open
 * task's content, and the optimistic task changes.
 *
 * Published lists are never changed in place: every change assigns a new list. Ids are compared
 * trimmed. Everything runs on the GUI thread; operations interleave only where they await the
 * server. After `dispose` nothing notifies any more.
 *
 * The state follows the session: when the signed-in user or the selected company changes, the
 * selection and the board are reset; a company change also drops everything loaded for the old
 * company, discards answers still on their way, and loads the new company's spaces.
 */
class PlantrailViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    PlantrailViewModel(SessionState &session, PlantrailService &service, SessionLog &log,
                       QObject *parent = nullptr);
    ~PlantrailViewModel() override;

    static inline const QString kNoCompanyText = QStringLiteral("Keine Firma ausgewählt.");
    static inline const QString kTaskNotLoadedText =
        QStringLiteral("Task konnte nicht geladen werden.");

    /// Silences the model and stops following the session.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // --- state ---------------------------------------------------------------------------
    bool isBusy() const { return _isBusy; }
    /// The selected company's spaces have been read; until then (or after a failed first load)
    /// an empty `spaces` says nothing about the company.
    bool spacesLoaded() const { return _spacesLoaded; }
    const std::optional<QString> &error() const { return _error; }
    const PlantrailMaps &spaces() const { return _spaces; }
    const std::optional<QString> &selectedSpaceId() const { return _selectedSpaceId; }
    const PlantrailMaps &columns() const { return _columns; }
    const PlantrailMaps &projects() const { return _projects; }
    const std::optional<QString> &selectedProjectId() const { return _selectedProjectId; }
    const PlantrailMaps &tasks() const { return _tasks; }
    int tasksRevision() const { return _tasksRevision; }
    const QSet<QString> &pendingMoveTaskIds() const { return _pendingMoveTaskIds; }
    const QSet<QString> &pendingScheduleTaskIds() const { return _pendingScheduleTaskIds; }

    const PlantrailKeyedCache<PlantrailMaps> &columnsBySpace() const { return _columnsBySpace; }
    const PlantrailKeyedCache<PlantrailMaps> &projectsBySpace() const { return _projectsBySpace; }
    const PlantrailKeyedCache<PlantrailWorkload> &workloadBySpace() const
    {
        return _workloadBySpace;
    }
    const PlantrailKeyedCache<PlantrailProjectsWorkload> &workloadByProjectBySpace() const
    {
        return _workloadByProjectBySpace;
    }
    const std::optional<int> &uniqueMembersCountAllSpaces() const
    {
        return _uniqueMembersCountAllSpaces;
    }
    bool isUniqueMembersCountLoading() const { return _isUniqueMembersCountLoading; }
    const PlantrailMaps &spaceMembers() const { return _spaceMembers; }
    const PlantrailMaps &companyUsers() const { return _companyUsers; }

    bool isDependenciesLoading() const { return _isDependenciesLoading; }
    const PlantrailMaps &taskDependencies() const { return _taskDependencies; }
    const QSet<QString> &pendingDependencyIds() const { return _pendingDependencyIds; }

    bool isTaskDetailsLoading() const { return _isTaskDetailsLoading; }
    const std::optional<QString> &taskDetailsError() const { return _taskDetailsError; }
    const std::optional<QString> &taskDetailsTaskId() const { return _taskDetailsTaskId; }
    const std::optional<PlantrailMap> &taskDetails() const { return _taskDetails; }
    const PlantrailMaps &taskEvents() const { return _taskEvents; }
    bool isTaskCommentsLoading() const { return _isTaskCommentsLoading; }
    const std::optional<QString> &taskCommentsError() const { return _taskCommentsError; }
    const PlantrailMaps &taskComments() const { return _taskComments; }

    bool isTaskAttachmentsLoading() const { return _taskAttachments.loading; }
    const std::optional<QString> &taskAttachmentsError() const { return _taskAttachments.error; }
    const std::optional<QString> &taskAttachmentsTaskId() const { return _taskAttachments.ownerId; }
    const PlantrailMaps &taskAttachments() const { return _taskAttachments.items; }
    bool isTaskSubtasksLoading() const { return _taskSubtasks.loading; }
    const std::optional<QString> &taskSubtasksError() const { return _taskSubtasks.error; }
    const std::optional<QString> &taskSubtasksTaskId() const { return _taskSubtasks.ownerId; }
    const PlantrailSubtasks &taskSubtasks() const { return _taskSubtasks.items; }
    const PlantrailKeyedCache<PlantrailSubtasks> &subtasksByTask() const { return _subtasksByTask; }

    bool isProjectAttachmentsLoading() const { return _projectAttachments.loading; }
    const std::optional<QString> &projectAttachmentsError() const
    {
        return _projectAttachments.error;
    }
    const std::optional<QString> &projectAttachmentsProjectId() const
    {
        return _projectAttachments.ownerId;
    }
    const PlantrailMaps &projectAttachments() const { return _projectAttachments.items; }
    bool isSpaceAttachmentsLoading() const { return _spaceAttachments.loading; }
    const std::optional<QString> &spaceAttachmentsError() const { return _spaceAttachments.error; }
    const std::optional<QString> &spaceAttachmentsSpaceId() const
    {
        return _spaceAttachments.ownerId;
    }
    const PlantrailMaps &spaceAttachments() const { return _spaceAttachments.items; }

    bool isTagSuggestionsLoading() const { return _isTagSuggestionsLoading; }
    const QString &tagSuggestionsQuery() const { return _tagSuggestionsQuery; }
    const PlantrailMaps &tagSuggestions() const { return _tagSuggestions; }

    // --- loading and selection -----------------------------------------------------------
    /// Reloads the spaces and the selected space's columns, projects and tasks under the busy
    /// flag; does nothing while the flag is set. Never raises: a failure lands in `error`.
    QCoro::Task<> refresh();
    /// Each raises what its requests raise.
    QCoro::Task<> refreshTasks();
    QCoro::Task<> refreshColumns();
    QCoro::Task<> refreshProjects();
    QCoro::Task<> refreshColumnsAndProjects();
    QCoro::Task<> setSelectedSpaceId(std::optional<QString> spaceId);
    /// Blank selects no project.
    QCoro::Task<> setSelectedProjectId(std::optional<QString> projectId);

    QCoro::Task<> loadColumnsForSpace(QString spaceId);
    QCoro::Task<> loadProjectsForSpace(QString spaceId, bool force = false);
    QCoro::Task<> loadWorkloadForSpace(QString spaceId);
    QCoro::Task<> loadWorkloadByProjectForSpace(QString spaceId, bool force = false);
    QCoro::Task<> loadUniqueMembersCountAllSpaces();
    PlantrailMaps projectsForSpace(const QString &spaceId) const;
    std::optional<QString> projectsForSpaceError(const QString &spaceId) const;
    bool isProjectsForSpaceLoading(const QString &spaceId) const;
    PlantrailProjectsWorkload workloadByProjectForSpace(const QString &spaceId) const;
    std::optional<QString> workloadByProjectForSpaceError(const QString &spaceId) const;
    bool isWorkloadByProjectForSpaceLoading(const QString &spaceId) const;

    QCoro::Task<> refreshSpaceMembers(bool manageLoading = true);
    QCoro::Task<> refreshCompanyUsers();

    // --- structure changes (busy flag; false when refused, with `error` set) ---------------
    QCoro::Task<bool> createSpace(std::optional<QString> description, QString name);
    QCoro::Task<bool> updateSpace(std::optional<QString> description, QString name,
                                  QString spaceId);
    QCoro::Task<bool> deleteSpace(QString spaceId);
    QCoro::Task<bool> addSpaceMember(QString role, QString userId);
    QCoro::Task<bool> updateSpaceMemberRole(QString role, QString userId);
    QCoro::Task<bool> removeSpaceMember(QString userId);
    QCoro::Task<bool> createProject(std::optional<QString> description, QString name,
                                    std::optional<QString> projectKey);
    QCoro::Task<bool> updateProject(std::optional<QString> description, QString name,
                                    QString projectId, std::optional<QString> projectKey,
                                    QString spaceId);
    QCoro::Task<bool> deleteProject(QString projectId, QString spaceId);
    QCoro::Task<bool> createColumn(std::optional<QString> description, bool isDone, QString name);
    QCoro::Task<bool> updateColumn(QString columnId, std::optional<QString> description,
                                   bool isDone, QString name);
    QCoro::Task<bool> deleteColumn(QString columnId);
    QCoro::Task<bool> reorderColumns(QStringList columnIds);

    // --- task changes --------------------------------------------------------------------
    /// Raises what the request raises.
    QCoro::Task<std::optional<PlantrailMap>> createTaskAndReturn(std::optional<QString> columnId,
                                                                 std::optional<QString> description,
                                                                 QString name);
    /// The clearable fields send JSON null when cleared and stay out of the request when kept.
    QCoro::Task<bool>
    saveTaskDetails(FieldUpdate<QString> assignee, std::optional<QString> description,
                    FieldUpdate<QDateTime> dueDate, FieldUpdate<double> estimateHours, QString name,
                    FieldUpdate<QString> priority, FieldUpdate<QDateTime> startDate,
                    std::optional<QStringList> tags, QString taskId);
    /// Raises what the request raises.
    QCoro::Task<bool> archiveTask(QString taskId);
    QCoro::Task<bool> revertTaskStatusToEvent(QString eventId, QString taskId);
    /// Shows the move at once and corrects or undoes it on the answer; a transport failure
    /// undoes it and is raised.
    QCoro::Task<bool> moveTask(std::optional<QString> columnId, QString taskId,
                               std::optional<double> sortOrder = std::nullopt);
    QCoro::Task<bool> moveTaskAndReloadDetails(std::optional<QString> columnId, QString taskId);
    bool isTaskMovePending(const QString &taskId) const;
    /// Shows the new days at once (a reversed pair is swapped) and undoes them when refused.
    QCoro::Task<bool> updateTaskSchedule(QDateTime dueDate, QDateTime startDate, QString taskId);
    bool isTaskSchedulePending(const QString &taskId) const;
    QCoro::Task<> refreshTaskDependencies(bool manageLoading = true);
    QCoro::Task<std::optional<PlantrailMap>> createTaskDependency(QString dependencyType,
                                                                  QString dependsOnTaskId,
                                                                  int lagDays, QString taskId);
    QCoro::Task<bool> deleteTaskDependency(QString dependencyId);
    bool isDependencyPending(const QString &dependencyId) const;
    /// Saves the sidebar's hidden items in the user's server-side preferences and hands the
    /// updated user to the session. Raises "Not logged in", "Failed to save preferences",
    /// "Invalid preferences response" or the server's error text.
    QCoro::Task<mervane_shared::UserPreferences>
    updatePlantrailSidebarHiddenItems(QStringList hiddenItemIds);

    /// The sort order that puts the task last in the column.
    double computeAppendSortOrder(const QString &taskId,
                                  const std::optional<QString> &columnId) const;
    /// Trimmed; none for none or blank.
    static std::optional<QString> normalizeColumnId(const std::optional<QString> &columnId);

    // --- task content --------------------------------------------------------------------
    QCoro::Task<> loadTaskDetails(QString taskId);
    QCoro::Task<> loadTaskComments(QString taskId);
    QCoro::Task<bool> addTaskComment(QString body, QStringList mentionedUserIds, QString taskId);
    QCoro::Task<> loadTagSuggestions(QString query);
    void clearTagSuggestions();
    QCoro::Task<> loadTaskSubtasks(QString taskId, bool force = false);
    QCoro::Task<> loadSubtasksForTask(QString taskId, bool force = false);
    PlantrailSubtasks subtasksForTask(const QString &taskId) const;
    std::optional<QString> subtasksForTaskError(const QString &taskId) const;
    bool isSubtasksForTaskLoading(const QString &taskId) const;
    QCoro::Task<bool> createTaskSubtask(QString name, QString taskId);
    QCoro::Task<bool> updateTaskSubtask(QString subtaskId, QString taskId,
                                        std::optional<bool> isDone = std::nullopt,
                                        std::optional<QString> name = std::nullopt);
    QCoro::Task<bool> deleteTaskSubtask(QString subtaskId, QString taskId);
    QCoro::Task<bool> reorderTaskSubtasks(QStringList subtaskIds, QString taskId);
    int taskSubtasksTotalCount() const { return int(_taskSubtasks.items.size()); }
    int taskSubtasksDoneCount() const;
    QCoro::Task<> loadTaskAttachments(QString taskId, bool force = false);
    /// Raises what the request raises.
    QCoro::Task<bool> uploadTaskAttachment(QByteArray bytes, QString contentType, QString fileName,
                                           QString taskId);
    /// Raises what the request raises.
    QCoro::Task<bool> deleteTaskAttachment(QString attachmentId, QString taskId);
    /// Raises what the download raises.
    QCoro::Task<std::optional<PlantrailDownloadedAttachment>>
    downloadTaskAttachment(QString attachmentId);
    QCoro::Task<> loadProjectAttachments(QString projectId, bool force = false);
    QCoro::Task<> loadSpaceAttachments(QString spaceId, bool force = false);

    /// The text a failure shows: "Exception: " and its reason.
    static QString failureText(std::exception_ptr failure);

private:
    /// Holds on to the model across an await: false once it is gone or the company changed.
    class Guard final {
    public:
        explicit Guard(PlantrailViewModel *model)
            : _model(model), _generation(model->_companyGeneration)
        {
        }
        explicit operator bool() const
        {
            return _model && _model->_companyGeneration == _generation;
        }

    private:
        Mounted<PlantrailViewModel> _model;
        quint64 _generation;
    };

    void notify();
    void onSessionChanged();
    /// The selected company's trimmed id; none when none is selected or it is blank.
    std::optional<QString> companyId() const;
    std::optional<QString> trimmedSpaceId() const;
    std::optional<QString> trimmedProjectId() const;
    Guard guard();

    QCoro::Task<> refreshInternal(QString companyId);
    QCoro::Task<> loadColumnsProjectsAndTasks(bool loadColumns, bool loadProjects, bool loadTasks);
    void emptySubtaskCache();

    /// Loads one key of a cache: not again while cached (unless forced), never twice at once.
    template <typename V>
    QCoro::Task<>
    loadCached(PlantrailKeyedCache<V> &cache, QString key, bool force,
               std::function<QCoro::Task<V>(const QString &companyId, const QString &key)> load);
    /// Loads a slot's list for an owner; an answer for an owner no longer shown is dropped.
    template <typename T>
    QCoro::Task<>
    loadSlot(PlantrailSlot<T> &slot, QString ownerId, bool force,
             std::function<QCoro::Task<QList<T>>(const QString &companyId, const QString &ownerId)>
                 load);

    QCoro::Task<bool> busyChange(std::function<QCoro::Task<bool>()> change,
                                 std::optional<QString> refusalText);
    QCoro::Task<bool> createSpaceSteps(QString companyId, std::optional<QString> description,
                                       QString name);
    QCoro::Task<bool> updateSpaceSteps(QString companyId, std::optional<QString> description,
                                       QString name, QString spaceId);
    QCoro::Task<bool> deleteSpaceSteps(QString companyId, QString spaceId);
    QCoro::Task<bool> memberSteps(QCoro::Task<bool> change);
    QCoro::Task<bool> projectSteps(QCoro::Task<std::optional<PlantrailMap>> change, QString spaceId,
                                   bool refreshSelected);
    QCoro::Task<bool> deleteProjectSteps(QString companyId, QString projectId, QString spaceId);
    QCoro::Task<bool> columnSteps(QCoro::Task<bool> change, bool reloadTasks);
    static QCoro::Task<bool> answered(QCoro::Task<std::optional<PlantrailMap>> change);

    /// Puts `entry` in place of the task's current entry in a new list; false when it is gone.
    bool replaceTask(const QString &taskId, const PlantrailMap &entry);
    int taskIndex(const QString &taskId) const;
    /// Applies a subtask change to the open task's list and the task's cache entry; true when
    /// either was there.
    bool applySubtasks(const QString &taskId,
                       const std::function<PlantrailSubtasks(PlantrailSubtasks)> &change);
    /// How an answered subtask change alters a list; empty when the server refused it.
    using SubtaskEdit = std::function<PlantrailSubtasks(PlantrailSubtasks)>;
    /// Awaits `edit` and applies it in both places; a failure goes to the slot's error.
    QCoro::Task<bool> finishSubtaskChange(QString taskId, QCoro::Task<SubtaskEdit> edit);
    QCoro::Task<SubtaskEdit> createdSubtask(QString companyId, QString projectId, QString taskId,
                                            QString name);
    QCoro::Task<SubtaskEdit> updatedSubtask(QString companyId, QString projectId, QString taskId,
                                            QString subtaskId, std::optional<QString> name,
                                            std::optional<bool> isDone);
    QCoro::Task<SubtaskEdit> deletedSubtask(QString companyId, QString projectId, QString taskId,
                                            QString subtaskId);

    SessionState &_session;
    PlantrailService &_service;
    SessionLog &_log;
    bool _disposed = false;
    /// Raised on every company change: answers for an older one are dropped.
    quint64 _companyGeneration = 0;
    std::optional<QString> _sessionUserId;
    std::optional<QString> _sessionCompanyId;

    bool _isBusy = false;
    bool _spacesLoaded = false;
    std::optional<QString> _error;
    PlantrailMaps _spaces;
    std::optional<QString> _selectedSpaceId;
    PlantrailMaps _columns;
    PlantrailMaps _projects;
    std::optional<QString> _selectedProjectId;
    PlantrailMaps _tasks;
    int _tasksRevision = 0;
    QSet<QString> _pendingMoveTaskIds;
    QSet<QString> _pendingScheduleTaskIds;

    PlantrailKeyedCache<PlantrailMaps> _columnsBySpace;
    PlantrailKeyedCache<PlantrailMaps> _projectsBySpace;
    PlantrailKeyedCache<PlantrailWorkload> _workloadBySpace;
    PlantrailKeyedCache<PlantrailProjectsWorkload> _workloadByProjectBySpace;
    std::optional<int> _uniqueMembersCountAllSpaces;
    bool _isUniqueMembersCountLoading = false;
    PlantrailMaps _spaceMembers;
    PlantrailMaps _companyUsers;

    bool _isDependenciesLoading = false;
    PlantrailMaps _taskDependencies;
    QSet<QString> _pendingDependencyIds;

    bool _isTaskDetailsLoading = false;
    std::optional<QString> _taskDetailsError;
    std::optional<QString> _taskDetailsTaskId;
    std::optional<PlantrailMap> _taskDetails;
    PlantrailMaps _taskEvents;
    bool _isTaskCommentsLoading = false;
    std::optional<QString> _taskCommentsError;
    PlantrailMaps _taskComments;
    PlantrailSlot<PlantrailMap> _taskAttachments;
    PlantrailSlot<mervane_shared::PlantrailTaskSubtask> _taskSubtasks;
    PlantrailKeyedCache<PlantrailSubtasks> _subtasksByTask;
    PlantrailSlot<PlantrailMap> _projectAttachments;
    PlantrailSlot<PlantrailMap> _spaceAttachments;
    bool _isTagSuggestionsLoading = false;
    QString _tagSuggestionsQuery;
    PlantrailMaps _tagSuggestions;
};

} // namespace palvero
