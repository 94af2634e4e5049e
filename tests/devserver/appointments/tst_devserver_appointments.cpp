/*
 * Runs the appointment endpoints of a dev server process end to end and compares status codes and
 * JSON replies. initTestCase starts the server on a temporary directory, logs in an owner, an
 * administrator and a member, and keeps their tokens and ids for the later slots. The slots share
 * that one server and run in declaration order, so rows created by one remain for the next; the
 * exact title lists of the seed are therefore compared before any slot creates appointments.
 * Requests go through get and post, while list, groupOf and entryIds read the stored state back
 * after a change.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>

namespace tst_devserver_appointments {

namespace {

const QString kPassword = QStringLiteral("demo-werkstatt");

// Gives an empty string when the key is missing, null or not a string. A null and an absent id
// thus look alike here, so checks that need a real null use is_null() on the value itself.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Converting to UTC first makes the text end in Z instead of an offset such as +02:00, whose plus
// sign can be read as a space in the query strings built below. Replies are compared with this
// exact text, milliseconds included.
std::string utc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 3 - 1 = 2 days, a
// Sunday 6, and a Monday stays. Day offsets in the tests count from this date, so 7 to 13 are next
// week.
QDate thisMonday()
{
    const QDate today = QDate::currentDate();
    return today.addDays(-(today.dayOfWeek() - 1));
}

// Leaves out appointments whose notes start with the shift marker; null or missing notes read as
// empty and are kept. The result is sorted, so the server's order does not matter, but expected
// lists must be written in sorted order.
QStringList titles(const Json &appointments)
{
    QStringList list;
    for (const Json &a : appointments)
        if (!text(a, "notes").startsWith(QLatin1String("__vrk_shift__")))
            list << text(a, "title");
    list.sort();
    return list;
}

} // namespace

// Qt Test runs initTestCase first and skips the other slots if it fails, so they may rely on the
// tokens and ids being filled.
class TestDevServerAppointments final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _ownerToken = _server->login(QStringLiteral("inhaber@demo.palvero.example"), kPassword);
        _adminToken = _server->login(QStringLiteral("anna.berger@demo.palvero.example"), kPassword);
        _memberToken = _server->login(QStringLiteral("jonas.keller@demo.palvero.example"), kPassword);
        QVERIFY(!_ownerToken.isEmpty() && !_adminToken.isEmpty() && !_memberToken.isEmpty());
        _ownerId = text(get("auth/me", _ownerToken).body, "id");
        _adminId = text(get("auth/me", _adminToken).body, "id");
        _memberId = text(get("auth/me", _memberToken).body, "id");
        // Both companies are picked by position, so the order of the seeded list matters. The list
        // is read as the member, who has to see both; the administrator is refused in the second
        // one further down.
        const Json companies = get("company/list", _memberToken).body["companies"];
        _workshopId = text(companies[0], "company_id");
        _assemblyId = text(companies[1], "company_id");
        QVERIFY(!_workshopId.isEmpty() && !_assemblyId.isEmpty());
    }

    // Pins the seeded calendars of all three users. The only title that include_cancelled adds for
    // the member is Holzlieferung, which makes it the cancelled one.
    void seedShowsThisAndNextWeek()
    {
        const Json member = list(_memberId, _memberToken, false).body["appointments"];
        QCOMPARE(titles(member), (QStringList{"Aufmaß Meyer", "Kundentermin Schulz", "Teambesprechung"}));
        const Json withCancelled = list(_memberId, _memberToken, true).body["appointments"];
        QCOMPARE(titles(withCancelled),
                 (QStringList{"Aufmaß Meyer", "Holzlieferung", "Kundentermin Schulz", "Teambesprechung"}));
        QCOMPARE(titles(list(_adminId, _adminToken, false).body["appointments"]),
                 (QStringList{"Steuerberater", "Teambesprechung"}));

        const Json owner = list(_ownerId, _ownerToken, false).body["appointments"];
        QCOMPARE(titles(owner), (QStringList{"Kundentermin Schulz", "Teambesprechung"}));
        // Each known title gets its own checks. The title comparison above already proved that all
        // three are present, so no branch can be skipped unnoticed.
        for (const Json &a : member) {
            const QString title = text(a, "title");
            if (title == QLatin1String("Kundentermin Schulz")) {
                // One group of the owner and the member.
                const Json group = get("timetracking/appointments/group?company_id=" + _workshopId
                                           + "&appointment_id=" + text(a, "id"),
                                       _memberToken)
                                       .body["appointments"];
                QCOMPARE(group.size(), 2u);
                QCOMPARE(text(group[0], "group_id"), text(a, "group_id"));
                // Needed beside the comparison above: text() turns two null ids into two equal
                // empty strings, which would pass as a shared group.
                QVERIFY(!text(a, "group_id").isEmpty());
            } else if (title == QLatin1String("Teambesprechung")) {
                QCOMPARE(a["location_required"], Json(true));
                QCOMPARE(text(a, "gps_location_name"), QStringLiteral("Werkstatt Kreuzberg"));
            } else if (title == QLatin1String("Aufmaß Meyer")) {
                QCOMPARE(text(a, "status"), QStringLiteral("booked"));
                QVERIFY(!text(a, "booked_time_entry_id").isEmpty());
                // A booked appointment must point to a time entry that the member's own time list
                // really contains, not just carry some id.
                QVERIFY(entryIds(_memberId, _memberToken).contains(text(a, "booked_time_entry_id")));
            }
        }

        // A plain member gets the inactive location too, marked by its flag. The entries are read
        // by index, so the order of the reply is part of what is checked.
        const Json locations = get("timetracking/gps_locations/list?company_id=" + _workshopId, _memberToken).body;
        QCOMPARE(locations["locations"].size(), 3u);
        QCOMPARE(text(locations["locations"][1], "name"), QStringLiteral("Lager Tempelhof"));
        QCOMPARE(locations["locations"][1]["active"], Json(false));
        QCOMPARE(locations["locations"][2]["radius_m"], Json(150));
    }

    // Each refusal varies the caller, the company or the invited users. Reading a colleague's list
    // is refused to the member but open to the administrator.
    void rightsAreChecked()
    {
        QCOMPARE(list(_ownerId, _memberToken, false).status, 403);
        QCOMPARE(list(_memberId, _adminToken, false).status, 200);
        QCOMPARE(get("timetracking/gps_locations/list?company_id=" + _assemblyId, _adminToken).status, 403);
        // The member is refused even though he invites nobody but himself.
        QCOMPARE(post("create", createBody({_memberId}, 2), _memberToken).status, 403);
        // Anna is no member of the second company.
        Json foreign = createBody({_adminId}, 2);
        foreign["company_id"] = _assemblyId.toStdString();
        QCOMPARE(post("create", foreign, _adminToken).status, 403);
        // One unknown user id is enough to refuse the whole request, even for the owner and with a
        // valid user beside it.
        QCOMPARE(post("create", createBody({_memberId, QStringLiteral("nobody")}, 2), _ownerToken).status, 403);
    }

    // Covers how many rows a create request yields and which of them share a group id: one row per
    // user and run, grouped unless the body is a shift.
    void createGroupsUsersAndRepeats()
    {
        const Json one = post("create", createBody({_memberId, _adminId}, 3), _ownerToken).body["appointments"];
        QCOMPARE(one.size(), 2u);
        QVERIFY(!text(one[0], "group_id").isEmpty());
        QCOMPARE(text(one[0], "group_id"), text(one[1], "group_id"));

        // createBody leaves department_id out. Adding the key, even with null, is what separates
        // this request from the one above, and the two copies then come back without a group.
        Json shift = createBody({_memberId, _adminId}, 4);
        shift["department_id"] = nullptr;
        const Json shifts = post("create", shift, _ownerToken).body["appointments"];
        QCOMPARE(shifts.size(), 2u);
        QVERIFY(shifts[0]["group_id"].is_null() && shifts[1]["group_id"].is_null());

        // Three runs for two users give 3 * 2 = 6 rows, and each run has a group of its own, hence
        // three distinct ids.
        Json series = createBody({_memberId, _adminId}, 5);
        series["repeat"] = true;
        series["repeat_count"] = 3;
        series["repeat_every_days"] = 7;
        const Json runs = post("create", series, _ownerToken).body["appointments"];
        QCOMPARE(runs.size(), 6u);
        QSet<QString> groups;
        for (const Json &a : runs)
            groups.insert(text(a, "group_id"));
        QCOMPARE(groups.size(), 3);
        const QDateTime first = QDateTime::fromString(text(runs[0], "start"), Qt::ISODateWithMs);
        // Rows are expected run by run: 0 and 1 on day 5, 2 and 3 on day 12, 4 and 5 on day 19.
        // Index 4 is therefore the third run, 19 - 5 = 14 days after the first; sorted by user it
        // would be the second run and give 7.
        const QDateTime last = QDateTime::fromString(text(runs[4], "start"), Qt::ISODateWithMs);
        QCOMPARE(first.daysTo(last), 14);

        // Only the count differs from the accepted request above, so the 400 can be put down to
        // it.
        series["repeat_count"] = 5001;
        QCOMPARE(post("create", series, _ownerToken).status, 400);
    }

    // Works on the id of the first copy throughout and reads the group back after each change, so
    // an edit through one copy has to reach the others and that id has to stay valid when the
    // users change.
    void updateAndDetailsKeepTheGroup()
    {
        const Json created = post("create", createBody({_memberId, _adminId}, 10), _ownerToken).body["appointments"];
        const std::string id = created[0]["id"];
        const QDateTime start = QDateTime(thisMonday().addDays(10), QTime(15, 0));
        const DevReply moved = post("update",
                                    {{"company_id", _workshopId.toStdString()}, {"appointment_id", id},
                                     {"start", utc(start)}, {"end", utc(start.addSecs(3600))}},
                                    _ownerToken);
        QCOMPARE(moved.status, 200);
        QCOMPARE(text(moved.body, "start"), QString::fromStdString(utc(start)));
        // Read back from the server because the reply to the update shows one copy; the second one
        // must have moved as well.
        const Json group = groupOf(id);
        QCOMPARE(group.size(), 2u);
        QCOMPARE(text(group[1], "start"), QString::fromStdString(utc(start)));
        // The member did not create it and is no manager.
        QCOMPARE(post("update",
                      {{"company_id", _workshopId.toStdString()}, {"appointment_id", id}, {"start", utc(start)},
                       {"end", utc(start.addSecs(60))}},
                      _memberToken)
                     .status,
                 403);

        // user_ids is the complete new set, not an addition: the administrator's copy has to go
        // and the owner gets one, which leaves two rows.
        Json details = {{"company_id", _workshopId.toStdString()}, {"appointment_id", id},
                        {"user_ids", {_memberId.toStdString(), _ownerId.toStdString()}},
                        {"start", utc(start)}, {"end", utc(start.addSecs(1800))}, {"title", "Neu"}, {"notes", ""}};
        const DevReply changed = post("update_details", details, _ownerToken);
        QCOMPARE(changed.status, 200);
        QCOMPARE(changed.body["appointments"].size(), 2u);
        QStringList users;
        for (const Json &a : groupOf(id)) {
            users << text(a, "user_id");
            QCOMPARE(text(a, "title"), QStringLiteral("Neu"));
        }
        // Both lists are sorted since ids have no fixed order among themselves or in the reply.
        users.sort();
        QStringList wanted{_memberId, _ownerId};
        wanted.sort();
        QCOMPARE(users, wanted);

        // With a single user left the group dissolves: the remaining row is still found by its id,
        // but its group_id is null.
        details["user_ids"] = {_memberId.toStdString()};
        QCOMPARE(post("update_details", details, _ownerToken).status, 200);
        const Json alone = groupOf(id);
        QCOMPARE(alone.size(), 1u);
        QVERIFY(alone[0]["group_id"].is_null());
    }

    // Follows the status rules: an appointment that is booked or cancelled can be neither booked
    // again, cancelled nor deleted where tried here, and answers 409, while a missing right
    // answers 403.
    void bookCancelAndDeleteFollowTheStatus()
    {
        // A past appointment of the member, and one that ends in the future.
        const QDateTime past = QDateTime::currentDateTime().addDays(-1);
        // Starts 24 hours ago and lasts one hour, so it is over at any time of day. The day offset
        // 0 is ignored because a start is given.
        const Json pastBody = createBody({_memberId, _adminId}, 0, past);
        const Json made = post("create", pastBody, _ownerToken).body["appointments"];
        // The reply has one row per user; the user id decides which one is the member's, so the
        // order does not matter.
        const std::string memberCopy = text(made[0], "user_id") == _memberId ? made[0]["id"] : made[1]["id"];
        // Day 12 is the Saturday of next week. Today is day 6 at the latest, so this one lies
        // ahead on every weekday.
        const Json future = post("create", createBody({_memberId}, 12), _ownerToken).body["appointments"];
        const std::string futureId = future[0]["id"];

        // The times are yesterday's hour whichever id is passed, so a test of another time has to
        // replace them in the returned body.
        auto bookBody = [&](const std::string &id) {
            return Json{{"company_id", _workshopId.toStdString()}, {"appointment_id", id},
                        {"start", utc(past)}, {"end", utc(past.addSecs(3600))}, {"description", "Erledigt"},
                        {"billable", true}};
        };
        // Booking belongs to the invited user: the owner created this appointment and is still
        // refused.
        QCOMPARE(post("book", bookBody(memberCopy), _ownerToken).status, 403);
        // Sent by the rightful user with an end one hour from now, so the 409 comes from the time
        // and not from a missing right.
        Json early = bookBody(futureId);
        early["end"] = utc(QDateTime::currentDateTime().addSecs(3600));
        QCOMPARE(post("book", early, _memberToken).status, 409);
        const DevReply booked = post("book", bookBody(memberCopy), _memberToken);
        QCOMPARE(booked.status, 200);
        QCOMPARE(text(booked.body["appointment"], "status"), QStringLiteral("booked"));
        const QString entryId = text(booked.body["appointment"], "booked_time_entry_id");
        // Asks for entries from the day before the booked start, and expects the new entry in the
        // member's list, not only in the booking reply.
        QVERIFY(entryIds(_memberId, _memberToken, past).contains(entryId));
        QCOMPARE(post("book", bookBody(memberCopy), _memberToken).status, 409);

        const Json ids = {{"company_id", _workshopId.toStdString()}, {"appointment_id", memberCopy}};
        // Even the creator cannot cancel or delete once the time entry exists. These calls have to
        // come after the booking above.
        QCOMPARE(post("cancel", ids, _ownerToken).status, 409);
        QCOMPARE(post("delete", ids, _ownerToken).status, 409);

        const Json futureIds = {{"company_id", _workshopId.toStdString()}, {"appointment_id", futureId}};
        // Being invited does not give the right to cancel; the creator then succeeds with the same
        // body.
        QCOMPARE(post("cancel", futureIds, _memberToken).status, 403);
        const DevReply cancelled = post("cancel", futureIds, _ownerToken);
        QCOMPARE(text(cancelled.body, "status"), QStringLiteral("cancelled"));
        QCOMPARE(post("delete", futureIds, _ownerToken).status, 409);

        // Day 13 is the last day inside the window that list() asks for. A later day would make
        // memberSees false before anything is deleted.
        const Json group = post("create", createBody({_memberId, _adminId}, 13), _ownerToken).body["appointments"];
        const auto memberSees = [&](const Json &id) {
            const DevReply own = list(_memberId, _memberToken, true);
            return std::any_of(own.body["appointments"].begin(), own.body["appointments"].end(),
                               [&](const Json &a) { return a["id"] == id; });
        };
        const Json memberCopyOfGroup = text(group[0], "user_id") == _memberId ? group[0]["id"] : group[1]["id"];
        QVERIFY(memberSees(memberCopyOfGroup));
        // Deleted by the creator through the other invitee's copy: the member's next load no
        // longer has his.
        const Json otherCopy = memberCopyOfGroup == group[0]["id"] ? group[1]["id"] : group[0]["id"];
        const DevReply deleted =
            post("delete", {{"company_id", _workshopId.toStdString()}, {"appointment_id", otherCopy}}, _ownerToken);
        QCOMPARE(deleted.status, 200);
        // Deleting one copy removes the whole group, so both ids are reported. Shifts behave
        // differently, as a later slot checks.
        QCOMPARE(deleted.body["deleted_ids"].size(), 2u);
        QVERIFY(!memberSees(memberCopyOfGroup));
        // Either row's id would do for this lookup, since both are gone.
        QCOMPARE(get("timetracking/appointments/group?company_id=" + _workshopId + "&appointment_id="
                         + text(group[0], "id"),
                     _ownerToken)
                     .status,
                 404);
    }

    // Tells the two kinds of seeded shift apart: the early ones belong to a series, the late one
    // stands alone. Rows made by the earlier slots have other titles and drop out of both filters.
    void seedPlansAnEarlySeriesAndALateShift()
    {
        QStringList early;
        QString seriesId;
        const DevReply mine = list(_memberId, _memberToken, false);
        for (const Json &a : mine.body["appointments"]) {
            if (text(a, "title") != QStringLiteral("Frühschicht"))
                continue;
            // Converted back to local time, as the seeded hour is a wall clock time; in UTC the
            // 07:00 would shift with the zone.
            early << QDateTime::fromString(text(a, "start"), Qt::ISODateWithMs).toLocalTime().toString("ddd HH:mm");
            QVERIFY(text(a, "notes").startsWith(QLatin1String("__vrk_shift__")));
            seriesId = text(a, "series_id");
        }
        // Ten equals the number of weekdays in two weeks, and the series ends on day 11, the
        // Friday of next week.
        QCOMPARE(early.size(), 10);
        QVERIFY(early.first().endsWith(QLatin1String("07:00")));
        const DevReply series = get("timetracking/appointment_series/get?company_id=" + _workshopId
                                        + "&series_id=" + seriesId, _memberToken);
        QCOMPARE(series.status, 200);
        QCOMPARE(series.body["user_ids"], Json::array({_memberId.toStdString()}));
        QCOMPARE(text(series.body["series"], "repeat_until"), thisMonday().addDays(11).toString(Qt::ISODate));
        bool late = false;
        const DevReply owners = list(_ownerId, _ownerToken, false);
        // The title is tested first, so series_id is looked up just on rows that are late shifts.
        for (const Json &a : owners.body["appointments"])
            late = late || (text(a, "title") == QStringLiteral("Spätschicht") && a["series_id"].is_null());
        QVERIFY(late);
    }

    // Unlike a group, shifts created together stay independent: each has a null group_id, and
    // deleting one reports that single id, leaving the other for the next pass of the loop.
    void shiftsForTwoUsersAreSeparateAndDeletedOneByOne()
    {
        const QDateTime start(thisMonday().addDays(14), QTime(8, 0));
        Json body = createBody({_ownerId, _adminId}, 0, start);
        body["end"] = utc(start.addSecs(8 * 3600));
        body["notes"] = "__vrk_shift__";
        body["department_id"] = nullptr;
        QCOMPARE(post("create", body, _memberToken).status, 403);
        const DevReply created = post("create", body, _ownerToken);
        QCOMPARE(created.status, 200);
        const Json shifts = created.body["appointments"];
        QCOMPARE(shifts.size(), 2u);
        for (const Json &a : shifts) {
            QVERIFY(a["group_id"].is_null());
            const DevReply deleted =
                post("delete", {{"company_id", _workshopId.toStdString()}, {"appointment_id", a["id"]}}, _ownerToken);
            QCOMPARE(deleted.body["deleted_ids"], Json::array({a["id"]}));
        }
    }

    // Takes one series through create, read, update and delete. The shift runs from 22:00 to
    // 06:00, so it also crosses midnight.
    void seriesAreCreatedReplannedAndDeleted()
    {
        const QDate monday = thisMonday().addDays(21);
        const QDateTime start(monday, QTime(22, 0));
        Json body = createBody({_adminId}, 0, start);
        body["end"] = utc(start.addSecs(8 * 3600));
        body["notes"] = "__vrk_shift__\nNacht";
        body["department_id"] = nullptr;
        body["repeat_count"] = 3;
        body["repeat_every_days"] = 2;
        // Sends with the owner's token, which is why the refused member call below goes to the
        // server directly.
        const auto series = [this](const char *op, const Json &b) {
            return _server->call("POST", QStringLiteral("timetracking/appointment_series/") + QLatin1String(op), b,
                                 _ownerToken);
        };
        QCOMPARE(_server->call("POST", "timetracking/appointment_series/create", body, _memberToken).status, 403);
        const DevReply created = series("create", body);
        QCOMPARE(created.status, 200);
        QCOMPARE(created.body["appointments"].size(), 3u);
        const std::string seriesId = created.body["appointments"][0]["series_id"].get<std::string>();
        const DevReply got = get("timetracking/appointment_series/get?company_id=" + _workshopId
                                     + "&series_id=" + QString::fromStdString(seriesId), _ownerToken);
        // Three runs, two days apart, fall on days 0, 2 and 4 after the start, so the count is
        // turned into an end date four days on.
        QCOMPARE(text(got.body["series"], "repeat_until"), monday.addDays(4).toString(Qt::ISODate));

        // A zoneless midnight keeps its date; the interval and the users change from the start on.
        body.erase("repeat_count");
        body["series_id"] = seriesId;
        body["repeat_every_days"] = 1;
        // Were this midnight converted from a zone ahead of UTC, the date would slip to the day
        // before and the series would lose a run: days 0 to 2 instead of 0 to 3.
        body["repeat_until"] = (monday.addDays(3).toString(Qt::ISODate) + "T00:00:00.000").toStdString();
        body["user_ids"] = Json::array({_adminId.toStdString(), _memberId.toStdString()});
        const DevReply updated = series("update", body);
        QCOMPARE(updated.status, 200);
        // Days 0, 1, 2 and 3 make four runs, times two users.
        QCOMPARE(updated.body["appointments"].size(), 8u);
        // Counts a user's rows of this series in the seven days from its start. Rows left over
        // from the first plan carry the same series id and would push the administrator's count
        // above four.
        const auto occurrences = [&](const QString &user) {
            int n = 0;
            const QDateTime from(monday, QTime(0, 0));
            const QString path = "timetracking/appointments/list?user_id=" + user + "&company_id=" + _workshopId
                                 + "&from=" + QString::fromStdString(utc(from))
                                 + "&to=" + QString::fromStdString(utc(from.addDays(7)));
            const DevReply reply = get(path, _ownerToken);
            for (const Json &a : reply.body["appointments"])
                n += a.value("series_id", Json()) == Json(seriesId) ? 1 : 0;
            return n;
        };
        QCOMPARE(occurrences(_adminId), 4);
        QCOMPARE(occurrences(_memberId), 4);

        QCOMPARE(series("delete", {{"company_id", _workshopId.toStdString()}, {"series_id", seriesId}}).status, 200);
        QCOMPARE(occurrences(_adminId), 0);
        QCOMPARE(get("timetracking/appointment_series/get?company_id=" + _workshopId
                         + "&series_id=" + QString::fromStdString(seriesId), _ownerToken).status, 404);
    }

private:
    DevReply get(const QString &path, const QString &token) { return _server->call("GET", path, QByteArray(), token); }
    // Takes just the last part of the path, such as create or book; series and location requests
    // need get or a direct call.
    DevReply post(const char *operation, const Json &body, const QString &token)
    {
        return _server->call("POST", QStringLiteral("timetracking/appointments/") + QLatin1String(operation), body,
                             token);
    }

    /// Last week to the end of the next (the booked one lies on the last working day).
    DevReply list(const QString &userId, const QString &token, bool withCancelled)
    {
        // Covers three weeks, from last Monday to the Monday after next: days -7 to 13 counted
        // from this Monday. Appointments from day 14 on do not show up here.
        const QDateTime from(thisMonday().addDays(-7), QTime(0, 0));
        QString path = "timetracking/appointments/list?user_id=" + userId + "&company_id=" + _workshopId + "&from="
                       + QString::fromStdString(utc(from)) + "&to=" + QString::fromStdString(utc(from.addDays(21)));
        if (withCancelled)
            path += QStringLiteral("&include_cancelled=true");
        return get(path, token);
    }

    // Reads as the owner, so the result does not depend on which users are still invited.
    Json groupOf(const std::string &id)
    {
        return get("timetracking/appointments/group?company_id=" + _workshopId
                       + "&appointment_id=" + QString::fromStdString(id),
                   _ownerToken)
            .body["appointments"];
    }

    // Without a date the range starts last Monday, with one it starts a day before it. It ends a
    // day from now, so entries booked during the test are inside.
    QStringList entryIds(const QString &userId, const QString &token, const QDateTime &around = {})
    {
        const QDateTime from = around.isValid() ? around.addDays(-1) : QDateTime(thisMonday().addDays(-7), QTime(0, 0));
        const QString path = "timetracking/list?user_id=" + userId + "&company_id=" + _workshopId + "&from="
                             + QString::fromStdString(utc(from))
                             + "&to=" + QString::fromStdString(utc(QDateTime::currentDateTime().addDays(1)));
        QStringList ids;
        // Held in a local: a range over a temporary's member would dangle.
        const DevReply reply = get(path, token);
        for (const Json &entry : reply.body["entries"])
            ids << text(entry, "id");
        return ids;
    }

    /// One hour on the day `dayOffset` days after this Monday at 08:00, or at `start`.
    Json createBody(const QStringList &users, int dayOffset, QDateTime start = {})
    {
        // The default start is an invalid date, which selects the offset; a valid start wins and
        // the offset is ignored.
        if (!start.isValid())
            start = QDateTime(thisMonday().addDays(dayOffset), QTime(8, 0));
        // Starts as an explicit array, so an empty user list is sent as [] and not as null.
        Json ids = Json::array();
        for (const QString &id : users)
            ids.push_back(id.toStdString());
        // Holds just the fields that every create request here needs. Callers add notes,
        // department_id or the repeat fields, and whether department_id is present at all changes
        // the grouping.
        return {{"user_ids", ids},
                {"company_id", _workshopId.toStdString()},
                {"start", utc(start)},
                {"end", utc(start.addSecs(3600))},
                {"title", "Probe"}};
    }

    // Declared before _server: members are destroyed in reverse order, so the process object goes
    // before its data directory is removed.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _ownerToken;
    QString _adminToken;
    QString _memberToken;
    QString _ownerId;
    QString _adminId;
    QString _memberId;
    // The company of nearly all requests; _assemblyId serves the refusals for a company the
    // administrator does not belong to.
    QString _workshopId;
    QString _assemblyId;
};

} // namespace tst_devserver_appointments

// Runs with a QCoreApplication, without a GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_devserver_appointments::TestDevServerAppointments)
#include "tst_devserver_appointments.moc"
