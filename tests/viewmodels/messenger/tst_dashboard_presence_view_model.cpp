/*
 * Exercises the dashboard's presence view model against a scripted backend and a clock that the
 * tests move by hand. Models built by make() share the one presence cache belonging to the
 * engine's context, so a load or an event seen through one model is visible to later ones. The
 * tests follow a state from unknown, through the HTTP snapshot, to changes pushed as events.
 * Engine and models are fresh for each test.
 */
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/messenger/dashboard_presence_view_model.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

namespace {

constexpr const char *kPresence = "/api/chat/online/presence";

// Wraps the entries, which are keyed by user id, in the envelope the endpoint returns. An entry
// that is an empty object stands for a user who is plainly online.
FakeReply presenceReply(const Json &entries)
{
    return reply(200, Json{{"online_user_presence", entries}});
}

} // namespace

// Lets the enum travel through the QVariant-based test table used by addColumn and QFETCH.
Q_DECLARE_METATYPE(DashboardPresenceState)

class TestDashboardPresenceViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { _engine = std::make_unique<MessengerTestEngine>(); }
    void cleanup()
    {
        // The models were built on the engine's event source and cache, so they go before the
        // engine.
        _models.clear();
        _engine.reset();
    }

    void stateOfEachMember_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("user");
        QTest::addColumn<DashboardPresenceState>("state");
        QTest::newRow("dnd") << "A" << "dnd" << DashboardPresenceState::dnd;
        QTest::newRow("online but away from keys") << "A" << "afk" << DashboardPresenceState::away;
        QTest::newRow("chose offline") << "A" << "hidden" << DashboardPresenceState::offline;
        QTest::newRow("not online") << "A" << "nobody" << DashboardPresenceState::offline;
        // The user "scoped" is visible to one selected company only. The reply spells it " A ", so
        // the match with "A" depends on trimming; for B, or for a blank company, the same user
        // counts as offline.
        QTest::newRow("selected company A, dashboard of A") << "A" << "scoped" << DashboardPresenceState::online;
        QTest::newRow("selected company A, dashboard of B") << "B" << "scoped" << DashboardPresenceState::offline;
        QTest::newRow("selected company, no company given") << " " << "scoped" << DashboardPresenceState::offline;
    }
    void stateOfEachMember()
    {
        QFETCH(QString, company);
        QFETCH(QString, user);
        QFETCH(DashboardPresenceState, state);
        // "nobody" is absent from this reply, which is what makes that row offline. For "afk" the
        // flag outranks the status "online" and gives away.
        _engine->backend.on("GET", kPresence,
                            presenceReply({{"dnd", {{"ui_status", " dnd "}}},
                                           {"afk", {{"ui_status", "online"}, {"afk", true}}},
                                           {"hidden", {{"ui_status", "offline"}}},
                                           {"scoped", {{"visibility_scope", "selected_company"}, {"selected_company_id", " A "}}}}));
        DashboardPresenceViewModel &model = make();
        // Until the first load ends the answer is unknown, not offline.
        QCOMPARE(model.presenceFor(company, user), DashboardPresenceState::unknown);
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.presenceFor(company, user), state);
    }

    void dashboardsOfTheFirstLoadShareOneRequest()
    {
        // Holding the reply back keeps the first load in flight while the second model starts, so
        // the second has to join it instead of asking again.
        ReplyHandle held = _engine->backend.on("GET", kPresence, presenceReply({{"u1", Json::object()}}).held());
        DashboardPresenceViewModel &first = make();
        DashboardPresenceViewModel &second = make();
        QTRY_VERIFY(held.isWaiting());
        held.release();
        QTRY_VERIFY(!first.isLoading() && !second.isLoading());
        QCOMPARE(held.matchCount(), 1);
        QCOMPARE(_engine->backend.requests().size(), 1);
        QCOMPARE(second.presenceFor(QStringLiteral("A"), QStringLiteral("u1")), DashboardPresenceState::online);
    }

    void cacheIsReusedFor15Seconds()
    {
        _engine->backend.on("GET", kPresence, presenceReply({{"u1", Json::object()}}));
        QTRY_VERIFY(!make().isLoading());
        // Ten seconds after the load the cache is still fresh: the new model shows data at once
        // and sends nothing.
        _engine->clock->advanceMs(10'000);
        DashboardPresenceViewModel &tenSecondsOn = make();
        QVERIFY(!tenSecondsOn.isLoading()); // at once, from the cache
        MessengerTestEngine::settle();
        QCOMPARE(_engine->backend.requests().size(), 1);

        // Now 20 seconds have passed since the load, which is beyond the 15. The model still shows
        // u1 from the cache immediately, while one refresh runs behind it.
        _engine->clock->advanceMs(10'000);
        ReplyHandle refresh = _engine->backend.on("GET", kPresence, presenceReply({{"u2", Json::object()}}).held());
        DashboardPresenceViewModel &twentySecondsOn = make();
        QVERIFY(!twentySecondsOn.isLoading());
        QCOMPARE(twentySecondsOn.presenceFor(QStringLiteral("A"), QStringLiteral("u1")), DashboardPresenceState::online);
        QTRY_VERIFY(refresh.isWaiting());
        refresh.release();
        QTRY_COMPARE(twentySecondsOn.presenceFor(QStringLiteral("A"), QStringLiteral("u2")), DashboardPresenceState::online);
        QCOMPARE(_engine->backend.requests().size(), 2);
        // The refresh replaces the set and does not merge into it: u1 is gone.
        QCOMPARE(DashboardPresenceCache::of(*_engine->context).snapshot().onlineUserIds, QSet<QString>{"u2"});
    }

    void failedFirstLoadShowsEverybodyOffline()
    {
        // A dropped connection still ends the load. The cache counts as loaded with nobody in it,
        // so users read as offline and not as unknown.
        _engine->backend.on("GET", kPresence, reply(200).dropped());
        DashboardPresenceViewModel &model = make();
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.presenceFor(QStringLiteral("A"), QStringLiteral("u1")), DashboardPresenceState::offline);
        QVERIFY(DashboardPresenceCache::of(*_engine->context).isLoaded());
    }

    void eventsUpdateEveryDashboardAndTheCache()
    {
        _engine->backend.on("GET", kPresence, presenceReply({{"u1", Json::object()}}));
        DashboardPresenceViewModel &model = make();
        QTRY_VERIFY(!model.isLoading());
        QSignalSpy changed(&model, &ChangeNotifier::changed);
        // "online": false wins over a ui_status of "online", and the padded id " u1 " still finds
        // u1. The result is checked without waiting, because the event takes effect within the
        // dispatch.
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "chat.presence.update"}, {"payload", {{"user_id", " u1 "}, {"online", false}, {"ui_status", "online"}}}});
        QCOMPARE(model.presenceFor(QStringLiteral("A"), QStringLiteral("u1")), DashboardPresenceState::offline);
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "chat.presence.update"}, {"payload", {{"user_id", "u3"}, {"online", true}, {"ui_status", "away"}}}});
        QCOMPARE(model.presenceFor(QStringLiteral("A"), QStringLiteral("u3")), DashboardPresenceState::away);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(DashboardPresenceCache::of(*_engine->context).snapshot().onlineUserIds, QSet<QString>{"u3"});
        // After dispose() the model no longer reacts: the event for u4 leaves the signal count at
        // 2, one for each earlier event.
        model.dispose();
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "chat.presence.update"}, {"payload", {{"user_id", "u4"}, {"online", true}}}});
        QCOMPARE(changed.size(), 2);
    }

private:
    DashboardPresenceViewModel &make()
    {
        // The vector owns the models through pointers, so a reference returned earlier stays valid
        // when a later call makes the vector grow.
        _models.push_back(std::make_unique<DashboardPresenceViewModel>(_engine->context->events(),
                                                                       DashboardPresenceCache::of(*_engine->context)));
        _models.back()->init();
        return *_models.back();
    }

    // Declared before the models, so that it is also destroyed after them if cleanup() has not
    // run.
    std::unique_ptr<MessengerTestEngine> _engine;
    std::vector<std::unique_ptr<DashboardPresenceViewModel>> _models;
};

QTEST_GUILESS_MAIN(TestDashboardPresenceViewModel)
#include "tst_dashboard_presence_view_model.moc"
