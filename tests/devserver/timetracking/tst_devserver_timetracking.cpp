/*
 * Starts a development server process on a temporary folder and drives its time tracking endpoints
 * over HTTP as three seeded accounts: owner, admin and member. The set-up signs them in and keeps
 * their tokens and ids, which the cases then combine into requests. The cases share one server and
 * one store and run in the order they are declared. The two seed checks must come first, since
 * they expect bookings, projects and closing settings as the server laid them down. Later cases
 * book in months the seed checks do not read, or leave the member clocked out again.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_timetracking {

namespace {

// The three seeded accounts sign in with this same word.
const QString kPassword = QStringLiteral("demo-werkstatt");

// A missing key, a null and a number all give an empty string, so an empty result means "no text
// here" and the cases can test ids and names with isEmpty() without looking at the JSON type
// first.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Local times are converted before they are sent: midnight of 6 May in a zone two hours ahead of
// UTC goes out as 22:00 of 5 May with milliseconds and a closing Z.
std::string utc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// Begins with an ampersand, so it has to follow a query that already holds a parameter. The UTC
// form ends in Z and has no "+02:00", whose plus sign could be read as a space in a query.
QString range(const QDateTime &from, const QDateTime &to)
{
    return QStringLiteral("&from=%1&to=%2").arg(QString::fromStdString(utc(from)), QString::fromStdString(utc(to)));
}

// The body for a create, and with an entry_id added for an update. It names no project, and it
// does not check that the end lies after the start, which lets a case build a booking the server
// must refuse.
Json booking(const QString &userId, const QString &companyId, const QDateTime &start, const QDateTime &end)
{
    return {{"user_id", userId.toStdString()}, {"company_id", companyId.toStdString()},
            {"description", "Probe"},          {"billable", true},
            {"start", utc(start)},             {"end", utc(end)}};
}

} // namespace

// What one case leaves in the store is seen by the next, so a new case should pick dates of its
// own or put back what it changed.
class TestDevServerTimetracking final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failed check in here makes Qt Test skip the cases, so none of them runs with an empty
    // token or id.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        // The process's own output becomes the failure text, as the reason for a failed start is
        // found there.
        QVERIFY2(_server->start(), _server->output().constData());
        _ownerToken = _server->login(QStringLiteral("inhaber@demo.palvero.example"), kPassword);
        _adminToken = _server->login(QStringLiteral("anna.berger@demo.palvero.example"), kPassword);
        _memberToken = _server->login(QStringLiteral("jonas.keller@demo.palvero.example"), kPassword);
        QVERIFY(!_ownerToken.isEmpty() && !_adminToken.isEmpty() && !_memberToken.isEmpty());
        // The ids are asked of the server with each account's token, so the cases depend on the
        // seeded mail addresses but not on how ids are made.
        _ownerId = text(get("auth/me", _ownerToken).body, "id");
        _adminId = text(get("auth/me", _adminToken).body, "id");
        _memberId = text(get("auth/me", _memberToken).body, "id");
        // Relies on the order of the member's list, which must hold at least two companies: the
        // first serves as workshop, the second as assembly. The member can book in both, while
        // owner and admin are refused in the second, which the permission checks build on.
        const Json companies = get("company/list", _memberToken).body["companies"];
        _workshopId = text(companies[0], "company_id");
        _assemblyId = text(companies[1], "company_id");
        QVERIFY(!_workshopId.isEmpty() && !_assemblyId.isEmpty());
    }

    void seedLeavesEveryoneClockedOutWithBookingsThisWeek()
    {
        const QDate today = QDate::currentDate();
        // dayOfWeek() counts Monday as 1 and Sunday as 7, so on a Wednesday this adds 1 - 3 = -2
        // days and on a Sunday -6, which lands on the Monday of the current week.
        const QDateTime monday(today.addDays(1 - today.dayOfWeek()), QTime(0, 0));
        // Each user asks with his own token, so no manager's right is involved. The admin is not
        // looked at here.
        const std::pair<QString, QString> people[] = {{_ownerId, _ownerToken}, {_memberId, _memberToken}};
        for (const auto &[id, token] : people) {
            const DevReply running =
                get("timetracking/running?user_id=" + id + "&company_id=" + _workshopId, token);
            QCOMPARE(running.status, 200);
            // Nobody clocked in is a normal answer with status 200 and a null entry, not an error.
            QVERIFY(running.body["entry"].is_null());
            // The window is the whole week up to next Monday, so the seed has to place its
            // bookings relative to the current day for this to hold whenever the test runs.
            const DevReply week = get("timetracking/list?user_id=" + id + "&company_id=" + _workshopId
                                          + range(monday, monday.addDays(7)),
                                      token);
            QCOMPARE(week.status, 200);
            QVERIFY(!week.body["entries"].empty());
        }
    }

    void seedHasProjectsTasksBookingsAndAClosedMonth()
    {
        const DevReply projects = get("projects/list?company_id=" + _workshopId, _memberToken);
        QCOMPARE(projects.status, 200);
        QStringList names;
        for (const Json &project : projects.body["projects"])
            names << text(project, "name");
        // Compares the order as well as the names. The task query below takes the project at index
        // 1, which is "Küche Schulz" only as long as this order stands.
        QCOMPARE(names, (QStringList{"Einbauschrank Meyer", "Küche Schulz", "Umbau Praxis Weber / 2. OG", "Werkstatt intern"}));
        const DevReply tasks = get("tasks/list?company_id=" + _workshopId + "&project_id="
                                       + text(projects.body["projects"][1], "id"),
                                   _memberToken);
        QCOMPARE(tasks.status, 200);
        QVERIFY(tasks.body["tasks"].size() >= 2);
        // The owner's rights end at his own company: in the assembly company he is refused like a
        // stranger.
        QCOMPARE(get("projects/list?company_id=" + _assemblyId, _ownerToken).status, 403);

        // Last week and this one, of the member, who also worked a night.
        const QDate today = QDate::currentDate();
        // Monday of last week. On a Wednesday it goes back (3 - 1) + 7 = 9 days, on a Monday just
        // 7.
        const QDateTime from(today.addDays(-(today.dayOfWeek() - 1) - 7), QTime(0, 0));
        // The window ends at tomorrow's midnight, so today's bookings are still inside it.
        const DevReply list = get("timetracking/list?user_id=" + _memberId + "&company_id=" + _workshopId
                                      + range(from, QDateTime(today.addDays(1), QTime(0, 0))),
                                  _memberToken);
        QCOMPARE(list.status, 200);
        const Json &entries = list.body["entries"];
        QVERIFY(entries.size() >= 10);
        bool billable = false, unbilled = false, overnight = false;
        for (const Json &entry : entries) {
            // Holds for seeded bookings only. The later cases book without a project, so an entry
            // of theirs in this window would fail here; this is one reason for the order of the
            // cases.
            QVERIFY(!text(entry, "company_project").isEmpty());
            QCOMPARE(text(entry, "user_id"), _memberId);
            // Only the key has to be there; its value may be null.
            QVERIFY(entry.contains("source_appointment_id"));
            (entry["billable"].get<bool>() ? billable : unbilled) = true;
            // Back to local time first, because the night shift is recognised by its local hours:
            // 22:00 to 02:00 with the end on the following date.
            const QDateTime start = QDateTime::fromString(text(entry, "start"), Qt::ISODateWithMs).toLocalTime();
            const QDateTime end = QDateTime::fromString(text(entry, "end"), Qt::ISODateWithMs).toLocalTime();
            overnight = overnight || (start.time() == QTime(22, 0) && end.time() == QTime(2, 0) && end.date() == start.date().addDays(1));
        }
        QVERIFY(billable);
        QVERIFY(overnight);
        // An unbilled booking may come from either user, so the flag from the member's list is
        // carried on through the owner's.
        const DevReply ownerList = get("timetracking/list?user_id=" + _ownerId + "&company_id=" + _workshopId
                                           + range(from, QDateTime(today.addDays(1), QTime(0, 0))),
                                       _ownerToken);
        for (const Json &entry : ownerList.body["entries"])
            unbilled = unbilled || !entry["billable"].get<bool>();
        QVERIFY(unbilled);

        // Reading the closing settings takes no manager: the member's token is enough. Changing
        // them does, as the last case shows.
        const DevReply closing = get("timetracking/closing/settings/get?company_id=" + _workshopId, _memberToken);
        QCOMPARE(closing.status, 200);
        QCOMPARE(text(closing.body["settings"], "mode"), QStringLiteral("manual"));
        // addMonths() crosses the year and shortens the day where needed: two months before 15
        // January is 15 November of the previous year, and before 30 April it is the last day of
        // February. Only year and month are used below.
        const QDate closed = today.addMonths(-2);
        QCOMPARE(closing.body["closed_months"].size(), 2u); // newest first
        QCOMPARE(closing.body["closed_months"][0]["year"], Json(closed.year()));
        QCOMPARE(closing.body["closed_months"][0]["month"], Json(closed.month()));
        // The first of the month at local midnight, with the first of the next month as the end,
        // covers the closed month whatever its length. The owner has exactly one booking in it.
        const QDateTime closedMonth(QDate(closed.year(), closed.month(), 1), QTime(0, 0));
        const DevReply closedList = get("timetracking/list?user_id=" + _ownerId + "&company_id=" + _workshopId
                                            + range(closedMonth, closedMonth.addMonths(1)),
                                        _ownerToken);
        QCOMPARE(closedList.body["entries"].size(), 1u);
    }

    void othersEntriesNeedAManager()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Starts with an ampersand because it is put behind the user_id of two different requests,
        // so that these differ only in the user asked for and the caller.
        const QString query = "&company_id=" + _workshopId + range(now.addDays(-1), now);
        QCOMPARE(get("timetracking/list?user_id=" + _ownerId + query, _memberToken).status, 403);
        QCOMPARE(get("timetracking/list?user_id=" + _memberId + query, _adminToken).status, 200);
        QCOMPARE(get("timetracking/running?user_id=" + _ownerId + "&company_id=" + _workshopId, _memberToken).status, 403);
        // The same admin who may read the member's entries in the workshop is refused for the same
        // member in the other company: the right hangs on the company, not on the person.
        QCOMPARE(get("timetracking/list?user_id=" + _memberId + "&company_id=" + _assemblyId + range(now.addDays(-1), now),
                     _adminToken)
                     .status,
                 403);
        // The member asks for his own entries here, so the refusal can only come from the two
        // dates, which are words and not timestamps.
        QCOMPARE(get("timetracking/list?user_id=" + _memberId + "&company_id=" + _workshopId + "&from=gestern&to=heute",
                     _memberToken)
                     .status,
                 400);
    }

    void punchClockRunsOneEntryAtATime()
    {
        const QString running = "timetracking/running?user_id=" + _memberId + "&company_id=" + _workshopId;
        // Compares the whole body, so an idle clock must answer the null entry and no further
        // field. It also makes sure the case starts with nobody clocked in.
        QCOMPARE(get(running, _memberToken).body, (Json{{"entry", nullptr}}));
        // The "unknown" field checks that the server passes over fields it does not know instead
        // of refusing the request.
        const Json in = {{"user_id", _memberId.toStdString()}, {"company_id", _workshopId.toStdString()},
                         {"description", "Aufbau"}, {"billable", true}, {"unknown", 1}};
        const DevReply clockIn = _server->call("POST", QStringLiteral("timetracking/clockin"), in, _memberToken);
        QCOMPARE(clockIn.status, 200);
        // A running entry lacks the key altogether. Code that reads entries has to test for the
        // key, not for a null.
        QVERIFY(!clockIn.body.contains("end"));
        QCOMPARE(text(clockIn.body, "description"), QStringLiteral("Aufbau"));
        // The same body without an idempotency key is a new attempt, and with one entry running it
        // is a conflict.
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/clockin"), in, _memberToken).status, 409);
        const DevReply open = get(running, _memberToken);
        QCOMPARE(text(open.body["entry"], "id"), text(clockIn.body, "id"));

        // While it runs the list shows it without an end.
        const QDateTime now = QDateTime::currentDateTime();
        // A minute either side of now is enough, since the entry was started a moment ago and is
        // still open.
        const DevReply list = get("timetracking/list?user_id=" + _memberId + "&company_id=" + _workshopId
                                      + range(now.addSecs(-60), now.addSecs(60)),
                                  _memberToken);
        bool listed = false;
        for (const Json &entry : list.body["entries"])
            listed = listed || (text(entry, "id") == text(clockIn.body, "id") && !entry.contains("end"));
        QVERIFY(listed);

        // Clocking out may also change the entry: the null has to wipe the description "Aufbau"
        // and the false has to replace the true given at clock-in. The two checks on the answer
        // below tell this apart from fields that were merely ignored.
        const Json out = {{"user_id", _memberId.toStdString()}, {"company_id", _workshopId.toStdString()},
                          {"entry_id", text(clockIn.body, "id").toStdString()}, {"description", nullptr}, {"billable", false}};
        const DevReply clockOut = _server->call("POST", QStringLiteral("timetracking/clockout"), out, _memberToken);
        QCOMPARE(clockOut.status, 200);
        QVERIFY(!text(clockOut.body, "end").isEmpty());
        QCOMPARE(clockOut.body["description"], Json(nullptr));
        QCOMPARE(clockOut.body["billable"], Json(false));
        QCOMPARE(get(running, _memberToken).body, (Json{{"entry", nullptr}}));
        // With nothing running, even the id of the entry just ended does not help: a second
        // clock-out is a conflict and does not move the end.
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/clockout"), out, _memberToken).status, 409);
    }

    // A create or clock-in sent again with its key answers what the first made and makes nothing.
    void aKeyMakesOneEntryForItsCallerUserAndCompany()
    {
        // A year ahead the day is empty, which lets entriesOn() be compared with exact lists of
        // ids.
        const QDateTime start(QDate::currentDate().addYears(1), QTime(8, 0));
        const Json mine = booking(_memberId, _workshopId, start, start.addSecs(3600));
        const DevReply first = create(mine, _memberToken, "K1");
        QCOMPARE(first.status, 200);
        QVERIFY(!repeated(first));
        const DevReply again = create(mine, _memberToken, "K1");
        QCOMPARE(again.status, 200);
        QVERIFY(repeated(again));
        // The repeat gives back the whole first answer, not just the same id. Only the replay
        // header tells the two apart.
        QCOMPARE(again.body, first.body);
        // The first answer also for a body changed meanwhile: the client follows with an update.
        Json changed = mine;
        changed["description"] = "geändert";
        QCOMPARE(text(create(changed, _memberToken, "K1").body, "id"), text(first.body, "id"));
        QCOMPARE(entriesOn(_memberId, _workshopId, start, _memberToken), QStringList{text(first.body, "id")});

        // Another key, another entry; the key again under another caller, user or company is new.
        const QString second = text(create(mine, _memberToken, "K2").body, "id");
        // Each of the three reuses K1 and changes part of what the key belongs to: forAdmin
        // another caller and user, byAdmin only the caller, elsewhere only the company. A key
        // looked up by its text alone would answer all three with the first entry.
        const DevReply forAdmin = create(booking(_adminId, _workshopId, start, start.addSecs(3600)), _adminToken, "K1");
        const DevReply byAdmin = create(mine, _adminToken, "K1");
        const DevReply elsewhere = create(booking(_memberId, _assemblyId, start, start.addSecs(3600)), _memberToken, "K1");
        for (const DevReply &reply : {forAdmin, byAdmin, elsewhere}) {
            QCOMPARE(reply.status, 200);
            QVERIFY(!repeated(reply));
            QVERIFY(text(reply.body, "id") != text(first.body, "id"));
        }
        QCOMPARE(text(forAdmin.body, "user_id"), _adminId);
        QCOMPARE(text(elsewhere.body, "company_id"), _assemblyId);
        // The three bookings have the same start, so their order in the list says nothing; both
        // sides are sorted before they are compared.
        QStringList workshop = entriesOn(_memberId, _workshopId, start, _memberToken);
        workshop.sort();
        // K1 and K2 sent by the member and K1 sent by the admin on his behalf. The repeats under
        // K1 must not show up as further ids.
        QStringList expected{text(first.body, "id"), second, text(byAdmin.body, "id")};
        expected.sort();
        QCOMPARE(workshop, expected);
        QCOMPARE(entriesOn(_memberId, _assemblyId, start, _memberToken), QStringList{text(elsewhere.body, "id")});
        QCOMPARE(entriesOn(_adminId, _workshopId, start, _adminToken), QStringList{text(forAdmin.body, "id")});
        // Without the right over the user the key answers nothing of his.
        QCOMPARE(create(booking(_ownerId, _workshopId, start, start.addSecs(60)), _memberToken, "K1").status, 403);

        // A refused request keeps no key: the same key then makes the entry.
        const DevReply refused = create(booking(_memberId, _workshopId, start, start.addSecs(-60)), _memberToken, "K3");
        // The end lies 60 seconds before the start.
        QCOMPARE(refused.status, 400);
        // With a start at 08:00 this books 10:00 to 10:30. The missing replay header then shows
        // that K3 was still unused after the refusal.
        const DevReply made = create(booking(_memberId, _workshopId, start.addSecs(7200), start.addSecs(9000)),
                                     _memberToken, "K3");
        QCOMPARE(made.status, 200);
        QVERIFY(!repeated(made));
    }

    void aClockInSentAgainWithItsKeyAnswersTheRunningEntry()
    {
        const Json in = {{"user_id", _memberId.toStdString()}, {"company_id", _workshopId.toStdString()},
                         {"billable", true}};
        // An empty key sends no header at all, which is not the same as sending the header with an
        // empty value.
        const auto clockIn = [&](const QByteArray &key) {
            return _server->call("POST", QStringLiteral("timetracking/clockin"), in, _memberToken,
                                 key.isEmpty() ? DevHeaders{} : DevHeaders{{"Idempotency-Key", key}});
        };
        const DevReply first = clockIn("P1");
        QCOMPARE(first.status, 200);
        const DevReply again = clockIn("P1");
        QCOMPARE(again.status, 200);
        QVERIFY(repeated(again));
        QCOMPARE(text(again.body, "id"), text(first.body, "id"));
        // Only the key that started the running entry gets it back. Another key, or none, is a new
        // clock-in and meets the conflict.
        QCOMPARE(clockIn("P2").status, 409);
        QCOMPARE(clockIn({}).status, 409);
        // No entry_id is needed, as a user has at most one entry running in the company. This also
        // leaves the member clocked out.
        const Json out = {{"user_id", _memberId.toStdString()}, {"company_id", _workshopId.toStdString()}};
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/clockout"), out, _memberToken).status, 200);
    }

    void closedMonthsRefuseBookingChanges()
    {
        // Three months back, because the seed has already closed the month two back. This month
        // must be open at first: the booking below has to be accepted before the month is closed.
        const QDate month = QDate::currentDate().addMonths(-3);
        const QDateTime start(QDate(month.year(), month.month(), 10), QTime(8, 0));
        const DevReply created = _server->call("POST", QStringLiteral("timetracking/create"),
                                               booking(_memberId, _workshopId, start, start.addSecs(3600)), _memberToken);
        QCOMPARE(created.status, 200);
        const Json close = {{"company_id", _workshopId.toStdString()}, {"year", month.year()}, {"month", month.month()}, {"note", "Q"}};
        // Closing is for managers. The member is refused although the booking in that month is his
        // own.
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/closing/close_month"), close, _memberToken).status, 403);
        const DevReply closed = _server->call("POST", QStringLiteral("timetracking/closing/close_month"), close, _adminToken);
        QCOMPARE(closed.status, 200);
        QCOMPARE(text(closed.body["closed_month"], "note"), QStringLiteral("Q"));
        // Closing is not repeatable: a month already closed answers a conflict, so a caller can
        // tell that it was not his request that closed it.
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/closing/close_month"), close, _adminToken).status, 409);

        // Taken after the month is closed and compared after the four refused changes, so a change
        // that answers 409 but still writes something is caught.
        const QString before = _server->dumpStore();
        const DevReply refusedCreate = _server->call("POST", QStringLiteral("timetracking/create"),
                                                     booking(_memberId, _workshopId, start, start.addSecs(60)), _memberToken);
        QCOMPARE(refusedCreate.status, 409);
        QVERIFY(!text(refusedCreate.body, "error").isEmpty());
        // Moves the booking two months on, into a month that is not closed: with the closed month
        // in March, to 10 May. The refusal must therefore come from where the booking lies now,
        // not from where it would go.
        Json change = booking(_memberId, _workshopId, start.addMonths(2), start.addMonths(2).addSecs(60));
        change["entry_id"] = text(created.body, "id").toStdString();
        QCOMPARE(_server->call("PUT", QStringLiteral("timetracking/update"), change, _memberToken).status, 409);
        const Json removal = {{"user_id", _memberId.toStdString()}, {"entry_id", text(created.body, "id").toStdString()}};
        QCOMPARE(_server->call("DELETE", QStringLiteral("timetracking/delete"), removal, _memberToken).status, 409);
        // A booking that only ends in the closed month touches it too.
        const QDateTime lastEvening(start.date().addDays(-start.date().day()), QTime(22, 0));
        // The start is 22:00 on the last day of the month before, found by going back 10 days from
        // the 10th. Eleven days later is the 11th of the closed month, so only the end falls into
        // it.
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/create"),
                               booking(_memberId, _workshopId, lastEvening, lastEvening.addDays(11)), _memberToken)
                     .status,
                 409);
        QCOMPARE(_server->dumpStore(), before);

        const Json reopen = {{"company_id", _workshopId.toStdString()}, {"year", month.year()}, {"month", month.month()}};
        // Reopening mirrors closing: it works once, and the second request finds the month open
        // and answers a conflict.
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/closing/reopen_month"), reopen, _adminToken).status, 200);
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/closing/reopen_month"), reopen, _adminToken).status, 409);
        // The very request refused above now goes through, which ties the earlier refusal to the
        // closed month. It also takes the case's booking away again.
        QCOMPARE(_server->call("DELETE", QStringLiteral("timetracking/delete"), removal, _memberToken).status, 200);
    }

    void closingSettingsAreForManagers()
    {
        const Json settings = {{"company_id", _workshopId.toStdString()}, {"mode", "auto"}, {"auto_day", 3},
                               {"auto_hour", 6}, {"auto_minute", 30}};
        QCOMPARE(_server->call("PUT", QStringLiteral("timetracking/closing/settings/set"), settings, _memberToken).status, 403);
        const DevReply saved = _server->call("PUT", QStringLiteral("timetracking/closing/settings/set"), settings, _ownerToken);
        QCOMPARE(saved.status, 200);
        // The answer holds the four settings only; the company_id sent with them does not come
        // back.
        QCOMPARE(saved.body["settings"],
                 (Json{{"mode", "auto"}, {"auto_day", 3}, {"auto_hour", 6}, {"auto_minute", 30}}));
        Json wrong = settings;
        // One past the last hour of a day, so a check that allows 24 by mistake is noticed.
        wrong["auto_hour"] = 24;
        QCOMPARE(_server->call("PUT", QStringLiteral("timetracking/closing/settings/set"), wrong, _ownerToken).status, 400);
        // Starts again from the valid settings, so that the mode is the only thing wrong.
        wrong = settings;
        wrong["mode"] = "weekly";
        QCOMPARE(_server->call("PUT", QStringLiteral("timetracking/closing/settings/set"), wrong, _ownerToken).status, 400);
        // Read after the two refused requests: these must have left the saved settings as they
        // were. The automatic mode stays set afterwards, which is why the seed check for "manual"
        // cannot run after this case.
        QCOMPARE(get("timetracking/closing/settings/get?company_id=" + _workshopId, _memberToken).body["settings"],
                 saved.body["settings"]);
        QCOMPARE(get("timetracking/closing/settings/get?company_id=" + _assemblyId, _ownerToken).status, 403);
    }

private:
    DevReply get(const QString &path, const QString &token) { return _server->call("GET", path, QByteArray(), token); }

    // Sends the key as a header, not in the body, so the same body can be sent under different
    // keys. Cases that need no key call the server directly.
    DevReply create(const Json &body, const QString &token, const QByteArray &key)
    {
        return _server->call("POST", QStringLiteral("timetracking/create"), body, token, {{"Idempotency-Key", key}});
    }

    // Header names are compared without regard to case, as HTTP demands. No such header means the
    // answer was made afresh.
    static bool repeated(const DevReply &reply)
    {
        for (const auto &[name, value] : reply.headers)
            if (name.compare("Idempotent-Replayed", Qt::CaseInsensitive) == 0)
                return value == "true";
        return false;
    }

    // The ids of the user's entries of that day.
    QStringList entriesOn(const QString &userId, const QString &companyId, const QDateTime &day, const QString &token)
    {
        // The window is the local day that holds the given time, from its midnight to the next.
        // The ids come in the order of the server's list.
        const QDateTime midnight(day.date(), QTime(0, 0));
        QStringList ids;
        const DevReply list = get("timetracking/list?user_id=" + userId + "&company_id=" + companyId
                                      + range(midnight, midnight.addDays(1)),
                                  token);
        for (const Json &entry : list.body["entries"])
            ids << text(entry, "id");
        return ids;
    }

    // Declared before the server process, so it is destroyed after it and the folder outlives the
    // process object that works in it.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _ownerToken;
    QString _adminToken;
    QString _memberToken;
    QString _ownerId;
    QString _adminId;
    QString _memberId;
    QString _workshopId;
    QString _assemblyId;
};

} // namespace tst_devserver_timetracking

// Runs on a QCoreApplication, so no display is needed, while the event loop is there for process
// and network.
QTEST_GUILESS_MAIN(tst_devserver_timetracking::TestDevServerTimetracking)
#include "tst_devserver_timetracking.moc"
