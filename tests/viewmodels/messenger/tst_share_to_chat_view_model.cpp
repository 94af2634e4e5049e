/*
 * Drives a ShareToChatViewModel against a scripted backend and checks which chat targets it offers
 * and what picking one leaves behind in the launcher, the messenger state and the event bus.
 * init() builds a fresh engine, services, launcher and state for each test, and makeModel() wires
 * a model to them for the company under test. The usual path is the model's own init(), a target
 * taken from targets(), then insertLinkIntoComposer() with that target. The conversation list is
 * scripted for all tests, while a test that opens a direct chat scripts the dm/open reply itself.
 */
#include "services/messenger/chat_service.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "viewmodels/messenger/share_to_chat_view_model.h"

#include <QtTest/QtTest>

namespace tst_share_to_chat_view_model {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Company;
using mervane_shared::User;

namespace {

// Names default to empty and the email to unset, so a test fills in just the fields its expected
// title depends on. Names go through UTF-8 so that umlauts survive; ids are plain Latin-1.
User member(const char *id, const char *first = "", const char *last = "", std::optional<QString> email = {})
{
    User user;
    user.id = QString::fromLatin1(id);
    user.firstname = QString::fromUtf8(first);
    user.lastname = QString::fromUtf8(last);
    user.email = std::move(email);
    return user;
}

Company company(const char *id, QList<User> members)
{
    Company value;
    value.companyId = QString::fromLatin1(id);
    value.member = std::move(members);
    return value;
}

const QUrl kShareUrl(QStringLiteral("https://share.example/#/activity/bookings"));
const QUrl kInApp(QStringLiteral("/activity/bookings"));

} // namespace

class TestShareToChatViewModel final : public QObject {
    Q_OBJECT

    std::unique_ptr<ShareToChatViewModel> makeModel(std::optional<Company> of)
    {
        // The user handed over as oneself has the id "me", which the target list test also puts
        // among the company's members to see it left out.
        return std::make_unique<ShareToChatViewModel>(*_launcher, kShareUrl, kInApp, member("me"), *_messenger, *_state,
                                                      _engine->context->events(), std::move(of));
    }

private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _chat = std::make_unique<ChatService>(_engine->chatApi());
        _messenger = std::make_unique<MessengerService>(_engine->messengerApi());
        _launcher = std::make_unique<GlobalChatLauncherViewModel>(*_chat, *_messenger, _engine->context->events(),
                                                                  *_engine->clock, _engine->context->log());
        _launcher->init();
        _state = std::make_unique<MessengerState>(_engine->context->events(), _engine->context->log(), nullptr);
        _engine->backend.on("GET", "/api/messenger/conversations/list",
                            reply(200, Json{{"conversations",
                                             {{{"id", "g1"}, {"type", "group"}, {"title", " Team "}},
                                              {{"id", " "}, {"type", "group"}, {"title", "no id"}},
                                              {{"id", "g2"}, {"type", "group"}, {"title", ""}},
                                              {{"id", "d1"}, {"type", "dm"}, {"other_user_id", "u1"}}}}}));
    }
    void cleanup()
    {
        // Reverse order of init(), so that no object outlives the ones it was constructed with.
        _state.reset();
        _launcher.reset();
        _messenger.reset();
        _chat.reset();
        _engine.reset();
    }

    void targetsListGroupsThenOtherMembers()
    {
        // Five members give three targets: "me" is the user, and the id of one space counts as
        // none. u2 has a blank first name and falls back to the email, u3 has neither and becomes
        // "User".
        auto model = makeModel(company("c1", {member("u1", "Anna", "Berg"), member("me", "Ich"), member(" ", "Leer"),
                                              member("u2", " ", "", QStringLiteral("bob@example.com")), member("u3")}));
        // loading() is already true before init() is called, and false once init() has finished.
        QVERIFY(model->loading());
        QVERIFY(QCoro::waitFor(finished(model->init())));
        QVERIFY(!model->loading());
        QStringList titles;
        for (const ShareChatTarget &target : model->targets())
            titles << ShareToChatViewModel::titleForTarget(target);
        // Both groups come first, then the members in company order. Indexes 1 and 2 below sit on
        // either side of that border, so their kinds differ.
        QCOMPARE(titles, (QStringList{"Team", "Group chat", "Anna Berg", "bob@example.com", "User"}));
        QCOMPARE(model->targets().at(1).kind, ShareChatTargetKind::groupConversation);
        QCOMPARE(model->targets().at(2).kind, ShareChatTargetKind::dmUser);
    }

    void aCompanyWithoutIdHasNoTargets()
    {
        // An id of two spaces is treated as missing even though the company has a member. The
        // model then finishes loading without sending a request.
        auto model = makeModel(company("  ", {member("u1")}));
        QVERIFY(QCoro::waitFor(finished(model->init())));
        QVERIFY(!model->loading());
        QVERIFY(model->targets().isEmpty());
        QVERIFY(_engine->backend.requests().isEmpty());
    }

    void choosingAMemberOpensTheDmAndLeavesTheDraft()
    {
        _engine->backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "d9"}}));
        auto model = makeModel(company("c1", {member("u1", "Anna")}));
        QVERIFY(QCoro::waitFor(finished(model->init())));
        QStringList events;
        // Registered before the insertion, so that the event raised during it is caught.
        auto listener = _engine->context->events().registerListener(
            QStringLiteral("ui.messenger.composer.prefill_palvero_link"),
            [&events](const Json &event) { events << QString::fromStdString(event["payload"].dump()); });
        // last() is Anna: the two scripted groups stand before her, and she is the sole member.
        QCOMPARE(QCoro::waitFor(caught(model->insertLinkIntoComposer(QStringLiteral("Aktivität → Buchungen"),
                                                                     model->targets().last()))),
                 std::optional<bool>(true));
        QVERIFY(_launcher->isOpen());
        QCOMPARE(_launcher->dmPartner()->id, std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(_state->activeCompanyId(), std::optional<QString>(QStringLiteral("c1")));
        // The event carries the two ids and not the link, which is fetched from the state instead.
        QCOMPARE(events, QStringList{QStringLiteral(R"({"company_id":"c1","conversation_id":"d9"})")});
        // The draft is kept under the conversation id and also under the partner's user id. Taking
        // the first does not use up the second, as the later take for the dm shows.
        const auto draft = _state->takePendingPalveroLinkDraft(QStringLiteral("c1"), QStringLiteral("d9"));
        QVERIFY(draft);
        QCOMPARE((*draft)["type"], Json("palvero_link"));
        QCOMPARE((*draft)["label"], Json("Aktivität → Buchungen"));
        QVERIFY(_state->takePendingPalveroLinkDraftForDm(QStringLiteral("c1"), QStringLiteral("u1")));
        // Nothing was sent to the conversation.
        for (const RecordedRequest &request : _engine->backend.requests())
            QVERIFY(!request.target.contains("messages/send"));
        _engine->context->events().unregisterListener(QStringLiteral("ui.messenger.composer.prefill_palvero_link"), listener);
    }

    void aDmTheServerDoesNotOpenShowsTheError()
    {
        // A 200 without a conversation_id still counts as a failed open: the result is false, the
        // error is set and the launcher stays closed.
        _engine->backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"ok", true}}));
        auto model = makeModel(company("c1", {member("u1", "Anna")}));
        QVERIFY(QCoro::waitFor(finished(model->init())));
        QCOMPARE(QCoro::waitFor(caught(model->insertLinkIntoComposer(QStringLiteral("x"), model->targets().last()))),
                 std::optional<bool>(false));
        QCOMPARE(model->error(), std::optional<QString>(QStringLiteral("Konnte Chat nicht öffnen.")));
        QVERIFY(!model->inserting());
        QVERIFY(!_launcher->isOpen());
    }

    void aSecondInsertionWhileOneRunsIsRefused()
    {
        // The held reply keeps the first insertion pending until release(), which gives the second
        // call something to collide with.
        ReplyHandle held = _engine->backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "d9"}}).held());
        auto model = makeModel(company("c1", {member("u1", "Anna")}));
        QVERIFY(QCoro::waitFor(finished(model->init())));
        const ShareChatTarget target = model->targets().last();
        auto first = model->insertLinkIntoComposer(QStringLiteral("x"), target);
        // True as soon as the call returns, with no event loop turn in between, so a second call
        // cannot slip in before the guard is up.
        QVERIFY(model->inserting());
        QCOMPARE(QCoro::waitFor(caught(model->insertLinkIntoComposer(QStringLiteral("x"), target))), std::optional<bool>(false));
        // The release waits until the request has reached the backend.
        QTRY_VERIFY(held.isWaiting());
        held.release();
        QCOMPARE(QCoro::waitFor(caught(std::move(first))), std::optional<bool>(true));
    }

    void aDismissalMidInsertLetsItFinish()
    {
        ReplyHandle held = _engine->backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "d9"}}).held());
        auto model = makeModel(company("c1", {member("u1", "Anna")}));
        QVERIFY(QCoro::waitFor(finished(model->init())));
        // A copy, because the model and its target list are destroyed before the insertion ends.
        const ShareChatTarget target = model->targets().last();
        auto running = model->insertLinkIntoComposer(QStringLiteral("x"), target);
        // Makes sure the request is out, so that the model goes away in the middle of the
        // insertion and not ahead of it.
        QTRY_VERIFY(held.isWaiting());
        model.reset();
        held.release();
        QCOMPARE(QCoro::waitFor(caught(std::move(running))), std::optional<bool>(true));
        QVERIFY(_launcher->isOpen());
        QVERIFY(_state->takePendingPalveroLinkDraft(QStringLiteral("c1"), QStringLiteral("d9")));
    }

    void aTargetWithoutIdsIsRefusedSilently()
    {
        auto model = makeModel(company("c1", {}));
        QVERIFY(QCoro::waitFor(finished(model->init())));
        // These targets are built by hand, since the model would not list them. First the company
        // id is blank, then the member id; both return false but, unlike a failed open, set no
        // error.
        QCOMPARE(QCoro::waitFor(caught(model->insertLinkIntoComposer(QStringLiteral("x"), ShareChatTarget::dm(QStringLiteral(" "), member("u1"))))),
                 std::optional<bool>(false));
        QCOMPARE(QCoro::waitFor(caught(model->insertLinkIntoComposer(QStringLiteral("x"), ShareChatTarget::dm(QStringLiteral("c1"), member(" "))))),
                 std::optional<bool>(false));
        QCOMPARE(model->error(), std::nullopt);
        QVERIFY(!model->inserting());
    }

private:
    // The engine is declared first and so destroyed last, should the members ever be released
    // without cleanup().
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<ChatService> _chat;
    std::unique_ptr<MessengerService> _messenger;
    std::unique_ptr<GlobalChatLauncherViewModel> _launcher;
    std::unique_ptr<MessengerState> _state;
};

} // namespace tst_share_to_chat_view_model

QTEST_GUILESS_MAIN(tst_share_to_chat_view_model::TestShareToChatViewModel)
#include "tst_share_to_chat_view_model.moc"
