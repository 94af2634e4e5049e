// Appointments: planned for members by a manager, grouped when made together, booked by their
// user into a time entry, cancelled or deleted.
#include "devserver/dev_module.h"
#include "devserver/modules/appointments/gps_locations.h"
#include "devserver/modules/timetracking/timetracking_closing.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>

namespace devserver::appointments {

namespace {

// Upper bound on "repeat_count" for plain repetitions and for new series; updateSeries also passes
// it as the step limit of its loop. The error texts spell out 5000 themselves, so they have to
// change along with it.
constexpr qint64 kMaxRepeatCount = 5000;

// One row of the appointments table, passed by value between reading, changing and writing. An
// empty optional stands for NULL. A new field needs its place in createSchema, kColumns, readRow
// and insertRow, and in updateRow if it may change later.
struct AppointmentRow {
    QString id;
    std::optional<QString> groupId;
    std::optional<QString> departmentId;
    // Set when a series creates the row. updateRow does not write it, so only the SQL in
    // deleteSeries ever clears it.
    std::optional<QString> seriesId;
    QString companyId;
    QString userId;
    QString createdBy;
    // Start and end are texts made by utcText. They are compared as strings, here and in SQL, so
    // both sides of a comparison have to come from that same format.
    QString start;
    QString end;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    std::optional<QString> title;
    std::optional<QString> notes;
    std::optional<QString> gpsLocationId;
    bool locationRequired = false;
    // One of "planned", "booked" or "cancelled". Changing times or details, booking and deleting
    // all demand "planned"; cancelling refuses only "booked".
    QString status = QStringLiteral("planned");
    std::optional<QString> bookedTimeEntryId;
    std::optional<QString> bookedAt;
    std::optional<QString> cancelledAt;
    QString createdAt;
    QString updatedAt;
};

// Can run on an existing data folder: the tables are created only if they are absent, and the
// added column is looked up before the ALTER, which would fail on a second run.
void createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS appointments (
  id TEXT PRIMARY KEY,
  group_id TEXT,
  department_id TEXT,
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  created_by TEXT NOT NULL REFERENCES users(id),
  start TEXT NOT NULL,
  "end" TEXT NOT NULL,
  project_id TEXT,
  task_id TEXT,
  title TEXT,
  notes TEXT,
  gps_location_id TEXT,
  location_required INTEGER NOT NULL,
  status TEXT NOT NULL,
  booked_time_entry_id TEXT,
  booked_at TEXT,
  cancelled_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS appointment_series (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  created_by TEXT NOT NULL REFERENCES users(id),
  department_id TEXT,
  title TEXT,
  notes TEXT,
  start_date TEXT NOT NULL,
  start_time TEXT NOT NULL,
  duration_minutes INTEGER NOT NULL,
  repeat_every_days INTEGER NOT NULL,
  repeat_until TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS appointment_series_users (
  series_id TEXT NOT NULL REFERENCES appointment_series(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id),
  PRIMARY KEY (series_id, user_id)
);
)sql");
    // Data folders made before series existed gain the column in place.
    if (!db.prepare("SELECT 1 FROM pragma_table_info('appointments') WHERE name = 'series_id'").step())
        db.exec("ALTER TABLE appointments ADD COLUMN series_id TEXT");
    // The location tables belong to the same module, so their schema is set up here as well.
    gps::createSchema(db);
}

// Shared head of the appointment queries; callers append their WHERE directly, which is why the
// text ends in a space. The column order is the contract with readRow. "end" is quoted because it
// is an SQL keyword.
constexpr const char *kColumns =
    "SELECT id, group_id, department_id, company_id, user_id, created_by, start, \"end\", project_id, task_id, "
    "title, notes, gps_location_id, location_required, status, booked_time_entry_id, booked_at, cancelled_at, "
    "created_at, updated_at, series_id FROM appointments ";

// Reads by position, counted from 0 in the order of kColumns. Inserting a column in the middle of
// that list would silently shift every field after it, so new ones go to the end, as series_id
// did.
AppointmentRow readRow(const Statement &row)
{
    AppointmentRow a;
    a.id = row.text(0);
    a.groupId = row.optionalText(1);
    a.departmentId = row.optionalText(2);
    a.companyId = row.text(3);
    a.userId = row.text(4);
    a.createdBy = row.text(5);
    a.start = row.text(6);
    a.end = row.text(7);
    a.projectId = row.optionalText(8);
    a.taskId = row.optionalText(9);
    a.title = row.optionalText(10);
    a.notes = row.optionalText(11);
    a.gpsLocationId = row.optionalText(12);
    a.locationRequired = row.integer(13) != 0;
    a.status = row.text(14);
    a.bookedTimeEntryId = row.optionalText(15);
    a.bookedAt = row.optionalText(16);
    a.cancelledAt = row.optionalText(17);
    a.createdAt = row.text(18);
    a.updatedAt = row.text(19);
    a.seriesId = row.optionalText(20);
    return a;
}

// Binds count from 1, so the field that readRow takes from position 0 is bound at 1 and series_id,
// read at 20, is bound at 21. The caller fills in the id and both timestamps beforehand.
void insertRow(Database &db, const AppointmentRow &a)
{
    db.prepare("INSERT INTO appointments (id, group_id, department_id, company_id, user_id, created_by, start, "
               "\"end\", project_id, task_id, title, notes, gps_location_id, location_required, status, "
               "booked_time_entry_id, booked_at, cancelled_at, created_at, updated_at, series_id) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, a.id)
        .bind(2, a.groupId)
        .bind(3, a.departmentId)
        .bind(4, a.companyId)
        .bind(5, a.userId)
        .bind(6, a.createdBy)
        .bind(7, a.start)
        .bind(8, a.end)
        .bind(9, a.projectId)
        .bind(10, a.taskId)
        .bind(11, a.title)
        .bind(12, a.notes)
        .bind(13, a.gpsLocationId)
        .bind(14, qint64(a.locationRequired))
        .bind(15, a.status)
        .bind(16, a.bookedTimeEntryId)
        .bind(17, a.bookedAt)
        .bind(18, a.cancelledAt)
        .bind(19, a.createdAt)
        .bind(20, a.updatedAt)
        .bind(21, a.seriesId)
        .run();
}

// Writes back the changeable fields only. Company, user, creator, creation time and series are not
// in the statement, so altering them in the struct changes the answer sent to the client but not
// the stored row.
void updateRow(Database &db, const AppointmentRow &a)
{
    db.prepare("UPDATE appointments SET group_id = ?, department_id = ?, start = ?, \"end\" = ?, project_id = ?, "
               "task_id = ?, title = ?, notes = ?, gps_location_id = ?, location_required = ?, status = ?, "
               "booked_time_entry_id = ?, booked_at = ?, cancelled_at = ?, updated_at = ? WHERE id = ?")
        .bind(1, a.groupId)
        .bind(2, a.departmentId)
        .bind(3, a.start)
        .bind(4, a.end)
        .bind(5, a.projectId)
        .bind(6, a.taskId)
        .bind(7, a.title)
        .bind(8, a.notes)
        .bind(9, a.gpsLocationId)
        .bind(10, qint64(a.locationRequired))
        .bind(11, a.status)
        .bind(12, a.bookedTimeEntryId)
        .bind(13, a.bookedAt)
        .bind(14, a.cancelledAt)
        .bind(15, a.updatedAt)
        .bind(16, a.id)
        .run();
}

// The statement must select the name first and take the id and then the company as its parameters.
// Without an id no query is run; an id that is unknown or belongs to another company gives no name
// rather than an error.
std::optional<QString> nameIn(Database &db, const char *sql, const std::optional<QString> &id, const QString &companyId)
{
    if (!id)
        return std::nullopt;
    auto row = db.prepare(sql);
    row.bind(1, *id).bind(2, companyId);
    return row.step() ? std::optional(row.text(0)) : std::nullopt;
}

// Names of project, task and location are looked up when the answer is built and not stored with
// the appointment, so a renamed project shows its new name at once. The price is extra lookups for
// each appointment in a list.
Json appointmentJson(Store &store, const AppointmentRow &a)
{
    Database &db = store.db();
    return {
        {"id", str(a.id)},
        {"group_id", textOrNull(a.groupId)},
        {"series_id", textOrNull(a.seriesId)},
        {"department_id", textOrNull(a.departmentId)},
        {"company_id", str(a.companyId)},
        {"user_id", str(a.userId)},
        {"created_by", str(a.createdBy)},
        {"start", str(a.start)},
        {"end", str(a.end)},
        {"project_id", textOrNull(a.projectId)},
        {"task_id", textOrNull(a.taskId)},
        {"project_name",
         textOrNull(nameIn(db, "SELECT name FROM projects WHERE id = ? AND company_id = ?", a.projectId, a.companyId))},
        {"task_name", textOrNull(nameIn(db, "SELECT name FROM project_tasks WHERE id = ? AND company_id = ?", a.taskId,
                                        a.companyId))},
        {"title", textOrNull(a.title)},
        {"notes", textOrNull(a.notes)},
        {"gps_location_id", textOrNull(a.gpsLocationId)},
        {"gps_location_name", textOrNull(gps::nameOf(store, a.companyId, a.gpsLocationId))},
        {"location_required", a.locationRequired},
        {"status", str(a.status)},
        {"booked_time_entry_id", textOrNull(a.bookedTimeEntryId)},
        {"booked_at", textOrNull(a.bookedAt)},
        {"cancelled_at", textOrNull(a.cancelledAt)},
        {"created_at", str(a.createdAt)},
        {"updated_at", str(a.updatedAt)},
    };
}

// Starts from an explicit array, so that no rows give an empty list in the answer and not null.
// The order of the rows is kept.
Json listJson(Store &store, const QList<AppointmentRow> &rows)
{
    Json list = Json::array();
    for (const AppointmentRow &row : rows)
        list.push_back(appointmentJson(store, row));
    return list;
}

// Brings a timestamp to the UTC text that is stored and compared: 09:00 at offset +02:00 and
// 07:00Z become the same text. It does not check the parse itself; callers hand it what
// timestamp() returned from the body.
QString normalized(const QString &text)
{
    return utcText(QDateTime::fromString(text, Qt::ISODateWithMs));
}

// Counterpart of normalized() for query parameters. These arrive as raw text, so the parse is
// checked here and a bad value is answered with a 400 naming the parameter.
QString queryTime(const ApiCall &call, const char *key)
{
    const QDateTime time = QDateTime::fromString(call.requiredQuery(key), Qt::ISODateWithMs);
    if (!time.isValid())
        badRequest(key, "must be an ISO-8601 timestamp");
    return utcText(time);
}

/// The appointment of the company; 404 for an unknown id or one of another company.
AppointmentRow appointmentIn(Store &store, const QString &companyId, const QString &appointmentId)
{
    // The joined byte array is a temporary that lives until the end of this statement, long enough
    // for prepare to read it. Splitting the line and keeping only the pointer would leave it
    // dangling.
    auto row = store.db().prepare((QByteArray(kColumns) + "WHERE id = ? AND company_id = ?").constData());
    row.bind(1, appointmentId).bind(2, companyId);
    if (!row.step())
        throw ApiFailure(404, "Appointment not found");
    return readRow(row);
}

/// Its group, in start order; it alone without one.
QList<AppointmentRow> groupOf(Store &store, const AppointmentRow &appointment)
{
    // An ungrouped appointment is returned as the copy passed in, without another read. Callers
    // can therefore loop over the result in both cases without asking whether there is a group.
    if (!appointment.groupId)
        return {appointment};
    QList<AppointmentRow> group;
    auto rows = store.db().prepare((QByteArray(kColumns) + "WHERE group_id = ? AND company_id = ? ORDER BY start, user_id").constData());
    rows.bind(1, *appointment.groupId).bind(2, appointment.companyId);
    while (rows.step())
        group.append(readRow(rows));
    return group;
}

// The caller's membership is looked up even for the creator, because the role it yields decides
// for everybody else. A creator without a manager role may still change what they planned.
void requireCreatorOrManager(const ApiCall &call, const AppointmentRow &appointment)
{
    const QString role = requireMembership(call.store, call.callerId, appointment.companyId);
    if (appointment.createdBy != call.callerId && !isManagerRole(role))
        throw ApiFailure(403, "Only the creator or a manager may change this appointment");
}

// Answers 409 and names the present status in the detail, so the client can tell a booked
// appointment from a cancelled one.
void requirePlanned(const AppointmentRow &appointment)
{
    if (appointment.status != QLatin1String("planned"))
        throw ApiFailure(409, "Appointment is not planned", str(QStringLiteral("status: ") + appointment.status));
}

// Collects the users an appointment is for. Unless `listOnly` is set, a non-null "user_id" wins
// and "user_ids" is not looked at. The result is never empty, and each user in it has a role in
// the company; otherwise the request ends in a 400 or 403.
QStringList invitees(const ApiCall &call, const QString &companyId, bool listOnly)
{
    QStringList ids;
    if (!listOnly && has(call.body, "user_id") && !call.body["user_id"].is_null()) {
        ids.append(requiredText(call.body, "user_id"));
    } else {
        const auto list = call.body.find("user_ids");
        if (list == call.body.end() || !list->is_array())
            badRequest("user_ids", "must be a list of user ids");
        for (const Json &id : *list) {
            if (!id.is_string())
                badRequest("user_ids", "must be a list of user ids");
            // Ids from the list are trimmed, and blanks and repeats are dropped: "a", " a ", "b"
            // gives a and b. Callers insert one row per entry, so a repeat would plan the same
            // user twice.
            const QString userId = QString::fromStdString(id.get<std::string>()).trimmed();
            if (!userId.isEmpty() && !ids.contains(userId))
                ids.append(userId);
        }
    }
    if (ids.isEmpty())
        badRequest("user_ids", "must name at least one user");
    // The whole list is checked before the caller writes anything, so one stranger among the users
    // refuses the request as a whole.
    for (const QString &id : std::as_const(ids)) {
        if (!call.store.roleIn(id, companyId))
            throw ApiFailure(403, "The user is not a member of this company", str(id));
    }
    return ids;
}

/// The fields of the body that create and update_details share.
void readDetails(const ApiCall &call, AppointmentRow &a)
{
    // `a.companyId` has to be set before this runs, since the location is checked against it. Both
    // times are normalized first, which makes the string comparison below a comparison of
    // instants.
    a.start = normalized(timestamp(call.body, "start"));
    a.end = normalized(timestamp(call.body, "end"));
    // Equal times are refused too, so an appointment always has a length.
    if (a.end <= a.start)
        badRequest("end", "must lie after \"start\"");
    // These fields are assigned whatever the body holds, so on an update the previous values do
    // not survive by themselves; the client sends the full set.
    a.projectId = optionalText(call.body, "project_id");
    a.taskId = optionalText(call.body, "task_id");
    a.title = optionalText(call.body, "title");
    a.notes = optionalText(call.body, "notes");
    a.gpsLocationId = optionalText(call.body, "gps_location_id");
    // A blank location id counts as none. This must come before the lookup below, which would
    // otherwise reject it as an unknown location.
    if (a.gpsLocationId && a.gpsLocationId->trimmed().isEmpty())
        a.gpsLocationId.reset();
    if (a.gpsLocationId && !gps::nameOf(call.store, a.companyId, a.gpsLocationId))
        badRequest("gps_location_id", "must be a location of the company");
    // Without a location the requirement is dropped, whatever the client sent. Otherwise an
    // appointment could demand presence at a place it does not name, and book() would refuse it.
    a.locationRequired = flag(call.body, "location_required") && a.gpsLocationId;
    // Unlike the fields above, the department changes only when the key is sent. An update that
    // leaves it out keeps the department of the row it started from.
    if (has(call.body, "department_id"))
        a.departmentId = optionalText(call.body, "department_id");
}

Json listAppointments(const ApiCall &call)
{
    const QString userId = call.requiredQuery("user_id");
    const QString companyId = call.requiredQuery("company_id");
    const QString from = queryTime(call, "from");
    const QString to = queryTime(call, "to");
    // The caller needs a right over the user whose calendar is asked for; this is settled before
    // any appointment is read.
    requireRightOver(call.store, call.callerId, companyId, userId);
    // Finds every appointment that overlaps the window, not just those starting in it. For a
    // window from 08:00 to 12:00, one from 11:00 to 13:00 is listed, while one from 07:00 to 08:00
    // is not, because its end only touches the border.
    QByteArray sql = QByteArray(kColumns) + "WHERE user_id = ? AND company_id = ? AND start < ? AND \"end\" > ?";
    // Only the exact text "true" counts; any other value leaves cancelled appointments out.
    const bool withCancelled = call.query("include_cancelled") == QLatin1String("true");
    if (!withCancelled)
        sql += " AND status <> 'cancelled'";
    const QString departmentId = call.query("department_id");
    if (!departmentId.isEmpty())
        sql += " AND department_id = ?";
    // This condition has no placeholder, so it does not disturb the numbering of the binds. Sent
    // together with a department id it contradicts the condition above, and the list is empty.
    if (call.query("only_without_department") == QLatin1String("true"))
        sql += " AND department_id IS NULL";
    // The id breaks ties between equal starts, which keeps the order the same from one request to
    // the next.
    sql += " ORDER BY start, id";
    auto rows = call.store.db().prepare(sql.constData());
    // The window's end is bound before its beginning, as "start < ?" comes first in the statement.
    // Position 5 exists only if the department condition was added, hence the same test again
    // below.
    rows.bind(1, userId).bind(2, companyId).bind(3, to).bind(4, from);
    if (!departmentId.isEmpty())
        rows.bind(5, departmentId);
    QList<AppointmentRow> found;
    while (rows.step())
        found.append(readRow(rows));
    return {{"appointments", listJson(call.store, found)}};
}

// Membership in the company is enough to see the whole group, including invitations of other
// users.
Json groupAppointments(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    const AppointmentRow appointment = appointmentIn(call.store, companyId, call.requiredQuery("appointment_id"));
    return {{"appointments", listJson(call.store, groupOf(call.store, appointment))}};
}

// Creates one row per user and occurrence: three users and four repetitions make twelve rows. All
// input is checked before the transaction begins, and the rows come back in the order in which
// they were inserted.
Json createAppointments(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QStringList users = invitees(call, companyId, false);
    AppointmentRow base;
    base.companyId = companyId;
    base.createdBy = call.callerId;
    readDetails(call, base);
    // Shift entries carry a department key; they stay one per user, never grouped.
    const bool grouped = users.size() > 1 && !has(call.body, "department_id");
    // Without "repeat" there is a single occurrence. The step of seven days applies when a
    // repetition gives none.
    qint64 count = 1;
    qint64 everyDays = 7;
    if (flag(call.body, "repeat")) {
        const auto countValue = call.body.find("repeat_count");
        const auto daysValue = call.body.find("repeat_every_days");
        if (countValue == call.body.end() || !countValue->is_number_integer())
            badRequest("repeat_count", "must be a whole number");
        // A missing or null step keeps the weekly default, while a value of the wrong type or
        // below 1 is an error. With a step of 0 all occurrences would fall on the same day.
        if (daysValue != call.body.end() && !daysValue->is_null()) {
            if (!daysValue->is_number_integer() || daysValue->get<qint64>() < 1)
                badRequest("repeat_every_days", "must be a whole number of at least 1");
            everyDays = daysValue->get<qint64>();
        }
        // A count of zero or less is raised to 1, so a repeated request creates at least the first
        // occurrence. The upper limit is refused rather than cut down.
        count = std::max<qint64>(1, countValue->get<qint64>());
        if (count > kMaxRepeatCount)
            throw ApiFailure(400, "Too many repetitions", "repeat_count must not exceed 5000");
    }
    const QDateTime start = QDateTime::fromString(base.start, Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(base.end, Qt::ISODateWithMs);
    QList<AppointmentRow> created;
    Database &db = call.store.db();
    // All occurrences are written in one transaction, which keeps the plan together and spares a
    // commit for each of possibly thousands of rows.
    db.transaction([&] {
        for (qint64 occurrence = 0; occurrence < count; ++occurrence) {
            // Every occurrence gets a group id of its own. A group is thus the users of one date,
            // and moving or deleting it leaves the other dates alone.
            const std::optional<QString> groupId = grouped ? std::optional(newId()) : std::nullopt;
            for (const QString &userId : users) {
                AppointmentRow a = base;
                a.id = newId();
                a.groupId = groupId;
                a.userId = userId;
                // Occurrence 0 is the requested date itself; with a step of 7 the next ones lie 7
                // and 14 days later. Start and end move by the same number of days. Multiplying
                // from the base avoids carrying a running date.
                a.start = utcText(start.addDays(occurrence * everyDays));
                a.end = utcText(end.addDays(occurrence * everyDays));
                a.createdAt = a.updatedAt = nowText();
                insertRow(db, a);
                created.append(a);
            }
        }
    });
    return {{"appointments", listJson(call.store, created)}};
}

// Moves an appointment and keeps all its other details. The new times are taken from the body
// alone, so a client that changes only the end still has to send the start.
Json updateTime(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    AppointmentRow appointment = appointmentIn(call.store, companyId, requiredText(call.body, "appointment_id"));
    requireCreatorOrManager(call, appointment);
    requirePlanned(appointment);
    const QString start = normalized(timestamp(call.body, "start"));
    const QString end = normalized(timestamp(call.body, "end"));
    if (end <= start)
        badRequest("end", "must lie after \"start\"");
    // A group is one appointment for several users: it moves as a whole.
    Database &db = call.store.db();
    db.transaction([&] {
        // groupOf returns a list of its own, so `appointment` can be overwritten inside the loop.
        // Members are taken by copy because they are changed before being written.
        for (AppointmentRow member : groupOf(call.store, appointment)) {
            member.start = start;
            member.end = end;
            member.updatedAt = nowText();
            updateRow(db, member);
            // Picks up the new times for the answer, which describes only the appointment that was
            // addressed even if several rows moved.
            if (member.id == appointment.id)
                appointment = member;
        }
    });
    return appointmentJson(call.store, appointment);
}

// Replaces details and invitations of a whole group in one go. Remaining users keep their rows and
// ids, missing ones lose theirs and new ones get a row; the answer lists the kept rows first and
// then the added ones.
Json updateDetails(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const AppointmentRow appointment =
        appointmentIn(call.store, companyId, requiredText(call.body, "appointment_id"));
    requireCreatorOrManager(call, appointment);
    requirePlanned(appointment);
    // The list is the complete new set of invitees and not a change to it: whoever is left out is
    // removed. A single "user_id" is therefore not accepted here.
    const QStringList users = invitees(call, companyId, true);
    // Starting from the stored row supplies the company that readDetails needs and keeps the
    // department if the body does not mention one.
    AppointmentRow details = appointment;
    readDetails(call, details);
    QList<AppointmentRow> group = groupOf(call.store, appointment);
    // Looks for members that may not be removed before anything is written. A booked invitation
    // belongs to a time entry, and its row must not vanish from under it.
    for (const AppointmentRow &member : std::as_const(group)) {
        if (member.status != QLatin1String("planned") && !users.contains(member.userId))
            throw ApiFailure(409, "A booked or cancelled invitation cannot be removed", str(member.userId));
    }
    // The group id follows the number of users. Going from one user to two creates an id, going
    // from three to two keeps the old one, and going down to one clears it, so that a lone
    // appointment is not treated as a group.
    std::optional<QString> groupId = appointment.groupId;
    if (users.size() > 1 && !groupId)
        groupId = newId();
    if (users.size() < 2)
        groupId.reset();
    QList<AppointmentRow> result;
    Database &db = call.store.db();
    db.transaction([&] {
        for (const AppointmentRow &member : std::as_const(group)) {
            if (!users.contains(member.userId)) {
                db.prepare("DELETE FROM appointments WHERE id = ?").bind(1, member.id).run();
                continue;
            }
            // Shared details come from the request; identity, creator, status and booking come
            // from the member's own row. Leaving one of these out would give every member the
            // state of the addressed appointment.
            AppointmentRow kept = details;
            kept.id = member.id;
            kept.userId = member.userId;
            kept.createdBy = member.createdBy;
            kept.createdAt = member.createdAt;
            kept.status = member.status;
            kept.bookedTimeEntryId = member.bookedTimeEntryId;
            kept.bookedAt = member.bookedAt;
            kept.cancelledAt = member.cancelledAt;
            kept.groupId = groupId;
            kept.updatedAt = nowText();
            updateRow(db, kept);
            result.append(kept);
        }
        for (const QString &userId : users) {
            // Compared with the group as it was before the change, so users already handled by the
            // loop above are not inserted a second time.
            const bool known = std::any_of(group.cbegin(), group.cend(),
                                           [&](const AppointmentRow &member) { return member.userId == userId; });
            if (known)
                continue;
            AppointmentRow added = details;
            added.id = newId();
            added.userId = userId;
            // A newly invited user's row gets the original creator, not the caller. The creator's
            // right to change the appointment thus covers the new row too.
            added.createdBy = appointment.createdBy;
            added.status = QStringLiteral("planned");
            // The template is a copy of an existing appointment; a new invitation starts without
            // any trace of booking or cancellation.
            added.bookedTimeEntryId.reset();
            added.bookedAt.reset();
            added.cancelledAt.reset();
            added.groupId = groupId;
            added.createdAt = added.updatedAt = nowText();
            insertRow(db, added);
            result.append(added);
        }
    });
    return {{"appointments", listJson(call.store, result)}};
}

// Turns a planned appointment into a time entry. The entry takes its times, project, task and
// description from the body, so what was worked may differ from the plan; the appointment keeps
// its planned times and records only the booking.
Json book(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    AppointmentRow appointment = appointmentIn(call.store, companyId, requiredText(call.body, "appointment_id"));
    // Not even a manager can book for somebody else, as the entry is created in the name of the
    // invited user.
    if (appointment.userId != call.callerId)
        throw ApiFailure(403, "Only the invited user may book this appointment");
    requirePlanned(appointment);
    if (appointment.locationRequired)
        throw ApiFailure(409, "Appointment requires a location", "booking is only possible on a mobile device");
    const QString start = normalized(timestamp(call.body, "start"));
    const QString end = normalized(timestamp(call.body, "end"));
    if (end <= start)
        badRequest("end", "must lie after \"start\"");
    // Both texts are in the same UTC form, so this compares instants. Work can be booked once it
    // has ended, not ahead of time.
    if (end > nowText())
        throw ApiFailure(409, "End lies in the future");
    // Runs on the times to be booked, not the planned ones, and before the transaction, so that a
    // closed month stops the request with nothing written.
    timetracking::closing::refuseClosedMonths(call.store, companyId, start, end);
    // The id is drawn before writing because the time entry, the appointment and the answer all
    // refer to it.
    const QString entryId = newId();
    const std::optional<QString> projectId = optionalText(call.body, "project_id");
    const std::optional<QString> taskId = optionalText(call.body, "task_id");
    const std::optional<QString> description = optionalText(call.body, "description");
    const bool billable = flag(call.body, "billable");
    Database &db = call.store.db();
    // Entry and appointment change together. Separately, a failure in between could leave a time
    // entry whose appointment is still planned and could be booked again.
    db.transaction([&] {
        db.prepare("INSERT INTO time_entries (id, user_id, company_id, project_id, task_id, description, billable, "
                   "start, \"end\", updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind(1, entryId)
            .bind(2, appointment.userId)
            .bind(3, companyId)
            .bind(4, projectId)
            .bind(5, taskId)
            .bind(6, description)
            .bind(7, qint64(billable))
            .bind(8, start)
            .bind(9, end)
            .bind(10, nowText())
            .run();
        appointment.status = QStringLiteral("booked");
        appointment.bookedTimeEntryId = entryId;
        appointment.bookedAt = appointment.updatedAt = nowText();
        updateRow(db, appointment);
    });
    // Built from the values just written, without reading the row back. The answer names project
    // and task "company_project_id" and "company_task_id", unlike the columns of the table.
    const Json entry = {{"id", str(entryId)},     {"company_id", str(companyId)},
                        {"user_id", str(appointment.userId)},
                        {"start", str(start)},    {"end", str(end)},
                        {"company_project_id", textOrNull(projectId)},
                        {"company_task_id", textOrNull(taskId)},
                        {"description", textOrNull(description)},
                        {"billable", billable},   {"source_appointment_id", str(appointment.id)}};
    return {{"appointment", appointmentJson(call.store, appointment)}, {"time_entry", entry}};
}

// Cancels a single invitation; other members of its group stay as they are. It takes a manager, so
// having created the appointment is not enough, in contrast to deleting.
Json cancel(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    AppointmentRow appointment = appointmentIn(call.store, companyId, requiredText(call.body, "appointment_id"));
    if (appointment.status == QLatin1String("booked"))
        throw ApiFailure(409, "Appointment is already booked");
    // Cancelling again changes nothing and still succeeds. The time of the first cancellation is
    // kept.
    if (appointment.status != QLatin1String("cancelled")) {
        appointment.status = QStringLiteral("cancelled");
        appointment.cancelledAt = appointment.updatedAt = nowText();
        updateRow(call.store.db(), appointment);
    }
    return appointmentJson(call.store, appointment);
}

// Deletes the whole group of the addressed appointment. One booked or cancelled member is enough
// to refuse, and since all are checked first, nothing is deleted in that case.
Json deleteAppointment(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const AppointmentRow appointment =
        appointmentIn(call.store, companyId, requiredText(call.body, "appointment_id"));
    requireCreatorOrManager(call, appointment);
    const QList<AppointmentRow> group = groupOf(call.store, appointment);
    for (const AppointmentRow &member : group) {
        requirePlanned(member);
        // Looks at the link to a time entry independently of the status, so a row that carries one
        // is not deleted even while it says "planned".
        if (member.bookedTimeEntryId && !member.bookedTimeEntryId->trimmed().isEmpty())
            throw ApiFailure(409, "Appointment has a booking");
    }
    // Collects every id that went, since the client named only one appointment and has to remove
    // the others from its view too.
    Json deleted = Json::array();
    Database &db = call.store.db();
    db.transaction([&] {
        for (const AppointmentRow &member : group) {
            db.prepare("DELETE FROM appointments WHERE id = ?").bind(1, member.id).run();
            deleted.push_back(str(member.id));
        }
    });
    return {{"deleted_ids", deleted}};
}

// --- shift series: a pattern whose occurrences are ordinary appointments ----------------

struct SeriesPlan {
    // Has to be local time: insertOccurrences adds calendar days to it, and only in local time
    // does that keep the hour on the clock.
    QDateTime start; ///< local time of the first occurrence
    // Elapsed seconds between the two instants, not a difference of clock times.
    qint64 durationSecs = 0;
    qint64 everyDays = 1;
};

// Returned in order of user id, which need not be the order in which the client sent them.
QStringList seriesUsers(Database &db, const QString &seriesId)
{
    auto rows = db.prepare("SELECT user_id FROM appointment_series_users WHERE series_id = ? ORDER BY user_id");
    rows.bind(1, seriesId);
    QStringList ids;
    while (rows.step())
        ids << rows.text(0);
    return ids;
}

// Replaces the whole set by deleting and inserting again. The list must be free of repeats, as
// series and user form the primary key; invitees() sees to that. Both handlers call it inside
// their transaction, so no half-replaced set is left.
void setSeriesUsers(Database &db, const QString &seriesId, const QStringList &users)
{
    db.prepare("DELETE FROM appointment_series_users WHERE series_id = ?").bind(1, seriesId).run();
    for (const QString &userId : users)
        db.prepare("INSERT INTO appointment_series_users (series_id, user_id) VALUES (?, ?)")
            .bind(1, seriesId)
            .bind(2, userId)
            .run();
}

// For a series the step must be sent, whereas createAppointments falls back to seven days. The
// lower limit of 1 also lets insertOccurrences rely on dates that keep growing.
qint64 everyDaysOf(const Json &body)
{
    const auto value = body.find("repeat_every_days");
    if (value == body.end() || !value->is_number_integer() || value->get<qint64>() < 1)
        badRequest("repeat_every_days", "must be a whole number of at least 1");
    return value->get<qint64>();
}

/// The date part of "repeat_until" as sent: a local day, never shifted by a zone.
std::optional<QDate> untilOf(const Json &body)
{
    const std::optional<QString> text = optionalText(body, "repeat_until");
    if (!text)
        return std::nullopt;
    // Only the first ten characters are read: "2025-03-31T22:00:00Z" stays 31 March, though in a
    // zone east of UTC that instant may already be 1 April.
    const QDate date = QDate::fromString(text->left(10), Qt::ISODate);
    if (!date.isValid())
        badRequest("repeat_until", "must start with a date");
    return date;
}

/// One shift per user and occurrence from `first` on; occurrences step in local calendar days,
/// so a shift keeps its wall-clock time across summer time.
QList<AppointmentRow> insertOccurrences(Database &db, const AppointmentRow &base, const QStringList &users,
                                        const SeriesPlan &plan, qint64 count, const QDate &until,
                                        const QString &notBefore)
{
    // Returns only what it inserted; skipped occurrences do not appear. It opens no transaction,
    // so the callers wrap it in theirs.
    QList<AppointmentRow> created;
    for (qint64 k = 0; k < count; ++k) {
        // Each start is counted from the first one, so steps do not build on each other. With a
        // step of 2, `k` = 3 lies six days after the first.
        const QDateTime start = plan.start.addDays(k * plan.everyDays);
        // The last day itself still belongs to the series. Leaving the loop is right because later
        // occurrences can only lie further on.
        if (start.date() > until)
            break;
        const QString startText = utcText(start);
        // Occurrences before the limit are skipped but still use up a step of `count`. A new
        // series passes an empty QString, before which no text sorts, so nothing is skipped there.
        if (startText < notBefore)
            continue;
        for (const QString &userId : users) {
            AppointmentRow a = base;
            a.id = newId();
            // Shifts of several users at the same time stay separate appointments, so one can be
            // moved or deleted without the others.
            a.groupId.reset();
            a.userId = userId;
            a.start = startText;
            // The end is the start plus elapsed time. A shift of 28800 seconds from 22:00 usually
            // ends at 06:00, but at 07:00 on the night the clocks go forward.
            a.end = utcText(start.addSecs(plan.durationSecs));
            a.createdAt = a.updatedAt = nowText();
            insertRow(db, a);
            created.append(a);
        }
    }
    return created;
}

// Clears the part of a series that is still open. Booked and cancelled shifts stay whatever their
// date, and so do planned ones that began before `from`.
void deletePlannedFrom(Database &db, const QString &seriesId, const QString &from)
{
    db.prepare("DELETE FROM appointments WHERE series_id = ? AND status = 'planned' AND start >= ?")
        .bind(1, seriesId)
        .bind(2, from)
        .run();
}

// The little that handlers need from a stored series; its end date serves updateSeries when the
// request sends none.
struct SeriesRecord {
    QString companyId;
    std::optional<QString> repeatUntil;
};

// Also serves as the check that a series belongs to the company. getSeries and deleteSeries call
// it for the 404 alone and ignore the result.
SeriesRecord seriesIn(Database &db, const QString &companyId, const QString &seriesId)
{
    auto row = db.prepare("SELECT company_id, repeat_until FROM appointment_series WHERE id = ? AND company_id = ?");
    row.bind(1, seriesId).bind(2, companyId);
    if (!row.step())
        throw ApiFailure(404, "Series not found");
    return {row.text(0), row.optionalText(1)};
}

// Stores the pattern and all its shifts at once; the shifts are not generated later on demand.
// "start" and "end" in the body describe the first occurrence, from which the pattern's date, time
// and length are derived.
Json createSeries(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QStringList users = invitees(call, companyId, true);
    AppointmentRow base;
    base.companyId = companyId;
    base.createdBy = call.callerId;
    readDetails(call, base);
    const auto countValue = call.body.find("repeat_count");
    // Stricter than createAppointments: the count must be present and at least 1, and is not
    // raised silently.
    if (countValue == call.body.end() || !countValue->is_number_integer() || countValue->get<qint64>() < 1)
        badRequest("repeat_count", "must be a whole number of at least 1");
    const qint64 count = countValue->get<qint64>();
    if (count > kMaxRepeatCount)
        throw ApiFailure(400, "Too many repetitions", "repeat_count must not exceed 5000");
    SeriesPlan plan;
    // base.start holds UTC text, so it is turned back into local time before days are counted from
    // it.
    plan.start = QDateTime::fromString(base.start, Qt::ISODateWithMs).toLocalTime();
    plan.durationSecs = plan.start.secsTo(QDateTime::fromString(base.end, Qt::ISODateWithMs));
    plan.everyDays = everyDaysOf(call.body);
    // The first occurrence counts as one, hence count - 1 steps. Five shifts every 7 days from 6
    // January end 28 days later, on 3 February. Stored as "repeat_until", this date later takes
    // the place of the count.
    const QDate last = plan.start.date().addDays((count - 1) * plan.everyDays);
    const QString seriesId = newId();
    base.seriesId = seriesId;
    QList<AppointmentRow> created;
    Database &db = call.store.db();
    db.transaction([&] {
        // The series row comes first because the user rows written next refer to it by a foreign
        // key.
        db.prepare("INSERT INTO appointment_series (id, company_id, created_by, department_id, title, notes, start_date, "
                   "start_time, duration_minutes, repeat_every_days, repeat_until, created_at, updated_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind(1, seriesId)
            .bind(2, companyId)
            .bind(3, call.callerId)
            .bind(4, base.departmentId)
            .bind(5, base.title)
            .bind(6, base.notes)
            .bind(7, plan.start.date().toString(Qt::ISODate))
            .bind(8, plan.start.time().toString(QStringLiteral("HH:mm:ss")))
            .bind(9, plan.durationSecs / 60)
            .bind(10, plan.everyDays)
            .bind(11, last.toString(Qt::ISODate))
            .bind(12, nowText())
            .bind(13, nowText())
            .run();
        setSeriesUsers(db, seriesId, users);
        // Count and last day describe the same end here, so both limits of the loop agree.
        created = insertOccurrences(db, base, users, plan, count, last, QString());
    });
    return {{"appointments", listJson(call.store, created)}};
}

Json getSeries(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    const QString seriesId = call.requiredQuery("series_id");
    Database &db = call.store.db();
    // Called for its 404 only. It must stay ahead of the query below, which selects by id alone
    // and does not look at the company.
    seriesIn(db, companyId, seriesId);
    auto row = db.prepare("SELECT id, company_id, created_by, department_id, title, notes, start_date, start_time, "
                          "duration_minutes, repeat_every_days, repeat_until, created_at, updated_at "
                          "FROM appointment_series WHERE id = ?");
    row.bind(1, seriesId);
    row.step();
    // The series table has no columns for project, task and location, so these keys carry fixed
    // values; the shifts themselves may hold such details.
    const Json series = {{"id", str(row.text(0))},
                         {"company_id", str(row.text(1))},
                         {"created_by", str(row.text(2))},
                         {"department_id", textOrNull(row.optionalText(3))},
                         {"title", textOrNull(row.optionalText(4))},
                         {"notes", textOrNull(row.optionalText(5))},
                         {"project_id", nullptr},
                         {"task_id", nullptr},
                         {"gps_location_id", nullptr},
                         {"location_required", false},
                         {"start_date", str(row.text(6))},
                         {"start_time", str(row.text(7))},
                         {"duration_minutes", row.integer(8)},
                         {"repeat_every_days", row.integer(9)},
                         {"repeat_until", textOrNull(row.optionalText(10))},
                         {"created_at", str(row.text(11))},
                         {"updated_at", str(row.text(12))}};
    Json users = Json::array();
    for (const QString &id : seriesUsers(db, seriesId))
        users.push_back(str(id));
    return {{"series", series}, {"user_ids", users}};
}

// Rewrites the future of a series. Planned shifts from now on are deleted and created anew from
// the sent pattern, with new ids and the caller as their creator; earlier shifts and booked or
// cancelled ones remain as they are.
Json updateSeries(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString seriesId = requiredText(call.body, "series_id");
    Database &db = call.store.db();
    const SeriesRecord record = seriesIn(db, companyId, seriesId);
    const QStringList users = invitees(call, companyId, true);
    AppointmentRow base;
    base.companyId = companyId;
    base.createdBy = call.callerId;
    readDetails(call, base);
    base.seriesId = seriesId;
    SeriesPlan plan;
    plan.start = QDateTime::fromString(base.start, Qt::ISODateWithMs).toLocalTime();
    plan.durationSecs = plan.start.secsTo(QDateTime::fromString(base.end, Qt::ISODateWithMs));
    plan.everyDays = everyDaysOf(call.body);
    const std::optional<QDate> sent = untilOf(call.body);
    // A date in the request wins over the stored one. If neither exists, parsing gives an invalid
    // date and the request is refused, because without an end the series would run up to the step
    // limit.
    const QDate until = sent ? *sent : QDate::fromString(record.repeatUntil.value_or(QString()), Qt::ISODate);
    if (!until.isValid())
        badRequest("repeat_until", "is needed for a series without one");
    // Taken once and used for deleting, inserting and the update time. With two readings of the
    // clock, a shift starting between them could be kept and created again, or lost.
    const QString now = nowText();
    QList<AppointmentRow> created;
    db.transaction([&] {
        deletePlannedFrom(db, seriesId, now);
        // Steps are counted from the sent start, but only those from now on are inserted. For a
        // daily 07:00 shift starting Monday, changed on Wednesday at noon, the first new row is
        // Thursday's. The count is just a ceiling; normally `until` ends the loop.
        created = insertOccurrences(db, base, users, plan, kMaxRepeatCount, until, now);
        db.prepare("UPDATE appointment_series SET department_id = ?, title = ?, notes = ?, start_date = ?, "
                   "start_time = ?, duration_minutes = ?, repeat_every_days = ?, repeat_until = ?, updated_at = ? "
                   "WHERE id = ?")
            .bind(1, base.departmentId)
            .bind(2, base.title)
            .bind(3, base.notes)
            .bind(4, plan.start.date().toString(Qt::ISODate))
            .bind(5, plan.start.time().toString(QStringLiteral("HH:mm:ss")))
            .bind(6, plan.durationSecs / 60)
            .bind(7, plan.everyDays)
            .bind(8, until.toString(Qt::ISODate))
            .bind(9, now)
            .bind(10, seriesId)
            .run();
        setSeriesUsers(db, seriesId, users);
    });
    return {{"appointments", listJson(call.store, created)}};
}

// Removes the pattern and its open shifts. Past, booked and cancelled shifts remain as ordinary
// appointments.
Json deleteSeries(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString seriesId = requiredText(call.body, "series_id");
    Database &db = call.store.db();
    seriesIn(db, companyId, seriesId);
    db.transaction([&] {
        // Must run before the link is cleared below, since it finds the shifts by their series id.
        deletePlannedFrom(db, seriesId, nowText());
        // What stays (past or booked shifts) no longer points at a series that is gone.
        db.prepare("UPDATE appointments SET series_id = NULL WHERE series_id = ?").bind(1, seriesId).run();
        // The user rows refer to the series, so they go before the row they point to.
        db.prepare("DELETE FROM appointment_series_users WHERE series_id = ?").bind(1, seriesId).run();
        db.prepare("DELETE FROM appointment_series WHERE id = ?").bind(1, seriesId).run();
    });
    return {{"ok", true}};
}

void seedShifts(Store &store, const DemoCompany &demo, const QDate &monday)
{
    Database &db = store.db();
    const QString notes = QStringLiteral("__vrk_shift__\nTor 2 aufschließen");
    // Jonas: a daily early-shift series over this week and next whose weekend days were taken
    // out, as a planner does by hand; Miriam: one late shift on Thursday.
    const QString seriesId = newId();
    // Eleven days after a Monday is the Friday of the following week.
    const QDate last = monday.addDays(11);
    // Start time and length are written out here: 480 minutes from 07:00 match the shifts from 7
    // to 15 o'clock inserted below. Changing one means changing the other.
    db.prepare("INSERT INTO appointment_series (id, company_id, created_by, department_id, title, notes, start_date, "
               "start_time, duration_minutes, repeat_every_days, repeat_until, created_at, updated_at) "
               "VALUES (?, ?, ?, NULL, ?, ?, ?, '07:00:00', 480, 1, ?, ?, ?)")
        .bind(1, seriesId)
        .bind(2, demo.companyId)
        .bind(3, demo.ownerId)
        .bind(4, QStringLiteral("Frühschicht"))
        .bind(5, notes)
        .bind(6, monday.toString(Qt::ISODate))
        .bind(7, last.toString(Qt::ISODate))
        .bind(8, nowText())
        .bind(9, nowText())
        .run();
    setSeriesUsers(db, seriesId, {demo.secondMemberId});
    // Days 0 to 11 cover two working weeks and the weekend between them. Saturday and Sunday are
    // skipped, which leaves ten shifts.
    for (int day = 0; day < 12; ++day) {
        const QDate date = monday.addDays(day);
        if (date.dayOfWeek() > 5)
            continue;
        AppointmentRow a;
        a.id = newId();
        a.seriesId = seriesId;
        a.companyId = demo.companyId;
        a.userId = demo.secondMemberId;
        a.createdBy = demo.ownerId;
        // Built in local time and then converted, so the demo shows 07:00 on the clock whatever
        // the offset of the day.
        a.start = utcText(QDateTime(date, QTime(7, 0)));
        a.end = utcText(QDateTime(date, QTime(15, 0)));
        a.title = QStringLiteral("Frühschicht");
        a.notes = notes;
        a.createdAt = a.updatedAt = nowText();
        insertRow(db, a);
    }
    AppointmentRow late;
    late.id = newId();
    late.companyId = demo.companyId;
    late.userId = demo.ownerId;
    late.createdBy = demo.ownerId;
    late.start = utcText(QDateTime(monday.addDays(3), QTime(14, 0)));
    late.end = utcText(QDateTime(monday.addDays(3), QTime(22, 0)));
    late.title = QStringLiteral("Spätschicht");
    late.notes = QStringLiteral("__vrk_shift__");
    late.createdAt = late.updatedAt = nowText();
    insertRow(db, late);
}

// Demo data is laid out relative to today, so that a freshly seeded calendar has appointments in
// the current and the next week.
void seed(Store &store, const DemoCompany &demo)
{
    // Comes first because the team meeting below stores the returned location id.
    const QString workshop = gps::seed(store, demo);
    Database &db = store.db();
    const QDate today = QDate::currentDate();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. On a Wednesday two days are taken off, on
    // a Sunday six, so the week just ending still counts as the current one.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    // Starts at yesterday and steps back over the weekend: on a Monday it gives the Friday before.
    // The booked example thereby lies in the past, as book() demands of real bookings.
    QDate lastWorkday = today.addDays(-1);
    while (lastWorkday.dayOfWeek() > 5)
        lastWorkday = lastWorkday.addDays(-1);
    // Compact form of an example: hours are local, and a null `notes` leaves the field empty. More
    // than one user makes it a group.
    struct Seeded {
        QStringList users;
        QDate day;
        int fromHour;
        int toHour;
        const char *title;
        const char *notes;
        const char *status;
        bool atWorkshop;
    };
    const Seeded appointments[] = {
        {{demo.ownerId, demo.secondMemberId}, monday.addDays(3), 10, 12, "Kundentermin Schulz", "Küche abnehmen", "planned", false},
        {{demo.ownerId, demo.firstMemberId, demo.secondMemberId}, monday.addDays(7), 9, 10, "Teambesprechung", nullptr, "planned", true},
        {{demo.firstMemberId}, monday.addDays(4), 14, 15, "Steuerberater", "Unterlagen Quartal mitnehmen", "planned", false},
        {{demo.secondMemberId}, monday.addDays(2), 13, 14, "Holzlieferung", nullptr, "cancelled", false},
        {{demo.secondMemberId}, lastWorkday, 7, 8, "Aufmaß Meyer", nullptr, "booked", false},
    };
    for (const Seeded &seeded : appointments) {
        // One id per example, drawn outside the loop over users so that all of its rows share it.
        const std::optional<QString> groupId = seeded.users.size() > 1 ? std::optional(newId()) : std::nullopt;
        for (const QString &userId : seeded.users) {
            AppointmentRow a;
            a.id = newId();
            a.groupId = groupId;
            a.companyId = demo.companyId;
            a.userId = userId;
            a.createdBy = demo.ownerId;
            a.start = utcText(QDateTime(seeded.day, QTime(seeded.fromHour, 0)));
            a.end = utcText(QDateTime(seeded.day, QTime(seeded.toHour, 0)));
            a.title = QString::fromUtf8(seeded.title);
            if (seeded.notes)
                a.notes = QString::fromUtf8(seeded.notes);
            if (seeded.atWorkshop) {
                a.gpsLocationId = workshop;
                a.locationRequired = true;
            }
            a.status = QString::fromLatin1(seeded.status);
            a.createdAt = a.updatedAt = nowText();
            if (a.status == QLatin1String("cancelled"))
                a.cancelledAt = a.updatedAt;
            // Does by hand what book() does, but from the planned times. The time entry is written
            // along with it, so the link in the appointment leads to a real row.
            if (a.status == QLatin1String("booked")) {
                auto project = db.prepare("SELECT id FROM projects WHERE company_id = ? AND name = ?");
                project.bind(1, demo.companyId).bind(2, QStringLiteral("Einbauschrank Meyer"));
                // If no project of that name exists, the booking is still made, just without a
                // project in both the appointment and the entry.
                if (project.step())
                    a.projectId = project.text(0);
                a.bookedTimeEntryId = newId();
                a.bookedAt = a.updatedAt;
                db.prepare("INSERT INTO time_entries (id, user_id, company_id, project_id, task_id, description, "
                           "billable, start, \"end\", updated_at) VALUES (?, ?, ?, ?, NULL, ?, 1, ?, ?, ?)")
                    .bind(1, *a.bookedTimeEntryId)
                    .bind(2, userId)
                    .bind(3, demo.companyId)
                    .bind(4, a.projectId)
                    .bind(5, *a.title)
                    .bind(6, a.start)
                    .bind(7, a.end)
                    .bind(8, a.updatedAt)
                    .run();
            }
            insertRow(db, a);
        }
    }
    seedShifts(store, demo, monday);
}

// The location routes are appended to the module's own, so a single registration serves both.
std::vector<DevRoute> allRoutes()
{
    std::vector<DevRoute> routes{
        {"GET", "timetracking/appointments/list", &listAppointments},
        {"GET", "timetracking/appointments/group", &groupAppointments},
        {"POST", "timetracking/appointments/create", &createAppointments},
        {"POST", "timetracking/appointments/update", &updateTime},
        {"POST", "timetracking/appointments/update_details", &updateDetails},
        {"POST", "timetracking/appointments/book", &book},
        {"POST", "timetracking/appointments/cancel", &cancel},
        {"POST", "timetracking/appointments/delete", &deleteAppointment},
        {"POST", "timetracking/appointment_series/create", &createSeries},
        {"GET", "timetracking/appointment_series/get", &getSeries},
        {"POST", "timetracking/appointment_series/update", &updateSeries},
        {"POST", "timetracking/appointment_series/delete", &deleteSeries},
    };
    for (DevRoute &route : gps::routes())
        routes.push_back(std::move(route));
    return routes;
}

// Named after the time tracking so that its seed runs later and finds the projects to book on.
const bool registered = registerDevModule({"timetracking_appointments", &createSchema, &seed, allRoutes()});

} // namespace

} // namespace devserver::appointments
