#include "global/session_state.h"
#include "services/messenger/chat_service.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Company;
using mervane_shared::User;

namespace {

User member(const char *id, const char *first = "", const char *last = "", std::optional<QString> email = {})
{
    User user;
    user.id = QString::fromLatin1(id);
    user.firstname = QString::fromUtf8(first);
    user.lastname = QString::fromUtf8(last);
    user.email = std::move(email);
    return user;
}

Company company(const char *id, QList<User> members = {})
{
    Company value;
    value.companyId = QString::fromLatin1(id);
    value.member = std::move(members);
    return value;
}

Json presenceEvent(const char *user, bool online, const char *status, bool afk, const char *scope, const char *selected)
{
    return {{"request_id", "chat.presence.update"},
            {"payload",
             {{"user_id", user}, {"online", online}, {"ui_status", status}, {"afk", afk}, {"visibility_scope", scope},
              {"selected_company_id", selected}}}};
}

Json messageEvent(const char *company)
{
    return {{"request_id", "messenger.message.new"}, {"payload", {{"company_id", company}, {"conversation_id", "v"}}}};
}

QStringList targets(const QList<RecordedRequest> &requests)
{
    QStringList lines;
    for (const RecordedRequest &request : requests)
        lines << QString::fromLatin1(request.target);
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(PresenceState)
Q_DECLARE_METATYPE(UiStatus)
Q_DECLARE_METATYPE(User)

class TestChatLauncherViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _chat = std::make_unique<ChatService>(_engine->chatApi());
        _messenger = std::make_unique<MessengerService>(_engine->messengerApi());
        _launcher = std::make_unique<GlobalChatLauncherViewModel>(*_chat, *_messenger, _engine->context->events(),
                                                                  *_engine->clock, _engine->context->log());
        _launcher->init();
    }
    void cleanup()
    {
        _launcher.reset();
        _messenger.reset();
        _chat.reset();
        _engine.reset();
    }

    void presenceFollowsScopeStatusAndAwayFlag_data()
    {
        QTest::addColumn<Json>("event");
        QTest::addColumn<QString>("company");
        QTest::addColumn<PresenceState>("presence");
        QTest::addColumn<UiStatus>("status");
        QTest::newRow("global, any company") << presenceEvent("u", true, "online", false, "global", "A") << "B"
                                             << PresenceState::online << UiStatus::online;
        QTest::newRow("selected company A, in A") << presenceEvent("u", true, "online", false, " selected_company ", " A ") << "A"
                                                  << PresenceState::online << UiStatus::online;
        QTest::newRow("selected company A, in B") << presenceEvent("u", true, "online", false, "selected_company", "A") << "B"
                                                  << PresenceState::offline << UiStatus::offline;
        QTest::newRow("selected company, none chosen") << presenceEvent("u", true, "online", false, "selected_company", "") << "A"
                                                       << PresenceState::offline << UiStatus::offline;
        QTest::newRow("online and away from keys") << presenceEvent("u", true, "online", true, "global", "") << "A"
                                                   << PresenceState::online << UiStatus::away;
        QTest::newRow("do not disturb wins over away") << presenceEvent("u", true, "dnd", true, "global", "") << "A"
                                                       << PresenceState::online << UiStatus::dnd;
        QTest::newRow("gone offline") << presenceEvent("u", false, "dnd", true, "global", "") << "A"
                                      << PresenceState::offline << UiStatus::offline;
        QTest::newRow("no company given") << presenceEvent("u", true, "online", false, "global", "") << ""
                                          << PresenceState::offline << UiStatus::offline;
    }
    void presenceFollowsScopeStatusAndAwayFlag()
    {
        QFETCH(Json, event);
        QFETCH(QString, company);
        QFETCH(PresenceState, presence);
        QFETCH(UiStatus, status);
        QCOMPARE(_launcher->presenceFor(member("u"), company), PresenceState::unknown);
        QCOMPARE(_launcher->effectiveUiStatusFor(member("u"), company), UiStatus::offline);
        _engine->context->events().dispatchEvent(event);
        QVERIFY(!_launcher->isPresenceLoading());
        QCOMPARE(_launcher->presenceFor(member("u"), company), presence);
        QCOMPARE(_launcher->effectiveUiStatusFor(member("u"), company), status);
        QCOMPARE(_launcher->presenceFor(member(""), company), PresenceState::offline);
    }

    void emptyPresenceFallsBackToDetailsThenIds()
    {
        _engine->backend.on("GET", "/api/chat/online/presence", reply(200, Json{{"online_user_presence", Json::object()}}));
        _engine->backend.on("GET", "/api/chat/online/details", reply(200, Json{{"online_user_statuses", Json::object()}}));
        _engine->backend.on("GET", "/api/chat/online", reply(200, Json{{"online_user_ids", {"u1"}}}));
        _engine->backend.on("GET", "/api/presence/settings/get", reply(200, Json{{"settings", {{"ui_status", "dnd"}}}}));
        _launcher->ensurePresenceLoadedFor(QStringLiteral("me"));
        QVERIFY(_engine->backend.requests().isEmpty()); // after the frame
        QTRY_VERIFY(!_launcher->isPresenceLoading());
        QTRY_COMPARE(_launcher->myStatus(), UiStatus::dnd);
        const QStringList sent = targets(_engine->backend.requests());
        QVERIFY(sent.indexOf("/api/chat/online/presence") < sent.indexOf("/api/chat/online/details"));
        QVERIFY(sent.indexOf("/api/chat/online/details") < sent.indexOf("/api/chat/online"));
        QCOMPARE(_launcher->presenceFor(member("u1"), QStringLiteral("A")), PresenceState::online);
        QCOMPARE(_launcher->effectiveUiStatusFor(member("u1"), QStringLiteral("A")), UiStatus::online);

        // The same user again asks nothing.
        _engine->backend.takeRequests();
        _launcher->ensurePresenceLoadedFor(QStringLiteral("me"));
        MessengerTestEngine::settle();
        QVERIFY(_engine->backend.requests().isEmpty());
    }

    void burstOfMessagesReloadsOnceAfterTheDebounce()
    {
        _engine->context->events().dispatchEvent(messageEvent("c1"));
        QCOMPARE(_engine->clock->pendingTimers(), 0); // closed: the unread state counts it, not the panel
        _launcher->toggleOpen();
        MessengerTestEngine::settle();
        _engine->context->events().dispatchEvent(messageEvent("c1"));
        _engine->clock->advanceMs(40);
        _engine->context->events().dispatchEvent(Json{{"request_id", "messenger.message.new"}, {"company_id", "c1"}});
        _engine->clock->advanceMs(40);
        _engine->context->events().dispatchEvent(messageEvent(" c2 "));
        _engine->clock->advanceMs(249);
        MessengerTestEngine::settle();
        QVERIFY(_engine->backend.requests().isEmpty());
        _engine->clock->advanceMs(1);
        QTRY_COMPARE(_engine->backend.requests().size(), 1);
        MessengerTestEngine::settle();
        QCOMPARE(targets(_engine->backend.requests()), QStringList{"/api/messenger/conversations/list?company_id=c2"});
    }

    void repeatedSnapshotsAndSyncsSendNothing()
    {
        MessengerState state(_engine->context->events(), _engine->context->log(), nullptr);
        state.setMessengerService(_messenger.get());
        const QList<Company> companies{company("b"), company("a")};
        _launcher->toggleOpen();
        MessengerTestEngine::settle();
        QSignalSpy changed(_launcher.get(), &ChangeNotifier::changed);
        _launcher->updateSessionSnapshot(companies, company("a"));
        _launcher->syncMessengerState(&state, companies, QStringLiteral("a"));
        QVERIFY(_engine->backend.requests().isEmpty()); // all after the frame or the debounce
        _engine->clock->advanceMs(150);
        // The panel's reload of both companies, the state's loads, the selected company to the server.
        QTRY_COMPARE(_engine->backend.requests().size(), 6);
        MessengerTestEngine::settle();
        QCOMPARE(state.knownCompanyIds(), (QSet<QString>{"a", "b"}));
        QCOMPARE(state.activeCompanyId(), std::optional<QString>(QStringLiteral("a")));
        const QList<RecordedRequest> sent = _engine->backend.requests();
        const auto update = std::find_if(sent.cbegin(), sent.cend(), [](const RecordedRequest &request) {
            return request.target == "/api/presence/settings/update";
        });
        QVERIFY(update != sent.cend());
        QCOMPARE(update->json()["selected_company_id"], Json("a"));
        QVERIFY(!update->json().contains("ui_status"));
        const qsizetype notified = changed.size();

        _engine->backend.takeRequests();
        for (int i = 0; i < 3; ++i) {
            _launcher->updateSessionSnapshot({company(" a "), company("b")}, company("a"));
            _launcher->syncMessengerState(&state, {company("a"), company("b ")}, QStringLiteral(" a "));
        }
        QCOMPARE(_engine->clock->pendingTimers(), 0);
        _engine->clock->advanceMs(1000);
        MessengerTestEngine::settle();
        QVERIFY(_engine->backend.requests().isEmpty());
        QCOMPARE(changed.size(), notified);
    }

    void presenceReplyForAPreviousUserIsDropped()
    {
        ReplyHandle late = _engine->backend.on("GET", "/api/chat/online/presence",
                                               reply(200, Json{{"online_user_presence", {{"anna-friend", Json::object()}}}}).held());
        _engine->backend.on("GET", "/api/chat/online/presence", reply(200, Json{{"online_user_presence", {{"jonas-friend", Json::object()}}}}));
        _launcher->ensurePresenceLoadedFor(QStringLiteral("anna"));
        QTRY_VERIFY(late.isWaiting());
        _launcher->resetSession();
        _launcher->ensurePresenceLoadedFor(QStringLiteral("jonas"));
        QTRY_VERIFY(!_launcher->isPresenceLoading());
        late.release();
        QTRY_COMPARE(late.matchCount(), 1);
        MessengerTestEngine::settle();
        QCOMPARE(_launcher->onlineUserIds(), QSet<QString>{"jonas-friend"});
    }

    void userSwitchClosesThePanelAndForgetsItsLists()
    {
        _engine->backend.on("GET", "/api/messenger/conversations/list",
                            reply(200, Json{{"conversations", {{{"id", "g1"}, {"type", "group"}, {"title", "Team"}}}}}));
        QCoro::waitFor(_launcher->refreshConversations(QStringLiteral("a")));
        _launcher->openGroupFromSelection(QStringLiteral("a"), QStringLiteral("g1"), QStringLiteral("Team"));
        _engine->context->events().dispatchEvent(presenceEvent("u", true, "online", false, "global", ""));
        QCOMPARE(_launcher->groupConversationsForCompany(QStringLiteral("a")).size(), 1);
        _launcher->resetSession();
        QVERIFY(!_launcher->isOpen());
        QVERIFY(!_launcher->groupConversationId());
        QVERIFY(_launcher->groupConversationsForCompany(QStringLiteral("a")).isEmpty());
        QCOMPARE(_launcher->presenceFor(member("u"), QStringLiteral("A")), PresenceState::unknown);
    }

    void newestConversationLoadWins()
    {
        ReplyHandle older = _engine->backend.on("GET", "/api/messenger/conversations/list",
                                                reply(200, Json{{"conversations", {{{"id", "old"}, {"type", "group"}}}}}).held());
        ReplyHandle newer = _engine->backend.on("GET", "/api/messenger/conversations/list",
                                                reply(200, Json{{"conversations", {{{"id", "new"}, {"type", "group"}}}}}).held());
        // One request in before the next goes out: replies of a route go to requests as they arrive.
        auto first = _launcher->refreshConversations(QStringLiteral("a"));
        QTRY_VERIFY(older.isWaiting());
        auto second = _launcher->refreshConversations(QStringLiteral("a"));
        QTRY_VERIFY(newer.isWaiting());
        newer.release();
        QCoro::waitFor(std::move(second));
        older.release();
        QCoro::waitFor(std::move(first));
        const QList<Json> groups = _launcher->groupConversationsForCompany(QStringLiteral("a"));
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0]["id"], Json("new"));
    }

    void resizeIsClamped_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("width");
        QTest::newRow("left widens") << -100.0 << 520.0;
        QTest::newRow("up to the maximum") << -400.0 << 760.0;
        QTest::newRow("right narrows") << 200.0 << 320.0;
        QTest::newRow("below the minimum") << 500.0 << 320.0;
    }
    void resizeIsClamped()
    {
        QFETCH(double, dx);
        QFETCH(double, width);
        QSignalSpy changed(_launcher.get(), &ChangeNotifier::changed);
        _launcher->resizeBy(dx);
        QCOMPARE(_launcher->panelWidth(), width);
        _launcher->resizeBy(dx > 0 ? 1000 : -1000); // already at the edge or moved once more
        const qsizetype before = changed.size();
        _launcher->resizeBy(dx > 0 ? 1000 : -1000);
        QCOMPARE(changed.size(), before);
    }

    void selectionOpensKeepsAndForgets()
    {
        _launcher->updateSessionSnapshot({company("a", {member("u1", "Ute", "Ruf")}), company("b")}, company("b"));
        QSignalSpy changed(_launcher.get(), &ChangeNotifier::changed);
        _launcher->backToTeam();
        QCOMPARE(changed.size(), 0);

        _engine->context->events().dispatchEvent(
            Json{{"request_id", "ui.messenger.open_dm"}, {"payload", {{"company_id", " a "}, {"other_user_id", " u1 "}}}});
        QVERIFY(_launcher->isOpen());
        QCOMPARE(_launcher->dmPartner()->firstname, std::optional<QString>(QStringLiteral("Ute")));
        QCOMPARE(_launcher->dmCompanyId(), std::optional<QString>(QStringLiteral("a")));
        _launcher->toggleOpen();
        _launcher->toggleOpen();
        QVERIFY(_launcher->dmPartner());
        _launcher->close();
        QVERIFY(!_launcher->dmPartner() && !_launcher->isOpen());

        // Not a member of the found company: the member overview.
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "ui.messenger.open_dm"}, {"payload", {{"company_id", "a"}, {"other_user_id", "stranger"}}}});
        QVERIFY(_launcher->isOpen() && !_launcher->dmPartner());

        // An unknown company falls back to the selected one; a blank title reads "Group chat".
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "ui.messenger.open_group"}, {"payload", {{"company_id", "zz"}, {"conversation_id", "g9"}, {"title", " "}}}});
        QCOMPARE(_launcher->groupCompanyId(), std::optional<QString>(QStringLiteral("b")));
        QCOMPARE(_launcher->groupTitle(), std::optional<QString>(QStringLiteral("Group chat")));
        _launcher->close();
        _launcher->openGroupFromSelection(QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("T"));
        QVERIFY(!_launcher->isOpen());
    }

    void groupCreationNeedsParticipantsAndTitle()
    {
        QVERIFY(!QCoro::waitFor(_launcher->createGroupAndOpen(QStringLiteral("a"), {QStringLiteral(" "), QString()}, QStringLiteral("T"))));
        QVERIFY(!QCoro::waitFor(_launcher->createGroupAndOpen(QStringLiteral("a"), {QStringLiteral("u1")}, QStringLiteral(" "))));
        QVERIFY(_engine->backend.requests().isEmpty());

        _engine->backend.on("POST", "/api/messenger/groups/create", reply(200, Json{{"conversation_id", " g1 "}}));
        const auto id = QCoro::waitFor(_launcher->createGroupAndOpen(
            QStringLiteral("a"), {QStringLiteral(" u1"), QStringLiteral("u2"), QStringLiteral("u1 ")}, QStringLiteral(" Team ")));
        QCOMPARE(id, std::optional<QString>(QStringLiteral("g1")));
        QCOMPARE(_engine->backend.requests()[0].json()["participant_user_ids"], (Json{"u1", "u2"}));
        QCOMPARE(_engine->backend.requests()[1].target, QByteArray("/api/messenger/conversations/list?company_id=a"));
        QCOMPARE(_launcher->groupConversationId(), std::optional<QString>(QStringLiteral("g1")));
        QCOMPARE(_launcher->groupTitle(), std::optional<QString>(QStringLiteral("Team")));
    }

    void displayNameFallsBackToEmailThenUnknown_data()
    {
        QTest::addColumn<User>("user");
        QTest::addColumn<QString>("name");
        QTest::newRow("names") << member("u", " Ute ", "Ruf") << " Ute  Ruf";
        QTest::newRow("blank names, e-mail") << member("u", " ", "", QStringLiteral("u@x")) << "u@x";
        QTest::newRow("empty e-mail stays") << member("u", "", "", QString()) << "";
        QTest::newRow("nothing") << member("u", "", "") << "Unknown";
    }
    void displayNameFallsBackToEmailThenUnknown()
    {
        QFETCH(User, user);
        QFETCH(QString, name);
        QCOMPARE(GlobalChatLauncherViewModel::displayName(user), name);
    }

private:
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<ChatService> _chat;
    std::unique_ptr<MessengerService> _messenger;
    std::unique_ptr<GlobalChatLauncherViewModel> _launcher;
};

QTEST_GUILESS_MAIN(TestChatLauncherViewModel)
#include "tst_chat_launcher_view_model.moc"
