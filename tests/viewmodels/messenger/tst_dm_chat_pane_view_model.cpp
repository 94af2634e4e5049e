/*
 * Drives the chat pane's view model through its whole life: opening a conversation, paging back,
 * receiving events, composing, sending and disposing. A real messenger service and state sit
 * between the pane and a scripted HTTP backend, so the tests can check both what the pane shows
 * and the exact requests it causes. Group tests start from openGroupWith(), which returns once the
 * opening has finished; tests of direct messages use makeDm(), which does not wait. Many inputs
 * carry extra spaces, since ids and names are expected to be trimmed.
 */
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace tst_dm_chat_pane_view_model {

using namespace palvero;
using namespace palvero::test;

namespace {

constexpr const char *kMessages = "/api/messenger/messages/list";

// Sent `minute` minutes after 08:00 UTC, with microseconds.
Json message(const QString &id, int minute)
{
    // Minute 59 gives 08:59:00.000250Z; negative minutes fall before 08:00. The fraction is
    // appended as text because QDateTime holds milliseconds only, and the paging test needs all
    // six digits to come back unchanged.
    const QDateTime at = QDateTime(QDate(2026, 3, 7), QTime(8, 0), Qt::UTC).addSecs(qint64(minute) * 60);
    return {{"id", id.toStdString()},
            {"body", "Text " + id.toStdString()},
            {"created_at", (at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral(".000250Z")).toStdString()}};
}

// `count` messages newest first, named prefix + number, the newest at `newestMinute`.
Json page(const QString &prefix, int count, int newestMinute, int firstNumber = 1)
{
    // Counts down so that the highest number comes first. page("m", 30, 59) starts with m30 at
    // minute 59 and ends with m1 at 59 - 29 = 30.
    Json list = Json::array();
    for (int i = count - 1; i >= 0; --i)
        list.push_back(message(prefix + QString::number(firstNumber + i), newestMinute - (count - 1 - i)));
    return Json{{"messages", list}};
}

QStringList idsOf(const QList<Json> &messages)
{
    QStringList ids;
    for (const Json &m : messages)
        ids << QString::fromStdString(m.value("id", ""));
    return ids;
}

mervane_shared::User partner()
{
    mervane_shared::User user;
    // The padding is deliberate input: requests and state are expected to carry "u2".
    user.id = QStringLiteral(" u2 ");
    user.firstname = QStringLiteral("Anna");
    return user;
}

} // namespace


class TestDmChatPaneViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _service = std::make_unique<MessengerService>(_engine->messengerApi());
        _state = std::make_unique<MessengerState>(_engine->context->events(), _engine->context->log(), nullptr);
        // The state needs the service to reload the conversation list after a mark-read, which is
        // the last request of an opening.
        _state->setMessengerService(_service.get());
        // Answers whatever a test does not script itself, such as the mark-read and the list
        // reload that follow an opening.
        _engine->backend.setDefaultReply(reply(200, Json{{"ok", true}}).repeated());
    }
    void cleanup()
    {
        // Teardown runs against the order of construction: the pane uses state and service, and
        // both of those were built from the engine.
        _pane.reset();
        _state.reset();
        _service.reset();
        _engine.reset();
    }

    void openingCreatesTheConversationLoadsAndMarksRead()
    {
        // Only the first two steps are scripted. The conversation id "v1" from this reply has to
        // reappear in the message request that follows.
        _engine->backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "v1"}}));
        _engine->backend.on("GET", kMessages, reply(200, page("m", 30, 59)));
        makeDm();
        QSignalSpy toEnd(_pane.get(), &DmChatPaneViewModel::scrollToEndRequested);
        QSignalSpy focus(_pane.get(), &DmChatPaneViewModel::composerFocusRequested);
        _pane->reportScrollMetrics(900, 0, 1000);
        QVERIFY(_pane->isLoading());
        QVERIFY(_engine->backend.requests().isEmpty()); // after the first frame
        // The steps depend on each other: the open call yields the conversation id, the page
        // yields the newest message id, and marking that one as read precedes the reload of the
        // unread counts.
        QTRY_COMPARE(_engine->backend.requests().size(), 4);

        QCOMPARE(requestLines(_engine->backend.requests()),
                 (QStringList{"POST /api/messenger/dm/open",
                              "GET /api/messenger/messages/list?company_id=c1&conversation_id=v1&limit=30",
                              "PUT /api/messenger/conversations/mark-read",
                              "GET /api/messenger/conversations/list?company_id=c1"}));
        QCOMPARE(_engine->backend.requests()[0].json(), (Json{{"company_id", "c1"}, {"other_user_id", "u2"}}));
        QCOMPARE(_engine->backend.requests()[2].json()["last_message_id"], Json("m30"));
        QVERIFY(!_pane->isLoading());
        QCOMPARE(_pane->conversationId(), std::optional<QString>(QStringLiteral("v1")));
        // The server lists the newest first, the pane shows the oldest first, so m1 leads and m30
        // closes the list.
        QCOMPARE(idsOf(_pane->messages()).first(), QStringLiteral("m1"));
        QCOMPARE(idsOf(_pane->messages()).last(), QStringLiteral("m30"));
        // The page held exactly the requested 30 messages, which is taken to mean that older ones
        // may exist.
        QVERIFY(_pane->hasMore());
        QCOMPARE(_state->openConversationId(), std::optional<QString>(QStringLiteral("v1")));
        QCOMPARE(_state->openOtherUserId(), std::optional<QString>(QStringLiteral("u2")));
        QCOMPARE(toEnd.size(), 1);
        QCOMPARE(focus.size(), 1);

        // Disposing must also clear the open conversation in the shared state, which outlives the
        // pane.
        _pane->dispose();
        QVERIFY(!_state->openConversationId());
    }

    void openingFailures_data()
    {
        QTest::addColumn<bool>("withPartner");
        QTest::addColumn<FakeReply>("dmReply");
        QTest::newRow("no partner id") << false << reply(200);
        // A status of 200 is not enough: a blank conversation id counts as a failed opening too.
        QTest::newRow("no conversation id") << true << reply(200, Json{{"conversation_id", " "}});
        QTest::newRow("dm refused") << true << reply(403, Json::object());
        QTest::newRow("transport error") << true << reply(200).dropped();
    }
    void openingFailures()
    {
        QFETCH(bool, withPartner);
        QFETCH(FakeReply, dmReply);
        _engine->backend.on("POST", "/api/messenger/dm/open", dmReply);
        mervane_shared::User nobody;
        nobody.id = QStringLiteral("  ");
        makeDm(withPartner ? partner() : nobody);
        QTRY_VERIFY(!_pane->isLoading());
        QVERIFY(_pane->openFailed());
        MessengerTestEngine::settle();
        // Without a usable partner id nothing is sent at all. In the other rows the open call is
        // the only request, so no messages are asked for after it fails.
        QCOMPARE(_engine->backend.requests().size(), withPartner ? 1 : 0);
    }

    void pagesOlderMessagesWithoutDuplicatesOrJumps()
    {
        openGroupWith(page("m", 30, 59));
        // Near the top: the older page is asked for, once, before the oldest message.
        ReplyHandle older = _engine->backend.on("GET", kMessages, reply(200, [] {
                                                    // Builds an overlapping page of 30 entries: o1 to
                                                    // o28 at minutes 2 to 29, plus m1 and m2, which the
                                                    // pane already has.
                                                    Json p = page("o", 28, 29);
                                                    p["messages"].push_back(message(QStringLiteral("m1"), 30));
                                                    p["messages"].push_back(message(QStringLiteral("m2"), 31));
                                                    return p;
                                                }()).held());
        QSignalSpy jumps(_pane.get(), &DmChatPaneViewModel::jumpToOffsetRequested);
        // The view lays the longer list out before the frame ends.
        connect(_pane.get(), &ChangeNotifier::changed, this, [this] {
            // Stands in for the view's layout: once the list has grown, it reports a scroll extent
            // of 1600 where it was 1000 before.
            if (_pane->messages().size() > 30)
                _pane->reportScrollMetrics(10, 0, 1600);
        });
        _pane->reportScrollMetrics(10, 0, 1000);
        QTRY_VERIFY(older.isWaiting());
        // Neither another scroll report near the top nor a direct call may start a second request
        // while the first is waiting.
        _pane->reportScrollMetrics(5, 0, 1000);
        QCoro::waitFor(_pane->loadOlder());
        QCOMPARE(older.matchCount(), 1);
        // The cursor is the creation time of m1, the oldest message shown, with its microseconds
        // intact and its colons percent-encoded.
        QVERIFY(_engine->backend.lastRequest().query().endsWith("&limit=30&before=2026-03-07T08%3A30%3A00.000250Z"));
        older.release();
        QTRY_COMPARE(jumps.size(), 1);
        // The content grew by 600 above the reader, so offset 10 becomes 610 and the same message
        // stays in view.
        QCOMPARE(jumps[0][0].toDouble(), 1600.0 - 1000.0 + 10.0);
        // 30 old messages plus 28 new ones; the two duplicates are dropped. Whether more can be
        // loaded is still judged by the 30 entries received, not by the 28 added.
        QCOMPARE(_pane->messages().size(), 58);
        QCOMPARE(idsOf(_pane->messages()).mid(27, 3), (QStringList{"o28", "m1", "m2"}));
        QVERIFY(_pane->hasMore()); // the page held 30
        QVERIFY(!_pane->isLoadingOlder());

        // 29 entries is one short of a full page, so 58 + 29 = 87 messages and paging ends. The
        // next loadOlder() must then stay silent.
        _engine->backend.on("GET", kMessages, reply(200, page("p", 29, 1)));
        QCoro::waitFor(_pane->loadOlder());
        QCOMPARE(_pane->messages().size(), 87);
        QVERIFY(!_pane->hasMore());
        _engine->backend.takeRequests();
        QCoro::waitFor(_pane->loadOlder());
        QVERIFY(_engine->backend.requests().isEmpty());
    }

    void emptyOlderPageEndsPaging()
    {
        openGroupWith(page("m", 30, 59));
        // An error reply is handled like an empty page: the messages stay, and paging stops
        // instead of retrying.
        _engine->backend.on("GET", kMessages, reply(500, Json::object()));
        QCoro::waitFor(_pane->loadOlder());
        QVERIFY(!_pane->hasMore());
        QCOMPARE(_pane->messages().size(), 30);
    }

    void shortFirstPageHasNoMore()
    {
        openGroupWith(page("m", 29, 59));
        QVERIFY(!_pane->hasMore());
    }

    void eventsAppendOnceAndAlwaysMarkRead()
    {
        // The pane starts with m1 and m2, so the event for m2 below repeats a message that came
        // with the page.
        openGroupWith(page("m", 2, 59));
        _engine->backend.takeRequests();
        QSignalSpy changed(_pane.get(), &ChangeNotifier::changed);
        auto event = [](const char *conversation, const char *id) {
            // The foreign company_id has no effect here; the conversation id alone decides whether
            // the event belongs to this pane.
            return Json{{"request_id", "messenger.message.new"},
                        {"payload", {{"company_id", "other"}, {"conversation_id", conversation}, {"message", {{"id", id}}}}}};
        };
        _engine->context->events().dispatchEvent(event("v2", "x1"));
        // An event without a message id is ignored as completely as one for another conversation:
        // no change signal and no mark-read.
        _engine->context->events().dispatchEvent(event("v1", ""));
        QCOMPARE(changed.size(), 0);
        _engine->context->events().dispatchEvent(event("v1", "n1"));
        _engine->context->events().dispatchEvent(event("v1", "n1"));
        _engine->context->events().dispatchEvent(event("v1", "m2"));
        QCOMPARE(idsOf(_pane->messages()), (QStringList{"m1", "m2", "n1"}));
        QCOMPARE(changed.size(), 1);
        // Three events reached v1 (n1 twice, m2 once). Only the first adds a message, but each
        // sends a mark-read.
        QTRY_COMPARE(_engine->backend.requests().size(), 3);
        for (const RecordedRequest &request : _engine->backend.requests())
            QCOMPARE(request.target, QByteArray("/api/messenger/conversations/mark-read"));
    }

    void failedSendKeepsTheComposer_data()
    {
        QTest::addColumn<FakeReply>("uploadReply");
        QTest::addColumn<FakeReply>("sendReply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("sends");
        // The last column is the number of send requests expected. A failed upload must stop
        // before the send, hence 0; the other two failures happen in the send itself, hence 1.
        QTest::newRow("upload refused") << reply(500, Json::object()) << reply(200) << "Attachment upload failed" << 0;
        // Here "attachment" is a string and not an object, so there is no record to refer to and
        // the upload counts as failed despite its status of 200.
        QTest::newRow("upload without record") << reply(200, Json{{"attachment", "a1"}}) << reply(200) << "Attachment upload failed" << 0;
        QTest::newRow("send broke off") << reply(200, Json{{"attachment", {{"id", "a1"}}}}) << reply(200).dropped()
                                        << "Message could not be sent." << 1;
        QTest::newRow("reply without message") << reply(200, Json{{"attachment", {{"id", "a1"}}}}) << reply(200, Json{{"ok", true}})
                                               << "Message could not be sent." << 1;
    }
    void failedSendKeepsTheComposer()
    {
        QFETCH(FakeReply, uploadReply);
        QFETCH(FakeReply, sendReply);
        QFETCH(QString, error);
        QFETCH(int, sends);
        openGroupWith(page("m", 1, 59));
        prefillLink();
        _pane->setComposer(QStringLiteral("Hallo"));
        // The type is derived from the trimmed name: these bytes are no real picture, yet the
        // result is image/png.
        _pane->addBytesAsPending(QByteArrayLiteral("png"), QStringLiteral(" bild.png "));
        _engine->backend.on("POST", "/api/messenger/attachments/upload", uploadReply);
        _engine->backend.on("POST", "/api/messenger/messages/send", sendReply);
        _engine->backend.takeRequests();
        QCoro::waitFor(finished(_pane->send()));
        QCOMPARE(_pane->sendError(), std::optional<QString>(error));
        QVERIFY(!_pane->isSending());
        // From here on: a failure leaves text, attachment and link in place for another try, and
        // adds no message to the list.
        QCOMPARE(_pane->composerText(), QStringLiteral("Hallo"));
        QCOMPARE(_pane->pendingAttachments().size(), 1);
        QCOMPARE(_pane->pendingAttachments()[0].fileName, QStringLiteral("bild.png"));
        QCOMPARE(_pane->pendingAttachments()[0].mimeType, QStringLiteral("image/png"));
        QVERIFY(_pane->pendingLink());
        QCOMPARE(_pane->messages().size(), 1);
        int sent = 0;
        // The comparison yields 0 or 1, so the sum counts the send requests among uploads and
        // others.
        for (const RecordedRequest &request : _engine->backend.requests())
            sent += request.target == "/api/messenger/messages/send";
        QCOMPARE(sent, sends);
    }

    void textTypedDuringTheSendStays()
    {
        openGroupWith(page("m", 1, 59));
        _pane->setComposer(QStringLiteral("Hallo"));
        ReplyHandle held = _engine->backend.on("POST", "/api/messenger/messages/send",
                                               reply(200, Json{{"message", {{"id", "n1"}, {"body", "Hallo"}}}}).held());
        // The coroutine runs at once up to its first wait, so isSending() is already true. The
        // task is kept in order to await it after the reply is released.
        auto sending = _pane->send();
        QVERIFY(_pane->isSending());
        QTRY_VERIFY(held.isWaiting());
        // Simulates typing on while "Hallo" is under way, with the caret at the end, position 10.
        _pane->setComposer(QStringLiteral("Hallo Welt"), 10, 10);
        // Removing and pasting wait for the send; adding by bytes does not.
        _engine->clipboard.setText(QStringLiteral("x"));
        QCoro::waitFor(_pane->pasteAttachmentsFromClipboardIfAny());
        _pane->toggleEmojiPicker();
        QVERIFY(!_pane->isEmojiPickerOpen());
        held.release();
        QCoro::waitFor(std::move(sending));
        // Only the text that was sent is removed from the front: "Hallo Welt" minus "Hallo" leaves
        // " Welt", including its space.
        QCOMPARE(_pane->composerText(), QStringLiteral(" Welt"));
        QCOMPARE(idsOf(_pane->messages()), (QStringList{"m1", "n1"}));
        QVERIFY(!_pane->sendError());
        QCOMPARE(_engine->backend.lastRequest().json(), (Json{{"company_id", "c1"}, {"conversation_id", "v1"}, {"body", "Hallo"}}));

        // The event of the same message adds nothing.
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "messenger.message.new"}, {"payload", {{"conversation_id", "v1"}, {"message", {{"id", "n1"}}}}}});
        QCOMPARE(_pane->messages().size(), 2);
    }

    void bodyComesFromTextOrLinkLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("attachment");
        QTest::addColumn<bool>("link");
        QTest::addColumn<Json>("body");
        // The padded label returns unchanged within body_json, while the body made from it is
        // trimmed.
        const Json link = {{"type", "palvero_link"}, {"v", 1}, {"label", " Aktivität → Kalender "}, {"location", "/activity/appointments"}};
        // Text consisting of spaces is sent as it is when a file goes along. The triple braces
        // around the id make a list holding one object; with two they would make a plain object.
        QTest::newRow("spaces and a file") << "  " << true << false
                                           << Json{{"company_id", "c1"}, {"conversation_id", "v1"}, {"body", "  "}, {"attachments", {{{"id", "a1"}}}}};
        QTest::newRow("link alone") << "" << false << true
                                    << Json{{"company_id", "c1"}, {"conversation_id", "v1"}, {"body", "Aktivität → Kalender"}, {"body_json", link}};
        // Typed text takes precedence over the label as the body; the link still travels in
        // body_json.
        QTest::newRow("text and link") << "Schau mal" << false << true
                                       << Json{{"company_id", "c1"}, {"conversation_id", "v1"}, {"body", "Schau mal"}, {"body_json", link}};
    }
    void bodyComesFromTextOrLinkLabel()
    {
        QFETCH(QString, text);
        QFETCH(bool, attachment);
        QFETCH(bool, link);
        QFETCH(Json, body);
        openGroupWith(page("m", 1, 59));
        if (link)
            prefillLink(" Aktivität → Kalender ");
        if (attachment)
            _pane->addBytesAsPending(QByteArrayLiteral("%PDF"), QStringLiteral("a.pdf"));
        _pane->setComposer(text);
        _engine->backend.on("POST", "/api/messenger/attachments/upload", reply(200, Json{{"attachment", {{"id", "a1"}}}}));
        _engine->backend.on("POST", "/api/messenger/messages/send", reply(200, Json{{"message", {{"id", "n1"}}}}));
        _engine->backend.takeRequests();
        QCoro::waitFor(_pane->send());
        // Compares the whole object, so a superfluous empty "attachments" or "body_json" would
        // fail as well.
        QCOMPARE(_engine->backend.lastRequest().json(), body);
        QVERIFY(_pane->pendingAttachments().isEmpty());
        QVERIFY(!_pane->pendingLink());
        QVERIFY(_pane->composerText().isEmpty());
    }

    void oversizedFilesAreRefusedWhenAdded()
    {
        openGroupWith(page("m", 1, 59));
        // One byte above the limit is refused on adding, before any upload, and the message names
        // the file.
        _pane->addBytesAsPending(QByteArray(DmChatPaneViewModel::kMaxAttachmentBytes + 1, 'x'), QStringLiteral("film.mp4"));
        QVERIFY(_pane->pendingAttachments().isEmpty());
        QCOMPARE(_pane->sendError(), std::optional<QString>(QStringLiteral("File too large (max. 25 MB): film.mp4")));
        // Empty content is dropped, whereas a blank name is replaced by "file". That leaves one
        // pending attachment from these two calls.
        _pane->addBytesAsPending(QByteArray(), QStringLiteral("empty.txt"));
        _pane->addBytesAsPending(QByteArrayLiteral("ok"), QStringLiteral("  "));
        QCOMPARE(_pane->pendingAttachments().size(), 1);
        QCOMPARE(_pane->pendingAttachments()[0].fileName, QStringLiteral("file"));
    }

    void participantsLoadOnceForGroupsOnly()
    {
        _engine->backend.on("GET", "/api/messenger/conversations/participants/list",
                            reply(200, Json{{"participants", {{{"email", "a@x"}}}}}).repeated());
        openGroupWith(page("m", 1, 59));
        _engine->backend.takeRequests();
        // The company id is padded, yet the event still has to match the pane's "c1".
        const Json toggle = {{"request_id", "ui.messenger.participants.toggle"}, {"payload", {{"company_id", " c1 "}, {"conversation_id", "v1"}}}};
        _engine->context->events().dispatchEvent(toggle);
        QVERIFY(_pane->participantsShown());
        QTRY_VERIFY(_pane->participantsLoaded());
        QCOMPARE(_pane->participants().size(), 1);
        // The second toggle hides the list and the third shows it again. The participants already
        // loaded are reused, so the request count stays at 1.
        _engine->context->events().dispatchEvent(toggle);
        _engine->context->events().dispatchEvent(toggle);
        MessengerTestEngine::settle();
        QCOMPARE(_engine->backend.requests().size(), 1);
        // Same conversation but another company: the event is ignored, otherwise the list would
        // now be hidden.
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "ui.messenger.participants.toggle"}, {"payload", {{"company_id", "c2"}, {"conversation_id", "v1"}}}});
        QVERIFY(_pane->participantsShown());
    }

    void prefillFindsTheDraftOfThePartner()
    {
        _engine->backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "v1"}}));
        _engine->backend.on("GET", kMessages, reply(200, page("m", 1, 59)));
        QSignalSpy counts(_state.get(), &ChangeNotifier::changed);
        makeDm();
        // Waits for the opening to finish: one change for the open conversation, one for the
        // reloaded counts.
        QTRY_COMPARE(counts.size(), 2);
        const Json link = {{"type", " palvero_link "}, {"label", "L"}};
        // The draft is filed under company and partner, not under a conversation id.
        _state->setPendingPalveroLinkDraftForDm(link, QStringLiteral("c1"), QStringLiteral("u2"));
        _engine->context->events().dispatchEvent(Json{{"request_id", "ui.messenger.composer.prefill_palvero_link"},
                                                      {"payload", {{"company_id", "c9"}, {"conversation_id", "zz"}}}});
        QVERIFY(!_pane->pendingLink());
        // "zz" is not the pane's conversation v1, but the company matches, so the pane falls back
        // to the draft stored for its partner. With company c9 above it did not look.
        _engine->context->events().dispatchEvent(Json{{"request_id", "ui.messenger.composer.prefill_palvero_link"},
                                                      {"payload", {{"company_id", "c1"}, {"conversation_id", "zz"}}}});
        QCOMPARE(_pane->pendingLink(), std::optional<Json>(link));
        // Using the draft removes it from the state, so it cannot be applied twice.
        QVERIFY(!_state->takePendingPalveroLinkDraftForDm(QStringLiteral("c1"), QStringLiteral("u2")));
    }

    void mimeTypeByLastExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("upper-case jpeg") << "FOTO.JPEG" << "image/jpeg";
        // Only the part after the last dot counts: .zip is not among the known types, and the .pdf
        // before it is ignored.
        QTest::newRow("last extension decides") << "bericht.pdf.zip" << "application/octet-stream";
        QTest::newRow("no dot") << "README" << "application/octet-stream";
        QTest::newRow("csv") << "liste.csv" << "text/csv";
        QTest::newRow("webp") << "a.webp" << "image/webp";
    }
    void mimeTypeByLastExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(DmChatPaneViewModel::guessMimeType(name), type);
    }

    void insertReplacesTheSelectionOrAppends_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        // Positions are UTF-16 units and the emoji takes two. With -1 the text is appended to the
        // 10 units present, which puts the caret at 12.
        QTest::newRow("no selection") << -1 << -1 << "Hallo Welt🙂" << 12;
        QTest::newRow("range") << 0 << 5 << "🙂 Welt" << 2;
        // The end 99 is cut to the length 10, so everything from position 3 is replaced and the
        // caret lands at 3 + 2 = 5.
        QTest::newRow("beyond the end") << 3 << 99 << "Hal🙂" << 5;
    }
    void insertReplacesTheSelectionOrAppends()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, text);
        QFETCH(int, caret);
        makeDm();
        QSignalSpy changed(_pane.get(), &DmChatPaneViewModel::composerChanged);
        _pane->setComposer(QStringLiteral("Hallo Welt"), start, end);
        _pane->insertIntoComposer(QStringLiteral("🙂"));
        QCOMPARE(_pane->composerText(), text);
        QCOMPARE(_pane->selectionStart(), caret);
        QCOMPARE(_pane->selectionEnd(), caret);
        // The spy was attached before setComposer(), so that call and the insertion together emit
        // the signal just once.
        QCOMPARE(changed.size(), 1);
    }

private:
    DmChatPaneServices services()
    {
        // Dereferences the fixtures, so it may be called only after init() has created them.
        return {*_state, *_service, _engine->context->events(), &_engine->registrar, *_engine->clock, _engine->context->log()};
    }
    void makeDm(std::optional<mervane_shared::User> other = partner())
    {
        // No conversation id but a partner: this combination makes the pane open a direct message
        // first. init() only schedules that work, so callers must wait for whatever they check.
        _pane = std::make_unique<DmChatPaneViewModel>(QStringLiteral(" c1 "), std::nullopt, services(), std::move(other));
        _pane->init();
    }
    // Opens the group and waits for the whole opening: page, mark-read and the unread reload.
    void openGroupWith(const Json &firstPage)
    {
        _engine->backend.on("GET", kMessages, reply(200, firstPage));
        // The spy has to exist before the pane, or the first of the two changes could be missed.
        QSignalSpy counts(_state.get(), &ChangeNotifier::changed);
        _pane = std::make_unique<DmChatPaneViewModel>(QStringLiteral("c1"), QStringLiteral(" v1 "), services(), std::nullopt);
        _pane->init();
        // On failure the macro returns from the function around it, which is the lambda here, so
        // the check below still runs.
        [&] { QTRY_COMPARE(counts.size(), 2); }(); // the open conversation, then the reloaded counts
        QVERIFY(!_pane->isLoading());
    }
    void prefillLink(const char *label = "L")
    {
        // The draft goes into the state first, because the event carries only ids and the pane
        // fetches the link from there. It needs a pane already open on v1.
        _state->setPendingPalveroLinkDraft(Json{{"type", "palvero_link"}, {"v", 1}, {"label", label}, {"location", "/activity/appointments"}},
                                           QStringLiteral("c1"), QStringLiteral("v1"));
        _engine->context->events().dispatchEvent(Json{{"request_id", "ui.messenger.composer.prefill_palvero_link"},
                                                      {"payload", {{"company_id", "c1"}, {"conversation_id", "v1"}}}});
        QVERIFY(_pane->pendingLink());
    }

    // Members are destroyed in reverse order of declaration, which matches the order in cleanup().
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<MessengerService> _service;
    std::unique_ptr<MessengerState> _state;
    std::unique_ptr<DmChatPaneViewModel> _pane;
};

} // namespace tst_dm_chat_pane_view_model

QTEST_GUILESS_MAIN(tst_dm_chat_pane_view_model::TestDmChatPaneViewModel)
#include "tst_dm_chat_pane_view_model.moc"
