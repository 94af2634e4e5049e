/*
 * Sends the project module's requests for spaces, members, projects and columns and turns each
 * reply into maps, counts or flags. Reads are GETs whose ids travel in the query built by
 * withQuery; changes, deletions included, are POSTs with a JSON body. Each method awaits at most
 * one request, passes the reply to bodyOf with a Reading, and takes the result from the key it
 * expects, through a helper or by its own lookup. Nothing is kept between calls, so no order of
 * calls is required here, and a caller that wants current data after a change has to ask for it
 * again.
 */
#include "api/plantrail/plantrail_service.h"

#include "api/api.h"
#include "api/plantrail/plantrail_service_reading.h"

namespace palvero {

using namespace plantrail_reading;

// --- spaces ---------------------------------------------------------------------------------

QCoro::Task<PlantrailMaps> PlantrailService::listSpaces(QString companyId)
{
    // The path is a named local, so it lives in the coroutine frame until the request is done, as
    // do the parameters, which are taken by value for the same effect.
    const QString path = withQuery("plantrail/spaces/list", {{"company_id", companyId}});
    auto reply = co_await _api.get(path);
    // mapsUnder gets the same Reading as bodyOf, here and in the other list calls; keep the two
    // equal when changing one.
    co_return mapsUnder(bodyOf(reply, Reading::First), "spaces", Reading::First);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::createSpace(QString companyId, QString name, std::optional<QString> description)
{
    Json body = {{"company_id", text(companyId)}, {"name", text(name)}};
    // Without a description the key is left out of the body. A description that is given but empty
    // is still sent, as an empty text.
    if (description)
        body["description"] = text(*description);
    auto reply = co_await _api.post(QStringLiteral("plantrail/spaces/create"), std::move(body));
    co_return singleOf(bodyOf(reply, Reading::First), "space", Prefer::WholeAnswer);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::updateSpace(QString companyId, QString spaceId, QString name,
                              std::optional<QString> description)
{
    // Unlike in createSpace, "description" is in the body on every call, with textOrNullWhenBlank
    // choosing its value. Passing nullopt therefore does not drop the key the way it does on
    // creation.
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
    // The result is taken from "deleted" in the reply's body, so a reply that arrives does not by
    // itself count as a deletion.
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
    // The member calls read their object with objectUnder, which takes no Prefer, while the space,
    // project and column calls use singleOf with one.
    co_return objectUnder(bodyOf(reply, Reading::First), "member");
}

QCoro::Task<std::optional<PlantrailMap>> PlantrailService::updateSpaceMemberRole(QString companyId,
                                                                                 QString spaceId,
                                                                                 QString userId,
                                                                                 QString role)
{
    // The body has the same four fields as in addSpaceMember; only the path tells a change of role
    // from a new membership.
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
    // The confirming key is "removed" here, whereas the delete calls look for "deleted".
    co_return isTrueUnder(bodyOf(reply, Reading::Status), "removed");
}

QCoro::Task<PlantrailMaps> PlantrailService::listCompanyUsers(QString companyId)
{
    // The users come from the company's own endpoint, outside "plantrail/", and the reply is read
    // with Reading::Status, not with the Reading::First of the other GET calls.
    const QString path = withQuery("company/users", {{"company_id", companyId}});
    auto reply = co_await _api.get(path);
    co_return mapsUnder(bodyOf(reply, Reading::Status), "users", Reading::Status);
}

QCoro::Task<std::optional<int>> PlantrailService::countUniqueMembersAllSpaces(QString companyId)
{
    const QString path = withQuery("plantrail/members/count", {{"company_id", companyId}});
    auto reply = co_await _api.get(path);
    const auto body = bodyOf(reply, Reading::First);
    // No body gives nullopt, not 0, so that a caller can tell an unknown count from a count of
    // zero.
    if (!body)
        co_return std::nullopt;
    // The keys are tried in this order and the first one present with a non-null value decides.
    // For {"unique_members_count": null, "count": 7, "members_count": 9} the null is passed over,
    // countOf gets 7, and "members_count" is never looked at.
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
    // A missing "by_column", or one that is no object, gives the same empty workload as a missing
    // body, so the caller cannot tell these cases from a space without columns.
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
    // Both optional fields follow the rule of createSpace: nullopt leaves the key out, and a given
    // text is sent even when empty.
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
    // Here "description" and "project_key" are both in the body on every call, so a caller that
    // wants to keep the present values has to pass them along with the new name.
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
    // The empty hash is returned both when there is no body and when "workloads" is missing or no
    // object.
    if (!body)
        co_return workloads;
    const auto it = body->find("workloads");
    if (it == body->end() || !it->is_object())
        co_return workloads;
    // Project ids are trimmed before they become keys, and blank ones are skipped. From {" p1 ":
    // {...}, " ": {...}, "p2": 5} the result has "p1" with its workload and "p2" with an empty
    // one. Should two keys be equal once trimmed, the later one replaces the earlier, as
    // QHash::insert does.
    for (const auto &[key, inner] : it->items()) {
        const QString projectId = QString::fromStdString(key).trimmed();
        if (projectId.isEmpty())
            continue;
        // A project whose entry is no object stays in the result with an empty workload, so
        // looking it up still finds it.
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
    // Position and the done flag are sent on every call, also when they are 0 and false; only the
    // description may be absent.
    body["position"] = position;
    body["is_done"] = isDone;
    auto reply = co_await _api.post(QStringLiteral("plantrail/columns/create"), std::move(body));
    // This is the one singleOf call with Prefer::KeyedObject; the others, updateColumn among them,
    // pass Prefer::WholeAnswer. Do not align them without checking what the endpoint returns.
    co_return singleOf(bodyOf(reply, Reading::First), "column", Prefer::KeyedObject);
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailService::updateColumn(QString companyId, QString spaceId, QString columnId, QString name,
                               std::optional<QString> description, bool isDone)
{
    // No position is sent here: the order of columns is changed through reorderColumns.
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
    // From here on only the filtered ids count; columnIds itself is not sent. The order of the ids
    // in the body is the order being asked for.
    const QStringList ids = nonBlank(columnIds, false);
    // With no id left there is nothing to reorder, so the method returns before any request is
    // made. The caller sees an empty list then, which does not mean that the space has no columns.
    if (ids.isEmpty())
        co_return PlantrailMaps();
    Json body = {{"company_id", text(companyId)},
                 {"space_id", text(spaceId)},
                 {"column_ids", textList(ids)}};
    auto reply = co_await _api.post(QStringLiteral("plantrail/columns/reorder"), std::move(body));
    // The reply is read as a list of columns, so a caller can take over the new order without a
    // call to listColumns.
    co_return mapsUnder(bodyOf(reply, Reading::Status), "columns", Reading::Status);
}

} // namespace palvero
