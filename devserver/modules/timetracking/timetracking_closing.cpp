// Month closing of the time tracking: settings, closed months, and the guard on bookings.
#include "devserver/modules/timetracking/timetracking_closing.h"

#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace devserver::timetracking::closing {

namespace {

// A company without a row counts as "manual" with null times, so callers get the same four keys
// whether or not settings were ever saved.
Json settingsJson(Store &store, const QString &companyId)
{
    auto row = store.db().prepare(
        "SELECT mode, auto_day, auto_hour, auto_minute FROM closing_settings WHERE company_id = ?");
    row.bind(1, companyId);
    if (!row.step())
        return {{"mode", "manual"}, {"auto_day", nullptr}, {"auto_hour", nullptr}, {"auto_minute", nullptr}};
    // Tells NULL from zero: a stored auto_hour of 0 stays 0 (midnight), while an unset one becomes
    // null.
    auto number = [&](int column) { return row.optionalText(column) ? Json(row.integer(column)) : Json(nullptr); };
    return {{"mode", str(row.text(0))}, {"auto_day", number(1)}, {"auto_hour", number(2)}, {"auto_minute", number(3)}};
}

// Reads by position, so every SELECT passed in must list year, month, closed_at, closed_by, note
// in this order, and the row must already be stepped onto.
Json closedMonthJson(Statement &row)
{
    return {{"year", row.integer(0)},
            {"month", row.integer(1)},
            {"closed_at", str(row.text(2))},
            {"closed_by", textOrNull(row.optionalText(3))},
            {"note", textOrNull(row.optionalText(4))}};
}

// The existence of a row is the closed state; there is no flag. Closing inserts the row, reopening
// deletes it.
bool isClosed(Store &store, const QString &companyId, qint64 year, qint64 month)
{
    auto row = store.db().prepare("SELECT 1 FROM closed_months WHERE company_id = ? AND year = ? AND month = ?");
    row.bind(1, companyId).bind(2, year).bind(3, month);
    return row.step();
}

// An integer of the body within [min, max]; none when absent or null.
std::optional<qint64> boundedInteger(const Json &body, const char *key, qint64 min, qint64 max)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    // The type test must come first, since get() on a text would raise the JSON library's own
    // error instead of this 400. A number written as 5.0 is a float and is refused too.
    if (!it->is_number_integer() || it->get<qint64>() < min || it->get<qint64>() > max)
        throw ApiFailure(400, std::string("\"") + key + "\" must be an integer from " + std::to_string(min) + " to "
                                  + std::to_string(max));
    return it->get<qint64>();
}

// Turns the "none" of boundedInteger() into a refusal, so an absent key and an explicit null are
// treated alike. Dereferencing the value relies on badRequest() not returning.
qint64 requiredInteger(const Json &body, const char *key, qint64 min, qint64 max)
{
    const auto value = boundedInteger(body, key, min, max);
    if (!value)
        badRequest(key, "must be given");
    return *value;
}

void bindOptional(Statement &statement, int index, const std::optional<qint64> &value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bindNull(index);
}

Json getSettings(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    // Reading takes membership only; the three changing handlers below call requireManager()
    // instead.
    requireMembership(call.store, call.callerId, companyId);
    Json months = Json::array();
    // The limit counts closed months, not calendar months: 60 rows span five years if every month
    // was closed, and more if there are gaps.
    auto rows = call.store.db().prepare(
        "SELECT year, month, closed_at, closed_by, note FROM closed_months WHERE company_id = ? "
        "ORDER BY year DESC, month DESC LIMIT 60");
    rows.bind(1, companyId);
    while (rows.step())
        months.push_back(closedMonthJson(rows));
    return {{"company_id", str(companyId)}, {"settings", settingsJson(call.store, companyId)}, {"closed_months", months}};
}

Json setSettings(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString mode = requiredText(call.body, "mode");
    if (mode != u"manual" && mode != u"auto")
        badRequest("mode", "must be \"manual\" or \"auto\"");
    // The ranges are checked in either mode, and before the manager check, so a malformed body is
    // answered first.
    const auto day = boundedInteger(call.body, "auto_day", 1, 31);
    const auto hour = boundedInteger(call.body, "auto_hour", 0, 23);
    const auto minute = boundedInteger(call.body, "auto_minute", 0, 59);
    requireManager(call.store, call.callerId, companyId);
    // Replaces the whole row, keyed by company_id. An auto value left out of the body is stored as
    // NULL rather than kept, so callers must send each value they want to retain.
    auto upsert = call.store.db().prepare(
        "INSERT OR REPLACE INTO closing_settings (company_id, mode, auto_day, auto_hour, auto_minute) "
        "VALUES (?, ?, ?, ?, ?)");
    upsert.bind(1, companyId).bind(2, mode);
    bindOptional(upsert, 3, day);
    bindOptional(upsert, 4, hour);
    bindOptional(upsert, 5, minute);
    upsert.run();
    return {{"company_id", str(companyId)}, {"settings", settingsJson(call.store, companyId)}};
}

Json closeMonth(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const qint64 year = requiredInteger(call.body, "year", 1970, 9999);
    const qint64 month = requiredInteger(call.body, "month", 1, 12);
    const auto note = optionalText(call.body, "note");
    requireManager(call.store, call.callerId, companyId);
    // Answers a repeated close with a clear 409 before the insert would run into the table's
    // primary key.
    if (isClosed(call.store, companyId, year, month))
        throw ApiFailure(409, "The month is already closed");
    call.store.db()
        .prepare("INSERT INTO closed_months (company_id, year, month, closed_at, closed_by, note) VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, companyId)
        .bind(2, year)
        .bind(3, month)
        .bind(4, nowText())
        .bind(5, call.callerId)
        .bind(6, note)
        .run();
    // Reads the stored row back so the answer has the same shape as the entries of closed_months
    // in getSettings().
    auto row = call.store.db().prepare(
        "SELECT year, month, closed_at, closed_by, note FROM closed_months WHERE company_id = ? AND year = ? AND month = ?");
    row.bind(1, companyId).bind(2, year).bind(3, month);
    row.step();
    return {{"ok", true}, {"closed_month", closedMonthJson(row)}};
}

// Deleting the row also drops its note, closed_at and closed_by; closing the month again starts
// with fresh values.
Json reopenMonth(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const qint64 year = requiredInteger(call.body, "year", 1970, 9999);
    const qint64 month = requiredInteger(call.body, "month", 1, 12);
    requireManager(call.store, call.callerId, companyId);
    if (!isClosed(call.store, companyId, year, month))
        throw ApiFailure(409, "The month is not closed");
    call.store.db()
        .prepare("DELETE FROM closed_months WHERE company_id = ? AND year = ? AND month = ?")
        .bind(1, companyId)
        .bind(2, year)
        .bind(3, month)
        .run();
    return {{"ok", true}};
}

} // namespace

// The primary keys carry behaviour: company_id alone lets setSettings() replace a row, and
// company, year and month together allow one closing per month.
void createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS closing_settings (
  company_id TEXT PRIMARY KEY REFERENCES companies(id),
  mode TEXT NOT NULL,
  auto_day INTEGER,
  auto_hour INTEGER,
  auto_minute INTEGER
);
CREATE TABLE IF NOT EXISTS closed_months (
  company_id TEXT NOT NULL REFERENCES companies(id),
  year INTEGER NOT NULL,
  month INTEGER NOT NULL,
  closed_at TEXT NOT NULL,
  closed_by TEXT,
  note TEXT,
  PRIMARY KEY (company_id, year, month)
);
)sql");
}

void seed(Store &store, const DemoCompany &demo)
{
    // Two months back and four months back, each with its note; last month stays open to close.
    const QDate today = QDate::currentDate();
    const std::pair<int, const char *> closed[] = {{2, "Abgerechnet"}, {4, "Lohnabrechnung erledigt"}};
    for (const auto &[back, note] : closed) {
        // addMonths() crosses year ends, so in January two months back is November of the previous
        // year. It may also shorten the day, which does not matter as only year and month are
        // stored.
        const QDate month = today.addMonths(-back);
        store.db()
            .prepare("INSERT INTO closed_months (company_id, year, month, closed_at, closed_by, note) VALUES (?, ?, ?, ?, ?, ?)")
            .bind(1, demo.companyId)
            .bind(2, qint64(month.year()))
            .bind(3, qint64(month.month()))
            .bind(4, nowText())
            .bind(5, demo.ownerId)
            .bind(6, QString::fromUtf8(note))
            .run();
    }
}

std::vector<DevRoute> routes()
{
    return {
        {"GET", "timetracking/closing/settings/get", &getSettings},
        {"PUT", "timetracking/closing/settings/set", &setSettings},
        {"POST", "timetracking/closing/close_month", &closeMonth},
        {"POST", "timetracking/closing/reopen_month", &reopenMonth},
    };
}

// Throws a 409 at the first closed month the span touches, with both end months included;
// returning normally lets the booking go ahead.
void refuseClosedMonths(Store &store, const QString &companyId, const QString &start, const QString &end)
{
    // Months are the server's calendar months.
    const QDate first = QDateTime::fromString(start, Qt::ISODateWithMs).toLocalTime().date();
    // Converting to local time can move the month: 23:30 UTC on 31 January is already February on
    // a server one hour ahead.
    const QDate last = QDateTime::fromString(end, Qt::ISODateWithMs).toLocalTime().date();
    if (!first.isValid() || !last.isValid())
        return;
    // Starting on the 1st keeps the last month in the loop. From 31 January to 1 March it checks
    // January, February and March; stepping from the 31st would go to the end of February, then
    // past 1 March, and skip March.
    for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1))
        if (isClosed(store, companyId, month.year(), month.month()))
            throw ApiFailure(409, QStringLiteral("The month %1-%2 is closed")
                                      .arg(month.year())
                                      .arg(month.month(), 2, 10, QLatin1Char('0'))
                                      .toStdString());
}

} // namespace devserver::timetracking::closing
