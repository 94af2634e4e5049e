/*
 * Checks that an invitation or removal of a company member ends with the event that carries its
 * request id, and not with the HTTP answer, which merely accepts the request. The test scripts the
 * answer, starts the request, reads the generated id from the body that was sent and dispatches an
 * event with that id. Every way out, including a refusal, a timeout and the destruction of the
 * object, must leave no handler on the event bus.
 */
#include "global/event_dispatcher.h"
#include "tests/shell/shell_test_engine.h"
#include "viewmodels/company_settings/company_membership_requests.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUuid>
#include <QtTest/QtTest>

using namespace palvero;
using test::reply;

namespace {

// How the server behaves in a row: an event after the request with ok true or false, a 403 instead
// of the 202, a 202 with no event to follow, or an event that arrives while the HTTP answer is
// still held back.
enum class Outcome { OkEvent, ErrorEvent, Refused, NoEvent, EventBeforeAnswer };

} // namespace

// Lets the test table carry the enum as a column. The macro has to stand outside of any namespace.
Q_DECLARE_METATYPE(Outcome)

class TstCompanyMembershipRequests final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { _engine = std::make_unique<test::ShellTestEngine>(); }
    void cleanup() { _engine.reset(); }

    void outcomeFollowsTheEventOfTheRequest_data()
    {
        QTest::addColumn<bool>("invite");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("expected"); // empty: success
        QTest::newRow("invite, ok") << true << Outcome::OkEvent << QString();
        QTest::newRow("invite, error event") << true << Outcome::ErrorEvent << "Der Benutzer ist bereits Mitglied.";
        QTest::newRow("invite, refused") << true << Outcome::Refused << "Keine Berechtigung";
        QTest::newRow("invite, no event") << true << Outcome::NoEvent << "Keine Antwort vom Server.";
        QTest::newRow("remove, ok") << false << Outcome::OkEvent << QString();
        QTest::newRow("remove, event before the answer") << false << Outcome::EventBeforeAnswer << QString();
        QTest::newRow("remove, error event") << false << Outcome::ErrorEvent << "Der Benutzer ist bereits Mitglied.";
    }
    void outcomeFollowsTheEventOfTheRequest()
    {
        QFETCH(bool, invite);
        QFETCH(Outcome, outcome);
        QFETCH(QString, expected);
        const QByteArray path = invite ? "/api/company/users/invite" : "/api/company/users/remove";
        // Scripted before the request starts, since the task below begins to run as soon as it is
        // created. The handle matters only for the held answer, which is released further down.
        test::ReplyHandle answer =
            outcome == Outcome::Refused
                ? _engine->backend.on("POST", path, reply(403, Json{{"error", "Keine Berechtigung"}}))
            : outcome == Outcome::EventBeforeAnswer ? _engine->backend.on("POST", path, reply(202, Json::object()).held())
                                                    : _engine->backend.on("POST", path, reply(202, Json::object()));
        EventDispatcher &events = _engine->context->events();
        // Short only where it is to run out: elsewhere the event must come in time however slow the machine.
        const std::chrono::milliseconds replyWait(outcome == Outcome::NoEvent ? 80 : 20'000);
        CompanyMembershipRequests requests(_engine->context->api(), events, replyWait);

        auto task = invite ? requests.invite(QStringLiteral("c1"), QStringLiteral("neu@example.com"))
                           : requests.remove(QStringLiteral("c1"), QStringLiteral("u7"));
        // The id exists only once the request has gone out, so wait for it before reading the
        // body.
        QTRY_COMPARE(_engine->backend.requests().size(), 1);
        const test::RecordedRequest sent = _engine->backend.requests().at(0);
        QCOMPARE(sent.method, QByteArray("POST"));
        const Json body = sent.json();
        const std::string requestId = body.value("request_id", std::string());
        // The id is new for each request, so it is checked for being a valid UUID and then copied
        // into the expected body.
        QVERIFY(!QUuid::fromString(QString::fromStdString(requestId)).isNull());
        const Json expectedBody = invite ? Json{{"company_id", "c1"}, {"email", "neu@example.com"}, {"request_id", requestId}}
                                         : Json{{"company_id", "c1"}, {"target_user_id", "u7"}, {"request_id", requestId}};
        QCOMPARE(body.dump(), expectedBody.dump());

        const QString id = QString::fromStdString(requestId);
        // With EventBeforeAnswer the HTTP answer is still held here, so the handler must already
        // be registered when the request is sent; registered after the answer, it would miss the
        // event and run into the timeout.
        if (outcome == Outcome::OkEvent || outcome == Outcome::EventBeforeAnswer)
            events.dispatchEvent({{"request_id", requestId}, {"payload", {{"ok", true}}}});
        if (outcome == Outcome::ErrorEvent)
            events.dispatchEvent({{"request_id", requestId},
                                  {"payload", {{"ok", false}, {"error", "Der Benutzer ist bereits Mitglied."}}}});
        if (outcome == Outcome::EventBeforeAnswer)
            answer.release();
        const std::optional<std::optional<QString>> result = QCoro::waitFor(test::caught(std::move(task)));
        // The outer optional is empty if the coroutine raised. The inner one holds the error text,
        // and none means success, which value_or turns into the empty string of the table.
        QVERIFY(result);
        QCOMPARE(result->value_or(QString()), expected);
        // Nothing is left waiting on the bus, whatever the way out.
        QVERIFY(!events.hasEventHandler(id));
        QVERIFY(requests.pending().isEmpty());
    }

    // Destroys the object while a request waits for its event: the handler has to leave the bus
    // with it, as a later event would otherwise reach an object that is gone.
    void goingAwayDropsTheWaitingHandler()
    {
        _engine->backend.on("POST", "/api/company/users/invite", reply(202, Json::object()));
        EventDispatcher &events = _engine->context->events();
        // Longer than the test: it is the going away that drops the handler.
        auto requests = std::make_unique<CompanyMembershipRequests>(_engine->context->api(), events,
                                                                    std::chrono::milliseconds(60'000));
        auto task = requests->invite(QStringLiteral("c1"), QStringLiteral("neu@example.com"));
        QTRY_COMPARE(requests->pending().size(), 1);
        // Copied out now, because the set of pending ids goes away with the object.
        const QString id = *requests->pending().begin();
        QTRY_COMPARE(_engine->backend.requests().size(), 1);
        requests.reset();
        QVERIFY(!events.hasEventHandler(id));
        // The coroutine ends on its own, without waiting for the event.
        QVERIFY(QCoro::waitFor(test::caught(std::move(task))));
    }

private:
    std::unique_ptr<test::ShellTestEngine> _engine;
};

QTEST_GUILESS_MAIN(TstCompanyMembershipRequests)
#include "tst_company_membership_requests.moc"
