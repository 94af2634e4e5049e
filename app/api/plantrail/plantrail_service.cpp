#include "api/plantrail/plantrail_service.h"

#include "api/api.h"
#include "mervane_shared/models/json_readers.h"
#include "utils/query_encoder.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace palvero {

using mervane_shared::PlantrailTaskSubtask;

namespace {

enum class Reading { First, Status, Guarded };
/// Which single-object test of an answer runs first.
enum class Prefer { WholeAnswer, KeyedObject };

Json text(const QString &value)
{
    return value.toStdString();
}

Json textOrNullWhenBlank(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty() ? text(*value) : Json(nullptr);
}

QString withQuery(const char *path, const QueryEncoder::Params &params)
{
    return QueryEncoder::withQuery(QString::fromLatin1(path), params);
}

// The ISO-8601 text of a date-time: without a zone for a local time, with "Z" for UTC.
QString isoText(const QDateTime &time)
{
    if (time.timeSpec() != Qt::LocalTime)
        return time.toString(Qt::ISODateWithMs);
    const QDate day = time.date();
    const QTime clock = time.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", day.year(), day.month(),
                             day.day(), clock.hour(), clock.minute(), clock.second(), clock.msec());
}

[[noreturn]] void unreadable(int status)
{
    throw PlantrailError(QStringLiteral("Unreadable server answer (HTTP %1)").arg(status));
}

// The answer's body, or none for the call's failure result.
std::optional<Json> bodyOf(const std::optional<ApiReply> &reply, Reading reading)
{
    if (!reply)
        return std::nullopt;
    if (reading == Reading::First) {
        Json body = reply->json();
        if (!body.is_object())
            unreadable(reply->statusCode);
        if (reply->statusCode != 200)
            return std::nullopt;
        return body;
    }
    if (reply->statusCode != 200)
        return std::nullopt;
    Json body = reply->json();
    if (body.is_object())
        return body;
    if (reading == Reading::Guarded)
        return std::nullopt;
    unreadable(reply->statusCode);
}

// The array under `key`, or none for a missing key; a wrong kind raises unless guarded.
std::optional<Json> arrayUnder(std::optional<Json> &body, const char *key, Reading reading)
{
    if (!body)
        return std::nullopt;
    const auto it = body->find(key);
    if (it == body->end() || it->is_null())
        return std::nullopt;
    if (it->is_array())
        return std::move(*it);
    if (reading == Reading::Guarded)
        return std::nullopt;
    throw PlantrailError(QStringLiteral("Unexpected value under \"%1\"").arg(QLatin1String(key)));
}

PlantrailMaps mapsUnder(std::optional<Json> body, const char *key, Reading reading)
{
    PlantrailMaps maps;
    auto array = arrayUnder(body, key, reading);
    if (!array)
        return maps;
    maps.reserve(qsizetype(array->size()));
    for (Json &item : *array) {
        if (item.is_object())
            maps.append(PlantrailMap(std::move(item)));
    }
    return maps;
}

QList<PlantrailTaskSubtask> subtasksUnder(std::optional<Json> body, Reading reading)
{
    QList<PlantrailTaskSubtask> subtasks;
    auto array = arrayUnder(body, "subtasks", reading);
    if (!array)
        return subtasks;
    for (const Json &item : *array) {
        if (!item.is_object())
            continue;
        if (auto subtask = PlantrailTaskSubtask::fromJson(item))
            subtasks.append(std::move(*subtask));
    }
    return subtasks;
}

std::optional<PlantrailMap> singleOf(std::optional<Json> body, const char *key, Prefer prefer)
{
    if (!body)
        return std::nullopt;
    const auto keyed = [&]() -> std::optional<PlantrailMap> {
        const auto it = body->find(key);
        if (it != body->end() && it->is_object())
            return PlantrailMap(*it);
        return std::nullopt;
    };
    const auto whole = [&]() -> std::optional<PlantrailMap> {
        if (body->contains("id"))
            return PlantrailMap(*body);
        return std::nullopt;
    };
    if (prefer == Prefer::WholeAnswer) {
        if (auto map = whole())
            return map;
        return keyed();
    }
    if (auto map = keyed())
        return map;
    return whole();
}

// Only the object under `key`; the whole answer never stands in for it.
std::optional<PlantrailMap> objectUnder(std::optional<Json> body, const char *key)
{
    if (!body)
        return std::nullopt;
    const auto it = body->find(key);
    if (it == body->end() || !it->is_object())
        return std::nullopt;
    return PlantrailMap(std::move(*it));
}

std::optional<PlantrailTaskSubtask> subtaskOf(std::optional<Json> body)
{
    if (!body)
        return std::nullopt;
    const auto it = body->find("subtask");
    if (it == body->end() || !it->is_object())
        return std::nullopt;
    return PlantrailTaskSubtask::fromJson(*it);
}

bool isTrueUnder(const std::optional<Json> &body, const char *key)
{
    if (!body)
        return false;
    const auto it = body->find(key);
    return it != body->end() && it->is_boolean() && it->get<bool>();
}

int clampedInt(double value)
{
    return int(std::clamp(value, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// An integer as it is, another number truncated, anything else parsed from its text.
std::optional<int> countOf(const Json &value)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned())
            return int(
                std::min<quint64>(value.get<quint64>(), quint64(std::numeric_limits<int>::max())));
        return clampedInt(double(value.get<qint64>()));
    }
    if (value.is_number())
        return clampedInt(std::trunc(value.get<double>()));
    if (const auto parsed = mervane_shared::parseIntegerText(mervane_shared::textForm(value)))
        return clampedInt(double(*parsed));
    return std::nullopt;
}

PlantrailWorkload workloadOf(const Json &object)
{
    PlantrailWorkload workload;
    for (const auto &[key, count] : object.items())
        workload.insert(QString::fromStdString(key), countOf(count).value_or(0));
    return workload;
}

QStringList nonBlank(const QStringList &ids, bool trim)
{
    QStringList kept;
    for (const QString &id : ids) {
        if (!id.trimmed().isEmpty())
            kept.append(trim ? id.trimmed() : id);
    }
    return kept;
}

Json textList(const QStringList &values)
{
    Json list = Json::array();
    for (const QString &value : values)
        list.push_back(text(value));
    return list;
}

// Percent escapes decoded as UTF-8; a malformed escape or byte sequence is refused.
std::optional<QString> percentDecoded(const QString &encoded)
{
    const QByteArray in = encoded.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        if (i + 2 >= in.size() || !isxdigit(uchar(in[i + 1])) || !isxdigit(uchar(in[i + 2])))
            return std::nullopt;
        out.append(char(QByteArray::fromHex(in.mid(i + 1, 2)).at(0)));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// Only the name itself: a server-given path must not lead the save elsewhere.
QString bareFileName(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString last = name.mid(cut + 1);
    if (last.isEmpty() || last == u"." || last == u"..")
        return QStringLiteral("file");
    return last;
}

} // namespace

// --- spaces ---------------------------------------------------------------------------------

QCoro::Task<PlantrailMaps> PlantrailService::listSpaces(QString companyId)
{
    const QString path = withQuery("plantrail/spaces/list", {{"company_id", companyId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::First), "spaces", Reading::First);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::createSpace(QString companyId, QString name, std::optional<QString> description)
{
    Json body = {{"company_id", text(companyId)}, {"name", text(name)}};
    if (description)
        body["description"] = text(*description);
    auto reply = co_await _api.post(QStringLiteral("plantrail/spaces/create"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "space", Prefer::WholeAnswer);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::updateSpace(QString companyId, QString spaceId, QString name,
                              std::optional<QString> description)
{
    Json body = {{"company_id", text(companyId)},
                 {"space_id", text(spaceId)},
                 {"name", text(name)},
                 {"description", textOrNullWhenBlank(description)}};
    auto reply = co_await _api.post(QStringLiteral("plantrail/spaces/update"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "space", Prefer::WholeAnswer);
}

QCoro::Task<bool> PlantrailService::deleteSpace(QString companyId, QString spaceId)
{
    Json body = {{"company_id", text(companyId)}, {"space_id", text(spaceId)}};
    auto reply = co_await _api.post(QStringLiteral("plantrail/spaces/delete"), std::move(body));
    co_return isTrueUnder(bodyOf(reply, Reading::Status), "deleted");
}

// --- members --------------------------------------------------------------------------------

QCoro::Task<PlantrailMaps> PlantrailService::listSpaceMembers(QString companyId, QString spaceId)
{
    const QString path = withQuery("plantrail/spaces/members/list",
                                   {{"company_id", companyId}, {"space_id", spaceId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::First), "members", Reading::First);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::addSpaceMember(QString companyId, QString spaceId, QString userId, QString role)
{
    Json body = {{"company_id", text(companyId)},
                 {"space_id", text(spaceId)},
                 {"user_id", text(userId)},
                 {"role", text(role)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/spaces/members/add"), std::move(body));
    co_return objectUnder(bodyOf(reply, Reading::First), "member");
}

QCoro::Task<std::optional<PlantrailMap>> PlantrailService::updateSpaceMemberRole(QString companyId,
                                                                                 QString spaceId,
                                                                                 QString userId,
                                                                                 QString role)
{
    Json body = {{"company_id", text(companyId)},
                 {"space_id", text(spaceId)},
                 {"user_id", text(userId)},
                 {"role", text(role)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/spaces/members/update"), std::move(body));
    co_return objectUnder(bodyOf(reply, Reading::First), "member");
}

QCoro::Task<bool> PlantrailService::removeSpaceMember(QString companyId, QString spaceId,
                                                      QString userId)
{
    Json body = {
        {"company_id", text(companyId)}, {"space_id", text(spaceId)}, {"user_id", text(userId)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/spaces/members/remove"), std::move(body));
    co_return isTrueUnder(bodyOf(reply, Reading::Status), "removed");
}

QCoro::Task<PlantrailMaps> PlantrailService::listCompanyUsers(QString companyId)
{
    const QString path = withQuery("company/users", {{"company_id", companyId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::Status), "users", Reading::Status);
}

QCoro::Task<std::optional<int>> PlantrailService::countUniqueMembersAllSpaces(QString companyId)
{
    const QString path = withQuery("plantrail/members/count", {{"company_id", companyId}});
    auto reply = co_await _api.get(path);
    const auto body = bodyOf(reply, Reading::First);
    if (!body)
        co_return std::nullopt;
    for (const char *key : {"unique_members_count", "count", "members_count"}) {
        const auto it = body->find(key);
        if (it != body->end() && !it->is_null())
            co_return countOf(*it);
    }
    co_return std::nullopt;
}

QCoro::Task<PlantrailWorkload> PlantrailService::getSpaceWorkload(QString companyId,
                                                                  QString spaceId)
{
    const QString path =
        withQuery("plantrail/spaces/workload", {{"company_id", companyId}, {"space_id", spaceId}});
    auto reply = co_await _api.get(path);
    const auto body = bodyOf(reply, Reading::First);
    if (!body)
        co_return PlantrailWorkload();
    const auto it = body->find("by_column");
    if (it == body->end() || !it->is_object())
        co_return PlantrailWorkload();
    co_return workloadOf(*it);
}

// --- projects -------------------------------------------------------------------------------

QCoro::Task<PlantrailMaps> PlantrailService::listProjects(QString companyId, QString spaceId)
{
    const QString path =
        withQuery("plantrail/projects/list", {{"company_id", companyId}, {"space_id", spaceId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::First), "projects", Reading::First);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::createProject(QString companyId, QString spaceId, QString name,
                                std::optional<QString> description,
                                std::optional<QString> projectKey)
{
    Json body = {
        {"company_id", text(companyId)}, {"space_id", text(spaceId)}, {"name", text(name)}};
    if (description)
        body["description"] = text(*description);
    if (projectKey)
        body["project_key"] = text(*projectKey);
    auto reply = co_await _api.post(QStringLiteral("plantrail/projects/create"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "project", Prefer::WholeAnswer);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::updateProject(QString companyId, QString spaceId, QString projectId, QString name,
                                std::optional<QString> description,
                                std::optional<QString> projectKey)
{
    Json body = {{"company_id", text(companyId)},
                 {"space_id", text(spaceId)},
                 {"project_id", text(projectId)},
                 {"name", text(name)},
                 {"description", textOrNullWhenBlank(description)},
                 {"project_key", textOrNullWhenBlank(projectKey)}};
    auto reply = co_await _api.post(QStringLiteral("plantrail/projects/update"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "project", Prefer::WholeAnswer);
}

QCoro::Task<bool> PlantrailService::deleteProject(QString companyId, QString spaceId,
                                                  QString projectId)
{
    Json body = {{"company_id", text(companyId)},
                 {"space_id", text(spaceId)},
                 {"project_id", text(projectId)}};
    auto reply = co_await _api.post(QStringLiteral("plantrail/projects/delete"), std::move(body));
    co_return isTrueUnder(bodyOf(reply, Reading::Status), "deleted");
}

QCoro::Task<PlantrailProjectsWorkload> PlantrailService::getProjectsWorkload(QString companyId,
                                                                             QString spaceId)
{
    const QString path = withQuery("plantrail/projects/workload",
                                   {{"company_id", companyId}, {"space_id", spaceId}});
    auto reply = co_await _api.get(path);
    const auto body = bodyOf(reply, Reading::First);
    PlantrailProjectsWorkload workloads;
    if (!body)
        co_return workloads;
    const auto it = body->find("workloads");
    if (it == body->end() || !it->is_object())
        co_return workloads;
    for (const auto &[key, inner] : it->items()) {
        const QString projectId = QString::fromStdString(key).trimmed();
        if (projectId.isEmpty())
            continue;
        workloads.insert(projectId, inner.is_object() ? workloadOf(inner) : PlantrailWorkload());
    }
    co_return workloads;
}

// --- columns --------------------------------------------------------------------------------

QCoro::Task<PlantrailMaps> PlantrailService::listColumns(QString companyId, QString spaceId)
{
    const QString path =
        withQuery("plantrail/columns/list", {{"company_id", companyId}, {"space_id", spaceId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::First), "columns", Reading::First);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::createColumn(QString companyId, QString spaceId, QString name,
                               std::optional<QString> description, int position, bool isDone)
{
    Json body = {
        {"company_id", text(companyId)}, {"space_id", text(spaceId)}, {"name", text(name)}};
    if (description)
        body["description"] = text(*description);
    body["position"] = position;
    body["is_done"] = isDone;
    auto reply = co_await _api.post(QStringLiteral("plantrail/columns/create"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "column", Prefer::KeyedObject);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::updateColumn(QString companyId, QString spaceId, QString columnId, QString name,
                               std::optional<QString> description, bool isDone)
{
    Json body = {{"company_id", text(companyId)},
                 {"space_id", text(spaceId)},
                 {"column_id", text(columnId)},
                 {"name", text(name)},
                 {"description", textOrNullWhenBlank(description)},
                 {"is_done", isDone}};
    auto reply = co_await _api.post(QStringLiteral("plantrail/columns/update"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "column", Prefer::WholeAnswer);
}

QCoro::Task<bool> PlantrailService::deleteColumn(QString companyId, QString spaceId,
                                                 QString columnId)
{
    Json body = {{"company_id", text(companyId)},
                 {"space_id", text(spaceId)},
                 {"column_id", text(columnId)}};
    auto reply = co_await _api.post(QStringLiteral("plantrail/columns/delete"), std::move(body));
    co_return isTrueUnder(bodyOf(reply, Reading::Status), "deleted");
}

QCoro::Task<PlantrailMaps> PlantrailService::reorderColumns(QString companyId, QString spaceId,
                                                            QStringList columnIds)
{
    const QStringList ids = nonBlank(columnIds, false);
    if (ids.isEmpty())
        co_return PlantrailMaps();
    Json body = {{"company_id", text(companyId)},
                 {"space_id", text(spaceId)},
                 {"column_ids", textList(ids)}};
    auto reply = co_await _api.post(QStringLiteral("plantrail/columns/reorder"), std::move(body));
    co_return mapsUnder(bodyOf(reply, Reading::Status), "columns", Reading::Status);
}

// --- tasks ----------------------------------------------------------------------------------

PlantrailMaps PlantrailService::readBoardTasks(const std::optional<ApiReply> &reply)
{
    return mapsUnder(bodyOf(reply, Reading::First), "tasks", Reading::First);
}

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
    co_return singleOf(bodyOf(reply, Reading::Status), "task", Prefer::KeyedObject);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::createTask(QString companyId, QString projectId, QString name,
                             std::optional<QString> description, std::optional<QString> columnId)
{
    Json body = {
        {"company_id", text(companyId)}, {"project_id", text(projectId)}, {"name", text(name)}};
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
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"name", text(update.name)},
                 {"description", textOrNullWhenBlank(update.description)}};
    const auto put = [&body](const char *key, const auto &field, auto write) {
        if (field.isCleared())
            body[key] = nullptr;
        else if (field.isSet())
            body[key] = write(field.value());
    };
    put("priority", update.priority, text);
    put("assigned_to", update.assignedTo, text);
    put("start_date", update.startDate, [](const QDateTime &time) { return text(isoText(time)); });
    put("due_date", update.dueDate, [](const QDateTime &time) { return text(isoText(time)); });
    // A whole number of hours goes out as an integer, as typed.
    put("estimate_hours", update.estimateHours, [](double hours) {
        return std::trunc(hours) == hours && std::abs(hours) < 1e15 ? Json(qint64(hours))
                                                                   : Json(hours);
    });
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
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"body", text(comment)},
                 {"mention_user_ids", textList(mentionUserIds)}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/comments/create"), std::move(body));
    co_return objectUnder(bodyOf(reply, Reading::Status), "comment");
}

QCoro::Task<PlantrailMaps> PlantrailService::searchTags(QString companyId, QString query)
{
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
    if (name)
        body["name"] = text(*name);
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
    co_return isTrueUnder(bodyOf(reply, Reading::Status), "deleted");
}

QCoro::Task<QList<PlantrailTaskSubtask>>
PlantrailService::reorderTaskSubtasks(QString companyId, QString projectId, QString taskId,
                                      QStringList subtaskIds)
{
    const QStringList ids = nonBlank(subtaskIds, true);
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
    const QString path = withQuery("plantrail/tasks/dependencies/list",
                                   {{"company_id", companyId}, {"project_id", projectId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::Status), "dependencies", Reading::Status);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::createTaskDependency(QString companyId, QString projectId, QString taskId,
                                       QString dependsOnTaskId, QString dependencyType, int lagDays)
{
    Json body = {{"company_id", text(companyId)},
                 {"project_id", text(projectId)},
                 {"task_id", text(taskId)},
                 {"depends_on_task_id", text(dependsOnTaskId)},
                 {"dependency_type", text(dependencyType)},
                 {"lag_days", lagDays}};
    auto reply =
        co_await _api.post(QStringLiteral("plantrail/tasks/dependencies/create"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::Status), "dependency", Prefer::KeyedObject);
}

QCoro::Task<bool> PlantrailService::deleteTaskDependency(QString companyId, QString projectId,
                                                         QString dependencyId)
{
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
    co_return mapsUnder(bodyOf(reply, Reading::Guarded), "attachments", Reading::Guarded);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::uploadTaskAttachment(QString companyId, QString projectId, QString taskId,
                                       QString fileName, QString contentType, QByteArray bytes)
{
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
    const QString path = QStringLiteral("plantrail/tasks/attachments/") +
                         QueryEncoder::encode(attachmentId) + QStringLiteral("/download");
    auto reply = co_await _api.getFile(path);
    if (!reply || reply->statusCode != 200)
        co_return std::nullopt;
    QString fileName = attachmentFileName(reply->header("content-disposition"));
    co_return PlantrailDownloadedAttachment{std::move(reply->body), std::move(fileName)};
}

QCoro::Task<PlantrailMaps> PlantrailService::listProjectAttachments(QString companyId,
                                                                    QString projectId)
{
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
    return _api.put(QStringLiteral("user/preferences/update"),
                    {{"prefs", {{"plantrail", std::move(modulePrefs)}}}});
}

QString PlantrailService::attachmentFileName(const QByteArray &contentDisposition)
{
    const QString header = QString::fromUtf8(contentDisposition);
    const QRegularExpression extended(QStringLiteral("filename\\*=(?:UTF-8'')?([^;]+)"),
                                      QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression plain(QStringLiteral("filename=\"?([^\";]+)\"?"),
                                   QRegularExpression::CaseInsensitiveOption);
    if (const auto match = extended.match(header); match.hasMatch()) {
        const auto decoded = percentDecoded(match.captured(1));
        if (!decoded)
            throw PlantrailError(QStringLiteral("Undecodable attachment file name"));
        return bareFileName(*decoded);
    }
    if (const auto match = plain.match(header); match.hasMatch())
        return bareFileName(match.captured(1));
    return QStringLiteral("file");
}

} // namespace palvero
