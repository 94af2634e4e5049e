/*
 * Runs the appointment reminder state against a scripted backend and a hand-driven clock, checking
 * which reminders it arms, when they fire and what they show. A test queues list answers, attaches
 * the session, signs in and waits for the list call to finish; that arms timers on the fake clock,
 * and moving the clock fires them. Shown payloads collect in the fixture and sound calls in the
 * engine's audio fake. Answers must be queued before the step that triggers the request. The
 * expected times rest on a lead of 30 minutes before the start.
 */
#include "global/session_state.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"
#include "services/appointments/timetracking_appointment_reminder_state.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "utils/fire_and_forget.h"

#include <QtTest/QtTest>

namespace tst_appointment_reminder_state {

using namespace palvero;
using namespace palvero::test;

namespace {

// Used both to script the backend and to count requests, so the two cannot drift apart.
constexpr const char *kList = "/api/timetracking/appointments/list";

// Each test builds its own, so no session, timer or scripted reply carries over from one test to
// the next.
struct Fixture {
    Fixture()
    {
        TimetrackingAppointmentReminderState::Dependencies deps;
        deps.api = &engine.context->api();
        deps.clock = engine.clock;
        deps.log = &engine.context->log();
        deps.registrar = &engine.registrar;
        // Stands in for the popup: the payload is recorded and the coroutine ends without
        // suspending, so a reminder that reaches this point is visible to the test straight away.
        deps.showReminder = [this](Json payload) -> QCoro::Task<> {
            shown.append(payload);
            co_return;
        };
        state = std::make_unique<TimetrackingAppointmentReminderState>(std::move(deps));
    }

    SessionState &session() { return engine.context->session(); }

    // Sets the user first and the company second. Until the second step the session has no
    // complete pair to ask the list for.
    void signIn(const QString &user, const QString &company)
    {
        mervane_shared::User u;
        u.id = user;
        session().setUser(u);
        selectCompany(company);
    }
    void selectCompany(const QString &company)
    {
        mervane_shared::Company c;
        c.companyId = company;
        session().setSelectedCompany(c);
    }

    // An appointment of `company` starting `minutes` from the fixed clock's now.
    Json appointment(const QString &id, int minutes, const char *company = "c1", Json extra = Json::object())
    {
        // Derived from the fake clock, so the same `minutes` gives a different start once the
        // clock has moved: 120 now and 110 ten minutes later are the same instant.
        const QDateTime start = engine.clock->nowUtc().addSecs(qint64(minutes) * 60);
        Json a{{"id", id.toStdString()},
               {"company_id", company},
               {"start", start.toString(Qt::ISODateWithMs).toStdString()},
               {"end", start.addSecs(3600).toString(Qt::ISODateWithMs).toStdString()},
               {"title", "Termin " + id.toStdString()}};
        // Extras are applied last, so they can add a field such as `status` or replace a default
        // one such as `title`.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            a[it.key()] = it.value();
        return a;
    }

    // Scripts one reply to the list call. Two queued in a row serve the first and the second
    // request in that order. With `held` the reply stays back until the returned handle is
    // released, which lets a test act while a refresh is under way.
    ReplyHandle answer(const QList<Json> &items, bool held = false)
    {
        Json list = Json::array();
        for (const Json &item : items)
            list.push_back(item);
        FakeReply r = reply(200, Json{{"appointments", list}});
        return engine.backend.on("GET", kList, held ? r.held() : r);
    }

    // Counts by path, so other calls the engine may make do not disturb the expected numbers.
    int listRequests() const
    {
        int n = 0;
        for (const RecordedRequest &request : engine.backend.requests())
            n += request.path() == kList;
        return n;
    }

    // Waits for at least `n` list calls and for the refresh to have ended. The count alone would
    // be reached when a request is recorded, before its reply has armed anything. The 20 seconds
    // are real time, since the fake clock moves only when told to.
    bool waitForRequests(int n)
    {
        return QTest::qWaitFor([&] { return listRequests() >= n && !state->isRefreshing(); }, 20000);
    }

    QStringList shownIds() const
    {
        QStringList ids;
        for (const Json &p : shown)
            ids << QString::fromStdString(p.value("appointment_id", ""));
        return ids;
    }

    // Declared before `state` and therefore destroyed after it: the state holds pointers to this
    // engine's api, log and registrar, and its callback appends to `shown`.
    MessengerTestEngine engine;
    QList<Json> shown;
    std::unique_ptr<TimetrackingAppointmentReminderState> state;
};

} // namespace

class TestAppointmentReminderState final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The user id is signed in with blanks around it, and the request must carry it trimmed, as
    // `user_id=u1`.
    void remindsRightAfterSignInWhenDueAlready()
    {
        Fixture f;
        f.answer({f.appointment(QStringLiteral("a1"), 20)});
        f.state->setSession(&f.session());
        f.signIn(QStringLiteral(" u1 "), QStringLiteral("c1"));
        QVERIFY(f.waitForRequests(1));

        const RecordedRequest request = f.engine.backend.requests().constLast();
        // now 2026-03-07 08:05:03 UTC; from one hour back, to 14 days ahead
        QCOMPARE(request.query(), QByteArray("user_id=u1&company_id=c1&from=2026-03-07T07%3A05%3A03.000Z"
                                             "&to=2026-03-21T08%3A05%3A03.000Z"));
        // With 20 minutes left of a 30-minute lead the reminder is already due, but it stays
        // scheduled until the clock runs its timers. That is why the ids are read before the clock
        // is advanced by zero.
        QCOMPARE(f.state->scheduledIds(), QStringList{QStringLiteral("a1")});
        f.engine.clock->advanceMs(0);
        QTRY_COMPARE(f.shown.size(), 1);
        const Json &payload = f.shown.first();
        QCOMPARE(QString::fromStdString(payload.dump()),
                 QStringLiteral(R"({"company_id":"c1","appointment_id":"a1","starts_at":"2026-03-07T08:25:03.000Z",)"
                                R"("ends_at":"2026-03-07T09:25:03.000Z","title":"Termin a1"})"));
        QCOMPARE(f.engine.audio.calls,
                 (QStringList{"stop", "bytes:resources/Calendar_Alert_01.wav", "playBytes:12"}));
    }

    // Records that must drop out are a foreign company, both spellings of cancelled (one with a
    // `Status.` prefix), a blank id and a start in the past. A shift marked in its notes stays in.
    void schedulesOnlyOwnCompanyFutureUncancelled()
    {
        Fixture f;
        f.answer({f.appointment("other", 120, "c2"), f.appointment("cancelled", 120, "c1", {{"status", "cancelled"}}),
                  f.appointment("canceled", 120, "c1", {{"status", "Status.canceled"}}),
                  f.appointment(" ", 120), f.appointment("started", -5),
                  f.appointment("booked", 100, "c1", {{"status", "booked"}}),
                  f.appointment("shift", 60, "c1", {{"notes", "__vrk_shift__\nFrüh"}}),
                  f.appointment("later", 120), f.appointment("booked", 110, "c1", {{"status", "booked"}})});
        f.state->setSession(&f.session());
        f.signIn("u1", "c1");
        QVERIFY(f.waitForRequests(1));
        // The order follows first appearance in the answer, not the fire time: `booked` keeps its
        // first place though its time comes from the last record, and `shift` would fire earlier
        // than it.
        QCOMPARE(f.state->scheduledIds(), (QStringList{"booked", "shift", "later"}));
        const QDateTime now = f.engine.clock->now();
        QCOMPARE(f.state->scheduledFireAt("later"), now.addSecs(90 * 60));
        // 110 minutes less the lead of 30 gives 80; the first `booked` record would have given 70.
        QCOMPARE(f.state->scheduledFireAt("booked"), now.addSecs(80 * 60)); // the later record wins
    }

    // A refresh that brings the same start leaves the armed timer and its old payload alone, while
    // a changed start swaps both for the new record.
    void sameSecondKeepsTheArmedRecordAndAMoveReplacesIt()
    {
        Fixture f;
        f.answer({f.appointment("a", 120, "c1", {{"title", "Alt"}})});
        f.state->setSession(&f.session());
        f.signIn("u1", "c1");
        QVERIFY(f.waitForRequests(1));
        const QDateTime armed = *f.state->scheduledFireAt("a");

        // Ten minutes on, a start 110 minutes away is the very second armed before as 120 minutes
        // away.
        f.engine.clock->advanceMs(10 * 60 * 1000);
        f.answer({f.appointment("a", 110, "c1", {{"title", "Neu"}})}); // same start, new title
        QVERIFY(QCoro::waitFor(finished(f.state->refreshNow())));
        QCOMPARE(*f.state->scheduledFireAt("a"), armed);
        // Ten minutes have passed already, so 80 more reach the fire time 90 minutes after the
        // beginning. The old title proves that the first record was kept.
        f.engine.clock->advanceMs(80 * 60 * 1000);
        QTRY_COMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().value("title", ""), "Alt");

        Fixture g;
        g.answer({g.appointment("a", 120)});
        g.state->setSession(&g.session());
        g.signIn("u1", "c1");
        QVERIFY(g.waitForRequests(1));
        g.answer({g.appointment("a", 121, "c1", {{"title", "Verschoben"}})});
        QVERIFY(QCoro::waitFor(finished(g.state->refreshNow())));
        // One minute later than before: 121 less 30 is 91. The single pending timer checked next
        // shows that the old one was cancelled and not left beside the new one.
        QCOMPARE(*g.state->scheduledFireAt("a"), g.engine.clock->now().addSecs(91 * 60));
        QCOMPARE(g.engine.clock->pendingTimers(), 1);
        g.engine.clock->advanceMs(91 * 60 * 1000);
        QTRY_COMPARE(g.shown.size(), 1);
        QCOMPARE(g.shown.first().value("title", ""), "Verschoben");
    }

    // An id that has fired stays silent for the rest of the session, even when its appointment
    // moves. Leaving the company and coming back starts afresh.
    void firesOncePerSessionAndAgainAfterACompanyRoundTrip()
    {
        Fixture f;
        f.answer({f.appointment("a", 20)});
        f.state->setSession(&f.session());
        f.signIn("u1", "c1");
        QVERIFY(f.waitForRequests(1));
        f.engine.clock->advanceMs(0);
        QTRY_COMPARE(f.shown.size(), 1);

        f.answer({f.appointment("a", 25)}); // moved later: armed again at once, not shown again
        QVERIFY(QCoro::waitFor(finished(f.state->refreshNow())));
        f.engine.clock->advanceMs(0); // fires what is due, and a reminder shows without a wait
        QCOMPARE(f.engine.clock->pendingTimers(), 0);
        QCOMPARE(f.shown.size(), 1);

        f.answer({});
        f.selectCompany("c2");
        // The count includes earlier calls: one from the sign-in, one from the explicit refresh, a
        // third for `c2` and a fourth for the return to `c1`.
        QVERIFY(f.waitForRequests(3));
        f.answer({f.appointment("a", 25)});
        f.selectCompany("c1");
        QVERIFY(f.waitForRequests(4));
        f.engine.clock->advanceMs(0);
        QTRY_COMPARE(f.shown.size(), 2);
    }

    // A timer goes away when its appointment comes back cancelled, and every timer goes away on
    // sign-out.
    void cancelledOnServerAndSignOutDropTimers()
    {
        Fixture f;
        f.answer({f.appointment("a", 120), f.appointment("b", 180)});
        f.state->setSession(&f.session());
        f.signIn("u1", "c1");
        QVERIFY(f.waitForRequests(1));
        QCOMPARE(f.engine.clock->pendingTimers(), 2);

        f.answer({f.appointment("b", 180, "c1", {{"status", "cancelled"}}), f.appointment("a", 120)});
        QVERIFY(QCoro::waitFor(finished(f.state->refreshNow())));
        QCOMPARE(f.state->scheduledIds(), QStringList{"a"});
        QCOMPARE(f.engine.clock->pendingTimers(), 1);

        // The checks that follow do not wait, so the timers, ids and user must be gone by the time
        // this call returns.
        f.session().setUser(std::nullopt);
        QCOMPARE(f.engine.clock->pendingTimers(), 0);
        QVERIFY(f.state->scheduledIds().isEmpty());
        QVERIFY(!f.state->userId());

        f.answer({f.appointment("a", 120)});
        f.signIn("u1", "c1");
        QVERIFY(f.waitForRequests(3));
        QCOMPARE(f.state->scheduledIds(), QStringList{"a"});
    }

    // Refreshes asked for while one is running are merged into a single further run.
    void refreshesDuringARunCauseOneRerun()
    {
        Fixture f;
        ReplyHandle first = f.answer({}, true);
        f.answer({f.appointment("a", 60)});
        f.state->setSession(&f.session());
        f.signIn("u1", "c1");
        QTRY_VERIFY(first.isWaiting());
        // Each of these finishes although the first reply is still held, so a caller during a run
        // does not wait for that run.
        for (int i = 0; i < 3; ++i)
            QVERIFY(QCoro::waitFor(finished(f.state->refreshNow())));
        first.release();
        QVERIFY(f.waitForRequests(2));
        // A further rerun would have been sent as the second run ended.
        QCOMPARE(f.engine.context->api().callsUnderWay(), 0);
        // Three requests during the first run add one call, giving two in all rather than four.
        QCOMPARE(f.listRequests(), 2);
        QCOMPARE(f.state->scheduledIds(), QStringList{"a"});
    }

    // A reply must be dropped when the session it was asked for has changed in the meantime,
    // whether by a company switch or by a sign-out.
    void replyHeldOverACompanySwitchArmsNothing()
    {
        Fixture f;
        // Due at once if it were armed, as 20 minutes lie within the lead, so a stale reply taken
        // over by mistake would show a reminder.
        ReplyHandle forA = f.answer({f.appointment("a-old", 20, "c1")}, true);
        f.answer({f.appointment("b-new", 120, "c2")});
        f.state->setSession(&f.session());
        f.signIn("u1", "c1");
        QTRY_VERIFY(forA.isWaiting());
        f.selectCompany("c2");
        forA.release();
        QVERIFY(f.waitForRequests(2));
        QTRY_COMPARE(f.state->scheduledIds(), QStringList{"b-new"});
        QCOMPARE(f.engine.clock->pendingTimers(), 1);
        f.engine.clock->advanceMs(0); // would fire a due reminder, and show it, without a wait
        QVERIFY(f.shown.isEmpty());

        // a sign-out while a reply is held arms nothing either
        ReplyHandle late = f.answer({f.appointment("c-late", 20, "c2")}, true);
        // Started without waiting for its end, because its reply is released only after the
        // sign-out below.
        fireAndForget(f.state->refreshNow(), f.engine.context->log(), QStringLiteral("refresh"));
        QTRY_VERIFY(late.isWaiting());
        f.session().setUser(std::nullopt);
        late.release();
        QTRY_VERIFY(!f.state->isRefreshing());
        QVERIFY(f.state->scheduledIds().isEmpty());
        QCOMPARE(f.engine.clock->pendingTimers(), 0);
    }

    // The start is checked again when the timer fires. An appointment that has begun by then
    // counts as fired, but brings neither popup nor sound.
    void startedAppointmentsAreNotShown()
    {
        Fixture f;
        f.answer({f.appointment("a", 31)});
        f.state->setSession(&f.session());
        f.signIn("u1", "c1");
        QVERIFY(f.waitForRequests(1));
        // The timer was due one minute after sign-in (31 less 30). Jumping 40 minutes puts the
        // clock nine minutes past the start.
        f.engine.clock->set(f.engine.clock->now().addSecs(40 * 60)); // slept through
        f.engine.clock->advanceMs(0);
        QVERIFY(f.state->firedIds().contains("a")); // its timer has fired, and a show would be done
        QVERIFY(f.shown.isEmpty());
        QVERIFY(f.engine.audio.calls.isEmpty());
    }

    // Each row lists the whole sequence of attempts, so a later fallback also contains the failed
    // ones before it: the loaded bytes, then the asset by path, then the system alert.
    void soundFallsBackInOrder_data()
    {
        QTest::addColumn<bool>("failBytes");
        QTest::addColumn<bool>("failAsset");
        QTest::addColumn<QStringList>("calls");
        const QString asset = QStringLiteral("resources/Calendar_Alert_01.wav");
        QTest::newRow("bytes") << false << false << QStringList{"stop", "bytes:" + asset, "playBytes:12"};
        QTest::newRow("asset") << true << false
                               << QStringList{"stop", "bytes:" + asset, "playBytes:12", "stop", "play:" + asset};
        QTest::newRow("alert") << true << true
                               << QStringList{"stop", "bytes:" + asset, "playBytes:12", "stop", "play:" + asset, "alert"};
    }
    void soundFallsBackInOrder()
    {
        QFETCH(bool, failBytes);
        QFETCH(bool, failAsset);
        QFETCH(QStringList, calls);
        Fixture f;
        f.engine.audio.failBytes = failBytes;
        f.engine.audio.failAsset = failAsset;
        f.answer({f.appointment("a", 10)});
        f.state->setSession(&f.session());
        f.signIn("u1", "c1");
        QVERIFY(f.waitForRequests(1));
        f.engine.clock->advanceMs(0);
        QTRY_COMPARE(f.shown.size(), 1);
        // Compared without a wait once the popup is recorded, so the sound attempts must be over
        // by then. The popup appears in each row, even when both ways of playing fail.
        QCOMPARE(f.engine.audio.calls, calls);
    }
};

} // namespace tst_appointment_reminder_state

// Runs with a core application and no GUI. The generated `.moc` is included below because the
// `Q_OBJECT` class is defined in this source file.
QTEST_GUILESS_MAIN(tst_appointment_reminder_state::TestAppointmentReminderState)
#include "tst_appointment_reminder_state.moc"
