// Bookings of the time tracking.
#include "devserver/dev_module.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace devserver::timetracking {

namespace {

struct TimeEntryRow {
    QString id;
    QString userId;
    QString companyId;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    std::optional<QString> description;
    bool billable = false;
    QString start;
    QString end;
};

void createSchema(Database &db)
{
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
)sql");
}

// Binds project, task, description, billable, start, end and the write time from `first` on.
void bindBooking(Statement &statement, int first, const TimeEntryRow &entry)
{
    statement.bind(first, entry.projectId)
        .bind(first + 1, entry.taskId)
        .bind(first + 2, entry.description)
        .bind(first + 3, qint64(entry.billable))
        .bind(first + 4, entry.start)
        .bind(first + 5, entry.end)
        .bind(first + 6, nowText());
}

void insertEntry(Database &db, const TimeEntryRow &entry)
{
    auto insert = db.prepare("INSERT INTO time_entries (id, user_id, company_id, project_id, task_id, description, "
                             "billable, start, \"end\", updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, entry.id).bind(2, entry.userId).bind(3, entry.companyId);
    bindBooking(insert, 4, entry);
    insert.run();
}

void updateEntry(Database &db, const TimeEntryRow &entry)
{
    auto update = db.prepare("UPDATE time_entries SET project_id = ?, task_id = ?, description = ?, billable = ?, "
                             "start = ?, \"end\" = ?, updated_at = ? WHERE id = ?");
    bindBooking(update, 1, entry);
    update.bind(8, entry.id);
    update.run();
}

std::optional<TimeEntryRow> entry(Database &db, const QString &entryId)
{
    auto row = db.prepare("SELECT id, user_id, company_id, project_id, task_id, description, billable, start, \"end\" "
                          "FROM time_entries WHERE id = ?");
    row.bind(1, entryId);
    if (!row.step())
        return std::nullopt;
    return TimeEntryRow{row.text(0), row.text(1), row.text(2), row.optionalText(3), row.optionalText(4),
                        row.optionalText(5), row.integer(6) != 0, row.text(7), row.text(8)};
}

void seed(Store &store, const DemoCompany &demo)
{
    // A few bookings of the last working days, so the time-tracking screen is not empty.
    const QDate today = QDate::currentDate();
    struct Booking { const QString &user; int daysAgo; int fromHour; int toHour; const char *text; bool billable; };
    const Booking bookings[] = {
        {demo.ownerId, 1, 8, 12, "Angebot Küche Schulz", true},
        {demo.ownerId, 1, 13, 16, "Werkstattplanung", false},
        {demo.firstMemberId, 1, 9, 15, "Monatsabschluss vorbereiten", false},
        {demo.secondMemberId, 2, 7, 15, "Montage Einbauschrank", true},
    };
    for (const Booking &booking : bookings) {
        const QDate day = today.addDays(-booking.daysAgo);
        insertEntry(store.db(), {newId(), booking.user, demo.companyId, std::nullopt, std::nullopt,
                                 QString::fromUtf8(booking.text), booking.billable,
                                 utcText(QDateTime(day, QTime(booking.fromHour, 0))),
                                 utcText(QDateTime(day, QTime(booking.toHour, 0)))});
    }
}

Json entryJson(const TimeEntryRow &entry)
{
    return {{"id", str(entry.id)},
            {"user_id", str(entry.userId)},
            {"company_id", str(entry.companyId)},
            {"project_id", textOrNull(entry.projectId)},
            {"task_id", textOrNull(entry.taskId)},
            {"description", textOrNull(entry.description)},
            {"billable", entry.billable},
            {"start", str(entry.start)},
            {"end", str(entry.end)}};
}

// Fills the fields of a time entry that create and update share.
void readBooking(const Json &body, TimeEntryRow &entry)
{
    entry.projectId = optionalText(body, "project_id");
    entry.taskId = optionalText(body, "task_id");
    entry.description = optionalText(body, "description");
    entry.billable = flag(body, "billable");
    entry.start = timestamp(body, "start");
    entry.end = timestamp(body, "end");
    if (QDateTime::fromString(entry.end, Qt::ISODateWithMs) < QDateTime::fromString(entry.start, Qt::ISODateWithMs))
        badRequest("end", "must not lie before \"start\"");
}

Json createEntry(const ApiCall &call)
{
    TimeEntryRow entry;
    entry.userId = requiredText(call.body, "user_id");
    entry.companyId = requiredText(call.body, "company_id");
    readBooking(call.body, entry);
    requireRightOver(call.store, call.callerId, entry.companyId, entry.userId);
    entry.id = newId();
    insertEntry(call.store.db(), entry);
    return entryJson(entry);
}

Json changeEntry(const ApiCall &call)
{
    const QString userId = requiredText(call.body, "user_id");
    const QString entryId = requiredText(call.body, "entry_id");
    const QString companyId = requiredText(call.body, "company_id");
    TimeEntryRow changed;
    readBooking(call.body, changed);
    requireRightOver(call.store, call.callerId, companyId, userId);
    const auto stored = entry(call.store.db(), entryId);
    if (!stored || stored->companyId != companyId || stored->userId != userId)
        throw ApiFailure(404, "Time entry not found");
    changed.id = stored->id;
    changed.userId = stored->userId;
    changed.companyId = stored->companyId;
    updateEntry(call.store.db(), changed);
    return entryJson(changed);
}

Json deleteEntry(const ApiCall &call)
{
    const QString userId = requiredText(call.body, "user_id");
    const QString entryId = requiredText(call.body, "entry_id");
    const auto stored = entry(call.store.db(), entryId);
    // An entry of a company the caller does not belong to is not shown to exist.
    if (!stored || stored->userId != userId || !call.store.roleIn(call.callerId, stored->companyId))
        throw ApiFailure(404, "Time entry not found");
    requireRightOver(call.store, call.callerId, stored->companyId, userId);
    call.store.db().prepare("DELETE FROM time_entries WHERE id = ?").bind(1, entryId).run();
    return {{"ok", true}};
}

const bool registered = registerDevModule({
    "timetracking",
    &createSchema,
    &seed,
    {
        {"POST", "timetracking/create", &createEntry},
        {"PUT", "timetracking/update", &changeEntry},
        {"DELETE", "timetracking/delete", &deleteEntry},
    },
});

} // namespace

} // namespace devserver::timetracking
