// The project module's paths: spaces and their members, projects, columns, board tasks and their
// history, dependencies and workloads. Every call is for members of the company only.
#include "devserver/modules/plantrail/plantrail_data.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace devserver::plantrail {

namespace {

// Columns belong to a space, not to a project, so the projects of a space share them. The column
// handlers go on to change rows by column id alone, which makes this check the one thing that ties
// the id to the caller's space. It must come before the write.
void requireColumnInSpace(Database &db, const QString &spaceId, const QString &columnId)
{
    auto row = db.prepare("SELECT 1 FROM plantrail_columns WHERE id = ? AND space_id = ?");
    row.bind(1, columnId).bind(2, spaceId);
    if (!row.step())
        badRequest("column_id", "must name a column of the space");
}

// The `key` is the body field the error is reported under, so one check serves "user_id" when a
// member is added and "assigned_to" when a task is changed.
void requireCompanyMember(Store &store, const QString &companyId, const QString &userId,
                          const char *key)
{
    if (!store.roleIn(userId, companyId))
        badRequest(key, "must name a member of the company");
}

// A missing key and JSON null both give no value, so a caller that must tell them apart has to ask
// has() first, as updateTask does. Integers count as numbers too: 3 comes back as 3.0.
std::optional<double> optionalNumber(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    // The read below needs a number, so this relies on badRequest not returning.
    if (!it->is_number())
        badRequest(key, "must be a number");
    return it->get<double>();
}

// The text is parsed just to check it and is handed back as it was sent, neither normalised nor
// moved to another time zone. A timestamp or a plain date will do; a day that does not exist, such
// as 2023-02-30, fails both parses and is refused.
std::optional<QString> optionalDate(const Json &body, const char *key)
{
    const auto text = optionalText(body, key);
    if (text && !QDateTime::fromString(*text, Qt::ISODateWithMs).isValid() &&
        !QDate::fromString(*text, Qt::ISODate).isValid())
        badRequest(key, "must be an ISO-8601 date or timestamp");
    return text;
}

// Null or a missing key gives an empty list, which is how updateTask clears the tags. One entry
// that is not a text refuses the whole list. Order, duplicates and empty texts are kept.
QStringList textList(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return {};
    if (!it->is_array())
        badRequest(key, "must be a list of texts");
    QStringList values;
    for (const Json &value : *it) {
        if (!value.is_string())
            badRequest(key, "must be a list of texts");
        values.append(QString::fromStdString(value.get<std::string>()));
    }
    return values;
}

// Builds a JSON list from a query and a function that turns one id into JSON. The SQL must take
// exactly one parameter, the owner's id, and give the row's id as its first column; the list keeps
// the query's order.
Json listOf(Database &db, const char *sql, const QString &ownerId,
            Json (*item)(Database &, const QString &))
{
    auto row = db.prepare(sql);
    row.bind(1, ownerId);
    // The ids are read to the end first, because `item` runs queries of its own on the same
    // database and would otherwise do so in the middle of this one.
    QStringList ids;
    while (row.step())
        ids.append(row.text(0));
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(item(db, id));
    return list;
}

Json deleted()
{
    return {{"deleted", true}};
}

// --- spaces ---------------------------------------------------------------------------------

Json listSpaces(const ApiCall &call)
{
    const QString companyId = companyOf(call);
    // Only the spaces the caller belongs to.
    auto row = call.store.db().prepare(
        "SELECT s.id FROM plantrail_spaces s JOIN plantrail_space_members m ON m.space_id = s.id "
        "WHERE s.company_id = ? AND m.user_id = ? ORDER BY s.created_at, s.name");
    // The company filter matters as well as the membership: a caller who belongs to spaces of two
    // companies sees just those of the company he named.
    row.bind(1, companyId).bind(2, call.callerId);
    QStringList ids;
    while (row.step())
        ids.append(row.text(0));
    Json spaces = Json::array();
    for (const QString &id : ids)
        spaces.push_back(spaceJson(call.store.db(), id));
    return {{"spaces", std::move(spaces)}};
}

Json createSpace(const ApiCall &call)
{
    const QString companyId = companyOf(call);
    const QString name = requiredText(call.body, "name");
    const QString id =
        insertSpace(call.store.db(), companyId, name, optionalText(call.body, "description"));
    // The creator becomes the first owner. Without this row the new space would have no members,
    // so listSpaces would not show it to him and nobody could pass the member checks to manage it.
    // It needs the id of the space, hence the order.
    putSpaceMember(call.store.db(), id, call.callerId, QStringLiteral("owner"));
    return {{"space", spaceJson(call.store.db(), id)}};
}

// The name has to be sent with every update, even when just the description changes. The
// description is touched only when its key is present; null then clears it.
Json updateSpace(const ApiCall &call)
{
    const QString companyId = companyOf(call);
    const QString spaceId = spaceOf(call, companyId);
    requireSpaceManager(call, spaceId);
    const QString name = requiredText(call.body, "name");
    call.store.db()
        .prepare("UPDATE plantrail_spaces SET name = ? WHERE id = ?")
        .bind(1, name)
        .bind(2, spaceId)
        .run();
    if (has(call.body, "description"))
        call.store.db()
            .prepare("UPDATE plantrail_spaces SET description = ? WHERE id = ?")
            .bind(1, optionalText(call.body, "description"))
            .bind(2, spaceId)
            .run();
    return {{"space", spaceJson(call.store.db(), spaceId)}};
}

// Needs a role that manages the space, not mere membership. The statement names the space's row
// alone, so what becomes of its members, projects and columns is settled by the schema and not
// here.
Json deleteSpace(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    requireSpaceManager(call, spaceId);
    call.store.db().prepare("DELETE FROM plantrail_spaces WHERE id = ?").bind(1, spaceId).run();
    return deleted();
}

// --- members --------------------------------------------------------------------------------

Json listSpaceMembers(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    auto row = call.store.db().prepare(
        "SELECT user_id FROM plantrail_space_members WHERE space_id = ? ORDER BY created_at");
    row.bind(1, spaceId);
    QStringList userIds;
    while (row.step())
        userIds.append(row.text(0));
    Json members = Json::array();
    for (const QString &userId : userIds)
        members.push_back(memberJson(call.store, spaceId, userId));
    return {{"members", std::move(members)}};
}

// Trims and lowercases before the check, so " Admin " is stored as "admin". The owner rules
// compare roles as exact texts and depend on this form.
QString roleOf(const Json &body)
{
    const QString role = requiredText(body, "role").trimmed().toLower();
    if (!isSpaceRole(role))
        badRequest("role", "must be one of owner, admin, manager, editor, member and viewer");
    return role;
}

// Counts the owners as stored now, so callers must ask before they write. COUNT gives a row even
// for an unknown space; the 0 stands in when there is no row, and as the callers test for "at most
// 1" it refuses the change too.
qint64 ownerCount(Database &db, const QString &spaceId)
{
    auto row = db.prepare("SELECT COUNT(*) FROM plantrail_space_members WHERE space_id = ? AND role = 'owner'");
    row.bind(1, spaceId);
    return row.step() ? row.integer(0) : 0;
}

// The same text is spelled out in ownerCount's SQL and in createSpace; the three have to stay
// alike.
const QString kOwnerRole = QStringLiteral("owner");

// Giving or taking the owner role is for owners only.
void requireOwnerFor(const QString &callerRole, const QString &role)
{
    // Serves both directions: callers pass the role about to be given, or the role the member
    // holds now. An admin passes with "editor" and gets 403 with "owner"; an owner passes with
    // either.
    if (role == kOwnerRole && callerRole != kOwnerRole)
        throw ApiFailure(403, "Only the space's owners may give or take the owner role");
}

// The checks run from the caller to the new member: the caller must manage the space, must be
// allowed to give this role, and the user must already belong to the company that has the space.
Json addSpaceMember(const ApiCall &call)
{
    const QString companyId = companyOf(call);
    const QString spaceId = spaceOf(call, companyId);
    const QString callerRole = requireSpaceManager(call, spaceId);
    const QString userId = requiredText(call.body, "user_id");
    const QString role = roleOf(call.body);
    requireOwnerFor(callerRole, role);
    requireCompanyMember(call.store, companyId, userId, "user_id");
    // updateSpaceMember uses putSpaceMember to change a role, so without this check adding
    // somebody twice could change his role and slip past the last-owner rule.
    if (spaceRoleOf(call.store.db(), spaceId, userId))
        throw ApiFailure(409, "User is already a member of this space");
    putSpaceMember(call.store.db(), spaceId, userId, role);
    return {{"member", memberJson(call.store, spaceId, userId)}};
}

/// The member's present role, once a caller of `callerRole` may change it; 404 for no member.
QString changeableRole(const ApiCall &call, const QString &callerRole, const QString &spaceId, const QString &userId)
{
    const auto role = spaceRoleOf(call.store.db(), spaceId, userId);
    if (!role)
        throw ApiFailure(404, "Member not found");
    // Judges the role the member has now, which covers taking the owner role away. Whoever gives a
    // new role has to check that one separately.
    requireOwnerFor(callerRole, *role);
    return *role;
}

// Two owner checks are needed, one for each end of the change. An admin who turns an owner into a
// viewer is stopped in changeableRole, by the present role; an admin who turns an editor into an
// owner gets past that and is stopped by the check on the new role.
Json updateSpaceMember(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    const QString userId = requiredText(call.body, "user_id");
    const QString role = roleOf(call.body);
    const QString callerRole = requireSpaceManager(call, spaceId);
    const QString present = changeableRole(call, callerRole, spaceId, userId);
    requireOwnerFor(callerRole, role);
    // The count still includes the member being changed. With one owner it is 1 and the demotion
    // is refused; with two it is 2 and one remains. Setting an owner to owner again is let
    // through, even for the last one.
    if (present == kOwnerRole && role != kOwnerRole && ownerCount(call.store.db(), spaceId) <= 1)
        throw ApiFailure(403, "The space's last owner cannot be demoted");
    putSpaceMember(call.store.db(), spaceId, userId, role);
    return {{"member", memberJson(call.store, spaceId, userId)}};
}

// The caller needs a managing role even when he names himself, so a plain member cannot leave a
// space by this path.
Json removeSpaceMember(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    const QString userId = requiredText(call.body, "user_id");
    const QString callerRole = requireSpaceManager(call, spaceId);
    // changeableRole has to stay on the left of the &&: it runs for each removal and brings the
    // 404 for a stranger and the 403 for touching an owner. The owners are counted only when the
    // member is one.
    if (changeableRole(call, callerRole, spaceId, userId) == kOwnerRole && ownerCount(call.store.db(), spaceId) <= 1)
        throw ApiFailure(403, "The space's last owner cannot be removed");
    call.store.db()
        .prepare("DELETE FROM plantrail_space_members WHERE space_id = ? AND user_id = ?")
        .bind(1, spaceId)
        .bind(2, userId)
        .run();
    return {{"removed", true}};
}

// Counts people, not memberships: a user in three spaces of the company counts once. It covers all
// spaces of the company, including those the caller is no member of.
Json countMembers(const ApiCall &call)
{
    const QString companyId = companyOf(call);
    auto row = call.store.db().prepare(
        "SELECT COUNT(DISTINCT m.user_id) FROM plantrail_space_members m "
        "JOIN plantrail_spaces s ON s.id = m.space_id WHERE s.company_id = ?");
    row.bind(1, companyId);
    return {{"unique_members_count", row.step() ? row.integer(0) : 0}};
}

// --- workloads ------------------------------------------------------------------------------

Json spaceWorkload(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    auto row = call.store.db().prepare(
        "SELECT t.column_id, COUNT(*) FROM plantrail_tasks t JOIN plantrail_projects p ON p.id = "
        "t.project_id "
        "WHERE p.space_id = ? AND t.archived = 0 AND t.column_id IS NOT NULL GROUP BY t.column_id");
    row.bind(1, spaceId);
    Json byColumn = Json::object();
    while (row.step())
        byColumn[str(row.text(0))] = row.integer(1);
    return {{"by_column", std::move(byColumn)}};
}

Json projectsWorkload(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    // Every project gets an empty object first, since the grouped query below gives no rows for a
    // project without live tasks and it would be missing from the answer.
    Json workloads = Json::object();
    auto projects = call.store.db().prepare(
        "SELECT id FROM plantrail_projects WHERE space_id = ? ORDER BY created_at");
    projects.bind(1, spaceId);
    while (projects.step())
        workloads[str(projects.text(0))] = Json::object();
    // SQL puts all NULL columns of a project into one group, so they make a single entry. A
    // project P with two tasks in column A and three without one gives {"P": {"A": 2,
    // "__unassigned__": 3}}.
    auto row = call.store.db().prepare("SELECT t.project_id, t.column_id, COUNT(*) FROM "
                                       "plantrail_tasks t JOIN plantrail_projects p "
                                       "ON p.id = t.project_id WHERE p.space_id = ? AND t.archived "
                                       "= 0 GROUP BY t.project_id, t.column_id");
    row.bind(1, spaceId);
    // Tasks without a column count under the pseudo column the clients show as "Unassigned".
    while (row.step())
        workloads[str(row.text(0))][str(row.optionalText(1).value_or(QStringLiteral("__unassigned__")))] =
            row.integer(2);
    return {{"workloads", std::move(workloads)}};
}

// --- projects -------------------------------------------------------------------------------

Json listProjects(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    return {
        {"projects",
         listOf(call.store.db(),
                "SELECT id FROM plantrail_projects WHERE space_id = ? ORDER BY created_at, name",
                spaceId, &projectJson)}};
}

Json createProject(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    const QString id = insertProject(call.store.db(), spaceId, requiredText(call.body, "name"),
                                     optionalText(call.body, "description"),
                                     optionalText(call.body, "project_key"));
    return {{"project", projectJson(call.store.db(), id)}};
}

Json updateProject(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    // projectOf finds the project's real space by itself; the body must name the same one. A
    // mismatch answers as if the project did not exist. The value is compared and not stored, so
    // this path cannot move a project to another space.
    if (scope.spaceId != requiredText(call.body, "space_id"))
        throw ApiFailure(404, "Project not found");
    Database &db = call.store.db();
    db.prepare("UPDATE plantrail_projects SET name = ? WHERE id = ?")
        .bind(1, requiredText(call.body, "name"))
        .bind(2, scope.projectId)
        .run();
    if (has(call.body, "description"))
        db.prepare("UPDATE plantrail_projects SET description = ? WHERE id = ?")
            .bind(1, optionalText(call.body, "description"))
            .bind(2, scope.projectId)
            .run();
    if (has(call.body, "project_key"))
        db.prepare("UPDATE plantrail_projects SET project_key = ? WHERE id = ?")
            .bind(1, optionalText(call.body, "project_key"))
            .bind(2, scope.projectId)
            .run();
    return {{"project", projectJson(db, scope.projectId)}};
}

Json deleteProject(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    call.store.db()
        .prepare("DELETE FROM plantrail_projects WHERE id = ?")
        .bind(1, scope.projectId)
        .run();
    return deleted();
}

// --- columns --------------------------------------------------------------------------------

Json listColumns(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    // Columns can share a position, because createColumn takes the one it is sent without shifting
    // the others. The rowid then settles the order and keeps it the same from call to call;
    // reorderColumns reads with the same order.
    return {{"columns",
             listOf(call.store.db(),
                    "SELECT id FROM plantrail_columns WHERE space_id = ? ORDER BY position, rowid",
                    spaceId, &columnJson)}};
}

Json createColumn(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    const auto position = optionalNumber(call.body, "position");
    qint64 next = 0;
    // Without a position the number of columns is used, as positions start at 0: with columns at
    // 0, 1 and 2 the new one gets 3. A position that is sent loses its fraction, so 2.9 is stored
    // as 2.
    if (!position) {
        auto count =
            call.store.db().prepare("SELECT COUNT(*) FROM plantrail_columns WHERE space_id = ?");
        count.bind(1, spaceId);
        next = count.step() ? count.integer(0) : 0;
    }
    const QString id =
        insertColumn(call.store.db(), spaceId, requiredText(call.body, "name"),
                     optionalText(call.body, "description"), position ? qint64(*position) : next,
                     flag(call.body, "is_done"));
    return {{"column", columnJson(call.store.db(), id)}};
}

// The position is not changed here, even if it is sent; that is left to reorderColumns. The
// updates go by column id alone, so the check against the space has to stay in front of them.
Json updateColumn(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    const QString columnId = requiredText(call.body, "column_id");
    requireColumnInSpace(call.store.db(), spaceId, columnId);
    Database &db = call.store.db();
    db.prepare("UPDATE plantrail_columns SET name = ? WHERE id = ?")
        .bind(1, requiredText(call.body, "name"))
        .bind(2, columnId)
        .run();
    if (has(call.body, "description"))
        db.prepare("UPDATE plantrail_columns SET description = ? WHERE id = ?")
            .bind(1, optionalText(call.body, "description"))
            .bind(2, columnId)
            .run();
    if (has(call.body, "is_done"))
        db.prepare("UPDATE plantrail_columns SET is_done = ? WHERE id = ?")
            .bind(1, qint64(flag(call.body, "is_done")))
            .bind(2, columnId)
            .run();
    return {{"column", columnJson(db, columnId)}};
}

Json deleteColumn(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    const QString columnId = requiredText(call.body, "column_id");
    // The delete below does not look at the space, so this keeps a caller from deleting a column
    // of another space by its id. The other columns keep their positions, which may leave a gap.
    requireColumnInSpace(call.store.db(), spaceId, columnId);
    call.store.db().prepare("DELETE FROM plantrail_columns WHERE id = ?").bind(1, columnId).run();
    return deleted();
}

Json reorderColumns(const ApiCall &call)
{
    const QString spaceId = spaceOf(call, companyOf(call));
    const QStringList ids = textList(call.body, "column_ids");
    if (ids.isEmpty())
        badRequest("column_ids", "must name at least one column");
    Database &db = call.store.db();
    // All ids are checked before the first write, so one wrong id leaves the old order untouched.
    for (const QString &id : ids)
        requireColumnInSpace(db, spaceId, id);
    // The named columns first, in the given order; the others keep their order behind them.
    QStringList order = ids;
    // With A, B, C, D stored and C, A sent, the rest adds B and D, and C, A, B, D get the
    // positions 0 to 3. The rows are read to the end before the updates change the very column
    // they are sorted by.
    auto rest =
        db.prepare("SELECT id FROM plantrail_columns WHERE space_id = ? ORDER BY position, rowid");
    rest.bind(1, spaceId);
    while (rest.step())
        if (!order.contains(rest.text(0)))
            order.append(rest.text(0));
    // An id sent twice is written twice and keeps its last place: A, B, A gives A 0, B 1, then A
    // 2, so B ends up before A.
    for (qsizetype i = 0; i < order.size(); ++i)
        db.prepare("UPDATE plantrail_columns SET position = ? WHERE id = ?")
            .bind(1, qint64(i))
            .bind(2, order[i])
            .run();
    // Answers with the whole new order, not just the columns that were sent. This read handler can
    // be used for a change because it takes its ids through companyOf and spaceOf and never looks
    // into the body itself.
    return listColumns(call);
}

// --- tasks ----------------------------------------------------------------------------------

/// The counts a board card shows, and when its column is a done one, since when it is done.
void addBoardCounts(Database &db, Json &task)
{
    // Works on the finished JSON of a task, so taskJson must have put the id there as a text.
    const QString id = QString::fromStdString(task["id"].get<std::string>());
    // The numbered parameter ?1 stands in all four subqueries, so one bind fills them. The time is
    // the task's updated_at and not a record of when it entered the column, so a later change to
    // updated_at moves it. Without a column, or in one that is not done, the subquery finds no row
    // and "completed_at" becomes null.
    auto counts = db.prepare(
        "SELECT (SELECT COUNT(*) FROM plantrail_subtasks WHERE task_id = ?1), "
        "(SELECT COUNT(*) FROM plantrail_subtasks WHERE task_id = ?1 AND is_done = 1), "
        "(SELECT COUNT(*) FROM plantrail_task_attachments WHERE task_id = ?1), "
        "(SELECT t.updated_at FROM plantrail_tasks t JOIN plantrail_columns c ON c.id = t.column_id "
        " WHERE t.id = ?1 AND c.is_done = 1)");
    counts.bind(1, id);
    // A SELECT without FROM gives one row even for a task with no subtasks or attachments, whose
    // counts are then 0.
    if (!counts.step())
        return;
    task["subtasks_total"] = counts.integer(0);
    task["subtasks_done"] = counts.integer(1);
    task["attachments_total"] = counts.integer(2);
    task["completed_at"] = textOrNull(counts.optionalText(3));
}

// Gathers the ids in board order first, then loads each task with queries of its own.
Json boardTasks(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    auto row = call.store.db().prepare("SELECT id FROM plantrail_tasks WHERE project_id = ? AND "
                                       "archived = 0 ORDER BY sort_order, created_at");
    row.bind(1, scope.projectId);
    QStringList ids;
    while (row.step())
        ids.append(row.text(0));
    Json tasks = Json::array();
    for (const QString &id : ids) {
        // The optional is dereferenced unchecked. That holds because the query above picks by the
        // same two conditions as task(): this project, and not archived. If one of them changes,
        // the other has to follow.
        Json entry = taskJson(call.store, *task(call.store.db(), scope.projectId, id));
        addBoardCounts(call.store.db(), entry);
        tasks.push_back(std::move(entry));
    }
    return {{"tasks", std::move(tasks)}};
}

Json getTask(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    Json task = taskJson(call.store, liveTask(call, scope));
    // The details name each tag as a map; the board's list keeps plain names.
    Json tags = Json::array();
    // The new list is built beside the old one and put in its place after the loop, as the loop is
    // still reading the old one. A tag "urgent" becomes {"name": "urgent"}.
    for (const Json &name : task["tags"])
        tags.push_back({{"name", name}});
    task["tags"] = std::move(tags);
    return {{"task", std::move(task)}};
}

// Takes the name, description and column alone. Priority, assignee, dates, estimate and tags start
// empty and are set through updateTask. No event is written, so a task's history begins with its
// first move.
Json createTask(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    Database &db = call.store.db();
    TaskRow row;
    row.id = newId();
    row.projectId = scope.projectId;
    row.name = requiredText(call.body, "name");
    row.description = optionalText(call.body, "description");
    // Without "column_id" the task has no column; either way it goes after the column's last.
    row.columnId = optionalText(call.body, "column_id");
    // The check is against the space of the project, because that is where columns live.
    if (row.columnId)
        requireColumnInSpace(db, scope.spaceId, *row.columnId);
    row.sortOrder = nextSortOrder(db, scope.projectId, row.columnId);
    insertTask(db, row);
    return {{"task", taskJson(call.store, row)}};
}

// Loads the whole row, changes the fields that were sent and writes the row back once at the end.
// A field that is refused therefore leaves the stored task as it was. Column and sort order go
// back as loaded; moveTask changes those.
Json updateTask(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    TaskRow row = liveTask(call, scope);
    const Json &body = call.body;
    // A key that is sent changes the field, JSON null clearing it; a key left out keeps it.
    row.name = requiredText(body, "name");
    if (has(body, "description"))
        row.description = optionalText(body, "description");
    if (has(body, "priority"))
        row.priority = optionalText(body, "priority");
    if (has(body, "assigned_to")) {
        row.assignedTo = optionalText(body, "assigned_to");
        // Null takes the assignee away and has nobody to check.
        if (row.assignedTo)
            requireCompanyMember(call.store, scope.companyId, *row.assignedTo, "assigned_to");
    }
    if (has(body, "start_date"))
        row.startDate = optionalDate(body, "start_date");
    if (has(body, "due_date"))
        row.dueDate = optionalDate(body, "due_date");
    if (has(body, "estimate_hours"))
        row.estimateHours = optionalNumber(body, "estimate_hours");
    if (has(body, "tags"))
        row.tags = textList(body, "tags");
    writeTask(call.store.db(), row);
    return {{"task", taskJson(call.store, row)}};
}

Json moveTask(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    TaskRow row = liveTask(call, scope);
    // A missing key must not pass for null here: optionalText gives no value for both, and a call
    // that forgot the key would take the task out of its column.
    if (!has(call.body, "column_id"))
        badRequest("column_id", "must be given (null for no column)");
    const auto column = optionalText(call.body, "column_id");
    if (column)
        requireColumnInSpace(call.store.db(), scope.spaceId, *column);
    // The order is a fraction on purpose of the type: a task dropped between neighbours at 2 and 3
    // can be sent as 2.5 without renumbering them. Without a value it goes behind the last task of
    // the target column.
    const auto sortOrder = optionalNumber(call.body, "sort_order");
    // Kept before the row is overwritten, for the comparison and the event below.
    const auto from = row.columnId;
    row.columnId = column;
    row.sortOrder =
        sortOrder ? *sortOrder : nextSortOrder(call.store.db(), scope.projectId, column);
    writeTask(call.store.db(), row);
    // A new place within the same column is stored but leaves no event, so the history holds
    // changes of column only.
    if (from != column)
        insertEvent(call.store.db(), row.id, from, column, call.callerId);
    return {{"task", taskJson(call.store, row)}};
}

// The task is marked and not deleted, so its row stays in the table. As liveTask accepts live
// tasks only, archiving the same task a second time is refused.
Json archiveTask(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    const TaskRow row = liveTask(call, scope);
    call.store.db()
        .prepare("UPDATE plantrail_tasks SET archived = 1, updated_at = ? WHERE id = ?")
        .bind(1, nowText())
        .bind(2, row.id)
        .run();
    return {{"archived", true}};
}

Json revertStatus(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    TaskRow row = liveTask(call, scope);
    Database &db = call.store.db();
    // The event must belong to this very task; the id of another task's event gets the same 404 as
    // an unknown one.
    auto event =
        db.prepare("SELECT to_column_id FROM plantrail_task_events WHERE id = ? AND task_id = ?");
    event.bind(1, requiredText(call.body, "event_id")).bind(2, row.id);
    if (!event.step())
        throw ApiFailure(404, "Event not found");
    // Back to the column the task entered with that event, when the column still exists.
    std::optional<QString> column = event.optionalText(0);
    // An event that led to no column needs no lookup. If the column is gone, the task ends up
    // without a column instead of the call failing.
    if (column) {
        auto exists = db.prepare("SELECT 1 FROM plantrail_columns WHERE id = ? AND space_id = ?");
        exists.bind(1, *column).bind(2, scope.spaceId);
        if (!exists.step())
            column.reset();
    }
    const auto from = row.columnId;
    // Going back adds to the history and removes nothing. After A to B and B to C, reverting to
    // the first event puts the task in B, behind its last task, and adds an event C to B. If the
    // task is already there, nothing is written and it keeps its place, yet the answer is the
    // same.
    if (from != column) {
        row.columnId = column;
        row.sortOrder = nextSortOrder(db, scope.projectId, column);
        writeTask(db, row);
        insertEvent(db, row.id, from, column, call.callerId);
    }
    return {{"reverted", true}};
}

Json listEvents(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    const TaskRow row = liveTask(call, scope);
    // Newest first. Events with the same created_at are told apart by rowid, so the later insert
    // still comes first.
    auto event = call.store.db().prepare(
        "SELECT id, from_column_id, to_column_id, user_id, created_at FROM "
        "plantrail_task_events WHERE task_id = ? ORDER BY created_at DESC, rowid DESC");
    event.bind(1, row.id);
    Json events = Json::array();
    while (event.step())
        events.push_back({{"id", str(event.text(0))},
                          {"task_id", str(row.id)},
                          {"from_column_id", textOrNull(event.optionalText(1))},
                          {"to_column_id", textOrNull(event.optionalText(2))},
                          {"user_id", str(event.text(3))},
                          {"created_at", str(event.text(4))}});
    return {{"events", std::move(events)}};
}

// --- dependencies ---------------------------------------------------------------------------

Json dependencyJson(Database &db, const QString &dependencyId)
{
    auto row = db.prepare(
        "SELECT id, project_id, task_id, depends_on_task_id, dependency_type, lag_days, created_at "
        "FROM plantrail_dependencies WHERE id = ?");
    row.bind(1, dependencyId);
    if (!row.step())
        return nullptr;
    return {{"id", str(row.text(0))},
            {"project_id", str(row.text(1))},
            {"task_id", str(row.text(2))},
            {"depends_on_task_id", str(row.text(3))},
            {"dependency_type", str(row.text(4))},
            {"lag_days", row.integer(5)},
            {"created_at", str(row.text(6))}};
}

// Does not look at whether the tasks are archived, so a client may get dependencies on tasks that
// the board no longer lists.
Json listDependencies(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    return {
        {"dependencies",
         listOf(call.store.db(),
                "SELECT id FROM plantrail_dependencies WHERE project_id = ? ORDER BY created_at",
                scope.projectId, &dependencyJson)}};
}

// Tells whether `from` depends on `on`, directly or through other tasks. With B on C and C on A
// stored, asking for B and A queues B, finds C, then finds A and gives true. The start itself is
// not compared with `on`, so equal ids give true only if a stored chain leads back.
bool dependsTransitively(Database &db, const QString &projectId, const QString &from,
                         const QString &on)
{
    // Walks "from depends on ..." breadth first; the visited set keeps a cyclic store finite.
    QStringList queue{from};
    QSet<QString> seen{from};
    // The queue grows while it is walked, so the size is read anew on each round and the loop uses
    // an index.
    for (qsizetype i = 0; i < queue.size(); ++i) {
        auto next = db.prepare("SELECT depends_on_task_id FROM plantrail_dependencies "
                               "WHERE project_id = ? AND task_id = ?");
        next.bind(1, projectId).bind(2, queue.at(i));
        while (next.step()) {
            const QString id = next.text(0);
            if (id == on)
                return true;
            if (!seen.contains(id)) {
                seen.insert(id);
                queue.append(id);
            }
        }
    }
    return false;
}

// The new row reads "task_id depends on depends_on_task_id". Both must be different live tasks of
// this project, so a dependency never starts out across projects.
Json createDependency(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    Database &db = call.store.db();
    const QString taskId = requiredText(call.body, "task_id");
    const QString dependsOn = requiredText(call.body, "depends_on_task_id");
    if (!task(db, scope.projectId, taskId))
        badRequest("task_id", "must name a task of the project");
    if (dependsOn == taskId)
        badRequest("depends_on_task_id", "must name another task than task_id");
    if (!task(db, scope.projectId, dependsOn))
        badRequest("depends_on_task_id", "must name a task of the project");
    const QString type = requiredText(call.body, "dependency_type");
    // Compared exactly as requiredText returns it, without the trimming and lowercasing that
    // roleOf does for roles.
    if (!QStringList{QStringLiteral("fs"), QStringLiteral("ss"), QStringLiteral("ff"),
                     QStringLiteral("sf")}
             .contains(type))
        badRequest("dependency_type", "must be fs, ss, ff or sf");
    // A missing or null lag is 0, and a negative one is accepted. The test is on the JSON type, so
    // 2.0 is refused like 1.5.
    qint64 lag = 0;
    if (const auto it = call.body.find("lag_days"); it != call.body.end() && !it->is_null()) {
        if (!it->is_number_integer())
            badRequest("lag_days", "must be an integer");
        lag = it->get<qint64>();
    }
    // The type is not part of the comparison: a pair of tasks has at most one dependency in this
    // direction, and sending it again with another type gets 409 instead of changing it.
    auto duplicate = db.prepare("SELECT 1 FROM plantrail_dependencies WHERE project_id = ? AND "
                                "task_id = ? AND depends_on_task_id = ?");
    duplicate.bind(1, scope.projectId).bind(2, taskId).bind(3, dependsOn);
    if (duplicate.step())
        throw ApiFailure(409, "Dependency already exists");
    // The arguments are the other way round from the new row: it closes a circle exactly when the
    // task it points at already depends on this one. With "A depends on B" stored, a call for "B
    // depends on A" walks from A, finds B and is refused.
    if (dependsTransitively(db, scope.projectId, dependsOn, taskId))
        throw ApiFailure(409, "Dependency would create a cycle");
    const QString id = insertDependency(db, scope.projectId, taskId, dependsOn, type, lag);
    return {{"dependency", dependencyJson(db, id)}};
}

Json deleteDependency(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    const QString id = requiredText(call.body, "dependency_id");
    auto row = call.store.db().prepare(
        "SELECT 1 FROM plantrail_dependencies WHERE id = ? AND project_id = ?");
    row.bind(1, id).bind(2, scope.projectId);
    // The delete below goes by id alone, so this is what limits it to the caller's project. A
    // dependency of another project looks the same as one that does not exist.
    if (!row.step())
        throw ApiFailure(404, "Dependency not found");
    call.store.db().prepare("DELETE FROM plantrail_dependencies WHERE id = ?").bind(1, id).run();
    return deleted();
}

// The handlers under GET change nothing and do not read the body; a handler that needs body fields
// belongs under POST.
std::vector<DevRoute> allRoutes()
{
    std::vector<DevRoute> routes = {
        {"GET", "plantrail/spaces/list", &listSpaces},
        {"POST", "plantrail/spaces/create", &createSpace},
        {"POST", "plantrail/spaces/update", &updateSpace},
        {"POST", "plantrail/spaces/delete", &deleteSpace},
        {"GET", "plantrail/spaces/members/list", &listSpaceMembers},
        {"POST", "plantrail/spaces/members/add", &addSpaceMember},
        {"POST", "plantrail/spaces/members/update", &updateSpaceMember},
        {"POST", "plantrail/spaces/members/remove", &removeSpaceMember},
        {"GET", "plantrail/members/count", &countMembers},
        {"GET", "plantrail/spaces/workload", &spaceWorkload},
        {"GET", "plantrail/projects/list", &listProjects},
        {"POST", "plantrail/projects/create", &createProject},
        {"POST", "plantrail/projects/update", &updateProject},
        {"POST", "plantrail/projects/delete", &deleteProject},
        {"GET", "plantrail/projects/workload", &projectsWorkload},
        {"GET", "plantrail/columns/list", &listColumns},
        {"POST", "plantrail/columns/create", &createColumn},
        {"POST", "plantrail/columns/update", &updateColumn},
        {"POST", "plantrail/columns/delete", &deleteColumn},
        {"POST", "plantrail/columns/reorder", &reorderColumns},
        {"GET", "plantrail/board/tasks", &boardTasks},
        {"GET", "plantrail/tasks/get", &getTask},
        {"POST", "plantrail/tasks/create", &createTask},
        {"POST", "plantrail/tasks/update", &updateTask},
        {"POST", "plantrail/tasks/move", &moveTask},
        {"POST", "plantrail/tasks/archive", &archiveTask},
        {"POST", "plantrail/tasks/status/revert", &revertStatus},
        {"GET", "plantrail/tasks/events/list", &listEvents},
        {"GET", "plantrail/tasks/dependencies/list", &listDependencies},
        {"POST", "plantrail/tasks/dependencies/create", &createDependency},
        {"POST", "plantrail/tasks/dependencies/delete", &deleteDependency},
    };
    // Moving out of the entries is fine because contentRoutes returns its list by value and
    // nothing else holds it.
    for (DevRoute &route : contentRoutes())
        routes.push_back(std::move(route));
    return routes;
}

// The initialiser does the work: the module registers itself during static initialisation, with no
// call from elsewhere. allRoutes and contentRoutes run that early too, so they must not depend on
// static objects of other source files, whose order of initialisation is not fixed.
const bool registered = registerDevModule({"plantrail", &createSchema, &seed, allRoutes()});

} // namespace

} // namespace devserver::plantrail
