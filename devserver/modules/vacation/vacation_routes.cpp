// Vacation and sick-note requests, cancellations of approved ones, yearly allowances and the
// members' working-time settings.
#include "devserver/dev_module.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QStringList>

namespace devserver::vacation {

namespace {

// Stands in when a member has no settings row, when the stored value is null, and when
// setMemberSettings gets no number of workdays.
constexpr int kDefaultWorkdays = 5;

// Gives YYYY-MM-DD with leading zeros, so that text order equals date order: "2025-09-30" sorts
// before "2025-10-01". The comparisons in checkRange and the ORDER BY start_date in requestList
// rely on this, since SQLite holds the days as text.
QString formatDay(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

// These paths answer a refused right with the bare word "forbidden".
QString member(Store &store, const QString &callerId, const QString &companyId)
{
    // Only the 403 gets a new text; a failure with another status keeps both its status and its
    // message.
    try {
        return requireMembership(store, callerId, companyId);
    } catch (const ApiFailure &failure) {
        if (failure.status == 403)
            throw ApiFailure(403, "forbidden");
        throw;
    }
}

// Membership is checked before the manager right, so a caller from outside the company is turned
// away by the first step.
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

// Several statements elsewhere lean on these constraints: the ON CONFLICT clauses in setAllowance
// and setMemberSettings need the UNIQUE and PRIMARY KEY on exactly their columns. The status
// columns have no CHECK, so the allowed words are kept by the code: a request is pending,
// approved, rejected or cancelled, a cancellation pending, approved or rejected. IF NOT EXISTS
// does not alter an existing table, so a new column would need its own ALTER.
void createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS vacation_requests (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  created_by TEXT NOT NULL,
  start_date TEXT NOT NULL,
  end_date TEXT NOT NULL,
  type TEXT NOT NULL,
  reason TEXT,
  status TEXT NOT NULL,
  decision_by TEXT,
  decision_at TEXT,
  decision_note TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS vacation_cancellations (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  request_id TEXT NOT NULL REFERENCES vacation_requests(id) ON DELETE CASCADE,
  requested_by TEXT NOT NULL,
  requested_at TEXT NOT NULL,
  note TEXT,
  status TEXT NOT NULL,
  decided_by TEXT,
  decided_at TEXT,
  decision_note TEXT
);
CREATE TABLE IF NOT EXISTS vacation_allowances (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  year INTEGER NOT NULL,
  allowance_days REAL NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (company_id, user_id, year)
);
CREATE TABLE IF NOT EXISTS vacation_member_settings (
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  monthly_work_hours REAL,
  workdays_per_week INTEGER,
  PRIMARY KEY (company_id, user_id)
);
)sql");
}

// The list is built on the first call and shared afterwards. typeOf compares with case, so
// "specialleave" is refused. A new type also needs adding to the error text there.
const QStringList &requestTypes()
{
    static const QStringList types{QStringLiteral("vacation"), QStringLiteral("specialLeave"), QStringLiteral("unpaid"),
                                   QStringLiteral("sick")};
    return types;
}

// One row of vacation_requests. The field order is the column order of kRequestColumns, and
// requestFrom, createRequest and seedRequest fill the struct by position. As most fields are
// strings, swapping two of them would still compile and put values in the wrong place. The
// optional fields are the nullable columns; the three decision fields stay empty while a request
// is pending.
struct RequestRow {
    QString id;
    QString companyId;
    QString userId;
    QString createdBy;
    QString startDate;
    QString endDate;
    QString type;
    std::optional<QString> reason;
    QString status;
    std::optional<QString> decisionBy;
    std::optional<QString> decisionAt;
    std::optional<QString> decisionNote;
    QString createdAt;
    QString updatedAt;
};

// The order must match the positions read in requestFrom. insertRequest spells out the same 14
// columns itself, so a new column has to be added in both places.
constexpr const char *kRequestColumns = "id, company_id, user_id, created_by, start_date, end_date, type, reason, "
                                        "status, decision_by, decision_at, decision_note, created_at, updated_at";

// `first` is the position of the id column, for a SELECT that puts other columns in front. With
// first = 2 the id is read from column 2 and updated_at from column 15. The statement must already
// stand on a row.
RequestRow requestFrom(const Statement &row, int first = 0)
{
    return {row.text(first),         row.text(first + 1),         row.text(first + 2),
            row.text(first + 3),     row.text(first + 4),         row.text(first + 5),
            row.text(first + 6),     row.optionalText(first + 7), row.text(first + 8),
            row.optionalText(first + 9), row.optionalText(first + 10), row.optionalText(first + 11),
            row.text(first + 12),    row.text(first + 13)};
}

// Looks up by id alone and does not check the company. Routes that take a request id from the body
// go through requestIn, which adds that check.
std::optional<RequestRow> findRequest(Database &db, const QString &requestId)
{
    // The joined text is a temporary that lives until the end of this statement, so its c_str()
    // may be used inside the call but not kept.
    auto row = db.prepare((std::string("SELECT ") + kRequestColumns + " FROM vacation_requests WHERE id = ?").c_str());
    row.bind(1, requestId);
    if (!row.step())
        return std::nullopt;
    return requestFrom(row);
}

// Tells whether the member's wish to cancel still awaits a decision. cancelOwn uses it to refuse a
// second one, and requestJson reports it to the client.
bool cancellationPending(Database &db, const QString &requestId)
{
    auto row = db.prepare("SELECT 1 FROM vacation_cancellations WHERE request_id = ? AND status = 'pending'");
    row.bind(1, requestId);
    return row.step();
}

// Joins the row with two things it does not hold: whether a cancellation is open, and the user's
// email and names. Both are looked up per request, so a list costs extra queries for each entry.
// If the user is not found, the three user fields are null and the request is still shown.
Json requestJson(Store &store, const RequestRow &request)
{
    const auto user = store.user(request.userId);
    return {{"id", str(request.id)},
            {"company_id", str(request.companyId)},
            {"user_id", str(request.userId)},
            {"created_by", str(request.createdBy)},
            {"start_date", str(request.startDate)},
            {"end_date", str(request.endDate)},
            {"type", str(request.type)},
            {"reason", textOrNull(request.reason)},
            {"status", str(request.status)},
            {"decision_by", textOrNull(request.decisionBy)},
            {"decision_at", textOrNull(request.decisionAt)},
            {"decision_note", textOrNull(request.decisionNote)},
            {"created_at", str(request.createdAt)},
            {"updated_at", str(request.updatedAt)},
            {"cancellation_pending", cancellationPending(store.db(), request.id)},
            {"user_email", user ? Json(str(user->email)) : Json(nullptr)},
            {"user_firstname", user ? Json(str(user->firstname)) : Json(nullptr)},
            {"user_lastname", user ? Json(str(user->lastname)) : Json(nullptr)}};
}

// `where` is pasted into the SQL as it is, so it must be a fixed text from the code, never input,
// and must start with AND. If it holds a placeholder, that is number 2 and userId has to be given;
// listMy does this with "AND user_id = ?". The latest start comes first, and requests with the
// same start are ordered by creation, oldest first.
Json requestList(Store &store, const char *where, const QString &companyId, const std::optional<QString> &userId = {})
{
    auto rows = store.db().prepare(
        (std::string("SELECT ") + kRequestColumns + " FROM vacation_requests WHERE company_id = ? " + where
         + " ORDER BY start_date DESC, created_at")
            .c_str());
    rows.bind(1, companyId);
    if (userId)
        rows.bind(2, *userId);
    Json list = Json::array();
    while (rows.step())
        list.push_back(requestJson(store, requestFrom(rows)));
    return {{"requests", list}};
}

QDate dateOf(const Json &body, const char *key)
{
    const QDate date = QDate::fromString(requiredText(body, key), Qt::ISODate);
    // Qt gives an invalid date both for text it cannot read and for days that do not exist, such
    // as 2025-02-30.
    if (!date.isValid())
        badRequest(key, "must be a date (YYYY-MM-DD)");
    return date;
}

/// The checks a new or changed request of a user passes; `exclude` is the request being changed.
void checkRange(Database &db, const QString &companyId, const QString &userId, const QDate &start, const QDate &end,
                const QString &exclude)
{
    // Equal dates pass, as a request of one day has the same start and end.
    if (end < start)
        throw ApiFailure(400, "end_date before start_date");
    // Keeps a request within a single year, the unit in which allowances are stored. Leave from 30
    // December to 2 January has to be sent as two requests.
    if (start.year() != end.year())
        throw ApiFailure(400, "Requests over the turn of the year are not supported");
    // Both ends count as taken. Against a stored 10 to 14 March, a new 14 to 16 March collides,
    // since 10 <= 16 and 14 >= 14, while 15 to 16 March is free, since 14 >= 15 fails. Rejected
    // and cancelled requests do not block. The type plays no part, so a sick note collides with a
    // vacation too.
    auto rows = db.prepare("SELECT 1 FROM vacation_requests WHERE company_id = ? AND user_id = ? AND id <> ? "
                           "AND status IN ('pending', 'approved') AND start_date <= ? AND end_date >= ?");
    // The dates are bound crosswise: the new end is compared with the stored start, and the new
    // start with the stored end.
    rows.bind(1, companyId).bind(2, userId).bind(3, exclude).bind(4, formatDay(end)).bind(5, formatDay(start));
    if (rows.step())
        throw ApiFailure(400, "Overlaps an open or approved request");
}

QString typeOf(const Json &body)
{
    const QString type = requiredText(body, "type");
    if (!requestTypes().contains(type))
        badRequest("type", "must be vacation, specialLeave, unpaid or sick");
    return type;
}

// A missing text and one of blanks both become nullopt, so the database holds NULL rather than an
// empty note. Other text loses the blanks at its ends.
std::optional<QString> trimmedNote(const Json &body, const char *key)
{
    const auto text = optionalText(body, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Stores the row as given, without checks. createRequest calls checkRange beforehand; seedRequest
// does not, so the demo dates come in unchecked.
void insertRequest(Database &db, const RequestRow &request)
{
    db.prepare("INSERT INTO vacation_requests (id, company_id, user_id, created_by, start_date, end_date, type, reason, "
               "status, decision_by, decision_at, decision_note, created_at, updated_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, request.id)
        .bind(2, request.companyId)
        .bind(3, request.userId)
        .bind(4, request.createdBy)
        .bind(5, request.startDate)
        .bind(6, request.endDate)
        .bind(7, request.type)
        .bind(8, request.reason)
        .bind(9, request.status)
        .bind(10, request.decisionBy)
        .bind(11, request.decisionAt)
        .bind(12, request.decisionNote)
        .bind(13, request.createdAt)
        .bind(14, request.updatedAt)
        .run();
}

// Writes the status without looking at the present one, so callers must first check that the
// change is allowed. It replaces the whole decision: when an approved request is cancelled, the
// person, time and note of the approval are overwritten, and a missing note clears the old one.
void setStatus(Database &db, const QString &requestId, const QString &status, const QString &by,
               const std::optional<QString> &note)
{
    db.prepare("UPDATE vacation_requests SET status = ?, decision_by = ?, decision_at = ?, decision_note = ?, "
               "updated_at = ? WHERE id = ?")
        .bind(1, status)
        .bind(2, by)
        .bind(3, nowText())
        .bind(4, note)
        .bind(5, nowText())
        .bind(6, requestId)
        .run();
}

/// The request of the company; 404 otherwise.
RequestRow requestIn(Store &store, const QString &companyId, const QString &requestId)
{
    // A request of another company gets the same answer as an unknown id, so the reply does not
    // reveal that it exists.
    auto request = findRequest(store.db(), requestId);
    if (!request || request->companyId != companyId)
        throw ApiFailure(404, "Request not found");
    return *request;
}

// The user is taken from the call and not from the query, so members see their own requests, in
// whatever status.
Json listMy(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    member(call.store, call.callerId, companyId);
    return requestList(call.store, "AND user_id = ?", companyId, call.callerId);
}

// Shows the whole company's requests, hence the manager right.
Json listPending(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    manager(call.store, call.callerId, companyId);
    return requestList(call.store, "AND status = 'pending'", companyId);
}

Json listApproved(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    manager(call.store, call.callerId, companyId);
    return requestList(call.store, "AND status = 'approved'", companyId);
}

// Lists the open cancellations, longest waiting first, each with the request it concerns.
Json listPendingCancellations(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    manager(call.store, call.callerId, companyId);
    auto rows = call.store.db().prepare("SELECT id, request_id, requested_by, requested_at, status FROM "
                                        "vacation_cancellations WHERE company_id = ? AND status = 'pending' "
                                        "ORDER BY requested_at");
    rows.bind(1, companyId);
    Json list = Json::array();
    while (rows.step()) {
        // The client gets the full request along with the cancellation. If the request cannot be
        // found, the entry carries an empty object instead of null.
        const auto request = findRequest(call.store.db(), rows.text(1));
        // The decision fields can be fixed to null because the query picks pending rows, which
        // have no decision yet.
        list.push_back({{"id", str(rows.text(0))},
                        {"company_id", str(companyId)},
                        {"request_id", str(rows.text(1))},
                        {"requested_by", str(rows.text(2))},
                        {"requested_at", str(rows.text(3))},
                        {"status", str(rows.text(4))},
                        {"decided_by", nullptr},
                        {"decided_at", nullptr},
                        {"decision_note", nullptr},
                        {"request", request ? requestJson(call.store, *request) : Json::object()}});
    }
    return {{"cancellations", list}};
}

// Members file requests for themselves: the caller becomes both user_id and created_by. Every new
// request starts as pending, sick notes included, and waits for decide.
Json createRequest(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    member(call.store, call.callerId, companyId);
    const QDate start = dateOf(call.body, "start_date");
    const QDate end = dateOf(call.body, "end_date");
    const QString type = typeOf(call.body);
    // Runs after both dates and the type are read and before anything is stored, so a refused
    // request leaves no trace.
    checkRange(call.store.db(), companyId, call.callerId, start, end, QString());
    const QString now = nowText();
    // Filled by position in the order of RequestRow. The three empty values are the decision
    // fields, and both timestamps get the same moment.
    const RequestRow request{newId(), companyId, call.callerId, call.callerId, formatDay(start), formatDay(end), type,
                             trimmedNote(call.body, "reason"), QStringLiteral("pending"), std::nullopt, std::nullopt,
                             std::nullopt, now, now};
    insertRequest(call.store.db(), request);
    return requestJson(call.store, request);
}

Json updateRequest(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    member(call.store, call.callerId, companyId);
    RequestRow request = requestIn(call.store, companyId, requiredText(call.body, "request_id"));
    // Once decided, a request is fixed for its owner; an approved one can then be given up through
    // cancelOwn.
    if (request.userId != call.callerId || request.status != u"pending")
        throw ApiFailure(400, "Only an own pending request can be changed");
    // The body replaces the request as a whole. Dates and type must be sent again even if
    // unchanged, and leaving out the reason clears it.
    const QDate start = dateOf(call.body, "start_date");
    const QDate end = dateOf(call.body, "end_date");
    request.type = typeOf(call.body);
    // The request's own id is excluded. It is still pending in the table, so moving 10 to 14 March
    // to 11 to 15 March would otherwise collide with itself.
    checkRange(call.store.db(), companyId, call.callerId, start, end, request.id);
    request.startDate = formatDay(start);
    request.endDate = formatDay(end);
    request.reason = trimmedNote(call.body, "reason");
    request.updatedAt = nowText();
    call.store.db()
        .prepare("UPDATE vacation_requests SET start_date = ?, end_date = ?, type = ?, reason = ?, updated_at = ? "
                 "WHERE id = ?")
        .bind(1, request.startDate)
        .bind(2, request.endDate)
        .bind(3, request.type)
        .bind(4, request.reason)
        .bind(5, request.updatedAt)
        .bind(6, request.id)
        .run();
    return requestJson(call.store, request);
}

// What happens depends on the status. A pending request is deleted at once, an approved one gets a
// cancellation that a manager must decide, and a rejected or cancelled one is refused. The
// "action" in the answer tells the client which of the first two took place.
Json cancelOwn(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    member(call.store, call.callerId, companyId);
    const RequestRow request = requestIn(call.store, companyId, requiredText(call.body, "request_id"));
    if (request.userId != call.callerId)
        throw ApiFailure(403, "forbidden");
    Database &db = call.store.db();
    // Nobody has decided yet, so the row is removed and not kept as cancelled. It disappears from
    // the lists as well.
    if (request.status == u"pending") {
        db.prepare("DELETE FROM vacation_requests WHERE id = ?").bind(1, request.id).run();
        return {{"action", "deleted"}, {"request_id", str(request.id)}};
    }
    if (request.status != u"approved")
        throw ApiFailure(400, "Only pending or approved requests can be cancelled");
    // Keeps at most one open cancellation per request. After a rejection the member may ask again,
    // as only pending ones count here.
    if (cancellationPending(db, request.id))
        throw ApiFailure(409, "A cancellation is already pending");
    // The request itself stays approved, and so keeps blocking its days in checkRange, until
    // decideCancellation or cancelAsManager sets it to cancelled.
    const QString cancellationId = newId();
    db.prepare("INSERT INTO vacation_cancellations (id, company_id, request_id, requested_by, requested_at, note, "
               "status) VALUES (?, ?, ?, ?, ?, ?, 'pending')")
        .bind(1, cancellationId)
        .bind(2, companyId)
        .bind(3, request.id)
        .bind(4, call.callerId)
        .bind(5, nowText())
        .bind(6, trimmedNote(call.body, "note"))
        .run();
    return {{"action", "requested"}, {"request_id", str(request.id)}, {"cancellation_request_id", str(cancellationId)}};
}

Json cancelAsManager(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    manager(call.store, call.callerId, companyId);
    const RequestRow request = requestIn(call.store, companyId, requiredText(call.body, "request_id"));
    // Rejected and cancelled requests are final here. Unlike in cancelOwn, a pending request is
    // kept and marked as cancelled.
    if (request.status != u"pending" && request.status != u"approved")
        throw ApiFailure(400, "Only pending or approved requests can be cancelled");
    Database &db = call.store.db();
    // Both updates belong together. If the request were cancelled alone, an open cancellation of
    // it would stay in listPendingCancellations with nothing left to decide.
    db.transaction([&] {
        setStatus(db, request.id, QStringLiteral("cancelled"), call.callerId, trimmedNote(call.body, "note"));
        // Settles the member's open cancellation as approved, since its aim is reached. Without an
        // open one the statement changes no row. The manager's note is stored with the request and
        // not here.
        db.prepare("UPDATE vacation_cancellations SET status = 'approved', decided_by = ?, decided_at = ? "
                   "WHERE request_id = ? AND status = 'pending'")
            .bind(1, call.callerId)
            .bind(2, nowText())
            .bind(3, request.id)
            .run();
    });
    // Read again because setStatus changes the table and not the local copy. The row was found
    // above and is not deleted in between, so the optional holds a value.
    return requestJson(call.store, *findRequest(db, request.id));
}

// Decides a pending request once. A second decision gets a 409, even if it is the same one.
Json decide(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    manager(call.store, call.callerId, companyId);
    const RequestRow request = requestIn(call.store, companyId, requiredText(call.body, "request_id"));
    const QString decision = requiredText(call.body, "decision");
    // The word is stored as the status exactly as sent, so this check also keeps other words out
    // of the table.
    if (decision != u"approved" && decision != u"rejected")
        badRequest("decision", "must be approved or rejected");
    if (request.status != u"pending")
        throw ApiFailure(409, "Request is not pending");
    setStatus(call.store.db(), request.id, decision, call.callerId, trimmedNote(call.body, "note"));
    return requestJson(call.store, *findRequest(call.store.db(), request.id));
}

// The cancellation is looked up by its own id together with the company, so one from another
// company is answered with 404.
Json decideCancellation(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    manager(call.store, call.callerId, companyId);
    const QString cancellationId = requiredText(call.body, "cancellation_request_id");
    const bool approve = flag(call.body, "approve");
    Database &db = call.store.db();
    auto row = db.prepare("SELECT request_id, status FROM vacation_cancellations WHERE id = ? AND company_id = ?");
    row.bind(1, cancellationId).bind(2, companyId);
    if (!row.step())
        throw ApiFailure(404, "Cancellation request not found");
    // The values are taken from the row before the transaction, which updates the same table.
    const QString requestId = row.text(0);
    if (row.text(1) != u"pending")
        throw ApiFailure(409, "Cancellation request is not pending");
    const auto note = trimmedNote(call.body, "note");
    // The decision and its effect on the request are written together, so an approved cancellation
    // does not end up beside a request that still counts as approved.
    db.transaction([&] {
        db.prepare("UPDATE vacation_cancellations SET status = ?, decided_by = ?, decided_at = ?, decision_note = ? "
                   "WHERE id = ?")
            .bind(1, approve ? QStringLiteral("approved") : QStringLiteral("rejected"))
            .bind(2, call.callerId)
            .bind(3, nowText())
            .bind(4, note)
            .bind(5, cancellationId)
            .run();
        // After a rejection the request is left alone and stays approved. After an approval it
        // becomes cancelled, and the same note is kept in both tables.
        if (approve)
            setStatus(db, requestId, QStringLiteral("cancelled"), call.callerId, note);
    });
    return {{"ok", true}, {"request_id", str(requestId)}};
}

// No value means that no allowance was set for that year, which differs from a stored 0. Callers
// pass the gap on as null.
std::optional<double> allowanceDays(Database &db, const QString &companyId, const QString &userId, int year)
{
    auto row = db.prepare("SELECT allowance_days FROM vacation_allowances WHERE company_id = ? AND user_id = ? AND year = ?");
    row.bind(1, companyId).bind(2, userId).bind(3, qint64(year));
    return row.step() ? std::optional(row.real(0)) : std::nullopt;
}

// Shared by getAllowance and setAllowance. It reads the days from the database, so after a change
// the answer shows what was stored.
Json allowanceJson(Store &store, const QString &companyId, const QString &userId, int year)
{
    const auto user = store.user(userId);
    return {{"company_id", str(companyId)},
            {"user_id", str(userId)},
            {"year", year},
            {"allowance_days", [&]() -> Json {
                 const auto days = allowanceDays(store.db(), companyId, userId, year);
                 return days ? Json(*days) : Json(nullptr);
             }()},
            {"user_email", user ? Json(str(user->email)) : Json(nullptr)},
            {"user_firstname", user ? Json(str(user->firstname)) : Json(nullptr)},
            {"user_lastname", user ? Json(str(user->lastname)) : Json(nullptr)}};
}

int queryYear(const ApiCall &call)
{
    // toInt reports text that is not a number through ok, so "abc" is refused rather than read as
    // 0. The bounds are inclusive: 1900 passes and 1899 does not.
    bool ok = false;
    const int year = call.requiredQuery("year").toInt(&ok);
    if (!ok || year < 1900 || year > 9999)
        badRequest("year", "must be a year");
    return year;
}

// Gives the caller's own allowance. Managers see the other members' days through listMembers.
Json getAllowance(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    member(call.store, call.callerId, companyId);
    return allowanceJson(call.store, companyId, call.callerId, queryYear(call));
}

Json setAllowance(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    manager(call.store, call.callerId, companyId);
    const QString userId = requiredText(call.body, "user_id");
    // The manager right covers one company, so the target must have a role in that same company.
    if (!call.store.roleIn(userId, companyId))
        throw ApiFailure(404, "Member not found");
    // A missing key yields a null value, which then fails the type checks below. value returns a
    // temporary, and binding it to a const reference keeps it alive to the end of the function.
    const Json &year = call.body.value("year", Json());
    const Json &days = call.body.value("allowance_days", Json());
    // Asks for an integer type in the JSON, so 2025.0 is refused. The days may have a fraction,
    // such as 27.5.
    if (!year.is_number_integer())
        badRequest("year", "must be a whole number");
    if (!days.is_number() || days.get<double>() < 0)
        badRequest("allowance_days", "must be a number of at least 0");
    const QString now = nowText();
    // There is one row per member and year. Setting 28 and later 30 for the same year leaves a
    // single row with 30 days; it keeps its first id and created_at, and the new id goes unused.
    call.store.db()
        .prepare("INSERT INTO vacation_allowances (id, company_id, user_id, year, allowance_days, created_at, updated_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (company_id, user_id, year) "
                 "DO UPDATE SET allowance_days = excluded.allowance_days, updated_at = excluded.updated_at")
        .bind(1, newId())
        .bind(2, companyId)
        .bind(3, userId)
        .bind(4, year.get<qint64>())
        .bindReal(5, days.get<double>())
        .bind(6, now)
        .bind(7, now)
        .run();
    return allowanceJson(call.store, companyId, userId, int(year.get<qint64>()));
}

// The initial values describe a member without a settings row: no monthly hours and the usual
// number of workdays.
struct MemberSettings {
    std::optional<double> monthlyHours;
    int workdays = kDefaultWorkdays;
};

// Returns usable settings even if nothing is stored, so callers need no case for a missing row.
MemberSettings settingsOf(Database &db, const QString &companyId, const QString &userId)
{
    auto row = db.prepare(
        "SELECT monthly_work_hours, workdays_per_week FROM vacation_member_settings WHERE company_id = ? AND user_id = ?");
    row.bind(1, companyId).bind(2, userId);
    MemberSettings settings;
    if (row.step()) {
        settings.monthlyHours = row.optionalReal(0);
        // The whole number is read through the optional real accessor, which can tell NULL from a
        // value. A stored 6 comes back as 6.0 and is cast to 6, and NULL becomes 5.
        settings.workdays = int(row.optionalReal(1).value_or(kDefaultWorkdays));
    }
    return settings;
}

Json getSettings(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    member(call.store, call.callerId, companyId);
    const MemberSettings settings = settingsOf(call.store.db(), companyId, call.callerId);
    return {{"workdays_per_week", settings.workdays},
            {"monthly_work_hours", settings.monthlyHours ? Json(*settings.monthlyHours) : Json(nullptr)}};
}

Json setMemberSettings(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    manager(call.store, call.callerId, companyId);
    const QString userId = requiredText(call.body, "user_id");
    if (!call.store.roleIn(userId, companyId))
        throw ApiFailure(404, "Member not found");
    // The statement below writes both columns, so the stored hours are loaded first. Without this,
    // leaving them out of the body would erase them.
    MemberSettings settings = settingsOf(call.store.db(), companyId, userId);
    // Hours change only when sent; null clears them.
    if (has(call.body, "monthly_work_hours")) {
        const Json &hours = call.body["monthly_work_hours"];
        // The null test comes first, as null is a valid value here and get<double>() needs a
        // number.
        if (!hours.is_null() && (!hours.is_number() || hours.get<double>() < 0))
            badRequest("monthly_work_hours", "must be a number of at least 0 or null");
        settings.monthlyHours = hours.is_null() ? std::nullopt : std::optional(hours.get<double>());
    }
    // Workdays behave differently from hours: leaving them out has the same effect as null and
    // resets them to the default. If 160 hours and 6 days are stored and the body names neither,
    // the result is 160 hours and 5 days.
    const Json &workdays = call.body.value("workdays_per_week", Json());
    if (!workdays.is_null() && (!workdays.is_number_integer() || workdays.get<qint64>() < 5 || workdays.get<qint64>() > 7))
        badRequest("workdays_per_week", "must be 5, 6, 7 or null");
    settings.workdays = workdays.is_null() ? kDefaultWorkdays : int(workdays.get<qint64>());
    call.store.db()
        .prepare("INSERT INTO vacation_member_settings (company_id, user_id, monthly_work_hours, workdays_per_week) "
                 "VALUES (?, ?, ?, ?) ON CONFLICT (company_id, user_id) DO UPDATE SET "
                 "monthly_work_hours = excluded.monthly_work_hours, workdays_per_week = excluded.workdays_per_week")
        .bind(1, companyId)
        .bind(2, userId)
        .bindReal(3, settings.monthlyHours)
        .bind(4, qint64(settings.workdays))
        .run();
    return {{"ok", true}};
}

// Gathers allowance and settings of each member for one year, at the cost of two queries per
// member. Members without an allowance are listed too, with null days.
Json listMembers(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    manager(call.store, call.callerId, companyId);
    const int year = queryYear(call);
    Json list = Json::array();
    for (const MemberRow &member : call.store.membersOf(companyId)) {
        const auto days = allowanceDays(call.store.db(), companyId, member.user.id, year);
        const MemberSettings settings = settingsOf(call.store.db(), companyId, member.user.id);
        list.push_back({{"user_id", str(member.user.id)},
                        {"email", str(member.user.email)},
                        {"firstname", str(member.user.firstname)},
                        {"lastname", str(member.user.lastname)},
                        {"company_role", str(member.role)},
                        {"allowance_days", days ? Json(*days) : Json(nullptr)},
                        {"year", year},
                        {"monthly_work_hours", settings.monthlyHours ? Json(*settings.monthlyHours) : Json(nullptr)},
                        {"workdays_per_week", settings.workdays}});
    }
    return {{"members", list}};
}

// ---- demo data ---------------------------------------------------------------------------------

void seedRequest(Database &db, const QString &companyId, const QString &userId, const QDate &start, const QDate &end,
                 const char *type, const char *status, const char *reason, const QString &decidedBy = {})
{
    const QString now = nowText();
    // A status other than pending counts as decided and gets decidedBy and the present time as its
    // decision. Pending requests ignore decidedBy, so callers leave it out for them.
    const bool decided = QLatin1String(status) != QLatin1String("pending");
    insertRequest(db, {newId(), companyId, userId, userId, formatDay(start), formatDay(end), QString::fromLatin1(type),
                       QString::fromUtf8(reason), QString::fromLatin1(status),
                       decided ? std::optional(decidedBy) : std::nullopt, decided ? std::optional(now) : std::nullopt,
                       std::nullopt, now, now});
}

// Returns the day itself if it is a Monday, otherwise the next one, at most six days later. 1 July
// 2026, a Wednesday, becomes 6 July.
QDate mondayOnOrAfter(QDate day)
{
    while (day.dayOfWeek() != 1)
        day = day.addDays(1);
    return day;
}

// All dates derive from today, so the demo data looks current whenever it is created. The requests
// skip checkRange, so anyone moving a date must check by hand that one user's requests do not
// overlap.
void seed(Store &store, const DemoCompany &demo)
{
    Database &db = store.db();
    const QDate today = QDate::currentDate();
    const QString now = nowText();
    const QString &miriam = demo.ownerId;
    const QString &anna = demo.firstMemberId;
    const QString &jonas = demo.secondMemberId;
    // This year's and next year's allowances, so that a request for next month finds one in January too.
    for (int year : {today.year(), today.year() + 1}) {
        // The half day in 27.5 shows that allowances need not be whole numbers.
        for (const auto &[user, days] : {std::pair{miriam, 30.0}, std::pair{anna, 28.0}, std::pair{jonas, 27.5}})
            db.prepare("INSERT INTO vacation_allowances (id, company_id, user_id, year, allowance_days, created_at, "
                       "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
                .bind(1, newId())
                .bind(2, demo.companyId)
                .bind(3, user)
                .bind(4, qint64(year))
                .bindReal(5, days)
                .bind(6, now)
                .bind(7, now)
                .run();
    }
    // Gives one member six workdays and no hours. The other two get no row and so show the
    // defaults of settingsOf.
    db.prepare("INSERT INTO vacation_member_settings (company_id, user_id, monthly_work_hours, workdays_per_week) "
               "VALUES (?, ?, NULL, 6)")
        .bind(1, demo.companyId)
        .bind(2, jonas)
        .run();

    // The next summer at least two months ahead, so that next month stays free for a new request.
    const int summerYear = today.month() >= 5 ? today.year() + 1 : today.year();
    // Starts on a Monday, and 18 days later is a Friday, which makes three full working weeks.
    const QDate summer = mondayOnOrAfter(QDate(summerYear, 7, 1));
    seedRequest(db, demo.companyId, anna, summer, summer.addDays(18), "vacation", "approved", "Sommerurlaub", miriam);
    // Anna's short leave with a pending cancellation, three weeks ahead and inside one year.
    QDate later = mondayOnOrAfter(today.addDays(21));
    // The leave lasts from Monday to Wednesday. If Monday is 30 December 2024, it would end on 1
    // January 2025, so it moves to 6 January, in keeping with the rule of checkRange.
    if (later.year() != later.addDays(2).year())
        later = later.addDays(7);
    seedRequest(db, demo.companyId, anna, later, later.addDays(2), "vacation", "approved", "Kurzurlaub", miriam);
    // seedRequest does not return the new id, so it is looked up by user and start date. That
    // finds one row because no other seeded request of this user starts on that day.
    auto approved = db.prepare("SELECT id FROM vacation_requests WHERE user_id = ? AND start_date = ?");
    approved.bind(1, anna).bind(2, formatDay(later));
    approved.step();
    db.prepare("INSERT INTO vacation_cancellations (id, company_id, request_id, requested_by, requested_at, note, status) "
               "VALUES (?, ?, ?, ?, ?, ?, 'pending')")
        .bind(1, newId())
        .bind(2, demo.companyId)
        .bind(3, approved.text(0))
        .bind(4, anna)
        .bind(5, now)
        .bind(6, QStringLiteral("Termin verschoben"))
        .run();
    // A past, approved leave, so that last year is not empty.
    const QDate lastYear = mondayOnOrAfter(QDate(today.year() - 1, 8, 1));
    seedRequest(db, demo.companyId, jonas, lastYear, lastYear.addDays(4), "vacation", "approved", "Radtour", miriam);
    // Absences that the calendars show at once: next week's vacation, this week's sick note.
    const QDate thisMonday = today.addDays(1 - today.dayOfWeek());
    seedRequest(db, demo.companyId, anna, thisMonday.addDays(7), thisMonday.addDays(9), "vacation", "approved",
                "Brückentage", miriam);
    seedRequest(db, demo.companyId, jonas, thisMonday, thisMonday.addDays(1), "sick", "approved", "Grippe", miriam);
    // The owner's day off in this month, for the bookings export.
    QDate ownerDayOff(today.year(), today.month(), 2);
    // Moves a weekend day on to Monday: if the 2nd is a Saturday, the day off is the 4th.
    while (ownerDayOff.dayOfWeek() > 5)
        ownerDayOff = ownerDayOff.addDays(1);
    seedRequest(db, demo.companyId, miriam, ownerDayOff, ownerDayOff, "vacation", "approved", "Brückentag", miriam);
    // 84 days are twelve weeks, so the leave starts twelve weeks ahead, or up to six days later to
    // reach a Monday.
    const QDate ownerLeave = mondayOnOrAfter(today.addDays(84));
    seedRequest(db, demo.companyId, miriam, ownerLeave, ownerLeave.addDays(4), "vacation", "pending", "Herbstferien");

    // Open requests for "Manage" in the second week of the month after next, all inside that
    // month: Anna and Jonas overlap and share "Büro"; the owner's touches only Anna's first day,
    // and the two share no department.
    const QDate base = mondayOnOrAfter(QDate(today.year(), today.month(), 1).addMonths(2).addDays(7));
    seedRequest(db, demo.companyId, anna, base, base.addDays(4), "vacation", "pending", "Brückentage");
    seedRequest(db, demo.companyId, jonas, base.addDays(2), base.addDays(8), "vacation", "pending", "Familienurlaub");
    seedRequest(db, demo.companyId, miriam, base.addDays(-4), base, "vacation", "pending", "Messe");
    const QDate autumn = mondayOnOrAfter(QDate(today.year() + 1, 9, 7));
    seedRequest(db, demo.companyId, miriam, autumn, autumn.addDays(4), "vacation", "pending", "Herbsturlaub");

    // Sick notes of two users.
    const QDate sick = mondayOnOrAfter(today.addDays(-14));
    seedRequest(db, demo.companyId, jonas, sick, sick.addDays(1), "sick", "approved", "Erkältung", miriam);
    // Falls one to seven days before today, so the note is in the past. It stays pending and gives
    // managers a sick note to decide.
    const QDate annaSick = mondayOnOrAfter(today.addDays(-7));
    seedRequest(db, demo.companyId, anna, annaSick, annaSick, "sick", "pending", "Migräne");
}

// Reading goes through GET with query values, changing through POST with a JSON body, and the
// handlers fetch their inputs accordingly. The paths are what clients call, so renaming a handler
// is harmless while changing a path is not.
std::vector<DevRoute> routes()
{
    return {
        {"GET", "timetracking/vacation/list_my", &listMy},
        {"GET", "timetracking/vacation/list_pending", &listPending},
        {"GET", "timetracking/vacation/list_approved", &listApproved},
        {"GET", "timetracking/vacation/cancellation/list_pending", &listPendingCancellations},
        {"GET", "timetracking/vacation/allowance/get", &getAllowance},
        {"GET", "timetracking/vacation/settings/get", &getSettings},
        {"GET", "timetracking/vacation/members/list", &listMembers},
        {"POST", "timetracking/vacation/create", &createRequest},
        {"POST", "timetracking/vacation/update", &updateRequest},
        {"POST", "timetracking/vacation/cancel", &cancelOwn},
        {"POST", "timetracking/vacation/cancel_manager", &cancelAsManager},
        {"POST", "timetracking/vacation/decide", &decide},
        {"POST", "timetracking/vacation/cancellation/decide", &decideCancellation},
        {"POST", "timetracking/vacation/allowance/set", &setAllowance},
        {"POST", "timetracking/vacation/members/settings/set", &setMemberSettings},
    };
}

// The initialiser does the work: it hands the schema, the demo data and the routes to the server
// before they are needed. The constant itself is not read in this module.
const bool registered = registerDevModule({"vacation", &createSchema, &seed, routes()});

} // namespace

} // namespace devserver::vacation
