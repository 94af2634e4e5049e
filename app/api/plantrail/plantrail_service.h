#pragma once

#include "api/api_reply.h"
#include "api/plantrail/plantrail_map.h"
#include "mervane_shared/models/plantrail_task_subtask.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <stdexcept>

namespace palvero {

class Api;

/// A failure of a project-module call that is no transport error: an unreadable answer, or a
/// download's file name that cannot be decoded.
class PlantrailError final : public std::runtime_error {
public:
    explicit PlantrailError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

/// A downloaded task attachment.
struct PlantrailDownloadedAttachment {
    QByteArray bytes;
    /// Never empty; a bare file name, "file" when the reply names none.
    QString fileName;
};

/// One field of a task update: left out of the request, cleared (sent as JSON null) or set.
template <typename T> class FieldUpdate final {
public:
    FieldUpdate() = default;
    FieldUpdate(T value) : _state(State::Set), _value(std::move(value)) {}
    static FieldUpdate clear()
    {
        FieldUpdate update;
        update._state = State::Clear;
        return update;
    }
    /// Set when a value is given, else left out.
    static FieldUpdate fromOptional(std::optional<T> value)
    {
        return value ? FieldUpdate(std::move(*value)) : FieldUpdate();
    }

    bool isKept() const { return _state == State::Keep; }
    bool isCleared() const { return _state == State::Clear; }
    bool isSet() const { return _state == State::Set; }
    const T &value() const { return _value; }

private:
    enum class State { Keep, Clear, Set };
    State _state = State::Keep;
    T _value{};
};

/// The fields of `PlantrailService::updateTask` beyond the ids.
struct PlantrailTaskUpdate {
    QString name;
    /// Sent always; null when none or blank.
    std::optional<QString> description;
    FieldUpdate<QString> priority;
    FieldUpdate<QString> assignedTo;
    /// Written as ISO-8601 text of the date-time as given (no zone for a local time).
    FieldUpdate<QDateTime> startDate;
    FieldUpdate<QDateTime> dueDate;
    FieldUpdate<double> estimateHours;
    std::optional<QStringList> tags;
};

/**
 * The backend calls of the project module. Holds no state; every id is sent as given (the view
 * model trims them) and percent-encoded in queries and paths.
 *
 * Success is status 200 only. A refused call gives its failure result: an empty list or map,
 * none, or false. Each call reads its answer in one of three ways:
 * - "first": the body must be a JSON object whatever the status, else `PlantrailError`;
 * - "status": the body is read only after a 200; an unreadable one raises `PlantrailError`;
 * - "guarded": as "status", but an unreadable 200 body gives the failure result.
 * A value of the wrong kind under the answer key raises, except for "guarded" calls. Transport
 * failures (`ApiError`) always reach the caller.
 */
class PlantrailService final {
public:
    explicit PlantrailService(Api &api) : _api(api) {}

    // Spaces (first; the deletes: status)
    QCoro::Task<PlantrailMaps> listSpaces(QString companyId);
    QCoro::Task<std::optional<PlantrailMap>> createSpace(QString companyId, QString name,
                                                         std::optional<QString> description);
    QCoro::Task<std::optional<PlantrailMap>> updateSpace(QString companyId, QString spaceId,
                                                         QString name,
                                                         std::optional<QString> description);
    QCoro::Task<bool> deleteSpace(QString companyId, QString spaceId);

    // Members (first; the removal and the company users: status)
    QCoro::Task<PlantrailMaps> listSpaceMembers(QString companyId, QString spaceId);
    QCoro::Task<std::optional<PlantrailMap>> addSpaceMember(QString companyId, QString spaceId,
                                                            QString userId, QString role);
    QCoro::Task<std::optional<PlantrailMap>>
    updateSpaceMemberRole(QString companyId, QString spaceId, QString userId, QString role);
    QCoro::Task<bool> removeSpaceMember(QString companyId, QString spaceId, QString userId);
    QCoro::Task<PlantrailMaps> listCompanyUsers(QString companyId);
    QCoro::Task<std::optional<int>> countUniqueMembersAllSpaces(QString companyId);
    QCoro::Task<PlantrailWorkload> getSpaceWorkload(QString companyId, QString spaceId);

    // Projects (first; the delete: status)
    QCoro::Task<PlantrailMaps> listProjects(QString companyId, QString spaceId);
    QCoro::Task<std::optional<PlantrailMap>> createProject(QString companyId, QString spaceId,
                                                           QString name,
                                                           std::optional<QString> description,
                                                           std::optional<QString> projectKey);
    QCoro::Task<std::optional<PlantrailMap>> updateProject(QString companyId, QString spaceId,
                                                           QString projectId, QString name,
                                                           std::optional<QString> description,
                                                           std::optional<QString> projectKey);
    QCoro::Task<bool> deleteProject(QString companyId, QString spaceId, QString projectId);
    QCoro::Task<PlantrailProjectsWorkload> getProjectsWorkload(QString companyId, QString spaceId);

    // Columns (first; the delete and the reorder: status)
    QCoro::Task<PlantrailMaps> listColumns(QString companyId, QString spaceId);
    QCoro::Task<std::optional<PlantrailMap>> createColumn(QString companyId, QString spaceId,
                                                          QString name,
                                                          std::optional<QString> description,
                                                          int position, bool isDone);
    QCoro::Task<std::optional<PlantrailMap>> updateColumn(QString companyId, QString spaceId,
                                                          QString columnId, QString name,
                                                          std::optional<QString> description,
                                                          bool isDone);
    QCoro::Task<bool> deleteColumn(QString companyId, QString spaceId, QString columnId);
    /// Sends nothing and gives an empty list when no id is left after dropping the blank ones.
    QCoro::Task<PlantrailMaps> reorderColumns(QString companyId, QString spaceId,
                                              QStringList columnIds);

    // Tasks (first; archive, revert, events, details, comments and tags: status)
    QCoro::Task<PlantrailMaps> listBoardTasks(QString companyId, QString projectId);
    QCoro::Task<std::optional<PlantrailMap>> getTaskDetails(QString companyId, QString projectId,
                                                            QString taskId);
    QCoro::Task<std::optional<PlantrailMap>> createTask(QString companyId, QString projectId,
                                                        QString name,
                                                        std::optional<QString> description,
                                                        std::optional<QString> columnId);
    QCoro::Task<std::optional<PlantrailMap>> updateTask(QString companyId, QString projectId,
                                                        QString taskId, PlantrailTaskUpdate update);
    /// No column (none) sends "column_id" as null.
    QCoro::Task<std::optional<PlantrailMap>> moveTask(QString companyId, QString projectId,
                                                      QString taskId,
                                                      std::optional<QString> columnId,
                                                      std::optional<double> sortOrder);
    QCoro::Task<bool> archiveTask(QString companyId, QString projectId, QString taskId);
    QCoro::Task<bool> revertTaskStatus(QString companyId, QString projectId, QString taskId,
                                       QString eventId);
    QCoro::Task<PlantrailMaps> listTaskEvents(QString companyId, QString projectId, QString taskId);
    QCoro::Task<PlantrailMaps> listTaskComments(QString companyId, QString projectId,
                                                QString taskId);
    QCoro::Task<std::optional<PlantrailMap>> createTaskComment(QString companyId, QString projectId,
                                                               QString taskId, QString body,
                                                               QStringList mentionUserIds);
    QCoro::Task<PlantrailMaps> searchTags(QString companyId, QString query);

    // Subtasks (status)
    QCoro::Task<QList<mervane_shared::PlantrailTaskSubtask>>
    listTaskSubtasks(QString companyId, QString projectId, QString taskId);
    QCoro::Task<std::optional<mervane_shared::PlantrailTaskSubtask>>
    createTaskSubtask(QString companyId, QString projectId, QString taskId, QString name);
    QCoro::Task<std::optional<mervane_shared::PlantrailTaskSubtask>>
    updateTaskSubtask(QString companyId, QString projectId, QString taskId, QString subtaskId,
                      std::optional<QString> name, std::optional<bool> isDone);
    QCoro::Task<bool> deleteTaskSubtask(QString companyId, QString projectId, QString taskId,
                                        QString subtaskId);
    /// The ids are trimmed; sends nothing and gives an empty list when none is left.
    QCoro::Task<QList<mervane_shared::PlantrailTaskSubtask>>
    reorderTaskSubtasks(QString companyId, QString projectId, QString taskId,
                        QStringList subtaskIds);

    // Dependencies (status)
    QCoro::Task<PlantrailMaps> listTaskDependencies(QString companyId, QString projectId);
    QCoro::Task<std::optional<PlantrailMap>>
    createTaskDependency(QString companyId, QString projectId, QString taskId,
                         QString dependsOnTaskId, QString dependencyType, int lagDays);
    QCoro::Task<bool> deleteTaskDependency(QString companyId, QString projectId,
                                           QString dependencyId);

    // Attachments (guarded)
    QCoro::Task<PlantrailMaps> listTaskAttachments(QString companyId, QString projectId,
                                                   QString taskId);
    QCoro::Task<std::optional<PlantrailMap>>
    uploadTaskAttachment(QString companyId, QString projectId, QString taskId, QString fileName,
                         QString contentType, QByteArray bytes);
    /// Carries the trimmed attachment id alone; an empty one sends nothing and gives false.
    QCoro::Task<bool> deleteTaskAttachment(QString attachmentId);
    /// GET with the "Authorization" header alone; none for a status other than 200. A file name
    /// whose percent escapes do not decode to UTF-8 raises `PlantrailError`.
    QCoro::Task<std::optional<PlantrailDownloadedAttachment>>
    downloadTaskAttachment(QString attachmentId);
    QCoro::Task<PlantrailMaps> listProjectAttachments(QString companyId, QString projectId);
    QCoro::Task<PlantrailMaps> listSpaceAttachments(QString companyId, QString spaceId);

    /// PUT "user/preferences/update" with {"prefs": {"plantrail": modulePrefs}}: the reply as it
    /// came, read by the caller.
    QCoro::Task<std::optional<ApiReply>> updatePlantrailPreferences(Json modulePrefs);

    /// The file name a "content-disposition" value names: the extended form wins, then the
    /// plain one; only the last path component is kept, and "file" stands in for none, "." and
    /// "..". Raises `PlantrailError` for an extended name that does not decode.
    static QString attachmentFileName(const QByteArray &contentDisposition);
    /// The board tasks of a reply to `listBoardTasks`.
    static PlantrailMaps readBoardTasks(const std::optional<ApiReply> &reply);

private:
    Api &_api;
};

} // namespace palvero
