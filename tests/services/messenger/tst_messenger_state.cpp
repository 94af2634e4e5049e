#include "global/session_state.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/messenger/messenger_session_follower.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

namespace {

Json newMessage(const char *company, const char *conversation, const char *other, const char *messageId = "m1")
{
    Json payload = {{"company_id", company}, {"conversation_id", conversation}};
    if (other)
        payload["other_user_id"] = other;
    payload["message"] = {{"id", messageId}, {"body", "Hallo"}};
    return {{"request_id", "messenger.message.new"}, {"payload", payload}};
}

Json conversationsReply(const Json &list)
{
    return Json{{"conversations", list}};
}

mervane_shared::User userWithId(const char *id)
{
    mervane_shared::User user;
    user.id = QString::fromLatin1(id);
    return user;
}

} // namespace

class TestMessengerState final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _service = std::make_unique<MessengerService>(_engine->messengerApi());
        _state = std::make_unique<MessengerState>(_engine->context->events(), _engine->context->log(), &_engine->registrar);
        _state->setMessengerService(_service.get());
        _attention.clear();
        _state->setAttentionHook({[this](const Json &fields) { _attention << "flash:" + QString::fromStdString(fields.value("company_id", "")); },
                                  [this](const Json &fields) { _attention << "popup:" + QString::fromStdString(fields.value("company_id", "")); }});
        _engine->backend.setDefaultReply(reply(200, conversationsReply(Json::array())).repeated());
    }
    void cleanup()
    {
        _state.reset();
        _service.reset();
        _engine.reset();
    }

    void newMessagesCountSoundAndDrawAttention_data()
    {
        QTest::addColumn<QList<Json>>("events");
        QTest::addColumn<bool>("openDm");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("dmCount");
        QTest::addColumn<int>("groupCount");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<int>("sounds");
        QTest::addColumn<QStringList>("attention");
        QTest::addColumn<QList<Json>>("markReads");

        const QStringList twice{"flash:C", "popup:C"};
        QTest::newRow("blank company is ignored") << QList<Json>{newMessage("  ", "D", "B")} << false << 0 << 0 << 0 << 0 << 0
                                                  << QStringList() << QList<Json>();
        QTest::newRow("two direct messages") << QList<Json>{newMessage("C", "D", "B"), newMessage("C", "D", " B ")} << false << 2
                                             << 2 << 0 << 2 << 2 << twice + twice << QList<Json>();
        QTest::newRow("group message") << QList<Json>{newMessage("C", "G", nullptr)} << false << 1 << 0 << 1 << 1 << 1 << twice
                                       << QList<Json>();
        Json flat = newMessage("C", "G", "")["payload"];
        flat["request_id"] = "messenger.message.new";
        QTest::newRow("fields without payload") << QList<Json>{flat} << false << 1 << 0 << 1 << 1 << 1 << twice << QList<Json>();
        QTest::newRow("neither conversation nor user") << QList<Json>{Json{{"request_id", "messenger.message.new"}, {"payload", {{"company_id", "C"}}}}}
                                                       << false << 0 << 0 << 0 << 1 << 1 << twice << QList<Json>();
        QTest::newRow("open conversation is marked read")
            << QList<Json>{newMessage("C", "D", "B", "m7")} << true << 0 << 0 << 0 << 0 << 0 << twice
            << QList<Json>{Json{{"company_id", "C"}, {"conversation_id", "D"}, {"last_message_id", "m7"}}};
        QTest::newRow("open conversation, message without id")
            << QList<Json>{newMessage("C", "D", "B", "")} << true << 0 << 0 << 0 << 0 << 0 << twice
            << QList<Json>{Json{{"company_id", "C"}, {"conversation_id", "D"}}};
    }
    void newMessagesCountSoundAndDrawAttention()
    {
        QFETCH(QList<Json>, events);
        QFETCH(bool, openDm);
        QFETCH(int, total);
        QFETCH(int, dmCount);
        QFETCH(int, groupCount);
        QFETCH(int, notifications);
        QFETCH(int, sounds);
        QFETCH(QStringList, attention);
        QFETCH(QList<Json>, markReads);

        if (openDm)
            _state->setOpenConversation(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("B"));
        QSignalSpy changed(_state.get(), &ChangeNotifier::changed);
        for (const Json &event : events)
            _engine->context->events().dispatchEvent(event);
        QCOMPARE(_state->totalUnread(), total);
        QCOMPARE(_state->unreadCountForUser(QStringLiteral(" C "), QStringLiteral("B")), dmCount);
        QCOMPARE(_state->unreadCountForConversation(QStringLiteral("C"), QStringLiteral("G")), groupCount);
        QCOMPARE(changed.size(), notifications);
        QCOMPARE(_engine->audio.calls.count(QStringLiteral("playBytes:12")), sounds);
        QCOMPARE(_attention, attention);

        QTRY_COMPARE(_engine->backend.requests().size(), markReads.size());
        for (int i = 0; i < markReads.size(); ++i) {
            QCOMPARE(_engine->backend.requests()[i].target, QByteArray("/api/messenger/conversations/mark-read"));
            QCOMPARE(_engine->backend.requests()[i].json(), markReads[i]);
        }
    }

    void openingAConversationRemovesItsCount()
    {
        _engine->context->events().dispatchEvent(newMessage("C", "D", "B"));
        _engine->context->events().dispatchEvent(newMessage("C", "G", nullptr));
        QSignalSpy changed(_state.get(), &ChangeNotifier::changed);
        _state->setOpenConversation(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("B"));
        QCOMPARE(_state->totalUnread(), 1);
        _state->setOpenConversation(QStringLiteral("C"), QStringLiteral("G"), QString());
        QCOMPARE(_state->totalUnread(), 0);
        QCOMPARE(changed.size(), 2);
        // Without a conversation nothing is removed and nobody hears of it.
        _state->setOpenConversation(QStringLiteral("C"), QString(), QStringLiteral("B"));
        QCOMPARE(changed.size(), 2);
        QVERIFY(!_state->openConversationId());
    }

    void countsComeFromTheConversationList()
    {
        _engine->context->events().dispatchEvent(newMessage("C", "old", nullptr));
        _state->updateUnreadCountsFromConversations(
            QStringLiteral(" C "),
            {Json{{"id", "d1"}, {"type", "dm"}, {"other_user_id", "u1"}, {"unread_count", 3}},
             Json{{"id", "d2"}, {"type", "dm"}, {"otherUserId", " u2 "}, {"unreadCount", "4"}},
             Json{{"id", "d3"}, {"type", "dm"}, {"other_user_id", "u3"}, {"unread_count", "x"}},
             Json{{"id", "d4"}, {"type", "dm"}, {"other_user_id", "u4"}, {"unread_count", 0}},
             Json{{"id", "d5"}, {"type", "dm"}, {"unread_count", 2}},
             Json{{"id", "g1"}, {"type", "group"}, {"unread_count", 5}},
             Json{{"id", "g2"}, {"type", "channel"}, {"unread_count", 1}},
             Json{{"id", ""}, {"type", "group"}, {"unread_count", 9}}});
        QCOMPARE(_state->dmUnreadByCompany().value(QStringLiteral("C")), (QHash<QString, int>{{"u1", 3}, {"u2", 4}}));
        QCOMPARE(_state->groupUnreadByCompany().value(QStringLiteral("C")), (QHash<QString, int>{{"g1", 5}, {"g2", 1}}));
        QCOMPARE(_state->totalUnread(), 13);
    }

    void knownCompaniesLoadOnlyWhenTheSetChanges()
    {
        _state->setKnownCompanies({QStringLiteral("a"), QStringLiteral("b")});
        QTRY_COMPARE(_engine->backend.requests().size(), 2);
        _state->updateUnreadCountsFromConversations(QStringLiteral("b"), {Json{{"id", "g"}, {"type", "group"}, {"unread_count", 2}}});
        QCOMPARE(_state->totalUnread(), 2);
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
        _engine->backend.takeRequests();

        // A load goes under way as soon as it starts.
        _state->setKnownCompanies({QStringLiteral(" b"), QStringLiteral("a"), QString(), QStringLiteral(" ")});
        QCOMPARE(_engine->context->api().callsUnderWay(), 0);
        QVERIFY(_engine->backend.requests().isEmpty());

        // Counts of a company the user left do not linger in the total.
        _state->setKnownCompanies({QStringLiteral("a")});
        QCOMPARE(_state->totalUnread(), 0);
        QTRY_COMPARE(_engine->backend.requests().size(), 1);
    }

    void activeCompanyLoadsWhenItChanges()
    {
        QSignalSpy changed(_state.get(), &ChangeNotifier::changed);
        _state->setActiveCompany(QStringLiteral(" a "));
        QCOMPARE(_state->activeCompanyId(), std::optional<QString>(QStringLiteral("a")));
        QTRY_COMPARE(_engine->backend.requests().size(), 1);
        QCOMPARE(_engine->backend.lastRequest().target, QByteArray("/api/messenger/conversations/list?company_id=a"));
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0); // its counts are in
        _state->setActiveCompany(QStringLiteral("a"));
        _state->setActiveCompany(std::nullopt);
        QCOMPARE(_engine->context->api().callsUnderWay(), 0); // a load would be under way at once
        QCOMPARE(_engine->backend.requests().size(), 1);
        QCOMPARE(changed.size(), 3); // the id, the counts of its load, then none
    }

    void soundFallsBackInOrder_data()
    {
        QTest::addColumn<bool>("failBytes");
        QTest::addColumn<bool>("failAsset");
        QTest::addColumn<QStringList>("calls");
        const QString asset = QStringLiteral("resources/Messenger_Alert_01.wav");
        QTest::newRow("bytes play") << false << false << QStringList{"stop", "bytes:" + asset, "playBytes:12"};
        QTest::newRow("asset by path") << true << false
                                       << QStringList{"stop", "bytes:" + asset, "playBytes:12", "stop", "play:" + asset};
        QTest::newRow("system alert") << true << true
                                      << QStringList{"stop", "bytes:" + asset, "playBytes:12", "stop", "play:" + asset, "alert"};
    }
    void soundFallsBackInOrder()
    {
        QFETCH(bool, failBytes);
        QFETCH(bool, failAsset);
        QFETCH(QStringList, calls);
        _engine->audio.failBytes = failBytes;
        _engine->audio.failAsset = failAsset;
        _engine->context->events().dispatchEvent(newMessage("C", "D", "B"));
        QCOMPARE(_engine->audio.calls, calls);
    }

    void newestLoadOfACompanyWins()
    {
        ReplyHandle older = _engine->backend.on("GET", "/api/messenger/conversations/list",
                                                reply(200, conversationsReply({{{"id", "g"}, {"type", "group"}, {"unread_count", 5}}})).held());
        ReplyHandle newer = _engine->backend.on("GET", "/api/messenger/conversations/list",
                                                reply(200, conversationsReply({{{"id", "g"}, {"type", "group"}, {"unread_count", 1}}})).held());
        // One after the other: two requests sent together may reach the backend in either order.
        auto first = _state->refreshUnreadCounts(QStringLiteral("a"));
        QTRY_VERIFY(older.isWaiting());
        auto second = _state->refreshUnreadCounts(QStringLiteral("a"));
        QTRY_VERIFY(newer.isWaiting());
        newer.release();
        QCoro::waitFor(std::move(second));
        QCOMPARE(_state->totalUnread(), 1);
        older.release();
        QCoro::waitFor(std::move(first));
        QCOMPARE(_state->totalUnread(), 1);
    }

    void anotherUserStartsFromNothing()
    {
        SessionState session;
        session.setUser(userWithId("anna"));
        new MessengerSessionFollower(session, [this] { _state->resetSession(); }, _state.get());
        _state->setKnownCompanies({QStringLiteral("a")});
        QTRY_COMPARE(_engine->backend.requests().size(), 1);
        _engine->context->events().dispatchEvent(newMessage("a", "D", "B"));
        _engine->context->events().dispatchEvent(newMessage("a", "D", "B"));
        _state->setOpenConversation(QStringLiteral("a"), QStringLiteral("G"), QString());
        _state->setPendingPalveroLinkDraft(Json{{"type", "palvero_link"}}, QStringLiteral("a"), QStringLiteral("G"));
        QCOMPARE(_state->totalUnread(), 2);

        // A load still under way for the old user is dropped when it comes back.
        ReplyHandle late = _engine->backend.on("GET", "/api/messenger/conversations/list",
                                               reply(200, conversationsReply({{{"id", "g"}, {"type", "group"}, {"unread_count", 7}}})).held());
        auto load = _state->refreshUnreadCounts(QStringLiteral("a"));
        QTRY_VERIFY(late.isWaiting());
        session.setCompanies(std::nullopt); // same user: nothing happens
        QCOMPARE(_state->totalUnread(), 2);
        session.setUser(userWithId("jonas"));
        QCOMPARE(_state->totalUnread(), 0);
        QVERIFY(!_state->openConversationId());
        QVERIFY(_state->knownCompanyIds().isEmpty());
        QVERIFY(!_state->takePendingPalveroLinkDraft(QStringLiteral("a"), QStringLiteral("G")));
        late.release();
        QCoro::waitFor(std::move(load));
        QCOMPARE(_state->totalUnread(), 0);

        session.setUser(std::nullopt);
        QCOMPARE(_state->totalUnread(), 0);
    }

    void withoutServiceNothingIsLoadedOrMarked()
    {
        MessengerState alone(_engine->context->events(), _engine->context->log(), nullptr);
        _state.reset();
        alone.setOpenConversation(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("B"));
        QCoro::waitFor(alone.refreshUnreadCounts(QStringLiteral("C")));
        _engine->context->events().dispatchEvent(newMessage("C", "D", "B"));
        QCOMPARE(_engine->context->api().callsUnderWay(), 0); // a load or mark would be under way at once
        QVERIFY(_engine->backend.requests().isEmpty());
    }

    void draftsAreTakenOnce()
    {
        const Json link = {{"type", "palvero_link"}, {"label", "Kalender"}};
        _state->setPendingPalveroLinkDraft(link, QStringLiteral(" C "), QStringLiteral("G"));
        _state->setPendingPalveroLinkDraftForDm(link, QStringLiteral("C"), QStringLiteral("B"));
        _state->setPendingPalveroLinkDraft(link, QStringLiteral("C"), QStringLiteral(" "));
        QCOMPARE(_state->takePendingPalveroLinkDraft(QStringLiteral("C"), QStringLiteral(" G ")), std::optional<Json>(link));
        QVERIFY(!_state->takePendingPalveroLinkDraft(QStringLiteral("C"), QStringLiteral("G")));
        QVERIFY(!_state->takePendingPalveroLinkDraft(QStringLiteral("C"), QStringLiteral("B")));
        QCOMPARE(_state->takePendingPalveroLinkDraftForDm(QStringLiteral("C"), QStringLiteral("B")), std::optional<Json>(link));
        QVERIFY(!_state->takePendingPalveroLinkDraftForDm(QStringLiteral("C"), QStringLiteral("B")));
    }

private:
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<MessengerService> _service;
    std::unique_ptr<MessengerState> _state;
    QStringList _attention;
};

QTEST_GUILESS_MAIN(TestMessengerState)
#include "tst_messenger_state.moc"
