/*
 * Checks the vacation and department calls of a development server over HTTP, signed in as three
 * demo people with different rights. One server is started for the whole class, and its tokens and
 * company ids are shared by the later slots. Qt Test runs the slots in the order they are
 * declared, and what one changes on the server stays for the next, so the exact lists and counts
 * of the seed are compared before requests are filed and settings changed. Vacation paths go
 * through the small get() and post() helpers, while sign-in, company and department paths are
 * passed to the server object in full.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_vacation {

namespace {

const QString kPassword = QStringLiteral("demo-werkstatt");

// A missing key, or a value that is not text such as null, gives an empty string, so a comparison
// fails with both values printed and does not throw.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::string day(const QDate &date)
{
    return date.toString(Qt::ISODate).toStdString();
}

// The step comes before the test, so the result is always later than the argument: a Sunday gives
// the next day, a Monday the one seven days on.
QDate nextMonday(QDate from)
{
    do
        from = from.addDays(1);
    while (from.dayOfWeek() != 1);
    return from;
}

} // namespace

class TestDevServerVacation final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When a check fails in here, Qt Test skips the test slots, so they can rely on the tokens and
    // ids being filled.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(QStringLiteral("inhaber@demo.palvero.example"), kPassword);
        _anna = _server->login(QStringLiteral("anna.berger@demo.palvero.example"), kPassword);
        _jonas = _server->login(QStringLiteral("jonas.keller@demo.palvero.example"), kPassword);
        QVERIFY(!_owner.isEmpty() && !_anna.isEmpty() && !_jonas.isEmpty());
        _jonasId = text(_server->call("GET", "auth/me", QByteArray(), _jonas).body, "id");
        // Jonas is asked because his list holds two companies. The first becomes the workshop that
        // the tests work in, the second the one that Anna is refused for in rightsAreChecked(), so
        // the order of the list matters.
        const Json companies = _server->call("GET", "company/list", QByteArray(), _jonas).body["companies"];
        _company = text(companies[0], "company_id");
        _other = text(companies[1], "company_id");
        QVERIFY(!_company.isEmpty() && !_other.isEmpty());
    }

    void seedShowsAllowancesRequestsAndDepartments()
    {
        // The seed is laid out around the current day, so expected years and dates are worked out
        // from it and not written down.
        const int year = QDate::currentDate().year();
        const DevReply allowance = get("allowance/get?company_id=" + _company + "&year=" + QString::number(year), _jonas);
        QCOMPARE(allowance.status, 200);
        QCOMPARE(allowance.body["allowance_days"].get<double>(), 27.5);
        QCOMPARE(get("allowance/get?company_id=" + _company + "&year=" + QString::number(year + 1), _jonas)
                     .body["allowance_days"].get<double>(), 27.5);
        // No user is named in these calls: the token alone decides whose settings come back, six
        // days for Jonas and five for Anna.
        QCOMPARE(get("settings/get?company_id=" + _company, _jonas).body["workdays_per_week"], Json(6));
        QCOMPARE(get("settings/get?company_id=" + _company, _anna).body["workdays_per_week"], Json(5));

        const Json mine = get("list_my?company_id=" + _company, _jonas).body["requests"];
        QStringList kinds;
        for (const Json &request : mine) {
            QCOMPARE(text(request, "user_email"), QStringLiteral("jonas.keller@demo.palvero.example"));
            kinds << text(request, "type") + ':' + text(request, "status");
        }
        // The list is compared unsorted, so the order of the answer is part of the check, and the
        // indexes 1 and 3 below depend on it.
        QCOMPARE(kinds, (QStringList{"vacation:pending", "sick:approved", "sick:approved", "vacation:approved"}));
        // This week's sick note, then the one of two weeks ago.
        const QDate thisMonday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
        // The Monday is found by stepping back by the weekday less one: on a Wednesday (3) that is
        // addDays(-2), on a Monday addDays(0).
        QCOMPARE(text(mine[1], "start_date"), thisMonday.toString(Qt::ISODate));
        QVERIFY(QDate::fromString(text(mine[3], "start_date"), Qt::ISODate).year() < QDate::currentDate().year());

        const Json approved = get("list_approved?company_id=" + _company, _owner).body["requests"];
        // Only a lower bound, as the entry that matters is searched for below.
        QVERIFY(approved.size() >= 3);
        const auto annasNextWeek = std::find_if(approved.begin(), approved.end(), [&](const Json &request) {
            return text(request, "user_firstname") == QLatin1String("Anna") &&
                   text(request, "start_date") == thisMonday.addDays(7).toString(Qt::ISODate);
        });
        // This has to come before the iterator is read, since it may be the end of the list.
        QVERIFY(annasNextWeek != approved.end());
        QCOMPARE(text(*annasNextWeek, "type"), QStringLiteral("vacation"));
        // A cancellation carries the vacation request it belongs to under "request", and that
        // request is flagged as having one pending.
        const Json cancellations = get("cancellation/list_pending?company_id=" + _company, _anna).body["cancellations"];
        QCOMPARE(cancellations.size(), 1u);
        QCOMPARE(text(cancellations[0]["request"], "user_firstname"), QStringLiteral("Anna"));
        QVERIFY(cancellations[0]["request"]["cancellation_pending"].get<bool>());
        // Anna's and Jonas's overlapping requests, the owner's three and Anna's sick note.
        const Json pending = get("list_pending?company_id=" + _company, _owner).body["requests"];
        QStringList open;
        for (const Json &request : pending)
            open << text(request, "user_firstname") + ':' + text(request, "type");
        // Sorting makes the comparison independent of the server's order, while repeated entries
        // stay, so Miriam's three requests are counted.
        open.sort();
        QCOMPARE(open, (QStringList{"Anna:sick", "Anna:vacation", "Jonas:vacation", "Miriam:vacation", "Miriam:vacation",
                                   "Miriam:vacation"}));

        const Json departments = _server->call("GET", "timetracking/departments/list?company_id=" + _company,
                                               QByteArray(), _jonas).body["departments"];
        QCOMPARE(departments.size(), 3u);
        QCOMPARE(text(departments[0], "name"), QStringLiteral("Büro"));
        QCOMPARE(departments[0]["user_ids"].size(), 1u);
        // A department without a location must send a null, not leave the name as an empty text.
        QVERIFY(departments[0]["location_name"].is_null());
        QCOMPARE(text(departments[1], "location_name"), QStringLiteral("Berlin Lindenstraße"));
        QCOMPARE(departments[1]["version"], Json(1));

        const DevReply members = get("members/list?company_id=" + _company + "&year=" + QString::number(year), _anna);
        QCOMPARE(members.body["members"].size(), 3u);
    }

    // GET paths end in "company_id=" because the test appends the id to them, which is why the
    // members row puts its year first. POST paths stay as they are and get the company in the
    // body.
    void rightsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("otherCompany");
        QTest::newRow("own list elsewhere") << QByteArray("GET") << "timetracking/vacation/list_my?company_id=" << true;
        QTest::newRow("pending as member") << QByteArray("GET") << "timetracking/vacation/list_pending?company_id=" << false;
        QTest::newRow("approved as member") << QByteArray("GET") << "timetracking/vacation/list_approved?company_id=" << false;
        QTest::newRow("members as member") << QByteArray("GET") << "timetracking/vacation/members/list?year=2026&company_id=" << false;
        QTest::newRow("departments elsewhere") << QByteArray("GET") << "timetracking/departments/list?company_id=" << true;
        QTest::newRow("allowance set as member") << QByteArray("POST") << "timetracking/vacation/allowance/set" << false;
        QTest::newRow("settings set as member") << QByteArray("POST") << "timetracking/vacation/members/settings/set" << false;
        QTest::newRow("decide as member") << QByteArray("POST") << "timetracking/vacation/decide" << false;
        QTest::newRow("department create as member") << QByteArray("POST") << "timetracking/departments/create" << false;
    }
    void rightsAreChecked()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, otherCompany);
        // Company and token are picked by the same flag: either Anna asks about a company she is
        // not in, or Jonas asks for something in his own that a plain member may not do.
        const QString company = otherCompany ? _other : _company;
        // Anna belongs to the workshop only; Jonas is a plain member of it.
        const QString &token = otherCompany ? _anna : _jonas;
        // One body carries the fields of all the POST rows together. The request id "x" is made
        // up, and still the answer has to be the refusal and not a complaint about the id.
        const DevReply answer = method == "GET"
            ? _server->call(method, path + company, QByteArray(), token)
            : _server->call(method, path, Json{{"company_id", company.toStdString()}, {"user_id", _jonasId.toStdString()},
                                               {"year", 2026}, {"allowance_days", 3}, {"request_id", "x"},
                                               {"decision", "approved"}, {"name", "X"}, {"user_ids", Json::array()}},
                            token);
        QCOMPARE(answer.status, 403);
        // The whole body is compared, so a refusal may not carry further fields.
        QCOMPARE(answer.body, (Json{{"error", "forbidden"}}));
    }

    void jonasFilesACancelsAndIsRefused()
    {
        // On 15 May, one month on is 15 June, less 15 days is 31 May, and nextMonday() then gives
        // the first Monday of June.
        const QDate start = nextMonday(QDate::currentDate().addMonths(1).addDays(-QDate::currentDate().day()));
        // Monday plus four days makes a working week up to Friday. The blanks around the reason
        // are there to show that the server trims it.
        const Json body{{"company_id", _company.toStdString()}, {"start_date", day(start)},
                        {"end_date", day(start.addDays(4))}, {"type", "vacation"}, {"reason", "  Skiurlaub "}};
        const DevReply created = post("create", body, _jonas);
        QCOMPARE(created.status, 200);
        QCOMPARE(text(created.body, "status"), QStringLiteral("pending"));
        QCOMPARE(text(created.body, "reason"), QStringLiteral("Skiurlaub"));
        const QString id = text(created.body, "id");

        // The same range again, one over it, a range over the year's end and one that ends first.
        QCOMPARE(post("create", body, _jonas).status, 400);
        // The sick note starts on the Friday the vacation ends on, so a single shared day is
        // enough for a refusal, even with another type.
        Json sick = body;
        sick["type"] = "sick";
        sick["start_date"] = day(start.addDays(4));
        sick["end_date"] = day(start.addDays(6));
        QCOMPARE(post("create", sick, _jonas).status, 400);
        // Here only the presence of an error is checked, not the status.
        Json turn = body;
        turn["start_date"] = day(QDate(2030, 12, 30));
        turn["end_date"] = day(QDate(2031, 1, 2));
        QVERIFY(post("create", turn, _jonas).body.contains("error"));
        Json backwards = body;
        backwards["start_date"] = day(QDate(2030, 3, 5));
        backwards["end_date"] = day(QDate(2030, 3, 4));
        QCOMPARE(post("create", backwards, _jonas).status, 400);

        // Only his own pending request can be edited.
        Json edit = body;
        // The edit shortens the request to Monday to Wednesday. The same body is sent three times:
        // by Jonas while it is pending, by Anna, and by Jonas again after the approval.
        edit["request_id"] = id.toStdString();
        edit["end_date"] = day(start.addDays(2));
        QCOMPARE(post("update", edit, _jonas).status, 200);
        QCOMPARE(post("update", edit, _anna).status, 400);

        // Approved, then cancelled: a cancellation request once, then 409; a pending one is deleted.
        QCOMPARE(post("decide", Json{{"company_id", _company.toStdString()}, {"request_id", id.toStdString()},
                                     {"decision", "approved"}}, _owner).status, 200);
        // The body that was accepted above is now refused, as the request is no longer pending.
        QCOMPARE(post("update", edit, _jonas).status, 400);
        const Json cancel{{"company_id", _company.toStdString()}, {"request_id", id.toStdString()}};
        const DevReply requested = post("cancel", cancel, _jonas);
        QCOMPARE(text(requested.body, "action"), QStringLiteral("requested"));
        QCOMPARE(post("cancel", cancel, _jonas).status, 409);
        const Json open = get("cancellation/list_pending?company_id=" + _company, _owner).body["cancellations"];
        QString cancellationId;
        // The match goes by request id because the list is the company's and the seed has put a
        // cancellation of Anna's into it.
        for (const Json &c : open)
            if (text(c, "request_id") == id)
                cancellationId = text(c, "id");
        QVERIFY(!cancellationId.isEmpty());
        const DevReply decided = post("cancellation/decide", Json{{"company_id", _company.toStdString()},
                                                                  {"cancellation_request_id", cancellationId.toStdString()},
                                                                  {"approve", true}}, _owner);
        QCOMPARE(text(decided.body, "request_id"), id);

        // Filing the original range again works only because the approved cancellation has freed
        // those days; before it the same body was answered with 400.
        Json again = body;
        const DevReply second = post("create", again, _jonas);
        QCOMPARE(second.status, 200);
        // This request was never approved, so cancelling removes it at once and needs no decision.
        const DevReply deleted = post("cancel", Json{{"company_id", _company.toStdString()},
                                                     {"request_id", second.body["id"]}}, _jonas);
        QCOMPARE(text(deleted.body, "action"), QStringLiteral("deleted"));
    }

    void managersSetAllowancesSettingsAndDepartments()
    {
        // Anna's token is enough to set the allowance of somebody else, and half days are kept.
        const DevReply set = post("allowance/set", Json{{"company_id", _company.toStdString()},
                                                        {"user_id", _jonasId.toStdString()}, {"year", 2030},
                                                        {"allowance_days", 12.5}}, _anna);
        QCOMPARE(set.status, 200);
        QCOMPARE(set.body["allowance_days"].get<double>(), 12.5);
        // An allowance counts for its own year: after setting 2030, the year 2031 still answers
        // null, which is different from an allowance of 0.
        QCOMPARE(get("allowance/get?company_id=" + _company + "&year=2031", _jonas).body["allowance_days"], Json(nullptr));

        // A null clears the person's own value: Jonas had six workdays from the seed and now reads
        // back five.
        QCOMPARE(post("members/settings/set", Json{{"company_id", _company.toStdString()}, {"user_id", _jonasId.toStdString()},
                                                   {"monthly_work_hours", 120}, {"workdays_per_week", nullptr}}, _owner).status, 200);
        QCOMPARE(get("settings/get?company_id=" + _company, _jonas).body["workdays_per_week"], Json(5));
        // The monthly hours are left out here and still read 120 below, so a missing key keeps the
        // stored value where a null clears it. This also puts the seeded six workdays back.
        QCOMPARE(post("members/settings/set", Json{{"company_id", _company.toStdString()}, {"user_id", _jonasId.toStdString()},
                                                   {"workdays_per_week", 6}}, _owner).status, 200);
        const Json settings = get("settings/get?company_id=" + _company, _jonas).body;
        QCOMPARE(settings["workdays_per_week"], Json(6));
        QCOMPARE(settings["monthly_work_hours"].get<double>(), 120.0);

        // Department calls lie outside the vacation prefix of post(), and all of them are made as
        // the owner.
        const auto departments = [this](const char *path, const Json &body) {
            return _server->call("POST", QStringLiteral("timetracking/departments/") + QLatin1String(path), body, _owner);
        };
        const DevReply created = departments("create", {{"company_id", _company.toStdString()}, {"name", "Lager"},
                                                        {"user_ids", Json::array({_jonasId.toStdString()})}});
        QCOMPARE(created.status, 200);
        // Kept as a std::string since it only goes back into JSON bodies.
        const std::string id = created.body["department"]["id"];
        // A user id that is not known to the company makes the whole call fail with 400.
        QCOMPARE(departments("create", {{"company_id", _company.toStdString()}, {"name", "X"},
                                        {"user_ids", Json::array({"stranger"})}}).status, 400);
        // The version counts accepted changes: the rename answers with 2 and the new member list
        // with 3.
        const DevReply renamed = departments("update", {{"company_id", _company.toStdString()}, {"department_id", id}, {"name", "Lager 2"}});
        QCOMPARE(renamed.body["department"]["version"], Json(2));
        // An empty list is a real value here and takes Jonas out of the department.
        const DevReply emptied = departments("members/set", {{"company_id", _company.toStdString()}, {"department_id", id},
                                                             {"user_ids", Json::array()}});
        QCOMPARE(emptied.body["department"]["version"], Json(3));
        QCOMPARE(emptied.body["department"]["user_ids"], Json::array());
        QCOMPARE(departments("delete", {{"company_id", _company.toStdString()}, {"department_id", id}}).status, 200);
        // Deleting twice is not silently accepted: the second call no longer finds the department.
        QCOMPARE(departments("delete", {{"company_id", _company.toStdString()}, {"department_id", id}}).status, 404);
    }

private:
    // The path may carry its query, as it is appended to the prefix unchanged.
    DevReply get(const QString &path, const QString &token)
    {
        return _server->call("GET", QStringLiteral("timetracking/vacation/") + path, QByteArray(), token);
    }
    DevReply post(const char *path, const Json &body, const QString &token)
    {
        return _server->call("POST", QStringLiteral("timetracking/vacation/") + QLatin1String(path), body, token);
    }

    // Declared before the server so that it is destroyed after it: members go in reverse order,
    // and the folder has to outlast the process that uses it.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _anna, _jonas, _jonasId, _company, _other;
};

} // namespace tst_devserver_vacation

QTEST_GUILESS_MAIN(tst_devserver_vacation::TestDevServerVacation)
#include "tst_devserver_vacation.moc"
