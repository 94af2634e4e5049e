/*
 * Drives the clock-in/clock-out and month-closing view models against a scripted HTTP backend and
 * checks both the bytes they send and the state they show afterwards. A test first registers
 * canned replies by method and path, then builds a view model over the engine's API, awaits its
 * calls and compares the recorded requests, the failure text and the busy flag or stored data.
 * Replies registered several times for one route are used up in order, so the registration order
 * is part of the scenario. Backend and engine are rebuilt between data rows, which keeps scripts
 * and recorded requests from leaking.
 */
#include "services/timetracking/timetracking_closing_service.h"
#include "tests/services/timetracking/timetracking_test_engine.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"

#include <QtCore/QUuid>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace palvero;
using palvero::test::FakeBackend;


class TestTimetrackingViewModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row, but after the matching _data function, so _data
    // functions can't use the backend. The engine is built on a reference to the backend, which
    // therefore has to exist first.
    void init()
    {
        _backend = std::make_unique<FakeBackend>();
        _engine = std::make_unique<test::TimetrackingEngine>(*_backend);
    }
    void cleanup()
    {
        // The engine goes first because it was built on a reference to the backend. Qt Test calls
        // cleanup even when a check in the test has failed and returned early.
        _engine.reset();
        _backend.reset();
    }

    void clockInLeavesOutWhatIsNotGiven_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<std::optional<QString>>("project");
        QTest::addColumn<std::optional<QString>>("task");
        QTest::addColumn<QByteArray>("body");
        // Bodies are compared byte for byte, so the key order counts as well as the values. The
        // spaces around the description are expected to be trimmed before sending.
        QTest::newRow("everything") << " Aufmaß " << std::optional<QString>("p1") << std::optional<QString>("t1")
                                    << QByteArray(R"({"user_id":"u1","company_id":"c1","project_id":"p1","task_id":"t1","description":"Aufmaß","billable":true})");
        // Three spaces trim to nothing, and then the description key is missing altogether. The
        // absent project is likewise left out rather than sent as null.
        QTest::newRow("blank description, no project")
            << "   " << std::optional<QString>() << std::optional<QString>("t1")
            << QByteArray(R"({"user_id":"u1","company_id":"c1","task_id":"t1","billable":true})");
    }
    void clockInLeavesOutWhatIsNotGiven()
    {
        QFETCH(QString, description);
        QFETCH(std::optional<QString>, project);
        QFETCH(std::optional<QString>, task);
        QFETCH(QByteArray, body);
        const Json answer = {{"id", "e1"}, {"start", "2024-03-04T08:00:00.000Z"}};
        _backend->on("POST", "/api/timetracking/clockin", test::reply(201, answer));
        TimetrackingPunchViewModel punch(_engine->api());
        // The spy has to be attached before the call, or the first change to busy would go
        // uncounted.
        QSignalSpy changed(&punch, &ChangeNotifier::changed);
        std::optional<Json> result;
        // failureOf waits for the call and gives its failure as text, empty on success; the value
        // returned by the call lands in result.
        QCOMPARE(test::failureOf(punch.clockIn(true, QStringLiteral("c1"), description, project, task, QStringLiteral("u1")),
                                 &result),
                 QString());
        QCOMPARE(_backend->lastRequest().body, body);
        QCOMPARE(*result, answer);
        QCOMPARE(punch.runningEntry(), std::optional<Json>(answer));
        QVERIFY(!punch.busy());
        QCOMPARE(changed.count(), 3); // busy, the entry, idle
    }

    void clockOutWritesFieldsOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("updateFields");
        QTest::addColumn<QByteArray>("body");
        // The test sets a task and a description in this row too, so their absence here shows that
        // updateFields alone decides whether they are sent.
        QTest::newRow("plain") << false << QByteArray(R"({"user_id":"u1","company_id":"c1","entry_id":"e1"})");
        // Unlike clock-in, an unset field goes out as an explicit null once updateFields is on,
        // and the description keeps its outer spaces.
        QTest::newRow("with fields")
            << true << QByteArray(R"({"user_id":"u1","company_id":"c1","entry_id":"e1","project_id":null,"task_id":"t1","description":" roh ","billable":null})");
    }
    void clockOutWritesFieldsOnlyWhenAsked()
    {
        QFETCH(bool, updateFields);
        QFETCH(QByteArray, body);
        _backend->on("GET", "/api/timetracking/running", test::reply(200, Json{{"entry", {{"id", "e1"}}}}));
        _backend->on("POST", "/api/timetracking/clockout", test::reply(200, Json{{"ok", true}}));
        TimetrackingPunchViewModel punch(_engine->api());
        // Loads a running entry first; without it the final check that clock-out removed the entry
        // would pass for nothing.
        QCOMPARE(test::failureOf(punch.refreshRunning(QStringLiteral("c1"), QStringLiteral("u1"))), QString());
        QVERIFY(punch.runningEntry());
        TimetrackingClockOut fields;
        fields.entryId = QStringLiteral("e1");
        fields.taskId = QStringLiteral("t1");
        fields.description = QStringLiteral(" roh ");
        fields.updateFields = updateFields;
        QCOMPARE(test::failureOf(punch.clockOut(QStringLiteral("c1"), QStringLiteral("u1"), fields)), QString());
        QCOMPARE(_backend->lastRequest().body, body);
        QVERIFY(!punch.runningEntry());
    }

    void refusedClockKeepsTheRunningEntry_data()
    {
        QTest::addColumn<bool>("clockIn");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");
        // A server text under "error" is used as it is. The next two rows cover a missing and a
        // null "error", which both fall back to a fixed text for the action.
        QTest::newRow("clock-in with error") << true << QByteArray(R"({"error":"Läuft schon"})") << "Exception: Läuft schon";
        QTest::newRow("clock-in without") << true << QByteArray("{}") << "Exception: Clock-in failed";
        QTest::newRow("clock-out without") << false << QByteArray(R"({"error":null})") << "Exception: Clock-out failed";
    }
    void refusedClockKeepsTheRunningEntry()
    {
        QFETCH(bool, clockIn);
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        _backend->on("GET", "/api/timetracking/running", test::reply(200, Json{{"entry", {{"id", "e1"}}}}));
        // One refusal is registered, for the route this row uses. The status is 409 in all rows,
        // so only the body decides the failure text.
        _backend->on("POST", clockIn ? "/api/timetracking/clockin" : "/api/timetracking/clockout",
                     test::replyRaw(409, answer));
        TimetrackingPunchViewModel punch(_engine->api());
        QCOMPARE(test::failureOf(punch.refreshRunning(QStringLiteral("c1"), QStringLiteral("u1"))), QString());
        const QString error = clockIn ? test::failureOf(punch.clockIn(false, QStringLiteral("c1"), {}, std::nullopt,
                                                                      std::nullopt, QStringLiteral("u1")))
                                      : test::failureOf(punch.clockOut(QStringLiteral("c1"), QStringLiteral("u1")));
        QCOMPARE(error, failure);
        // The refused call must leave e1 from the earlier refresh in place, whether it was a
        // clock-in or a clock-out.
        QCOMPARE(punch.runningEntry(), std::optional<Json>(Json{{"id", "e1"}}));
        QVERIFY(!punch.busy());
    }

    void refreshRunningChangesNothingOnErrorAndClearsOnNull()
    {
        _backend->on("GET", "/api/timetracking/running", test::reply(200, Json{{"entry", {{"id", "e1"}}}}));
        // The error body deliberately says "entry": null, so a reader that ignored the status
        // would wrongly clear the entry.
        _backend->on("GET", "/api/timetracking/running", test::replyRaw(500, R"({"entry":null})"));
        _backend->on("GET", "/api/timetracking/running", test::reply(200, Json{{"entry", nullptr}}));
        TimetrackingPunchViewModel punch(_engine->api());
        QSignalSpy changed(&punch, &ChangeNotifier::changed);
        QCOMPARE(test::failureOf(punch.refreshRunning(QStringLiteral("c 1"), QStringLiteral("u1"))), QString());
        // The space in the company id must arrive as %20, and user_id comes before company_id.
        QCOMPARE(_backend->lastRequest().target, QByteArray("/api/timetracking/running?user_id=u1&company_id=c%201"));
        QCOMPARE(changed.count(), 1);

        // The 500 isn't reported as a failure: the call ends normally, no signal is sent and e1
        // stays.
        QCOMPARE(test::failureOf(punch.refreshRunning(QStringLiteral("c1"), QStringLiteral("u1"))), QString());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(punch.runningEntry(), std::optional<Json>(Json{{"id", "e1"}}));

        QCOMPARE(test::failureOf(punch.refreshRunning(QStringLiteral("c1"), QStringLiteral("u1"))), QString());
        QCOMPARE(changed.count(), 2);
        QVERIFY(!punch.runningEntry());

        // Nothing is running any more, so clearing again must not notify; the count stays at 2.
        punch.clearRunning();
        QCOMPARE(changed.count(), 2);
    }

    // A clock-in that got no answer may have started an entry: the next one of the same user and
    // company sends its key again, and anything that tells the running state ends that.
    void clockInWithoutAnswerLendsItsKeyToTheNext_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("sameKey");
        QTest::newRow("clocked in again") << "" << "c1" << true;
        QTest::newRow("in another company") << "" << "c2" << false;
        QTest::newRow("after a refresh") << "refresh" << "c1" << false;
        // The clock-out in this row is refused with 409, yet that answer is enough to stop the key
        // from being reused.
        QTest::newRow("after a clock-out") << "clockout" << "c1" << false;
    }
    void clockInWithoutAnswerLendsItsKeyToTheNext()
    {
        QFETCH(QString, between);
        QFETCH(QString, company);
        QFETCH(bool, sameKey);
        // The first clock-in is recorded by the backend but gets no answer, which leaves the
        // client unsure whether an entry was started. The repeated reply after it serves both
        // later clock-ins.
        _backend->on("POST", "/api/timetracking/clockin", test::reply(200).dropped());
        _backend->on("POST", "/api/timetracking/clockin", test::reply(200, Json{{"id", "e1"}}).repeated());
        _backend->on("GET", "/api/timetracking/running", test::reply(200, Json{{"entry", nullptr}}));
        _backend->on("POST", "/api/timetracking/clockout", test::reply(409, Json{{"error", "No running time entry"}}));
        TimetrackingPunchViewModel punch(_engine->api());
        // The user is fixed to u1, so the company is the only thing that can differ between
        // clock-ins.
        const auto clockIn = [&](const QString &companyId) {
            return test::failureOf(punch.clockIn(true, companyId, {}, std::nullopt, std::nullopt, QStringLiteral("u1")));
        };
        QVERIFY(!clockIn(QStringLiteral("c1")).isEmpty());
        if (between == u"refresh")
            QCOMPARE(test::failureOf(punch.refreshRunning(QStringLiteral("c1"), QStringLiteral("u1"))), QString());
        else if (between == u"clockout")
            QVERIFY(!test::failureOf(punch.clockOut(QStringLiteral("c1"), QStringLiteral("u1"))).isEmpty());
        // Two clock-ins follow: the first may take over the key of the unanswered one, the second
        // comes after an answer and needs a fresh key.
        QCOMPARE(clockIn(company), QString());
        QCOMPARE(clockIn(company), QString());

        // Only clock-in requests are collected, in sending order: keys[0] is the unanswered one,
        // keys[1] and keys[2] the two answered ones. A refresh or clock-out in between is skipped.
        QList<QByteArray> keys;
        for (const test::RecordedRequest &request : _backend->requests())
            if (request.path() == "/api/timetracking/clockin")
                keys << request.header("Idempotency-Key");
        QCOMPARE(keys.size(), 3);
        // QUuid::fromString gives a null id for text it can't parse, so this proves the header is
        // present and holds a real UUID.
        QVERIFY(!QUuid::fromString(QString::fromLatin1(keys[0])).isNull());
        QCOMPARE(keys[1] == keys[0], sameKey);
        // An answered clock-in lends nothing.
        QVERIFY(keys[2] != keys[1] && keys[2] != keys[0]);
    }

    // The busy flag is no counter: the first of two overlapping punches to end clears it.
    void busyFlagIsPlain()
    {
        // Held replies stay pending until released, which lets the test keep two punches open at
        // once and end them one at a time.
        test::ReplyHandle first = _backend->on("POST", "/api/timetracking/clockin", test::reply(200, Json::object()).held());
        test::ReplyHandle second = _backend->on("POST", "/api/timetracking/clockin", test::reply(200, Json::object()).held());
        TimetrackingPunchViewModel punch(_engine->api());
        // Which punch's request comes first is not ours to say: we count the punches that ended.
        QObject context;
        QStringList failures;
        for (int i = 0; i < 2; ++i) {
            // Both punches are started without waiting for either; awaiting the first here would
            // block on its held reply. Each one that ends appends its failure text, so the length
            // of the list is the number of finished punches.
            QCoro::connect(test::failureText(punch.clockIn(true, QStringLiteral("c1"), {}, std::nullopt, std::nullopt,
                                                           QStringLiteral("u1"))),
                           &context, [&failures](const QString &failure) { failures << failure; });
        }
        // Both requests must have reached the backend before anything is released, otherwise the
        // punches wouldn't overlap. The QTRY macros keep the event loop running while they wait.
        QTRY_VERIFY(first.isWaiting() && second.isWaiting());
        QVERIFY(punch.busy());
        first.release();
        QTRY_COMPARE(failures, QStringList{QString()});
        // One request is still held at this point, and busy is already false.
        QVERIFY(!punch.busy());
        second.release();
        // The extra parentheses are needed because the preprocessor would split the macro
        // arguments at the comma inside the braces.
        QTRY_COMPARE(failures, (QStringList{QString(), QString()}));
        QVERIFY(!punch.busy());
    }

    void closingFailuresBecomeTheErrorText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // Simplifying turns the line breaks, indents and tab into single spaces before the cut.
        // The text then starts with the 14 characters "<html> <body> ", so the 240 kept characters
        // end with 226 of the x's, followed by an ellipsis.
        const QByteArray page = "<html>\n  <body>\t" + QByteArray(1'000 - 25, 'x') + "\n</body></html>";
        QTest::newRow("403 with error and detail") << 403 << QByteArray(R"({"error":"Nicht erlaubt","detail":"Nur Inhaber"})")
                                                   << "Exception: [Nicht erlaubt] (403): Nur Inhaber";
        // The detail may be a number: 7 is shown as text. With no "error", the fallback text takes
        // its place inside the brackets.
        QTest::newRow("409 without error") << 409 << QByteArray(R"({"detail":7})") << "Exception: [Close failed] (409): 7";
        QTest::newRow("500 with an HTML page")
            << 500 << page
            << QStringLiteral("Exception: Close failed (500): ") + QString::fromLatin1(page.simplified().left(240)) + QChar(0x2026);
        // There is no whitespace to collapse here, so the cut alone is tested: 7 characters of
        // prefix plus 233 x's make 240.
        const QByteArray text = "Proxy: " + QByteArray(1'000, 'x');
        QTest::newRow("500 with a long text")
            << 500 << text
            << QStringLiteral("Exception: Close failed (500): ") + QString::fromLatin1(text.left(240)) + QChar(0x2026);
        // A success status isn't enough: an array instead of an object counts as a failure. The
        // outer spaces are trimmed, the one inside the array stays.
        QTest::newRow("200 without a JSON object") << 200 << QByteArray(" [1, 2] ") << "Exception: Invalid response (200): [1, 2]";
    }
    void closingFailuresBecomeTheErrorText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        _backend->on("GET", "/api/timetracking/closing/settings/get",
                     test::reply(200, Json::parse(R"({"settings":{"mode":"auto","auto_day":"5"},"closed_months":[{"year":2024,"month":"03"}]})")));
        _backend->on("POST", "/api/timetracking/closing/close_month", test::replyRaw(status, body));
        TimetrackingClosingService service(_engine->api());
        TimetrackingClosingViewModel closing(service);
        QCoro::waitFor(closing.refresh(QStringLiteral("c1")));
        // The awaited call itself ends normally; the failure shows up only in errorText.
        QCoro::waitFor(closing.closeMonth(QStringLiteral("c1"), 2024, 4, QStringLiteral("April")));
        QCOMPARE(closing.errorText(), std::optional<QString>(error));
        QVERIFY(!closing.busy());
        // The old data stays, and nothing was reloaded.
        QCOMPARE(closing.settings()->mode, QStringLiteral("auto"));
        QCOMPARE(closing.closedMonths().size(), 1);
        // One settings GET and one close POST; a reload after the failure would make it three.
        QCOMPARE(_backend->requests().size(), 2);
        QCOMPARE(_backend->lastRequest().body, QByteArray(R"({"company_id":"c1","year":2024,"month":4,"note":"April"})"));
    }

    void closingReadsLenientlyAndReloadsAfterAChange()
    {
        // No "settings" key at all, so the mode falls back to "manual". Of the three list items
        // the plain string is dropped, while the object without a year is kept with year 0.
        _backend->on("GET", "/api/timetracking/closing/settings/get",
                     test::reply(200, Json::parse(R"({"company_id":"c1","closed_months":[
                         {"year":2024,"month":"03","closed_at":"2024-04-01T00:00:00Z","note":"Q1","closed_by":"u"},
                         {"month":2},"kein Objekt"]})")));
        _backend->on("POST", "/api/timetracking/closing/reopen_month", test::reply(200, Json{{"ok", true}}));
        // Answers the reload that follows reopenMonth. The text "5" is read as 5, "x" gives no
        // value, and a null list counts as empty.
        _backend->on("GET", "/api/timetracking/closing/settings/get",
                     test::reply(200, Json::parse(R"({"settings":{"mode":"auto","auto_day":"5","auto_hour":"x","auto_minute":30},"closed_months":null})")));
        _backend->on("PUT", "/api/timetracking/closing/settings/set", test::reply(200, Json{{"ok", true}}));
        TimetrackingClosingService service(_engine->api());
        TimetrackingClosingViewModel closing(service);

        QCoro::waitFor(closing.refresh(QStringLiteral("c 1")));
        QCOMPARE(_backend->lastRequest().target, QByteArray("/api/timetracking/closing/settings/get?company_id=c%201"));
        QCOMPARE(closing.settings()->mode, QStringLiteral("manual"));
        QCOMPARE(closing.settings()->autoDay, std::nullopt);
        QCOMPARE(closing.closedMonths().size(), 2);
        // The month came as the text "03" and must be read as the number 3.
        QCOMPARE(closing.closedMonths()[0].month, 3);
        QCOMPARE(closing.closedMonths()[0].note, std::optional<QString>(QStringLiteral("Q1")));
        QVERIFY(closing.closedMonths()[0].closedAt);
        QCOMPARE(closing.closedMonths()[1].year, 0);

        // Sends the POST and then fetches the settings again, so the checks below see the second
        // settings reply.
        QCoro::waitFor(closing.reopenMonth(QStringLiteral("c1"), 2024, 3));
        QCOMPARE(closing.errorText(), std::nullopt);
        QCOMPARE(closing.settings()->mode, QStringLiteral("auto"));
        QCOMPARE(closing.settings()->autoDay, std::optional<qint64>(5));
        QCOMPARE(closing.settings()->autoHour, std::nullopt);
        QCOMPARE(closing.settings()->autoMinute, std::optional<qint64>(30));
        QVERIFY(closing.closedMonths().isEmpty());

        // An answer without "settings" keeps them.
        QCoro::waitFor(closing.saveSettings(QStringLiteral("c1"), QStringLiteral("manual"), 1, std::nullopt, 0));
        // The PUT is still the last request, so no reload followed it. The unset hour is left out,
        // while minute 0 is a real value and is sent.
        QCOMPARE(_backend->lastRequest().body, QByteArray(R"({"company_id":"c1","mode":"manual","auto_day":1,"auto_minute":0})"));
        QCOMPARE(closing.settings()->mode, QStringLiteral("auto"));
        QVERIFY(!closing.busy());

        closing.clear();
        QVERIFY(!closing.settings());
        QVERIFY(closing.closedMonths().isEmpty());
    }

private:
    // Declared before the engine: members are destroyed in reverse order, so the engine would go
    // first even without cleanup.
    std::unique_ptr<FakeBackend> _backend;
    std::unique_ptr<test::TimetrackingEngine> _engine;
};

// Runs with a QCoreApplication, which supplies the event loop the waits need without a display.
// The .moc include below is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTimetrackingViewModels)
#include "tst_timetracking_view_models.moc"
