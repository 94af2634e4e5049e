/*
 * Carries out the task side of the project module: board tasks, comments, tags, subtasks,
 * dependencies, attachments and the module's preferences. A typical call builds a query path or a
 * JSON body, awaits the shared Api, then passes the reply through bodyOf and one picker that
 * extracts the result. The reading mode chosen in each call decides whether an odd answer raises
 * or becomes the failure result, so changing it changes what callers must catch. The calls keep
 * nothing between them, but the Api is held by reference and has to outlive them.
 */
#include "api/plantrail/plantrail_service.h"

#include "api/api.h"
#include "api/plantrail/plantrail_service_reading.h"

#include <QtCore/QRegularExpression>

namespace palvero {

using namespace plantrail_reading;

// --- tasks ----------------------------------------------------------------------------------

PlantrailMaps PlantrailService::readBoardTasks(const std::optional<ApiReply> &reply)
{
    // Reads a reply without sending anything, so it also serves a caller that already holds one. A
    // body that is no object raises even for a failing status, and so does a "tasks" value that is
    // neither null nor an array.
    return mapsUnder(bodyOf(reply, Reading::First), "tasks", Reading::First);
}

// The ids are taken by value, here and in the other coroutines, because the coroutine suspends at
// co_await and a reference to a caller's temporary could dangle by then.
QCoro::Task<PlantrailMaps> PlantrailService::listBoardTasks(QString companyId, QString projectId)
{
    const QString path =
        withQuery("plantrail/board/tasks", {{"company_id", companyId}, {"project_id", projectId}});
    auto reply = co_await _api.get(path);
    co_return readBoardTasks(reply);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::getTaskDetails(QString companyId, QString projectId, QString taskId)
{
    const QString path =
        withQuery("plantrail/tasks/get",
                  {{"company_id", companyId}, {"project_id", projectId}, {"task_id", taskId}});
    auto reply = co_await _api.get(path);
    // The status is checked first, so a refused request gives none whatever its body holds, unlike
    // the list, create, update and move calls for tasks.
    co_return singleOf(bodyOf(reply, Reading::Status), "task", Prefer::KeyedObject);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::createTask(QString companyId, QString projectId, QString name,
                             std::optional<QString> description, std::optional<QString> columnId)
{
    Json body = {
        {"company_id", text(companyId)}, {"project_id", text(projectId)}, {"name", text(name)}};
    // Optional fields are left out when not given. A blank description that is given goes out as
    // it is, whereas updateTask turns a blank one into null.
    if (description)
        body["description"] = text(*description);
    if (columnId)
        body["column_id"] = text(*columnId);
    auto reply = co_await _api.post(QStringLiteral("plantrail/tasks/create"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "task", Prefer::KeyedObject);
}

QCoro::Task<std::optional<PlantrailMap>> PlantrailService::updateTask(QString companyId,
                                                                      QString projectId,
                                                                      QString taskId,
                                                                      PlantrailTaskUpdate update)
{
    // The name and the description are part of every update. A caller that wants to keep the
    // present description has to pass it again, as none goes out as null and not as a missing key.
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"name", text(update.name)},
                 {"description", textOrNullWhenBlank(update.description)}};
    // Maps the three field states onto the body: a kept field adds no key, a cleared one adds
    // null, a set one adds its written value. With priority kept, the due date cleared and an
    // estimate of 2.0, the body gains "due_date": null and "estimate_hours": 2 but no "priority".
    const auto put = [&body](const char *key, const auto &field, auto write) {
        if (field.isCleared())
            body[key] = nullptr;
        else if (field.isSet())
            body[key] = write(field.value());
    };
    put("priority", update.priority, text);
    put("assigned_to", update.assignedTo, text);
    // Local times lose their zone in isoText, so the text carries the clock time the caller passed
    // in, not an instant converted to UTC.
    put("start_date", update.startDate, [](const QDateTime &time) { return text(isoText(time)); });
    put("due_date", update.dueDate, [](const QDateTime &time) { return text(isoText(time)); });
    // A whole number of hours goes out as an integer, as typed.
    put("estimate_hours", update.estimateHours, [](double hours) {
        // 2.0 goes out as 2 and 1.5 stays 1.5. The 1e15 bound keeps the cast well inside the
        // qint64 range and sends infinity down the double branch; NaN fails the equality before
        // it.
        return std::trunc(hours) == hours && std::abs(hours) < 1e15 ? Json(qint64(hours))
                                                                   : Json(hours);
    });
    // None leaves the tags out of the request, while a given but empty list is sent as [].
    if (update.tags)
        body["tags"] = textList(*update.tags);
    auto reply = co_await _api.post(QStringLiteral("plantrail/tasks/update"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "task", Prefer::KeyedObject);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::moveTask(QString companyId, QString projectId, QString taskId,
                           std::optional<QString> columnId, std::optional<double> sortOrder)
{
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"column_id", columnId ? text(*columnId) : Json(nullptr)}};
    // Unlike the column, a missing sort order adds no key at all, so the request does not mention
    // a position.
    if (sortOrder)
        body["sort_order"] = *sortOrder;
    auto reply = co_await _api.post(QStringLiteral("plantrail/tasks/move"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "task", Prefer::KeyedObject);
}

QCoro::Task<bool> PlantrailService::archiveTask(QString companyId, QString projectId,
                                                QString taskId)
{
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)}};
    auto reply = co_await _api.post(QStringLiteral("plantrail/tasks/archive"), std::move(body));
    // A 200 alone is not enough: the answer must also hold "archived": true, else the call reports
    // false.
    co_return isTrueUnder(bodyOf(reply, Reading::Status), "archived");
}

QCoro::Task<bool> PlantrailService::revertTaskStatus(QString companyId, QString projectId,
                                                     QString taskId, QString eventId)
{
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"event_id", text(eventId)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/status/revert"), std::move(body));
    // The answer is kept in a variable because two flags are tried on it. Either "reverted" or
    // "ok" being true counts as success, and a refused call fails both tests.
    const auto answer = bodyOf(reply, Reading::Status);
    co_return isTrueUnder(answer, "reverted") || isTrueUnder(answer, "ok");
}

QCoro::Task<PlantrailMaps> PlantrailService::listTaskEvents(QString companyId, QString projectId,
                                                            QString taskId)
{
    const QString path =
        withQuery("plantrail/tasks/events/list",
                  {{"company_id", companyId}, {"project_id", projectId}, {"task_id", taskId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::Status), "events", Reading::Status);
}

QCoro::Task<PlantrailMaps> PlantrailService::listTaskComments(QString companyId, QString projectId,
                                                              QString taskId)
{
    // The limit is fixed and no offset is sent, so the call makes a single request for up to 100
    // comments and has no way to ask for further ones.
    const QString path =
        withQuery("plantrail/tasks/comments/list", {{"company_id", companyId},
                                                    {"project_id", projectId},
                                                    {"task_id", taskId},
                                                    {"limit", QStringLiteral("100")}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::Status), "comments", Reading::Status);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::createTaskComment(QString companyId, QString projectId, QString taskId,
                                    QString comment, QStringList mentionUserIds)
{
    // The local name body is the request, and the comment's own text travels under the "body" key.
    // Mentions are always sent, as [] when there are none.
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"body", text(comment)},
                 {"mention_user_ids", textList(mentionUserIds)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/comments/create"), std::move(body));
    // Only an object under "comment" counts here. An answer with just a top-level "id" gives none,
    // where singleOf would have taken it as the result.
    co_return objectUnder(bodyOf(reply, Reading::Status), "comment");
}

QCoro::Task<PlantrailMaps> PlantrailService::searchTags(QString companyId, QString query)
{
    // The query goes out as given, even when empty, with a fixed limit of 12 tags.
    const QString path =
        withQuery("plantrail/tags/search",
                  {{"company_id", companyId}, {"q", query}, {"limit", QStringLiteral("12")}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::Status), "tags", Reading::Status);
}

// --- subtasks -------------------------------------------------------------------------------

QCoro::Task<QList<PlantrailTaskSubtask>>
PlantrailService::listTaskSubtasks(QString companyId, QString projectId, QString taskId)
{
    const QString path =
        withQuery("plantrail/tasks/subtasks/list",
                  {{"company_id", companyId}, {"project_id", projectId}, {"task_id", taskId}});
    auto reply = co_await _api.get(path);
    // The mode is passed twice because bodyOf judges the body as a whole and subtasksUnder the
    // value under "subtasks"; with Status, either being of the wrong kind raises.
    co_return subtasksUnder(bodyOf(reply, Reading::Status), Reading::Status);
}

QCoro::Task<std::optional<PlantrailTaskSubtask>>
PlantrailService::createTaskSubtask(QString companyId, QString projectId, QString taskId,
                                    QString name)
{
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"name", text(name)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/subtasks/create"), std::move(body));
    // None can mean a refused call, an answer without a "subtask" object, or an object that
    // fromJson does not accept.
    co_return subtaskOf(bodyOf(reply, Reading::Status));
}

QCoro::Task<std::optional<PlantrailTaskSubtask>>
PlantrailService::updateTaskSubtask(QString companyId, QString projectId, QString taskId,
                                    QString subtaskId, std::optional<QString> name,
                                    std::optional<bool> isDone)
{
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"subtask_id", text(subtaskId)}};
    // Only the given fields are sent. With neither given, the request still goes out and carries
    // the ids alone.
    if (name)
        body["name"] = text(*name);
    // This tests whether a value was given, not what it is, so a false is sent too and can reopen
    // a subtask.
    if (isDone)
        body["is_done"] = *isDone;
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/subtasks/update"), std::move(body));
    co_return subtaskOf(bodyOf(reply, Reading::Status));
}

QCoro::Task<bool> PlantrailService::deleteTaskSubtask(QString companyId, QString projectId,
                                                      QString taskId, QString subtaskId)
{
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"subtask_id", text(subtaskId)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/subtasks/delete"), std::move(body));
    // As with archiving, the flag in the answer decides: a 200 without "deleted": true gives
    // false.
    co_return isTrueUnder(bodyOf(reply, Reading::Status), "deleted");
}

QCoro::Task<QList<PlantrailTaskSubtask>>
PlantrailService::reorderTaskSubtasks(QString companyId, QString projectId, QString taskId,
                                      QStringList subtaskIds)
{
    // The order of the list is the order sent: [" 7 ", "", "3"] becomes ["7", "3"]. Duplicates are
    // not removed.
    const QStringList ids = nonBlank(subtaskIds, true);
    // Returning before the request keeps an empty order from reaching the backend. A refused call
    // gives an empty list as well, so callers cannot tell the two apart by the result.
    if (ids.isEmpty())
        co_return QList<PlantrailTaskSubtask>();
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"ids", textList(ids)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/subtasks/reorder"), std::move(body));
    co_return subtasksUnder(bodyOf(reply, Reading::Status), Reading::Status);
}

// --- dependencies ---------------------------------------------------------------------------

QCoro::Task<PlantrailMaps> PlantrailService::listTaskDependencies(QString companyId,
                                                                  QString projectId)
{
    // No task id is sent, so the request covers the project's dependencies as a whole and callers
    // pick out those of one task.
    const QString path = withQuery("plantrail/tasks/dependencies/list",
                                   {{"company_id", companyId}, {"project_id", projectId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::Status), "dependencies", Reading::Status);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::createTaskDependency(QString companyId, QString projectId, QString taskId,
                                       QString dependsOnTaskId, QString dependencyType, int lagDays)
{
    // The lag is sent as a JSON number without a range check, so zero and negative days go through
    // unchanged, as does a task that depends on itself.
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"depends_on_task_id", text(dependsOnTaskId)},
                 {"dependency_type", text(dependencyType)},
                 {"lag_days", lagDays}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/dependencies/create"), std::move(body));
    // The created dependency may sit under "dependency" or be the answer itself, recognised by its
    // "id"; the keyed object wins.
    co_return singleOf(bodyOf(reply, Reading::Status), "dependency", Prefer::KeyedObject);
}

QCoro::Task<bool> PlantrailService::deleteTaskDependency(QString companyId, QString projectId,
                                                         QString dependencyId)
{
    // The dependency's own id names the link, so neither of the two tasks it joins is sent.
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"dependency_id", text(dependencyId)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/dependencies/delete"), std::move(body));
    co_return isTrueUnder(bodyOf(reply, Reading::Status), "deleted");
}

// --- attachments ----------------------------------------------------------------------------

QCoro::Task<PlantrailMaps> PlantrailService::listTaskAttachments(QString companyId,
                                                                 QString projectId, QString taskId)
{
    const QString path =
        withQuery("plantrail/tasks/attachments/list",
                  {{"company_id", companyId}, {"project_id", projectId}, {"task_id", taskId}});
    auto reply = co_await _api.get(path);
    // Guarded is needed in both places: in bodyOf it turns a JSON body that is no object into an
    // empty list, in mapsUnder a value under "attachments" that is no array.
    co_return mapsUnder(bodyOf(reply, Reading::Guarded), "attachments", Reading::Guarded);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::uploadTaskAttachment(QString companyId, QString projectId, QString taskId,
                                       QString fileName, QString contentType, QByteArray bytes)
{
    // The file travels inside the JSON as base64, which writes 4 characters for every 3 bytes,
    // padded at the end: 10 bytes become 16 characters. The original bytes and their encoded copy
    // are in memory together, which counts for large files.
    Json body = {
        {"company_id", text(companyId)},     {"project_id", text(projectId)},
        {"task_id", text(taskId)},           {"filename", text(fileName)},
        {"content_type", text(contentType)}, {"bytes_base64", bytes.toBase64().toStdString()}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/attachments/upload"), std::move(body));
    co_return objectUnder(bodyOf(reply, Reading::Guarded), "attachment");
}

QCoro::Task<bool> PlantrailService::deleteTaskAttachment(QString attachmentId)
{
    const QString id = attachmentId.trimmed();
    if (id.isEmpty())
        co_return false;
    Json body = {{"attachment_id", text(id)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/attachments/delete"), std::move(body));
    co_return isTrueUnder(bodyOf(reply, Reading::Guarded), "deleted");
}

QCoro::Task<std::optional<PlantrailDownloadedAttachment>>
PlantrailService::downloadTaskAttachment(QString attachmentId)
{
    // The id becomes a path segment, so it is percent-encoded to keep a slash or question mark in
    // it from changing the route. It is not trimmed, unlike in deleteTaskAttachment.
    const QString path = QStringLiteral("plantrail/tasks/attachments/") +
                         QueryEncoder::encode(attachmentId) + QStringLiteral("/download");
    auto reply = co_await _api.getFile(path);
    if (!reply || reply->statusCode != 200)
        co_return std::nullopt;
    // The name is read while the reply is still whole, before its body is moved out. If the name
    // cannot be decoded, this throws and the downloaded bytes are dropped with the reply.
    QString fileName = attachmentFileName(reply->header("content-disposition"));
    co_return PlantrailDownloadedAttachment{std::move(reply->body), std::move(fileName)};
}

QCoro::Task<PlantrailMaps> PlantrailService::listProjectAttachments(QString companyId,
                                                                    QString projectId)
{
    // Sends no limit, in contrast to the listing for a space below, which asks for up to 200
    // attachments.
    const QString path = withQuery("plantrail/attachments/list",
                                   {{"company_id", companyId}, {"project_id", projectId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::Guarded), "attachments", Reading::Guarded);
}

QCoro::Task<PlantrailMaps> PlantrailService::listSpaceAttachments(QString companyId,
                                                                  QString spaceId)
{
    const QString path = withQuery(
        "plantrail/attachments/list_for_space",
        {{"company_id", companyId}, {"space_id", spaceId}, {"limit", QStringLiteral("200")}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::Guarded), "attachments", Reading::Guarded);
}

QCoro::Task<std::optional<ApiReply>> PlantrailService::updatePlantrailPreferences(Json modulePrefs)
{
    // Not a coroutine: it hands on the task that put returns, so the reply arrives unread whatever
    // its status. The doubled braces matter, since the JSON library makes an object from a list of
    // key and value pairs, while a single pair of braces would give a two-element array.
    return _api.put(QStringLiteral("user/preferences/update"),
                    {{"prefs", {{"plantrail", std::move(modulePrefs)}}}});
}

QString PlantrailService::attachmentFileName(const QByteArray &contentDisposition)
{
    const QString header = QString::fromUtf8(contentDisposition);
    // The "UTF-8''" prefix is optional and stays out of the capture: filename*=UTF-8''a%20b.pdf
    // captures a%20b.pdf, which decodes to "a b.pdf".
    const QRegularExpression extended(QStringLiteral("filename\\*=(?:UTF-8'')?([^;]+)"),
                                      QRegularExpression::CaseInsensitiveOption);
    // Needs "=" directly after "filename", so it cannot match the extended form. The capture stops
    // at a quote or semicolon and is not percent-decoded: filename="a%20b.pdf" stays a%20b.pdf.
    const QRegularExpression plain(QStringLiteral("filename=\"?([^\";]+)\"?"),
                                   QRegularExpression::CaseInsensitiveOption);
    // The extended form is tried on the whole header first, so it wins even when the plain one
    // stands before it. A malformed one raises and does not fall back to the plain name.
    if (const auto match = extended.match(header); match.hasMatch()) {
        const auto decoded = percentDecoded(match.captured(1));
        if (!decoded)
            throw PlantrailError(QStringLiteral("Undecodable attachment file name"));
        // The path is cut only after decoding, because an escaped slash shows up only then:
        // %2Ftmp%2Fx.txt decodes to /tmp/x.txt and gives "x.txt".
        return bareFileName(*decoded);
    }
    if (const auto match = plain.match(header); match.hasMatch())
        return bareFileName(match.captured(1));
    // Reached when neither form matches, which includes an empty header and filename="", as the
    // capture needs at least one character.
    return QStringLiteral("file");
}

} // namespace palvero
