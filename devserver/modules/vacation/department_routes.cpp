// The time-tracking departments: named groups of a company's members, with a version that
// every change raises.
#include "devserver/dev_module.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace devserver::timetracking_departments {

namespace {

// These paths answer a refused right with the bare word "forbidden".
QString member(Store &store, const QString &callerId, const QString &companyId)
{
    // A 403 from requireMembership is replaced by one with the bare text; a failure with another
    // status leaves unchanged through the plain rethrow. On success the result of
    // requireMembership is passed on.
    try {
        return requireMembership(store, callerId, companyId);
    } catch (const ApiFailure &failure) {
        if (failure.status == 403)
            throw ApiFailure(403, "forbidden");
        throw;
    }
}

// Checks in two steps: membership first, then the manager right. A caller who fails the first
// check never reaches the second, and a 403 from either one ends as the same "forbidden".
QString manager(Store &store, const QString &callerId, const QString &companyId)
{
    member(store, callerId, companyId);
    try {
        return requireManager(store, callerId, companyId);
    } catch (const ApiFailure &failure) {
        if (failure.status == 403)
            throw ApiFailure(403, "forbidden");
        throw;
    }
}

void createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS timetracking_departments (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  version INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS timetracking_department_members (
  department_id TEXT NOT NULL REFERENCES timetracking_departments(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id),
  PRIMARY KEY (department_id, user_id)
);
)sql");
    // Data folders made before departments had a place gain the column in place.
    if (!db.prepare("SELECT 1 FROM pragma_table_info('timetracking_departments') WHERE name = 'location_name'").step())
        db.exec("ALTER TABLE timetracking_departments ADD COLUMN location_name TEXT");
}

// Sorted by id, so the answer does not depend on the order in which setMembers inserted the rows.
// A department without members gives an empty list.
QStringList membersOf(Database &db, const QString &departmentId)
{
    auto rows = db.prepare("SELECT user_id FROM timetracking_department_members WHERE department_id = ? ORDER BY user_id");
    rows.bind(1, departmentId);
    QStringList ids;
    while (rows.step())
        ids << rows.text(0);
    return ids;
}

// Builds the department object that list, create, update and setMembersRoute answer with. The
// members are not part of the department row, so each call runs a query of its own through
// membersOf. No column backs location_id, which is why it is null even when location_name has a
// value.
Json departmentJson(Database &db, const QString &id, const QString &companyId, const QString &name, qint64 version,
                    const std::optional<QString> &locationName)
{
    Json userIds = Json::array();
    for (const QString &userId : membersOf(db, id))
        userIds.push_back(str(userId));
    return {{"id", str(id)},       {"company_id", str(companyId)}, {"location_id", nullptr}, {"location_name", textOrNull(locationName)},
            {"name", str(name)},   {"user_ids", userIds},          {"version", version}};
}

/// The "user_ids" of the body: members of the company, each once.
QStringList memberIds(Store &store, const Json &body, const QString &companyId)
{
    // A missing list is refused just like one of the wrong type. An empty list passes and leaves
    // the department without members.
    const auto found = body.find("user_ids");
    if (found == body.end() || !found->is_array())
        badRequest("user_ids", "must be a list of user ids");
    QStringList ids;
    for (const Json &id : *found) {
        if (!id.is_string())
            badRequest("user_ids", "must be a list of user ids");
        const QString userId = QString::fromStdString(id.get<std::string>());
        // The first id without a role in the company ends the call, and the answer carries that
        // id. Callers run this before they write, so a bad list changes nothing.
        if (!store.roleIn(userId, companyId))
            throw ApiFailure(400, "Not a member of the company", str(userId));
        // The primary key of the member table is (department_id, user_id), so a repeated id would
        // make the second INSERT in setMembers fail. For example, a, b, a becomes a, b.
        if (!ids.contains(userId))
            ids << userId;
    }
    return ids;
}

// Trimmed before the blank check: "  Montage " is stored as "Montage", and a name made up of
// spaces is refused.
QString nameOf(const Json &body)
{
    const QString name = requiredText(body, "name").trimmed();
    if (name.isEmpty())
        badRequest("name", "must not be blank");
    return name;
}

// Replaces the whole membership instead of computing a difference. It opens no transaction itself;
// create and setMembersRoute wrap it in one, so that the delete and the inserts belong together.
// The ids must be free of duplicates, which memberIds sees to.
void setMembers(Database &db, const QString &departmentId, const QStringList &userIds)
{
    db.prepare("DELETE FROM timetracking_department_members WHERE department_id = ?").bind(1, departmentId).run();
    for (const QString &userId : userIds)
        db.prepare("INSERT INTO timetracking_department_members (department_id, user_id) VALUES (?, ?)")
            .bind(1, departmentId)
            .bind(2, userId)
            .run();
}

/// The department of the company; 404 otherwise.
void requireDepartment(Database &db, const QString &companyId, const QString &departmentId)
{
    // Matches id and company together, so a department of another company gets the same 404 as an
    // unknown id. The later writes filter by department id alone and rely on this check having
    // run.
    auto row = db.prepare("SELECT 1 FROM timetracking_departments WHERE id = ? AND company_id = ?");
    row.bind(1, departmentId).bind(2, companyId);
    if (!row.step())
        throw ApiFailure(404, "Department not found");
}

// Reads the stored row back, so the answer shows the version after the write. The result of step
// is not looked at: the department must exist, which callers ensure by inserting it or by calling
// requireDepartment first.
Json departmentById(Database &db, const QString &departmentId)
{
    auto row = db.prepare("SELECT id, company_id, name, version, location_name FROM timetracking_departments WHERE id = ?");
    row.bind(1, departmentId);
    row.step();
    return departmentJson(db, row.text(0), row.text(1), row.text(2), row.integer(3), row.optionalText(4));
}

// Counts up inside the statement, so no earlier read of the version is needed.
void raiseVersion(Database &db, const QString &departmentId)
{
    db.prepare("UPDATE timetracking_departments SET version = version + 1 WHERE id = ?").bind(1, departmentId).run();
}

// Needs membership only, while the routes that write need the manager right. The names sort by
// SQLite's default byte order, which puts capitals before small letters.
Json list(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    member(call.store, call.callerId, companyId);
    Database &db = call.store.db();
    auto rows = db.prepare(
        "SELECT id, name, version, location_name FROM timetracking_departments WHERE company_id = ? ORDER BY name");
    rows.bind(1, companyId);
    Json departments = Json::array();
    while (rows.step())
        departments.push_back(
            departmentJson(db, rows.text(0), companyId, rows.text(1), rows.integer(2), rows.optionalText(3)));
    return {{"departments", departments}};
}

// The right, the name and the members are all checked before the transaction starts. The version
// begins at 1, and location_name stays null because the body is not asked for one.
Json create(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    manager(call.store, call.callerId, companyId);
    const QString name = nameOf(call.body);
    const QStringList userIds = memberIds(call.store, call.body, companyId);
    Database &db = call.store.db();
    const QString id = newId();
    db.transaction([&] {
        db.prepare("INSERT INTO timetracking_departments (id, company_id, name, version) VALUES (?, ?, ?, 1)")
            .bind(1, id)
            .bind(2, companyId)
            .bind(3, name)
            .run();
        setMembers(db, id, userIds);
    });
    return {{"department", departmentById(db, id)}};
}

// Changes the name alone; members and location stay as they are. Name and version share one
// UPDATE, so no transaction is needed. The version rises even if the name is the same, for example
// from 3 to 4.
Json update(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    manager(call.store, call.callerId, companyId);
    const QString departmentId = requiredText(call.body, "department_id");
    const QString name = nameOf(call.body);
    Database &db = call.store.db();
    requireDepartment(db, companyId, departmentId);
    db.prepare("UPDATE timetracking_departments SET name = ?, version = version + 1 WHERE id = ?")
        .bind(1, name)
        .bind(2, departmentId)
        .run();
    return {{"department", departmentById(db, departmentId)}};
}

Json remove(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    manager(call.store, call.callerId, companyId);
    const QString departmentId = requiredText(call.body, "department_id");
    Database &db = call.store.db();
    requireDepartment(db, companyId, departmentId);
    // The member rows go first, so that none refers to the department when its own row is deleted.
    // This order works whether or not SQLite enforces foreign keys and their cascade on the
    // connection.
    db.transaction([&] {
        db.prepare("DELETE FROM timetracking_department_members WHERE department_id = ?").bind(1, departmentId).run();
        db.prepare("DELETE FROM timetracking_departments WHERE id = ?").bind(1, departmentId).run();
    });
    return {{"ok", true}, {"department_id", str(departmentId)}};
}

Json setMembersRoute(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    manager(call.store, call.callerId, companyId);
    const QString departmentId = requiredText(call.body, "department_id");
    Database &db = call.store.db();
    requireDepartment(db, companyId, departmentId);
    const QStringList userIds = memberIds(call.store, call.body, companyId);
    // The new members and the raised version form one step. However many members differ, the
    // version rises by one, and it does so for an unchanged list too.
    db.transaction([&] {
        setMembers(db, departmentId, userIds);
        raiseVersion(db, departmentId);
    });
    return {{"department", departmentById(db, departmentId)}};
}

void seed(Store &store, const DemoCompany &demo)
{
    Database &db = store.db();
    const QString berlin = QStringLiteral("Berlin Lindenstraße");
    struct Seeded {
        const char *name;
        QStringList members;
        std::optional<QString> location;
    };
    // The second member is in two departments, as membership is not exclusive. The last department
    // has no location and shows the null case.
    const Seeded departments[] = {
        {"Werkstatt", {demo.ownerId, demo.secondMemberId}, berlin},
        {"Montage", {demo.secondMemberId}, berlin},
        {"Büro", {demo.firstMemberId}, std::nullopt},
    };
    for (const auto &[name, members, location] : departments) {
        const QString id = newId();
        db.prepare("INSERT INTO timetracking_departments (id, company_id, name, version, location_name) "
                   "VALUES (?, ?, ?, 1, ?)")
            .bind(1, id)
            .bind(2, demo.companyId)
            .bind(3, QString::fromUtf8(name))
            .bind(4, location)
            .run();
        setMembers(db, id, members);
    }
}

std::vector<DevRoute> routes()
{
    return {
        {"GET", "timetracking/departments/list", &list},
        {"POST", "timetracking/departments/create", &create},
        {"POST", "timetracking/departments/update", &update},
        {"POST", "timetracking/departments/delete", &remove},
        {"POST", "timetracking/departments/members/set", &setMembersRoute},
    };
}

// Initialising this constant is what registers the module, during the program's static
// initialisation.
const bool registered = registerDevModule({"timetracking_departments", &createSchema, &seed, routes()});

} // namespace

} // namespace devserver::timetracking_departments
