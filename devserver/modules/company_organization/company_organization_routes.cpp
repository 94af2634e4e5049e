// A company's locations and departments with their members. Every record carries a version
// that each change raises; a change naming an older version is refused with 409.
#include "devserver/dev_module.h"
#include "devserver/store.h"

namespace devserver::company_organization {

namespace {

// Serves JSON routes over three linked tables, in which a department may point to a location and
// holds an ordered list of users. Handlers take the company id from the body, check the caller's
// role, then check the remaining input before they write; changes that span several statements run
// in one transaction. Creating and changing handlers end by reading the record back through
// locationById or departmentById, so the reply carries the stored version. A client can send that
// version with its next change, where checkVersion compares it. The registration at the end hands
// over schema, demo data and routes together.
void createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS company_locations (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  address TEXT, postal_code TEXT, city TEXT, phone TEXT, email TEXT, note TEXT,
  active INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 1,
  position INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS company_departments (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  location_id TEXT REFERENCES company_locations(id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  position INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS company_department_members (
  department_id TEXT NOT NULL REFERENCES company_departments(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  PRIMARY KEY (department_id, user_id)
);
)sql");
}

// The order is shared by kLocationSelect, the INSERT in createLocation and the UPDATE in
// updateLocation, which are all addressed by index. For example, "city" has index 2: it is result
// column 5, parameter 6 on create and parameter 4 on update. Adding or moving a name means
// changing those statements, the loop bounds and the later indexes too.
const char *const kLocationColumns[] = {"address", "postal_code", "city", "phone", "email", "note"};

// Needs a row selected with kLocationSelect. Columns 0 to 2 are fixed, 3 to 8 follow
// kLocationColumns, then come active and version.
Json locationJson(Statement &row)
{
    Json json = {{"id", str(row.text(0))}, {"company_id", str(row.text(1))}, {"name", str(row.text(2))}};
    for (int i = 0; i < 6; ++i)
        json[kLocationColumns[i]] = textOrNull(row.optionalText(3 + i));
    // The table has no such column; the key is still sent, with null as its value.
    json["country_id"] = nullptr;
    json["active"] = row.integer(9) != 0;
    json["version"] = row.integer(10);
    return json;
}

const char *const kLocationSelect =
    "SELECT id, company_id, name, address, postal_code, city, phone, email, note, active, version "
    "FROM company_locations";

// Both the reader for replies and the existence check: callers that ignore the result want the
// 404. A location of another company gives the same answer as an unknown id.
Json locationById(Database &db, const QString &companyId, const QString &id)
{
    auto row = db.prepare((std::string(kLocationSelect) + " WHERE company_id = ? AND id = ?").c_str());
    row.bind(1, companyId).bind(2, id);
    if (!row.step())
        throw ApiFailure(404, "Location not found");
    return locationJson(row);
}

// The order by position returns the users in the order in which writeMembers stored them.
QStringList membersOf(Database &db, const QString &departmentId)
{
    auto rows = db.prepare("SELECT user_id FROM company_department_members WHERE department_id = ? ORDER BY position");
    rows.bind(1, departmentId);
    QStringList out;
    while (rows.step())
        out.append(rows.text(0));
    return out;
}

// Runs a second query for the members while the caller's row stays on its current record, so a
// list of 20 departments takes 21 queries. The row must have the columns id, company_id,
// location_id, name and version, in that order.
Json departmentJson(Database &db, Statement &row)
{
    Json users = Json::array();
    const QString id = row.text(0);
    for (const QString &user : membersOf(db, id))
        users.push_back(str(user));
    return {{"id", str(id)}, {"company_id", str(row.text(1))}, {"location_id", textOrNull(row.optionalText(2))},
            {"name", str(row.text(3))}, {"user_ids", users}, {"version", row.integer(4)}};
}

Json departmentById(Database &db, const QString &companyId, const QString &id)
{
    auto row = db.prepare("SELECT id, company_id, location_id, name, version FROM company_departments "
                          "WHERE company_id = ? AND id = ?");
    row.bind(1, companyId).bind(2, id);
    if (!row.step())
        throw ApiFailure(404, "Department not found");
    return departmentJson(db, row);
}

// Gives one more than the company's highest position, or 1 when it has no rows yet. Gaps are not
// filled: with 1 and 3 left after a deletion, the next is 4. The table name is pasted into the SQL
// text because a name can't be a bound parameter, so pass only fixed literals, as the callers here
// do.
qint64 nextPosition(Database &db, const char *table, const QString &companyId)
{
    auto row = db.prepare((std::string("SELECT COALESCE(MAX(position), 0) + 1 FROM ") + table + " WHERE company_id = ?").c_str());
    row.bind(1, companyId);
    // The result needs no check, since an aggregate without GROUP BY yields one row even for an
    // empty table.
    row.step();
    return row.integer(0);
}

/// A given "version" must match the stored one.
void checkVersion(const Json &body, const Json &stored)
{
    // A missing or null version skips the comparison, and the change then goes ahead whatever the
    // stored version is.
    const auto it = body.find("version");
    if (it == body.end() || it->is_null())
        return;
    // JSON numbers with a fraction part, even 3.0, are not integers to the library and are refused
    // with the version field named.
    if (!it->is_number_integer())
        badRequest("version", "must be a whole number");
    // If two clients both loaded version 3 and the first one saves, the record is at 4; the second
    // still sends 3 and gets the 409 instead of overwriting that change.
    if (it->get<qint64>() != stored.at("version").get<qint64>())
        throw ApiFailure(409, "The record was changed meanwhile", "Bitte neu laden.");
}

/// Only current members of the company may be department members.
QStringList memberIdsOf(const ApiCall &call, const QString &companyId)
{
    const auto it = call.body.find("user_ids");
    if (it == call.body.end() || !it->is_array())
        badRequest("user_ids", "must be a list of user ids");
    QStringList ids;
    for (const Json &entry : *it) {
        if (!entry.is_string())
            badRequest("user_ids", "must be a list of user ids");
        const QString id = QString::fromStdString(entry.get<std::string>()).trimmed();
        // Blank entries and repeats are dropped, and the first occurrence keeps its place: [" a ",
        // "b", "a"] becomes a, b. Trimming comes first so that " a " and "a" count as the same
        // user. The table's primary key on department and user would reject a repeat.
        if (id.isEmpty() || ids.contains(id))
            continue;
        if (!call.store.roleIn(id, companyId))
            throw ApiFailure(400, "A user is not a member of this company");
        ids.append(id);
    }
    return ids;
}

// Replaces the whole list: old rows go first, then the ids are inserted with positions from 1
// upwards in the given order. An empty list leaves the department without members. The ids must be
// free of repeats, which memberIdsOf ensures. When replacing an existing list, call it inside a
// transaction, as setMembers does, so that a failed insert doesn't leave the list half written.
void writeMembers(Database &db, const QString &departmentId, const QStringList &ids)
{
    db.prepare("DELETE FROM company_department_members WHERE department_id = ?").bind(1, departmentId).run();
    qint64 position = 0;
    for (const QString &id : ids)
        db.prepare("INSERT INTO company_department_members (department_id, user_id, position) VALUES (?, ?, ?)")
            .bind(1, departmentId)
            .bind(2, id)
            .bind(3, ++position)
            .run();
}

/// A location id of the body, which must belong to the company; none for a blank or null one.
std::optional<QString> locationOf(const ApiCall &call, const QString &companyId)
{
    std::optional<QString> id = optionalText(call.body, "location_id");
    if (id)
        *id = id->trimmed();
    if (!id || id->isEmpty())
        return std::nullopt;
    // Called for its 404 only; it stops a department from being tied to a location of another
    // company, which the foreign key alone would allow.
    locationById(call.store.db(), companyId, *id);
    return id;
}

// Trims before testing, so a name of spaces is refused and the stored name has no outer blanks.
QString nameOf(const ApiCall &call)
{
    const QString name = requiredText(call.body, "name").trimmed();
    if (name.isEmpty())
        badRequest("name", "must not be empty");
    return name;
}

Json listLocations(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    auto rows = call.store.db().prepare((std::string(kLocationSelect) + " WHERE company_id = ? ORDER BY position").c_str());
    rows.bind(1, companyId);
    Json list = Json::array();
    while (rows.step())
        list.push_back(locationJson(rows));
    return {{"locations", list}};
}

Json listDepartments(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    // The columns must stay in the order that departmentJson reads.
    auto rows = call.store.db().prepare("SELECT id, company_id, location_id, name, version FROM company_departments "
                                        "WHERE company_id = ? ORDER BY position");
    rows.bind(1, companyId);
    Json list = Json::array();
    while (rows.step())
        list.push_back(departmentJson(call.store.db(), rows));
    return {{"departments", list}};
}

// Fills six consecutive parameters starting at first: 4 to 9 for the INSERT, 2 to 7 for the
// UPDATE. All six are bound on each call, so a field without a value overwrites the stored one
// with NULL.
void bindLocationFields(Statement &statement, int first, const Json &body)
{
    for (int i = 0; i < 6; ++i) {
        std::optional<QString> value = optionalText(body, kLocationColumns[i]);
        // Blank text is stored as NULL, so readers see one form of "not given". Trimming serves
        // the test alone; other text is bound with its outer spaces.
        if (value && value->trimmed().isEmpty())
            value.reset();
        statement.bind(first + i, value);
    }
}

Json createLocation(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString name = nameOf(call);
    const QString id = newId();
    Database &db = call.store.db();
    auto insert = db.prepare("INSERT INTO company_locations (id, company_id, name, address, postal_code, city, phone, "
                             "email, note, active, version, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?)");
    insert.bind(1, id).bind(2, companyId).bind(3, name);
    bindLocationFields(insert, 4, call.body);
    // Parameter 10 follows directly on the six fields ending at 9, because active and version are
    // literals in the SQL and take no parameter.
    insert.bind(10, nextPosition(db, "company_locations", companyId));
    insert.run();
    return locationById(db, companyId, id);
}

Json updateLocation(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString id = requiredText(call.body, "location_id");
    Database &db = call.store.db();
    // One read does two jobs: it answers 404 for an unknown location and supplies the stored
    // version to compare.
    checkVersion(call.body, locationById(db, companyId, id));
    const QString name = nameOf(call);
    // Leaves active and position as they are; a client can't change them through this route.
    auto update = db.prepare("UPDATE company_locations SET name = ?, address = ?, postal_code = ?, city = ?, phone = ?, "
                             "email = ?, note = ?, version = version + 1 WHERE company_id = ? AND id = ?");
    update.bind(1, name);
    bindLocationFields(update, 2, call.body);
    update.bind(8, companyId).bind(9, id).run();
    return locationById(db, companyId, id);
}

Json deleteLocation(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString id = requiredText(call.body, "location_id");
    Database &db = call.store.db();
    locationById(db, companyId, id);
    // The departments are detached by hand although the foreign key says ON DELETE SET NULL,
    // because that rule would clear location_id without touching the version. A department at
    // version 3 goes to 4, so a client still holding 3 gets a 409. The transaction keeps both
    // steps together.
    db.transaction([&] {
        // Detached departments change too: their version rises.
        db.prepare("UPDATE company_departments SET location_id = NULL, version = version + 1 "
                   "WHERE company_id = ? AND location_id = ?")
            .bind(1, companyId)
            .bind(2, id)
            .run();
        db.prepare("DELETE FROM company_locations WHERE company_id = ? AND id = ?").bind(1, companyId).bind(2, id).run();
    });
    return {{"ok", true}};
}

Json createDepartment(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString name = nameOf(call);
    // Location and members are checked before the transaction opens, so a bad id is refused with
    // nothing written.
    const std::optional<QString> location = locationOf(call, companyId);
    const QStringList members = memberIdsOf(call, companyId);
    const QString id = newId();
    Database &db = call.store.db();
    // The department row has to come first, since the member rows refer to its id. If a member
    // insert fails, the transaction keeps a department without its members from remaining.
    db.transaction([&] {
        db.prepare("INSERT INTO company_departments (id, company_id, location_id, name, version, position) "
                   "VALUES (?, ?, ?, ?, 1, ?)")
            .bind(1, id)
            .bind(2, companyId)
            .bind(3, location)
            .bind(4, name)
            .bind(5, nextPosition(db, "company_departments", companyId))
            .run();
        writeMembers(db, id, members);
    });
    return departmentById(db, companyId, id);
}

// Changes name and location only; members have their own route in setMembers. A body without a
// usable location_id detaches the department, as locationOf then gives none and NULL is bound.
Json updateDepartment(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString id = requiredText(call.body, "department_id");
    Database &db = call.store.db();
    checkVersion(call.body, departmentById(db, companyId, id));
    const QString name = nameOf(call);
    const std::optional<QString> location = locationOf(call, companyId);
    db.prepare("UPDATE company_departments SET name = ?, location_id = ?, version = version + 1 "
               "WHERE company_id = ? AND id = ?")
        .bind(1, name)
        .bind(2, location)
        .bind(3, companyId)
        .bind(4, id)
        .run();
    return departmentById(db, companyId, id);
}

Json setMembers(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString id = requiredText(call.body, "department_id");
    Database &db = call.store.db();
    checkVersion(call.body, departmentById(db, companyId, id));
    const QStringList members = memberIdsOf(call, companyId);
    db.transaction([&] {
        writeMembers(db, id, members);
        // The member rows carry no version of their own, so a new list raises that of the
        // department. An update based on the older list is then refused if it names its version.
        db.prepare("UPDATE company_departments SET version = version + 1 WHERE company_id = ? AND id = ?")
            .bind(1, companyId)
            .bind(2, id)
            .run();
    });
    return departmentById(db, companyId, id);
}

Json deleteDepartment(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString id = requiredText(call.body, "department_id");
    Database &db = call.store.db();
    // Must come before the deletes: the first one filters by department id alone, so this check is
    // what ties the id to the caller's company.
    departmentById(db, companyId, id);
    db.transaction([&] {
        db.prepare("DELETE FROM company_department_members WHERE department_id = ?").bind(1, id).run();
        db.prepare("DELETE FROM company_departments WHERE company_id = ? AND id = ?").bind(1, companyId).bind(2, id).run();
    });
    return {{"ok", true}};
}

// Locations go in before departments, because location_id refers to them. Columns left out of the
// INSERTs, such as active and version, take their default of 1.
void seed(Store &store, const DemoCompany &demo)
{
    Database &db = store.db();
    const QString berlin = newId();
    const QString tempelhof = newId();
    db.prepare("INSERT INTO company_locations (id, company_id, name, address, postal_code, city, position) "
               "VALUES (?, ?, ?, ?, ?, ?, 1)")
        .bind(1, berlin)
        .bind(2, demo.companyId)
        .bind(3, QStringLiteral("Zentrale Berlin"))
        .bind(4, QStringLiteral("Lindenstraße 12"))
        .bind(5, QStringLiteral("10969"))
        .bind(6, QStringLiteral("Berlin"))
        .run();
    db.prepare("INSERT INTO company_locations (id, company_id, name, position) VALUES (?, ?, ?, 2)")
        .bind(1, tempelhof)
        .bind(2, demo.companyId)
        .bind(3, QStringLiteral("Lager Tempelhof"))
        .run();
    // An absent location is bound as NULL, while an empty member means that no member row is
    // written.
    struct Seeded { const char *name; std::optional<QString> location; QString member; };
    const Seeded departments[] = {
        {"Werkstatt", berlin, demo.secondMemberId},
        {"Büro", std::nullopt, demo.firstMemberId},
        {"Montage", std::nullopt, QString()},
    };
    qint64 position = 0;
    for (const Seeded &department : departments) {
        const QString id = newId();
        db.prepare("INSERT INTO company_departments (id, company_id, location_id, name, position) VALUES (?, ?, ?, ?, ?)")
            .bind(1, id)
            .bind(2, demo.companyId)
            .bind(3, department.location)
            .bind(4, QString::fromUtf8(department.name))
            .bind(5, ++position)
            .run();
        if (!department.member.isEmpty())
            writeMembers(db, id, {department.member});
    }
}

// The initialiser runs during program start-up, so the module registers itself without being
// called by name. The DELETE routes read their ids from the request body, just as the POST and PUT
// ones do.
const bool registered = registerDevModule({
    "company_organization",
    &createSchema,
    &seed,
    {
        {"POST", "company/locations/list", &listLocations},
        {"POST", "company/locations/create", &createLocation},
        {"PUT", "company/locations/update", &updateLocation},
        {"DELETE", "company/locations/delete", &deleteLocation},
        {"POST", "company/departments/list", &listDepartments},
        {"POST", "company/departments/create", &createDepartment},
        {"PUT", "company/departments/update", &updateDepartment},
        {"DELETE", "company/departments/delete", &deleteDepartment},
        {"POST", "company/departments/members/set", &setMembers},
    },
});

} // namespace

} // namespace devserver::company_organization
