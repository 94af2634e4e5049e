// Spaces, projects, columns and tasks of the project module.
#include "devserver/modules/plantrail/plantrail_data.h"

#include "devserver/store.h"

#include <QtCore/QDate>

namespace devserver::plantrail {

namespace {

// Parsing runs with exceptions off, so broken text comes back as a discarded value that fails the
// array test and yields an empty list instead of failing the whole read. Entries that aren't
// strings are skipped: ["Holz", 3] gives just Holz.
QStringList storedTags(const QString &text)
{
    QStringList tags;
    const Json list = Json::parse(text.toStdString(), nullptr, false);
    if (!list.is_array())
        return tags;
    for (const Json &tag : list) {
        if (tag.is_string())
            tags.append(QString::fromStdString(tag.get<std::string>()));
    }
    return tags;
}

// Counterpart of storedTags. An empty list is written as [], the same text as the column's
// default, so the NOT NULL column gets an array even for a task without tags.
QString tagsText(const QStringList &tags)
{
    Json list = Json::array();
    for (const QString &tag : tags)
        list.push_back(str(tag));
    return QString::fromStdString(list.dump());
}

// Keeps "not set" apart from zero: an estimate of 0 is sent as a number, a missing one as null.
Json numberOrNull(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

namespace {

// The comparison is exact, so a request with any method other than GET counts as a change and idOf
// looks for its ids in the body.
bool isRead(const ApiCall &call)
{
    return call.request.method == "GET";
}

} // namespace

// An id from the query of a read or the body of a change.
QString idOf(const ApiCall &call, const char *key)
{
    // The method alone decides where the id is looked up, which lets companyOf, spaceOf, projectOf
    // and liveTask serve reading and changing calls alike.
    return isRead(call) ? call.requiredQuery(key) : requiredText(call.body, key);
}

// Returns the id only after the caller's membership has been checked, so the functions that take a
// companyId can rely on it. Pass them this result, not an id read straight from the request.
QString companyOf(const ApiCall &call)
{
    const QString companyId = idOf(call, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// The id and the company are matched in one query, so a space of another company gets the same 404
// as one that doesn't exist.
void requireSpace(Database &db, const QString &companyId, const QString &spaceId)
{
    auto row = db.prepare("SELECT 1 FROM plantrail_spaces WHERE id = ? AND company_id = ?");
    row.bind(1, spaceId).bind(2, companyId);
    if (!row.step())
        throw ApiFailure(404, "Space not found");
}

// The order decides the answer: a space outside the company ends in 404, and only a space within
// it can lead to the 403 for non-members. Membership of the company itself isn't checked here, so
// companyId has to come from companyOf.
QString spaceOf(const ApiCall &call, const QString &companyId)
{
    const QString spaceId = idOf(call, "space_id");
    requireSpace(call.store.db(), companyId, spaceId);
    requireSpaceMember(call, spaceId);
    return spaceId;
}

// The match is case-sensitive: "editor" is a role, "Editor" isn't. A role added here gets no
// managing rights until managesSpace lists it too.
bool isSpaceRole(const QString &role)
{
    for (const char *known : {"owner", "admin", "manager", "editor", "member", "viewer"})
        if (role == QLatin1String(known))
            return true;
    return false;
}

// Managers count here as well as owners and admins. Editors, members and viewers belong to the
// space but don't pass.
bool managesSpace(const QString &role)
{
    return role == QLatin1String("owner") || role == QLatin1String("admin") || role == QLatin1String("manager");
}

// No value means that the user isn't in the space. The table's primary key is the pair of space
// and user, so there is at most one row to read.
std::optional<QString> spaceRoleOf(Database &db, const QString &spaceId, const QString &userId)
{
    auto row = db.prepare("SELECT role FROM plantrail_space_members WHERE space_id = ? AND user_id = ?");
    row.bind(1, spaceId).bind(2, userId);
    if (!row.step())
        return std::nullopt;
    return row.text(0);
}

// Hands back the role it had to read anyway, which spares callers such as requireSpaceManager a
// second query. It looks at the space alone; that the space belongs to the caller's company is for
// requireSpace or spaceOfProject to establish.
QString requireSpaceMember(const ApiCall &call, const QString &spaceId)
{
    const auto role = spaceRoleOf(call.store.db(), spaceId, call.callerId);
    if (!role)
        throw ApiFailure(403, "Not a member of this space");
    return *role;
}

// Someone outside the space is already turned away by requireSpaceMember with its own message, so
// the refusal below reaches only members whose role doesn't manage the space.
QString requireSpaceManager(const ApiCall &call, const QString &spaceId)
{
    const QString role = requireSpaceMember(call, spaceId);
    if (!managesSpace(role))
        throw ApiFailure(403, "Only the space's owners and admins may do this");
    return role;
}

// The project's space, when the project belongs to the company.
QString spaceOfProject(Database &db, const QString &companyId, const QString &projectId)
{
    // A project row carries no company, only its space, so the join is what ties it to the
    // company. Without it, a project id from another company would be found.
    auto row = db.prepare(
        "SELECT p.space_id FROM plantrail_projects p JOIN plantrail_spaces s ON s.id = p.space_id "
        "WHERE p.id = ? AND s.company_id = ?");
    row.bind(1, projectId).bind(2, companyId);
    if (!row.step())
        throw ApiFailure(404, "Project not found");
    return row.text(0);
}

// Goes from the outside in: membership of the company, then the project within that company, then
// membership of the project's space. The space id is taken from the project's row and not from the
// request, so a call can't pair a project with a different space.
ProjectScope projectOf(const ApiCall &call)
{
    ProjectScope scope;
    scope.companyId = companyOf(call);
    scope.projectId = idOf(call, "project_id");
    scope.spaceId = spaceOfProject(call.store.db(), scope.companyId, scope.projectId);
    requireSpaceMember(call, scope.spaceId);
    return scope;
}

// Expects a scope built by projectOf, which has done the access checks. Because task() searches
// within that project and leaves out archived rows, an archived task or one from another project
// ends in the same 404 as an unknown id.
TaskRow liveTask(const ApiCall &call, const ProjectScope &scope)
{
    const auto row = task(call.store.db(), scope.projectId, idOf(call, "task_id"));
    if (!row)
        throw ApiFailure(404, "Task not found");
    return *row;
}

// Can run again on a database that already has the tables, since each statement is skipped when
// its table or index exists. For the same reason, a column added to the text below doesn't reach a
// table that was created earlier.
void createSchema(Database &db)
{
    // With foreign keys enforced, deleting a space takes its members, projects and columns along,
    // and through the projects their tasks, events and dependencies. Deleting only a column keeps
    // its tasks and sets their column_id to NULL. The column ids of an event have no reference, so
    // the history can still name a column that is gone.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS plantrail_spaces (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  description TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS plantrail_space_members (
  space_id TEXT NOT NULL REFERENCES plantrail_spaces(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id),
  role TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (space_id, user_id)
);
CREATE TABLE IF NOT EXISTS plantrail_projects (
  id TEXT PRIMARY KEY,
  space_id TEXT NOT NULL REFERENCES plantrail_spaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT,
  project_key TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS plantrail_columns (
  id TEXT PRIMARY KEY,
  space_id TEXT NOT NULL REFERENCES plantrail_spaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT,
  position INTEGER NOT NULL,
  is_done INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS plantrail_tasks (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES plantrail_projects(id) ON DELETE CASCADE,
  column_id TEXT REFERENCES plantrail_columns(id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  description TEXT,
  sort_order REAL NOT NULL,
  priority TEXT,
  assigned_to TEXT REFERENCES users(id),
  start_date TEXT,
  due_date TEXT,
  estimate_hours REAL,
  tags TEXT NOT NULL DEFAULT '[]',
  archived INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS plantrail_task_events (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES plantrail_tasks(id) ON DELETE CASCADE,
  from_column_id TEXT,
  to_column_id TEXT,
  user_id TEXT NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS plantrail_dependencies (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES plantrail_projects(id) ON DELETE CASCADE,
  task_id TEXT NOT NULL REFERENCES plantrail_tasks(id) ON DELETE CASCADE,
  depends_on_task_id TEXT NOT NULL REFERENCES plantrail_tasks(id) ON DELETE CASCADE,
  dependency_type TEXT NOT NULL,
  lag_days INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
-- A space's projects, columns and workloads are read per space and project, not by a scan of
-- every task of the installation.
CREATE INDEX IF NOT EXISTS plantrail_projects_by_space ON plantrail_projects (space_id, created_at);
CREATE INDEX IF NOT EXISTS plantrail_columns_by_space ON plantrail_columns (space_id, position);
CREATE INDEX IF NOT EXISTS plantrail_tasks_by_project ON plantrail_tasks (project_id, archived, column_id);
)sql");
    createContentSchema(db);
}

// Adds no members. Until putSpaceMember is called for the new id, requireSpaceMember refuses
// everyone, the creator included.
QString insertSpace(Database &db, const QString &companyId, const QString &name,
                    const std::optional<QString> &description)
{
    const QString id = newId();
    db.prepare("INSERT INTO plantrail_spaces (id, company_id, name, description, created_at) "
               "VALUES (?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, companyId)
        .bind(3, name)
        .bind(4, description)
        .bind(5, nowText())
        .run();
    return id;
}

// Serves both to add a member and to change a role. For a pair that already exists only the role
// is replaced, so created_at keeps the time of the first entry. The role is stored as given;
// isSpaceRole is the test for the known names.
void putSpaceMember(Database &db, const QString &spaceId, const QString &userId,
                    const QString &role)
{
    db.prepare("INSERT INTO plantrail_space_members (space_id, user_id, role, created_at) VALUES "
               "(?, ?, ?, ?) "
               "ON CONFLICT (space_id, user_id) DO UPDATE SET role = excluded.role")
        .bind(1, spaceId)
        .bind(2, userId)
        .bind(3, role)
        .bind(4, nowText())
        .run();
}

// A description or key without a value is stored as NULL and comes back as null from projectJson.
// The table doesn't require keys to differ, so a project can't be identified by its key alone.
QString insertProject(Database &db, const QString &spaceId, const QString &name,
                      const std::optional<QString> &description,
                      const std::optional<QString> &projectKey)
{
    const QString id = newId();
    db.prepare("INSERT INTO plantrail_projects (id, space_id, name, description, project_key, "
               "created_at) "
               "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, spaceId)
        .bind(3, name)
        .bind(4, description)
        .bind(5, projectKey)
        .bind(6, nowText())
        .run();
    return id;
}

// The position is stored as given and no other column is moved, so the caller picks a free one.
// The flag is kept as 0 or 1, which columnJson turns back into a boolean.
QString insertColumn(Database &db, const QString &spaceId, const QString &name,
                     const std::optional<QString> &description, qint64 position, bool isDone)
{
    const QString id = newId();
    db.prepare("INSERT INTO plantrail_columns (id, space_id, name, description, position, is_done) "
               "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, spaceId)
        .bind(3, name)
        .bind(4, description)
        .bind(5, position)
        .bind(6, qint64(isDone))
        .run();
    return id;
}

// Works in two steps: the insert supplies just the columns that must not be empty, then writeTask
// fills in the rest, so the list of editable columns is kept in one place. The sort order of 0
// only satisfies NOT NULL until then. The caller sets task.id beforehand, as none is created here.
void insertTask(Database &db, const TaskRow &task)
{
    db.prepare(
          "INSERT INTO plantrail_tasks (id, project_id, name, sort_order, created_at, updated_at) "
          "VALUES (?, ?, ?, 0, ?, ?)")
        .bind(1, task.id)
        .bind(2, task.projectId)
        .bind(3, task.name)
        .bind(4, nowText())
        .bind(5, nowText())
        .run();
    writeTask(db, task);
}

// Replaces every editable column, and an optional without a value becomes NULL. To change one
// field, start from the complete row that task() returns; a half-filled TaskRow would wipe the
// others. The project, the creation time and the archived flag stay untouched, and an unknown id
// changes nothing and raises no error here.
void writeTask(Database &db, const TaskRow &task)
{
    db.prepare("UPDATE plantrail_tasks SET column_id = ?, name = ?, description = ?, sort_order = "
               "?, priority = ?, "
               "assigned_to = ?, start_date = ?, due_date = ?, estimate_hours = ?, tags = ?, "
               "updated_at = ? "
               "WHERE id = ?")
        .bind(1, task.columnId)
        .bind(2, task.name)
        .bind(3, task.description)
        .bindReal(4, task.sortOrder)
        .bind(5, task.priority)
        .bind(6, task.assignedTo)
        .bind(7, task.startDate)
        .bind(8, task.dueDate)
        .bindReal(9, task.estimateHours)
        .bind(10, tagsText(task.tags))
        .bind(11, nowText())
        .bind(12, task.id)
        .run();
}

// Records a move but doesn't carry it out; the task's own column is set through writeTask. A side
// without a value stands for "in no column", as with a task that has just been given its first
// one.
void insertEvent(Database &db, const QString &taskId, const std::optional<QString> &from,
                 const std::optional<QString> &to, const QString &userId)
{
    db.prepare("INSERT INTO plantrail_task_events (id, task_id, from_column_id, to_column_id, "
               "user_id, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, newId())
        .bind(2, taskId)
        .bind(3, from)
        .bind(4, to)
        .bind(5, userId)
        .bind(6, nowText())
        .run();
}

// The dependent task comes first and the one it waits for second; swapping them turns the arrow
// round. The table ties each id only to its own parent row, so the caller has to make sure that
// both tasks belong to projectId and that the link makes sense.
QString insertDependency(Database &db, const QString &projectId, const QString &taskId,
                         const QString &dependsOn, const QString &type, qint64 lagDays)
{
    const QString id = newId();
    db.prepare("INSERT INTO plantrail_dependencies (id, project_id, task_id, depends_on_task_id, "
               "dependency_type, "
               "lag_days, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, projectId)
        .bind(3, taskId)
        .bind(4, dependsOn)
        .bind(5, type)
        .bind(6, lagDays)
        .bind(7, nowText())
        .run();
    return id;
}

// Both the project and the archived flag are part of the search, so no value can mean an unknown
// id, a task of another project or an archived one. Callers can't tell these apart.
std::optional<TaskRow> task(Database &db, const QString &projectId, const QString &taskId)
{
    auto row = db.prepare(
        "SELECT id, project_id, column_id, name, description, sort_order, priority, assigned_to, "
        "start_date, due_date, estimate_hours, tags FROM plantrail_tasks "
        "WHERE id = ? AND project_id = ? AND archived = 0");
    row.bind(1, taskId).bind(2, projectId);
    if (!row.step())
        return std::nullopt;
    // The values are handed over by position, so the SELECT list, the indexes here and the field
    // order of TaskRow have to change together. Columns that may be NULL are read as optionals,
    // which lets writeTask put them back as NULL.
    return TaskRow{row.text(0),         row.text(1),          row.optionalText(2),
                   row.text(3),         row.optionalText(4),  row.real(5),
                   row.optionalText(6), row.optionalText(7),  row.optionalText(8),
                   row.optionalText(9), row.optionalReal(10), storedTags(row.text(11))};
}

// Gives the place after the last live task of a column, in steps of 1000: with a highest value of
// 3000 the next is 4000, and an empty column starts at 1000. The gaps leave room to put a task
// between two others without renumbering them, for example at 1500 between 1000 and 2000.
double nextSortOrder(Database &db, const QString &projectId, const std::optional<QString> &columnId)
{
    // IS also matches NULL with NULL, so tasks without a column form a group of their own. With =
    // that group would match no row, and each new task in it would get 1000.
    auto row = db.prepare("SELECT COALESCE(MAX(sort_order), 0) FROM plantrail_tasks "
                          "WHERE project_id = ? AND archived = 0 AND column_id IS ?");
    row.bind(1, projectId).bind(2, columnId);
    // Negative orders are raised to zero first: if the highest is -500, the next is 1000 and not
    // 500.
    return row.step() ? std::max(0.0, row.real(0)) + 1000 : 1000;
}

// Yields null for an unknown space and checks no access, which is up to the caller. Members are
// counted in a subquery, so a space without any still gives a row, with a count of 0.
Json spaceJson(Database &db, const QString &spaceId)
{
    auto row =
        db.prepare("SELECT s.id, s.company_id, s.name, s.description, s.created_at, "
                   "(SELECT COUNT(*) FROM plantrail_space_members m WHERE m.space_id = s.id) "
                   "FROM plantrail_spaces s WHERE s.id = ?");
    row.bind(1, spaceId);
    if (!row.step())
        return nullptr;
    return {{"id", str(row.text(0))},         {"company_id", str(row.text(1))},
            {"name", str(row.text(2))},       {"description", textOrNull(row.optionalText(3))},
            {"created_at", str(row.text(4))}, {"member_count", row.integer(5)}};
}

// Looks the project up by its id alone and yields null when there is none. Whether the caller may
// see it has to be settled before, for instance by projectOf.
Json projectJson(Database &db, const QString &projectId)
{
    auto row = db.prepare(
        "SELECT id, space_id, name, description, project_key, created_at FROM plantrail_projects "
        "WHERE id = ?");
    row.bind(1, projectId);
    if (!row.step())
        return nullptr;
    return {{"id", str(row.text(0))},
            {"space_id", str(row.text(1))},
            {"name", str(row.text(2))},
            {"description", textOrNull(row.optionalText(3))},
            {"project_key", textOrNull(row.optionalText(4))},
            {"created_at", str(row.text(5))}};
}

// Reads the row afresh, so a call after a change returns what is stored. An unknown id yields
// null.
Json columnJson(Database &db, const QString &columnId)
{
    auto row = db.prepare(
        "SELECT id, space_id, name, description, position, is_done FROM plantrail_columns "
        "WHERE id = ?");
    row.bind(1, columnId);
    if (!row.step())
        return nullptr;
    return {{"id", str(row.text(0))},     {"space_id", str(row.text(1))},
            {"name", str(row.text(2))},   {"description", textOrNull(row.optionalText(3))},
            {"position", row.integer(4)}, {"is_done", row.integer(5) != 0}};
}

// Builds on the row it is given and doesn't read the task again, so after a change it needs the
// updated TaskRow. Only the assignee is looked up.
Json taskJson(Store &store, const TaskRow &task)
{
    // Stays null for a task without an assignee and also when the store doesn't find the user. In
    // the second case assigned_to still carries the id, so the client can meet an id without a
    // person.
    Json assignee = nullptr;
    if (task.assignedTo) {
        if (const auto user = store.user(*task.assignedTo))
            assignee = {{"id", str(user->id)},
                        {"firstname", str(user->firstname)},
                        {"lastname", str(user->lastname)},
                        {"email", str(user->email)}};
    }
    Json tags = Json::array();
    for (const QString &tag : task.tags)
        tags.push_back(str(tag));
    return {{"id", str(task.id)},
            {"project_id", str(task.projectId)},
            {"column_id", textOrNull(task.columnId)},
            {"name", str(task.name)},
            {"description", textOrNull(task.description)},
            {"sort_order", task.sortOrder},
            {"priority", textOrNull(task.priority)},
            {"assigned_to", textOrNull(task.assignedTo)},
            {"assigned_to_user", std::move(assignee)},
            {"start_date", textOrNull(task.startDate)},
            {"due_date", textOrNull(task.dueDate)},
            {"estimate_hours", numberOrNull(task.estimateHours)},
            {"tags", std::move(tags)}};
}

// Yields null when the user isn't in the space. If the membership exists but the store doesn't
// find the user, the name and e-mail keys are left out altogether, not set to null.
Json memberJson(Store &store, const QString &spaceId, const QString &userId)
{
    auto row = store.db().prepare(
        "SELECT role, created_at FROM plantrail_space_members WHERE space_id = ? AND user_id = ?");
    row.bind(1, spaceId).bind(2, userId);
    if (!row.step())
        return nullptr;
    Json member = {{"space_id", str(spaceId)},
                   {"user_id", str(userId)},
                   {"role", str(row.text(0))},
                   {"created_at", str(row.text(1))}};
    // The client reads the person's names and e-mail on the member itself: the assignee
    // choices, the mention suggestions and the members dialog.
    if (const auto user = store.user(userId)) {
        member["email"] = str(user->email);
        member["firstname"] = str(user->firstname);
        member["lastname"] = str(user->lastname);
    }
    return member;
}

// The company and its three people must exist first, since the rows refer to them. Rows are
// created parents first: spaces, then members, columns and projects, then tasks, and dependencies
// last. Every run makes new ids, so a second run adds a second set instead of updating the first.
void seed(Store &store, const DemoCompany &demo)
{
    Database &db = store.db();
    // Read once, so all offsets count from the same day even if midnight passes while the data is
    // written.
    const QDate today = QDate::currentDate();
    // Turns an offset in days into midnight of that day as text, without a time zone: -3 is three
    // days ago, 0 today. It returns an optional so that the result fits the date fields of TaskRow
    // directly.
    const auto day = [&today](int offset) {
        return std::optional<QString>(today.addDays(offset).toString(Qt::ISODate) +
                                      QStringLiteral("T00:00:00.000"));
    };
    struct SeedTask {
        // Index into projects below: 0 and 1 lie in the orders space, 2 and 3 in the workshop
        // space.
        int project;
        int column; ///< 0 Backlog, 1 In Arbeit, 2 done
        const char *name;
        // Points into demo, which has to outlive the table.
        const QString *assignee;
        const char *priority;
        int startIn;
        // Length including the first day, so 1 means that the task starts and is due on the same
        // day.
        int days;
        double hours;
    };
    const QString workshopSpace =
        insertSpace(db, demo.companyId, QStringLiteral("Werkstatt"),
                    QStringLiteral("Maschinen, Material und Abläufe der Werkstatt"));
    const QString ordersSpace =
        insertSpace(db, demo.companyId, QStringLiteral("Kundenaufträge"),
                    QStringLiteral("Aufträge unserer Kunden von der Planung bis zur Montage"));
    const QString officeSpace = insertSpace(db, demo.companyId, QStringLiteral("Verwaltung"),
                                            QStringLiteral("Büro, Buchhaltung und Personal"));
    // This space gets only its owner and neither columns nor projects, so the other two people
    // aren't members of it and its lists start out empty.
    putSpaceMember(db, officeSpace, demo.ownerId, QStringLiteral("owner"));
    // The first index is the space, 0 for orders and 1 for the workshop; the second follows the
    // numbering of SeedTask::column.
    QStringList columns[2];
    QStringList projects;
    int spaceIndex = 0;
    // The order matters: the position in this list becomes the first index of columns. Swapping
    // the two spaces would place tasks in columns of a space their project doesn't belong to.
    for (const QString &space : {ordersSpace, workshopSpace}) {
        putSpaceMember(db, space, demo.ownerId, QStringLiteral("owner"));
        putSpaceMember(db, space, demo.firstMemberId, QStringLiteral("admin"));
        putSpaceMember(db, space, demo.secondMemberId, QStringLiteral("member"));
        columns[spaceIndex].append(
            insertColumn(db, space, QStringLiteral("Backlog"), std::nullopt, 0, false));
        columns[spaceIndex].append(
            insertColumn(db, space, QStringLiteral("In Arbeit"), std::nullopt, 1, false));
        // The same done column spelt differently in each space; the dashboard adds them up.
        columns[spaceIndex].append(insertColumn(
            db, space, spaceIndex == 0 ? QStringLiteral("Erledigt") : QStringLiteral("erledigt"),
            std::nullopt, 2, true));
        ++spaceIndex;
    }
    // The order of these calls sets the project numbers used in the task tables, so a new project
    // belongs at the end.
    projects.append(insertProject(db, ordersSpace, QStringLiteral("Küche Schulz"),
                                  QStringLiteral("Einbauküche in Eiche, Montage vor Ort"),
                                  QStringLiteral("KS")));
    projects.append(insertProject(db, ordersSpace, QStringLiteral("Einbauschrank Meyer"),
                                  QStringLiteral("Dachschräge im Obergeschoss"),
                                  QStringLiteral("EM")));
    projects.append(insertProject(db, workshopSpace, QStringLiteral("Maschinenpflege"),
                                  std::nullopt, QStringLiteral("MP")));
    projects.append(insertProject(db, workshopSpace, QStringLiteral("Lager und Material"),
                                  QStringLiteral("Plattenlager, Kantenmaterial, Beschläge"),
                                  QStringLiteral("LM")));

    // The first five rows are addressed by position when the dependencies are made at the end.
    // Inserting a row before them, or reordering them, would link the wrong tasks.
    const SeedTask tasks[] = {
        {0, 2, "Aufmaß beim Kunden", &demo.ownerId, "high", -10, 1, 2},
        {0, 1, "Zeichnung und Angebot", &demo.ownerId, "high", -8, 5, 6},
        {0, 1, "Fronten zuschneiden", &demo.secondMemberId, "normal", -2, 4, 12},
        {0, 0, "Arbeitsplatte bestellen", &demo.firstMemberId, "normal", 1, 2, 1},
        {0, 0, "Montage vor Ort", &demo.secondMemberId, "high", 7, 2, 16},
        {1, 2, "Besichtigung Dachschräge", &demo.ownerId, "low", -6, 1, 2},
        {1, 1, "Korpusse fertigen", &demo.secondMemberId, "normal", -1, 5, 20},
        {1, 0, "Beschläge bestellen", &demo.firstMemberId, "low", 2, 1, 1},
        {1, 0, "Rechnung schreiben", &demo.firstMemberId, "normal", 12, 1, 1},
        {2, 1, "Formatkreissäge warten", &demo.secondMemberId, "normal", 0, 1, 3},
        {2, 0, "Absauganlage prüfen", &demo.ownerId, "low", 3, 1, 2},
        {2, 2, "Hobelmesser schärfen", &demo.secondMemberId, "low", -4, 1, 1},
        {3, 0, "Plattenlager neu ordnen", &demo.firstMemberId, "low", 5, 2, 4},
        {3, 0, "Kantenmaterial nachbestellen", &demo.firstMemberId, "normal", 2, 1, 1},
        {3, 1, "Inventur Beschläge", &demo.secondMemberId, "normal", -1, 3, 5},
        {3, 2, "Restholz sortieren", &demo.ownerId, "low", -7, 1, 2},
    };
    QStringList ids;
    // Runs on through all the groups of tasks below without starting again, so no two get the same
    // place: these 16 end at 16000, and the kitchen cards go on from 17000. Within any column the
    // tasks therefore appear in the order they were written.
    double order = 0;
    for (const SeedTask &seedTask : tasks) {
        TaskRow row;
        row.id = newId();
        row.projectId = projects[seedTask.project];
        // Projects 0 and 1 take the columns of the orders space, 2 and 3 those of the workshop:
        // project 2 with column 1 becomes columns[1][1].
        row.columnId = columns[seedTask.project >= 2 ? 1 : 0][seedTask.column];
        // The names contain umlauts and need UTF-8; the priorities are plain ASCII, so Latin-1 is
        // enough for them.
        row.name = QString::fromUtf8(seedTask.name);
        row.sortOrder = (order += 1000);
        row.priority = QString::fromLatin1(seedTask.priority);
        row.assignedTo = *seedTask.assignee;
        row.startDate = day(seedTask.startIn);
        // The first day counts, hence the minus one: a start at -8 with 5 days is due at -4.
        row.dueDate = day(seedTask.startIn + seedTask.days - 1);
        row.estimateHours = seedTask.hours;
        insertTask(db, row);
        ids.append(row.id);
    }
    // Enough cards in "Küche Schulz" for Backlog and In Arbeit to scroll, one of them overdue
    // and one done card that was due last year.
    struct KitchenCard {
        int column;
        const char *name;
        const char *priority;
        int dueIn;
        const char *tags;
    };
    const KitchenCard kitchen[] = {
        {0, "Lieferschein prüfen", "urgent", -3, "Holz,Montage"},
        {0, "Spüle auswählen", "normal", 4, ""},
        {0, "Elektriker anfragen", "high", 6, "Montage"},
        {0, "Geräteliste abgleichen", "low", 9, ""},
        {0, "Sockelleisten zuschneiden", "normal", 10, "Holz"},
        {0, "Beleuchtung planen", "low", 14, ""},
        {0, "Abfallentsorgung klären", "low", 15, ""},
        {1, "Korpusse verleimen", "high", 2, "Holz"},
        {1, "Schubkästen montieren", "normal", 3, ""},
        {1, "Griffleisten fräsen", "normal", 3, "Holz"},
        {1, "Hochschrank bohren", "high", 5, ""},
        {1, "Oberflächen ölen", "normal", 5, "Holz"},
        {1, "Lieferung planen", "low", 8, "Montage"},
        {2, "Altes Aufmaß archivieren", "low", -370, ""},
    };
    // Deals the cards out in turn to the owner, the first and the second member; the fourth card
    // goes to the owner again.
    int memberIndex = 0;
    for (const KitchenCard &card : kitchen) {
        TaskRow row;
        row.id = newId();
        row.projectId = projects[0];
        row.columnId = columns[0][card.column];
        row.name = QString::fromUtf8(card.name);
        row.sortOrder = (order += 1000);
        row.priority = QString::fromLatin1(card.priority);
        const QString *members[] = {&demo.ownerId, &demo.firstMemberId, &demo.secondMemberId};
        row.assignedTo = *members[memberIndex++ % 3];
        row.dueDate = day(card.dueIn);
        // Skipping empty parts matters for cards without tags: an empty text would otherwise split
        // into one empty tag. "Holz,Montage" gives two tags.
        row.tags = QString::fromUtf8(card.tags).split(u',', Qt::SkipEmptyParts);
        insertTask(db, row);
    }
    // Has no column, assignee or dates, which covers the case of a card that lies in no column of
    // the board.
    TaskRow loose;
    loose.id = newId();
    loose.projectId = projects[0];
    loose.name = QStringLiteral("Griffe mit Kunde abstimmen");
    loose.sortOrder = (order += 1000);
    loose.priority = QStringLiteral("low");
    insertTask(db, loose);
    // The gantt chart's odd cases: a due date alone, a start after the due date, work six weeks
    // out, a second done task per order, tags beside priorities.
    struct ChartTask {
        int project;
        int column;
        const char *name;
        const QString *assignee;
        const char *priority;
        std::optional<int> startIn;
        std::optional<int> dueIn;
        QStringList tags;
    };
    const ChartTask chartTasks[] = {
        {0, 0, "Elektroanschluss prüfen", &demo.firstMemberId, "urgent", std::nullopt, 10,
         {QStringLiteral("Elektro")}},
        {0, 0, "Spüle liefern lassen", &demo.ownerId, "normal", 20, 16,
         {QStringLiteral("Lieferung"), QStringLiteral("Einkauf")}},
        {0, 0, "Abnahme mit Kunde", &demo.ownerId, "low", 38, 40, {}},
        {0, 2, "Material bestellt", &demo.firstMemberId, "normal", -9, -7,
         {QStringLiteral("Einkauf")}},
        {1, 0, "Dachfenster ausmessen", &demo.secondMemberId, "high", std::nullopt, 4, {}},
        {1, 0, "Lack nachbestellen", &demo.firstMemberId, "low", 9, 6,
         {QStringLiteral("Einkauf")}},
        {1, 0, "Montage Einbauschrank", &demo.secondMemberId, "urgent", 24, 28,
         {QStringLiteral("Montage")}},
        {1, 2, "Angebot angenommen", &demo.ownerId, "normal", -12, -11, {}},
    };
    // Kept apart from ids, so that the positions there still match the first task table.
    QStringList chartIds;
    for (const ChartTask &chartTask : chartTasks) {
        TaskRow row;
        row.id = newId();
        row.projectId = projects[chartTask.project];
        // The first set of columns is fixed because this table uses only projects 0 and 1, both in
        // the orders space. A row for project 2 or 3 would need the choice made in the first loop.
        row.columnId = columns[0][chartTask.column];
        row.name = QString::fromUtf8(chartTask.name);
        row.sortOrder = (order += 1000);
        row.priority = QString::fromLatin1(chartTask.priority);
        row.assignedTo = *chartTask.assignee;
        // A missing start stays unset and is stored as NULL. It must not become 0, which would
        // mean today.
        if (chartTask.startIn)
            row.startDate = day(*chartTask.startIn);
        if (chartTask.dueIn)
            row.dueDate = day(*chartTask.dueIn);
        row.tags = chartTask.tags;
        insertTask(db, row);
        chartIds.append(row.id);
    }
    // Has a column but no assignee, priority, dates or tags, so it shows how a task looks with
    // little more than a name.
    TaskRow looseMeyer;
    looseMeyer.id = newId();
    looseMeyer.projectId = projects[1];
    looseMeyer.columnId = columns[0][1];
    looseMeyer.name = QStringLiteral("Farbton abstimmen");
    looseMeyer.sortOrder = (order += 1000);
    insertTask(db, looseMeyer);
    // A chain through the kitchen that is its critical path (measure, drawing, fronts, worktop,
    // fitting) and a check of the wiring beside it with days to spare.
    insertDependency(db, projects[0], ids[1], ids[0], QStringLiteral("fs"), 0);
    // The last argument is the lag in days, so the fronts keep a distance of two days to the
    // drawing.
    insertDependency(db, projects[0], ids[2], ids[1], QStringLiteral("fs"), 2);
    insertDependency(db, projects[0], ids[3], ids[2], QStringLiteral("ss"), 1);
    insertDependency(db, projects[0], ids[4], ids[3], QStringLiteral("ff"), 1);
    // The wiring check hangs on the measuring alone and no other task waits for it, so it forms a
    // side branch next to the chain.
    insertDependency(db, projects[0], chartIds[0], ids[0], QStringLiteral("fs"), 0);
    seedContent(store, demo);
}

} // namespace devserver::plantrail
