// Bookings of the time tracking, the punch clock, and the projects and tasks to book on.
#include "devserver/dev_module.h"
#include "devserver/modules/timetracking/timetracking_closing.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>

#include <algorithm>

namespace devserver::timetracking {

namespace {

// Keeps finished bookings in time_entries and a person's open clock-in in running_entries, and
// moves a row from the second table to the first at clock-out. The write handlers read their
// fields and check the caller's right before they change a row; TimeEntryRow carries the data
// between these steps and entryJson turns it into the answer. Times are stored in one UTC text
// form, so SQL and C++ compare them as strings. Clock-in and create run through once, which adds
// replay by key. A static registration hands the schema, the seed and the routes to the server.
struct TimeEntryRow {
    QString id;
    QString userId;
    QString companyId;
    // Unset for work booked on no project; requireKnownProject then refuses a task as well.
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    std::optional<QString> description;
    bool billable = false;
    // A text in the stored UTC form, filled by normalized or nowText and compared as a string, so
    // a value in another form would sort wrongly.
    QString start;
    // Empty while the entry is running.
    QString end;
};

// Creates what is absent and leaves existing tables alone, so a column added here does not reach a
// table that already exists.
void createSchema(Database &db)
{
    // UNIQUE (user_id, company_id) in running_entries lets a person have one open entry per
    // company, so two companies can each have one. project_id and task_id have no foreign key in
    // the two entry tables; the handlers check them with requireKnownProject. The route is part of
    // the primary key of request_keys, so the same key text may serve a clock-in and a create.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS time_entries (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  company_id TEXT NOT NULL REFERENCES companies(id),
  project_id TEXT,
  task_id TEXT,
  description TEXT,
  billable INTEGER NOT NULL,
  start TEXT NOT NULL,
  "end" TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
-- One person's bookings in a range, without reading every booking of the store.
CREATE INDEX IF NOT EXISTS time_entries_by_user ON time_entries (user_id, company_id, start);
CREATE TABLE IF NOT EXISTS running_entries (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  company_id TEXT NOT NULL REFERENCES companies(id),
  project_id TEXT,
  task_id TEXT,
  description TEXT,
  billable INTEGER NOT NULL,
  start TEXT NOT NULL,
  UNIQUE (user_id, company_id)
);
CREATE TABLE IF NOT EXISTS request_keys (
  route TEXT NOT NULL,
  caller_id TEXT NOT NULL REFERENCES users(id),
  user_id TEXT NOT NULL,
  company_id TEXT NOT NULL,
  key TEXT NOT NULL,
  answer TEXT NOT NULL,
  PRIMARY KEY (route, caller_id, user_id, company_id, key)
);
CREATE TABLE IF NOT EXISTS projects (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS project_tasks (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  name TEXT NOT NULL
);
)sql");
    closing::createSchema(db);
}

// Binds project, task, description, billable, start, end and the write time from `first` on.
void bindBooking(Statement &statement, int first, const TimeEntryRow &entry)
{
    // The order here must match the columns of both statements that use it: insertEntry passes 4
    // and fills parameters 4 to 10, updateEntry passes 1 and fills 1 to 7, which leaves 8 for the
    // id. The write time is taken here and is not part of the row the caller holds.
    statement.bind(first, entry.projectId)
        .bind(first + 1, entry.taskId)
        .bind(first + 2, entry.description)
        .bind(first + 3, qint64(entry.billable))
        .bind(first + 4, entry.start)
        .bind(first + 5, entry.end)
        .bind(first + 6, nowText());
}

// Expects a complete row with its id. Rights, project and closed months are the caller's to check,
// which lets the seed write bookings directly.
void insertEntry(Database &db, const TimeEntryRow &entry)
{
    auto insert = db.prepare("INSERT INTO time_entries (id, user_id, company_id, project_id, task_id, description, "
                             "billable, start, \"end\", updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, entry.id).bind(2, entry.userId).bind(3, entry.companyId);
    bindBooking(insert, 4, entry);
    insert.run();
}

// Finds the row by id alone. user_id and company_id are not in the SET list, so an update cannot
// move an entry to another person or company.
void updateEntry(Database &db, const TimeEntryRow &entry)
{
    auto update = db.prepare("UPDATE time_entries SET project_id = ?, task_id = ?, description = ?, billable = ?, "
                             "start = ?, \"end\" = ?, updated_at = ? WHERE id = ?");
    bindBooking(update, 1, entry);
    update.bind(8, entry.id);
    update.run();
}

// Does not regard who asks: changeEntry and deleteEntry compare the user and company of the result
// themselves before they use it.
std::optional<TimeEntryRow> entry(Database &db, const QString &entryId)
{
    auto row = db.prepare("SELECT id, user_id, company_id, project_id, task_id, description, billable, start, \"end\" "
                          "FROM time_entries WHERE id = ?");
    row.bind(1, entryId);
    if (!row.step())
        return std::nullopt;
    // The column numbers follow the SELECT list, counted from 0, and the braces fill TimeEntryRow
    // in its declared order. runningEntry and listEntries rely on the same order, so a field added
    // in the middle has to be added in all three.
    return TimeEntryRow{row.text(0), row.text(1), row.text(2), row.optionalText(3), row.optionalText(4),
                        row.optionalText(5), row.integer(6) != 0, row.text(7), row.text(8)};
}

// Finds at most one row, because running_entries holds a user and company pair once.
std::optional<TimeEntryRow> runningEntry(Database &db, const QString &userId, const QString &companyId)
{
    auto row = db.prepare("SELECT id, user_id, company_id, project_id, task_id, description, billable, start "
                          "FROM running_entries WHERE user_id = ? AND company_id = ?");
    row.bind(1, userId).bind(2, companyId);
    if (!row.step())
        return std::nullopt;
    return TimeEntryRow{row.text(0), row.text(1), row.text(2), row.optionalText(3), row.optionalText(4),
                        row.optionalText(5), row.integer(6) != 0, row.text(7), QString()};
}

// The name of a project or task of the company; none for an unknown id or one of another company.
std::optional<QString> nameIn(Database &db, const char *sql, const std::optional<QString> &id, const QString &companyId)
{
    if (!id)
        return std::nullopt;
    // The caller's SQL must take the id as its first parameter and the company as its second, and
    // select the name as its first column.
    auto row = db.prepare(sql);
    row.bind(1, *id).bind(2, companyId);
    return row.step() ? std::optional(row.text(0)) : std::nullopt;
}

/// The project and task names a list has looked up, by id: a year of a person's bookings names the
/// same few hundreds over and over.
struct EntryNames {
    // A stored empty optional records that the lookup found nothing, so an unknown id is not
    // queried again.
    QHash<QString, std::optional<QString>> projects;
    QHash<QString, std::optional<QString>> tasks;
};

// Without a cache or an id it goes straight to nameIn. The cache key is the id without the
// company, so one cache must not span companies: a miss recorded for one would be answered for the
// other.
std::optional<QString> cachedName(QHash<QString, std::optional<QString>> *cache, Database &db, const char *sql,
                                  const std::optional<QString> &id, const QString &companyId)
{
    if (!cache || !id)
        return nameIn(db, sql, id, companyId);
    if (const auto known = cache->constFind(*id); known != cache->cend())
        return *known;
    const std::optional<QString> name = nameIn(db, sql, id, companyId);
    cache->insert(*id, name);
    return name;
}

/// A booking as every path answers it; a running one (no end) has no "end". `names` caches the
/// lookups over the bookings of one company.
Json entryJson(Database &db, const TimeEntryRow &entry, EntryNames *names = nullptr)
{
    Json json = {{"id", str(entry.id)}, {"company_id", str(entry.companyId)}, {"user_id", str(entry.userId)},
                 {"start", str(entry.start)}};
    if (!entry.end.isEmpty())
        json["end"] = str(entry.end);
    json["company_project_id"] = textOrNull(entry.projectId);
    // The name is looked up under the entry's own company; where none is found, the answer still
    // carries the id, with null as the name.
    json["company_project"] = textOrNull(
        cachedName(names ? &names->projects : nullptr, db, "SELECT name FROM projects WHERE id = ? AND company_id = ?",
                   entry.projectId, entry.companyId));
    json["company_task_id"] = textOrNull(entry.taskId);
    json["company_task"] = textOrNull(
        cachedName(names ? &names->tasks : nullptr, db, "SELECT name FROM project_tasks WHERE id = ? AND company_id = ?",
                   entry.taskId, entry.companyId));
    json["description"] = textOrNull(entry.description);
    json["billable"] = entry.billable;
    json["source_appointment_id"] = nullptr;
    return json;
}

// One form for every stored time, so that texts compare as times.
QString normalized(const QString &text)
{
    // Offsets are converted, so 10:00+02:00 and 08:00Z give the same text. Validity is not checked
    // here, unlike in queryTime; readBooking passes in what timestamp has read.
    return utcText(QDateTime::fromString(text, Qt::ISODateWithMs));
}

// Brings a query time into the form of the stored ones, since listEntries compares them in SQL. A
// text that does not parse is refused before it can get into that comparison.
QString queryTime(const ApiCall &call, const char *key)
{
    const QDateTime time = QDateTime::fromString(call.requiredQuery(key), Qt::ISODateWithMs);
    if (!time.isValid())
        badRequest(key, "must be an ISO-8601 timestamp");
    return utcText(time);
}

// A project's id and the ids of its tasks in the order of the names given to seedProject, so that
// a booking can name a task by index: with Aufmaß, Fertigung and Montage, index 2 is Montage.
struct Seeded {
    QString id;
    QList<QString> tasks;
};

Seeded seedProject(Database &db, const QString &companyId, const char *name, std::initializer_list<const char *> tasks)
{
    Seeded project{newId(), {}};
    // The project is inserted first, because the rows of project_tasks refer to it.
    db.prepare("INSERT INTO projects (id, company_id, name) VALUES (?, ?, ?)")
        .bind(1, project.id)
        .bind(2, companyId)
        .bind(3, QString::fromUtf8(name))
        .run();
    for (const char *task : tasks) {
        project.tasks.append(newId());
        db.prepare("INSERT INTO project_tasks (id, company_id, project_id, name) VALUES (?, ?, ?, ?)")
            .bind(1, project.tasks.last())
            .bind(2, companyId)
            .bind(3, project.id)
            .bind(4, QString::fromUtf8(task))
            .run();
    }
    return project;
}

// This month's evening work on a project whose name needs cleaning for file and sheet names,
// by all three members; one description a spreadsheet would read as a formula; one overnight.
void seedExportMonth(Database &db, const DemoCompany &demo)
{
    const Seeded weber = seedProject(db, demo.companyId, "Umbau Praxis Weber / 2. OG", {"Abbruch", "Trockenbau"});
    const QDate today = QDate::currentDate();
    QDate day(today.year(), today.month(), 1);
    // Moves on to the first working day: if the 1st is a Saturday, two steps lead to Monday the
    // 3rd. That day may still lie ahead of today.
    while (day.dayOfWeek() > 5)
        day = day.addDays(1);
    // The hours are local time. They start at 17, and the daytime bookings in seed end by 16, so
    // both can fall on one day without overlap.
    const struct {
        const QString &user;
        int task;
        int fromHour;
        int toHour;
        const char *text;
    } evening[] = {
        {demo.ownerId, 0, 17, 19, "Abbruch Trennwand"},
        {demo.firstMemberId, 1, 17, 20, "=Wandflächen laut Aufmaß"},
        {demo.secondMemberId, 1, 17, 19, "Ständerwerk stellen"},
    };
    for (const auto &booking : evening)
        insertEntry(db, {newId(), booking.user, demo.companyId, weber.id, weber.tasks.value(booking.task),
                         QString::fromUtf8(booking.text), true, utcText(QDateTime(day, QTime(booking.fromHour, 0))),
                         utcText(QDateTime(day, QTime(booking.toHour, 0)))});
    insertEntry(db, {newId(), demo.secondMemberId, demo.companyId, weber.id, weber.tasks.value(1),
                     QStringLiteral("Nachtarbeit Estrich"), true, utcText(QDateTime(day, QTime(22, 0))),
                     utcText(QDateTime(day.addDays(1), QTime(2, 0)))});
}

// Fills the demo company through insertEntry, past the checks of the request handlers, and calls
// closing::seed at the end, when the booking of the month to close is already in place.
void seed(Store &store, const DemoCompany &demo)
{
    Database &db = store.db();
    const Seeded kitchen = seedProject(db, demo.companyId, "Küche Schulz", {"Aufmaß", "Fertigung", "Montage"});
    const Seeded cupboard = seedProject(db, demo.companyId, "Einbauschrank Meyer", {"Planung", "Fertigung", "Montage"});
    const Seeded workshop = seedProject(db, demo.companyId, "Werkstatt intern", {"Maschinenpflege", "Aufräumen"});

    // Working days of last week and of this week up to today, for all three members, so that
    // the current week holds bookings on every day; nobody is left clocked in.
    const QDate today = QDate::currentDate();
    // dayOfWeek counts Monday as 1, so on a Thursday this goes back 3 + 7 = 10 days to the Monday
    // of the week before, and on a Monday it goes back 7.
    const QDate lastMonday = today.addDays(-(today.dayOfWeek() - 1) - 7);
    struct Booking {
        const QString &user;
        const Seeded &project;
        int task;
        int fromHour;
        int toHour;
        const char *text;
        bool billable;
    };
    // One person's block of a working day per row, repeated for the dates below. Blocks of the
    // same person must not overlap: the owner has 8 to 12 and 13 to 16, the second member 7 to 12
    // and 13 to 16.
    const Booking day[] = {
        {demo.ownerId, kitchen, 0, 8, 12, "Aufmaß beim Kunden", true},
        {demo.ownerId, workshop, 0, 13, 16, "Werkstattplanung", false},
        {demo.firstMemberId, workshop, 1, 9, 15, "Büro und Abrechnung", false},
        {demo.secondMemberId, cupboard, 1, 7, 12, "Korpusse zuschneiden", true},
        {demo.secondMemberId, kitchen, 2, 13, 16, "Montage Küchenzeile", true},
    };
    // On a Wednesday this gives five dates of last week and three of this week, so 8 dates with
    // five bookings each. lastMonday plus 6 is last week's Sunday, so a Friday after it belongs to
    // this week.
    for (QDate date = lastMonday; date <= today; date = date.addDays(1)) {
        // This week's Friday stays free: on every day of the week, one working day of it has room
        // for a booking of its own.
        if (date.dayOfWeek() > 5 || (date.dayOfWeek() == 5 && date > lastMonday.addDays(6)))
            continue;
        for (const Booking &booking : day)
            insertEntry(db, {newId(), booking.user, demo.companyId, booking.project.id,
                             booking.project.tasks.value(booking.task), QString::fromUtf8(booking.text),
                             booking.billable, utcText(QDateTime(date, QTime(booking.fromHour, 0))),
                             utcText(QDateTime(date, QTime(booking.toHour, 0)))});
    }
    // A night shift over midnight, on last week's Wednesday.
    const QDate night = lastMonday.addDays(2);
    // Lies between this member's daytime blocks, which end at 16 on Wednesday and start again at 7
    // on Thursday.
    insertEntry(db, {newId(), demo.secondMemberId, demo.companyId, cupboard.id, cupboard.tasks.value(2),
                     QStringLiteral("Nachtmontage Einbauschrank"), true, utcText(QDateTime(night, QTime(22, 0))),
                     utcText(QDateTime(night.addDays(1), QTime(2, 0)))});
    // The owner's booking in the closed month (the month before last), which stays read-only.
    const QDate closedDay = QDate(today.addMonths(-2).year(), today.addMonths(-2).month(), 10);
    // addMonths carries over the year, so in January the day is 10 November of the year before.
    // The 10th is far enough from both ends of the month that the change to UTC cannot move the
    // booking into a neighbouring one.
    insertEntry(db, {newId(), demo.ownerId, demo.companyId, kitchen.id, kitchen.tasks.value(0),
                     QStringLiteral("Abnahme beim Kunden"), true, utcText(QDateTime(closedDay, QTime(9, 0))),
                     utcText(QDateTime(closedDay, QTime(12, 0)))});
    seedExportMonth(db, demo);
    closing::seed(store, demo);
}

/// The entry's project and task must be the company's, the task one of the project.
void requireKnownProject(Database &db, const QString &companyId, const TimeEntryRow &entry)
{
    // Both ids are optional, and an entry with neither passes without a query.
    if (entry.projectId) {
        auto project = db.prepare("SELECT 1 FROM projects WHERE id = ? AND company_id = ?");
        project.bind(1, *entry.projectId).bind(2, companyId);
        if (!project.step())
            badRequest("project_id", "names no project of this company");
    }
    if (entry.taskId) {
        // With no project given, IS compares with NULL where = would give no result at all;
        // project_tasks.project_id is NOT NULL, so no row matches and a task without its project
        // is refused.
        auto task = db.prepare("SELECT 1 FROM project_tasks WHERE id = ? AND company_id = ? AND project_id IS ?");
        task.bind(1, *entry.taskId).bind(2, companyId).bind(3, entry.projectId);
        if (!task.step())
            badRequest("task_id", "names no task of the entry's project");
    }
}

// Fills the fields of a time entry that create and update share.
void readBooking(const Json &body, TimeEntryRow &entry)
{
    // An update replaces the whole booking: what optionalText yields for a member left out
    // overwrites the stored value. clockOut differs, as it asks has first and keeps the running
    // entry's value.
    entry.projectId = optionalText(body, "project_id");
    entry.taskId = optionalText(body, "task_id");
    entry.description = optionalText(body, "description");
    entry.billable = flag(body, "billable");
    entry.start = normalized(timestamp(body, "start"));
    entry.end = normalized(timestamp(body, "end"));
    // Both texts are in the stored form here, so < compares times. Equal times pass, which allows
    // a booking of no length.
    if (entry.end < entry.start)
        badRequest("end", "must not lie before \"start\"");
}

// user_id names the person booked for, who may be someone other than the caller; requireRightOver
// decides on that. The checks come before insertEntry, so a refused request writes no entry.
Json createEntry(const ApiCall &call)
{
    TimeEntryRow entry;
    entry.userId = requiredText(call.body, "user_id");
    entry.companyId = requiredText(call.body, "company_id");
    readBooking(call.body, entry);
    requireRightOver(call.store, call.callerId, entry.companyId, entry.userId);
    requireKnownProject(call.store.db(), entry.companyId, entry);
    // Has to follow readBooking, which brings both times into the UTC form that refuseClosedMonths
    // expects.
    closing::refuseClosedMonths(call.store, entry.companyId, entry.start, entry.end);
    entry.id = newId();
    insertEntry(call.store.db(), entry);
    return entryJson(call.store.db(), entry);
}

Json changeEntry(const ApiCall &call)
{
    const QString userId = requiredText(call.body, "user_id");
    const QString entryId = requiredText(call.body, "entry_id");
    const QString companyId = requiredText(call.body, "company_id");
    TimeEntryRow changed;
    readBooking(call.body, changed);
    requireRightOver(call.store, call.callerId, companyId, userId);
    requireKnownProject(call.store.db(), companyId, changed);
    // The right was checked for the company and user named in the body, so the stored entry must
    // belong to the same two. Otherwise a right over one person would reach another person's
    // entry. A mismatch gets the same 404 as an unknown id.
    const auto stored = entry(call.store.db(), entryId);
    if (!stored || stored->companyId != companyId || stored->userId != userId)
        throw ApiFailure(404, "Time entry not found");
    // The old range keeps a booking from being taken out of a closed month, the new range keeps it
    // from being moved into one. With March closed, a move from March to April is refused, and so
    // is one from April to March.
    closing::refuseClosedMonths(call.store, companyId, stored->start, stored->end);
    closing::refuseClosedMonths(call.store, companyId, changed.start, changed.end);
    // changed was read from the body and has no identity yet; updateEntry needs the id, and
    // entryJson needs the user and company as well.
    changed.id = stored->id;
    changed.userId = stored->userId;
    changed.companyId = stored->companyId;
    updateEntry(call.store.db(), changed);
    return entryJson(call.store.db(), changed);
}

// Takes the company from the stored entry, not from the body, so the entry has to be read before
// requireRightOver can be asked.
Json deleteEntry(const ApiCall &call)
{
    const QString userId = requiredText(call.body, "user_id");
    const QString entryId = requiredText(call.body, "entry_id");
    const auto stored = entry(call.store.db(), entryId);
    // An entry of a company the caller does not belong to is not shown to exist.
    if (!stored || stored->userId != userId || !call.store.roleIn(call.callerId, stored->companyId))
        throw ApiFailure(404, "Time entry not found");
    requireRightOver(call.store, call.callerId, stored->companyId, userId);
    closing::refuseClosedMonths(call.store, stored->companyId, stored->start, stored->end);
    call.store.db().prepare("DELETE FROM time_entries WHERE id = ?").bind(1, entryId).run();
    return {{"ok", true}};
}

Json listEntries(const ApiCall &call)
{
    const QString userId = call.requiredQuery("user_id");
    const QString companyId = call.requiredQuery("company_id");
    const QString from = queryTime(call, "from");
    const QString to = queryTime(call, "to");
    requireRightOver(call.store, call.callerId, companyId, userId);
    Database &db = call.store.db();
    QList<TimeEntryRow> entries;
    // Tests for overlap, not containment: a shift from 22:00 to 02:00 is listed for both days it
    // touches, while a booking that ends exactly at "from" or starts exactly at "to" is left out.
    auto rows = db.prepare("SELECT id, user_id, company_id, project_id, task_id, description, billable, start, \"end\" "
                           "FROM time_entries WHERE user_id = ? AND company_id = ? AND start < ? AND \"end\" > ?");
    rows.bind(1, userId).bind(2, companyId).bind(3, to).bind(4, from);
    while (rows.step())
        entries.append({rows.text(0), rows.text(1), rows.text(2), rows.optionalText(3), rows.optionalText(4),
                        rows.optionalText(5), rows.integer(6) != 0, rows.text(7), rows.text(8)});
    // A running entry lasts until now.
    if (auto running = runningEntry(db, userId, companyId); running && running->start < to && nowText() > from)
        entries.append(*running);
    // The SELECT has no ORDER BY and a running entry is appended last, so the order is made here.
    // The sort is stable and keeps a running entry behind a booking with the same start.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimeEntryRow &a, const TimeEntryRow &b) { return a.start < b.start; });
    Json list = Json::array();
    // One cache can serve the whole list, because both queries were bound to the same company.
    EntryNames names;
    for (const TimeEntryRow &entry : entries)
        list.push_back(entryJson(db, entry, &names));
    return {{"entries", list}};
}

Json running(const ApiCall &call)
{
    const QString userId = call.requiredQuery("user_id");
    const QString companyId = call.requiredQuery("company_id");
    requireRightOver(call.store, call.callerId, companyId, userId);
    const auto entry = runningEntry(call.store.db(), userId, companyId);
    // No running entry is a normal answer with null as "entry", not a failure.
    return {{"entry", entry ? entryJson(call.store.db(), *entry) : Json(nullptr)}};
}

Json clockIn(const ApiCall &call)
{
    TimeEntryRow entry;
    entry.userId = requiredText(call.body, "user_id");
    entry.companyId = requiredText(call.body, "company_id");
    entry.projectId = optionalText(call.body, "project_id");
    entry.taskId = optionalText(call.body, "task_id");
    entry.description = optionalText(call.body, "description");
    entry.billable = flag(call.body, "billable");
    requireRightOver(call.store, call.callerId, entry.companyId, entry.userId);
    requireKnownProject(call.store.db(), entry.companyId, entry);
    // Asked before the INSERT so that a second clock-in gets a 409; the UNIQUE pair of the table
    // would otherwise stop it as a database error. A running entry in another company does not
    // count.
    if (runningEntry(call.store.db(), entry.userId, entry.companyId))
        throw ApiFailure(409, "A time entry is already running");
    entry.id = newId();
    // The start comes from the server's clock; a start in the body is not read.
    entry.start = nowText();
    call.store.db()
        .prepare("INSERT INTO running_entries (id, user_id, company_id, project_id, task_id, description, billable, "
                 "start) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, entry.id)
        .bind(2, entry.userId)
        .bind(3, entry.companyId)
        .bind(4, entry.projectId)
        .bind(5, entry.taskId)
        .bind(6, entry.description)
        .bind(7, qint64(entry.billable))
        .bind(8, entry.start)
        .run();
    return entryJson(call.store.db(), entry);
}

Json clockOut(const ApiCall &call)
{
    const QString userId = requiredText(call.body, "user_id");
    const QString companyId = requiredText(call.body, "company_id");
    const auto entryId = optionalText(call.body, "entry_id");
    requireRightOver(call.store, call.callerId, companyId, userId);
    auto entry = runningEntry(call.store.db(), userId, companyId);
    // Without an entry_id, whatever runs is ended. With one, a client with an outdated view cannot
    // end a newer entry than the one it knows.
    if (!entry || (entryId && *entryId != entry->id))
        throw ApiFailure(409, "No running time entry");
    // Each field given replaces the running one's; null clears it.
    if (has(call.body, "project_id"))
        entry->projectId = optionalText(call.body, "project_id");
    if (has(call.body, "task_id"))
        entry->taskId = optionalText(call.body, "task_id");
    if (has(call.body, "description"))
        entry->description = optionalText(call.body, "description");
    if (has(call.body, "billable"))
        entry->billable = flag(call.body, "billable");
    // Checks the merged entry, not the body alone. If a task was set and the request changes only
    // the project, the old task does not belong to the new project and the request is refused; it
    // has to send task_id too, as a new id or null.
    requireKnownProject(call.store.db(), companyId, *entry);
    // If the clock was set back since clock-in, nowText can be smaller than the start. Taking the
    // larger keeps the end from lying before the start and gives a booking of no length.
    entry->end = std::max(nowText(), entry->start);
    Database &db = call.store.db();
    // Both writes belong together: a failed insert must not lose the running entry, and an entry
    // must not stand in both tables. The booking keeps the id it got at clock-in.
    db.transaction([&] {
        db.prepare("DELETE FROM running_entries WHERE id = ?").bind(1, entry->id).run();
        insertEntry(db, *entry);
    });
    return entryJson(db, *entry);
}

// A create or clock-in with an "Idempotency-Key" is made once: the same key again, from the
// same caller for the same user and company, answers what the first request made (marked
// "Idempotent-Replayed") and makes nothing, so a client may send a request whose answer it lost
// once more. Only a made entry keeps its key; a refused request leaves nothing behind. The entry
// and its key are written in one transaction: a store that cannot write (a full disk) answers
// 500 and keeps neither, so the request sent again makes the entry then.
ApiAnswer once(const ApiCall &call, const char *route, Json (*make)(const ApiCall &))
{
    const QString key = QString::fromUtf8(call.request.idempotencyKey);
    // Without a key the handler runs directly and its answer is not stored.
    if (key.isEmpty())
        return {200, make(call)};
    const QString userId = requiredText(call.body, "user_id");
    const QString companyId = requiredText(call.body, "company_id");
    // make checks the right as well, but a replay does not reach make. Without this check, a
    // caller who has lost the right since would still get the stored answer.
    requireRightOver(call.store, call.callerId, companyId, userId);
    Database &db = call.store.db();
    auto earlier = db.prepare("SELECT answer FROM request_keys WHERE route = ? AND caller_id = ? AND user_id = ? "
                              "AND company_id = ? AND key = ?");
    earlier.bind(1, QString::fromLatin1(route)).bind(2, call.callerId).bind(3, userId).bind(4, companyId).bind(5, key);
    // Sends the stored text as the raw body, so the Json member stays empty and the content type
    // is given here. The text dates from the first request: a replayed clock-in still looks
    // running after the entry has ended.
    if (earlier.step())
        return {200, {}, earlier.text(0).toUtf8(),
                {{"Content-Type", "application/json"}, {"Idempotent-Replayed", "true"}}};
    // make is clockIn or createEntry, and neither opens a transaction of its own. clockOut does,
    // so look at how Database::transaction nests before passing it to once.
    Json answer = db.transaction([&] {
        Json made = make(call);
        db.prepare("INSERT INTO request_keys (route, caller_id, user_id, company_id, key, answer) VALUES (?, ?, ?, ?, ?, ?)")
            .bind(1, QString::fromLatin1(route))
            .bind(2, call.callerId)
            .bind(3, userId)
            .bind(4, companyId)
            .bind(5, key)
            .bind(6, QString::fromStdString(made.dump()))
            .run();
        return made;
    });
    return {200, std::move(answer)};
}

Json listProjects(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    // Projects belong to the company and not to a person, so membership is enough here and
    // requireRightOver is not asked.
    requireMembership(call.store, call.callerId, companyId);
    Json projects = Json::array();
    auto rows = call.store.db().prepare("SELECT id, name FROM projects WHERE company_id = ? ORDER BY name");
    rows.bind(1, companyId);
    while (rows.step())
        projects.push_back({{"id", str(rows.text(0))}, {"name", str(rows.text(1))}});
    return {{"projects", projects}};
}

Json listTasks(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString projectId = call.requiredQuery("project_id");
    requireMembership(call.store, call.callerId, companyId);
    Json tasks = Json::array();
    // Filtering by company and project gives an empty list, not a failure, for an unknown project
    // or one of another company.
    auto rows = call.store.db().prepare(
        "SELECT id, name FROM project_tasks WHERE company_id = ? AND project_id = ? ORDER BY name");
    rows.bind(1, companyId).bind(2, projectId);
    while (rows.step())
        tasks.push_back({{"id", str(rows.text(0))}, {"name", str(rows.text(1))}});
    return {{"tasks", tasks}};
}

std::vector<DevRoute> allRoutes()
{
    // The two routes that make an entry leave the plain handler null and give a lambda instead,
    // because once answers with an ApiAnswer that can carry headers and stored text. The name
    // passed to once is stored with the key, so a changed name would no longer find earlier keys.
    std::vector<DevRoute> routes{
        {"GET", "timetracking/list", &listEntries},
        {"GET", "timetracking/running", &running},
        {"POST", "timetracking/clockin", nullptr,
         [](const ApiCall &call) { return once(call, "timetracking/clockin", &clockIn); }},
        {"POST", "timetracking/clockout", &clockOut},
        {"POST", "timetracking/create", nullptr,
         [](const ApiCall &call) { return once(call, "timetracking/create", &createEntry); }},
        {"PUT", "timetracking/update", &changeEntry},
        {"DELETE", "timetracking/delete", &deleteEntry},
        {"GET", "projects/list", &listProjects},
        {"GET", "tasks/list", &listTasks},
    };
    // The returned vector lives until the loop ends, so its elements can be moved out.
    for (DevRoute &route : closing::routes())
        routes.push_back(std::move(route));
    return routes;
}

// Runs while globals are initialised. allRoutes calls closing::routes from another source file,
// and the order of initialisation across files is not fixed, so that function must not depend on
// globals there that are set up at run time.
const bool registered = registerDevModule({"timetracking", &createSchema, &seed, allRoutes()});

} // namespace

} // namespace devserver::timetracking
