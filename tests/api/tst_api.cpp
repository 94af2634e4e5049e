/*
 * Exercises the Api HTTP client, and CompanyService on top of it, against FakeBackend servers that
 * record what reaches them. The usual path is: create a backend, let Engine point the development
 * base at it and set a session token, register a canned reply with on(), run the coroutine to its
 * end with QCoro::waitFor, then check both the reply and the recorded request. An HTTP error
 * status is expected as an ordinary reply, while a call that yields no usable reply raises
 * ApiError, which failureOf turns into a comparable value. Fixtures are locals of the test
 * functions, so no recorded request carries over from one data row to the next.
 */
#include "api/api.h"
#include "api/backend_endpoints.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "services/company/company_service.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_app_folder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QElapsedTimer>
#include <QtNetwork/QTcpServer>
#include <QtTest/QtTest>

#include <memory>

using namespace palvero;
using palvero::test::FakeBackend;

namespace {

// Engine installs this as the session token, and the header checks expect it back after "Bearer ",
// so both sides must use the same constant.
constexpr auto kToken = "tok-81c2-secret";

QUrl apiBaseOf(const FakeBackend &backend)
{
    // The trailing slash matters: resolving a relative path drops whatever follows the last slash
    // of the base, so "auth/me" becomes /api/auth/me, whereas a base ending in "api" would give
    // /auth/me.
    return backend.httpBase().resolved(QUrl(QStringLiteral("api/")));
}

// An engine whose development environment is the fixture; production stays elsewhere.
struct Engine {
    // The backend must already exist, since its base address is read here, and it should outlive
    // the requests made through the context.
    explicit Engine(const FakeBackend &backend)
    {
        context = std::make_unique<EngineContext>(&registrar);
        // Starting from the defaults and replacing one field leaves the production address as it
        // is.
        BackendEndpoints endpoints = BackendEndpoints::defaults();
        endpoints.developmentApi = apiBaseOf(backend);
        context->setBackendEndpoints(endpoints);
        // Selects the development base, the one that was just pointed at the backend.
        context->settings().isProdNotifier.setValue(false);
        context->setSessionToken(QString::fromLatin1(kToken));
    }
    // Members are destroyed in reverse order, so the context goes first, then the registrar it
    // holds a pointer to, and the folder last. Keep this order when adding fields.
    test::TestAppFolder folder;
    engine::PluginRegistrar registrar;
    std::unique_ptr<EngineContext> context;
};

// Maps the verb text of a data row to the matching Api method and hands its task straight back; it
// is not a coroutine itself. An unrecognised verb falls through to del, so a mistyped row would
// send a DELETE.
QCoro::Task<std::optional<ApiReply>> call(Api &api, const QString &verb, const QString &path, const Json &body)
{
    // GET has no body parameter, so the body passed in is dropped here.
    if (verb == u"GET")
        return api.get(path);
    if (verb == u"POST")
        return api.post(path, body);
    if (verb == u"PUT")
        return api.put(path, body);
    return api.del(path, body);
}

// The kind of the ApiError the request raised; none when it answered.
QCoro::Task<std::optional<ApiError::Kind>> failureOf(QCoro::Task<std::optional<ApiReply>> request)
{
    // Only ApiError is turned into a value; another exception type leaves through the task and
    // surfaces in waitFor.
    try {
        // The task is a by-value parameter, so it lives in this coroutine's frame while it is
        // awaited; it is moved because a QCoro task can't be copied.
        co_await std::move(request);
    } catch (const ApiError &error) {
        co_return error.kind();
    }
    co_return std::nullopt;
}

} // namespace

// QTest keeps data columns as QVariant, so these types must be known to the meta-type system
// before addColumn and QFETCH can use them. The macro has to stand at global scope.
Q_DECLARE_METATYPE(ApiError::Kind)
Q_DECLARE_METATYPE(HttpVerb)

class TestApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The target column is what must appear on the request line, query included, and wireBody the
    // exact bytes of the body.
    void eachVerbSendsItsRequestAsIs_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("wireBody");

        QTest::newRow("get with query")
            << "GET" << "accounting/invoices/get?company_id=5f0c1b2e-7a3d-4c8e-9b1a-2d4e6f8a0b1c" << ""
            << QByteArray("/api/accounting/invoices/get?company_id=5f0c1b2e-7a3d-4c8e-9b1a-2d4e6f8a0b1c")
            << QByteArray();
        // Decoding and re-encoding would change the meaning here: %2B is a literal plus while a
        // bare + may be read as a space, and a decoded %26 would split the form value in two.
        QTest::newRow("get keeps the caller's encoding")
            << "GET" << "search?q=a%2Bb%20c&form=x+y%26z" << ""
            << QByteArray("/api/search?q=a%2Bb%20c&form=x+y%26z") << QByteArray();
        QTest::newRow("post utf-8 body")
            << "POST" << "timetracking/clockin" << R"({"company_id":"c1","note":"Grüße","n":1.5})"
            << QByteArray("/api/timetracking/clockin")
            << QByteArray(R"({"company_id":"c1","note":"Grüße","n":1.5})");
        QTest::newRow("put") << "PUT" << "company/default" << R"({"company_id":"c1"})"
                             << QByteArray("/api/company/default") << QByteArray(R"({"company_id":"c1"})");
        // An empty object still goes out as the two bytes "{}", not as an empty body.
        QTest::newRow("delete without ids") << "DELETE" << "vacation/delete" << "{}"
                                            << QByteArray("/api/vacation/delete") << QByteArray("{}");
        QTest::newRow("delete with ids") << "DELETE" << "messenger/messages" << R"({"ids":["a","b"]})"
                                         << QByteArray("/api/messenger/messages")
                                         << QByteArray(R"({"ids":["a","b"]})");
    }
    void eachVerbSendsItsRequestAsIs()
    {
        QFETCH(QString, verb);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, wireBody);

        FakeBackend backend;
        QVERIFY(backend.isListening());
        Engine engine(backend);
        // Routes are registered by path alone, so the query is cut off: in "/api/search?q=..." the
        // question mark is at index 11, leaving "/api/search". Without a question mark indexOf
        // gives -1 and the whole target is kept.
        const QByteArray routePath = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        backend.on(verb.toLatin1(), routePath, test::reply(200, Json{{"ok", true}}));

        // An empty string is not valid JSON and would make parse throw, so the GET rows get an
        // empty object, which call() then ignores.
        const Json json = body.isEmpty() ? Json::object() : Json::parse(body.toStdString());
        const auto reply = QCoro::waitFor(call(engine.context->api(), verb, path, json));

        QVERIFY(reply);
        QCOMPARE(reply->statusCode, 200);
        QCOMPARE(reply->json(), (Json{{"ok", true}}));
        // Exactly one request also rules out a silent retry or a redirect round trip.
        QCOMPARE(backend.requests().size(), 1);
        const test::RecordedRequest request = backend.lastRequest();
        QCOMPARE(request.method, verb.toLatin1());
        QCOMPARE(request.target, target);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ") + kToken);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.body, wireBody);
        // Either form says there is no body: the header left out, or a length of zero.
        if (verb == u"GET")
            QVERIFY(request.header("Content-Length").isEmpty() || request.header("Content-Length") == "0");
    }

    // The verb picks the method; a GET never carries a body and a DELETE always does.
    void sendTakesTheVerb_data()
    {
        // Unlike the test above, this one goes through the generic send(), where the body is
        // optional and may be absent for any verb.
        QTest::addColumn<HttpVerb>("verb");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("wireBody");
        QTest::newRow("get ignores a body") << HttpVerb::Get << true << QByteArray("GET") << QByteArray();
        QTest::newRow("post") << HttpVerb::Post << true << QByteArray("POST") << QByteArray(R"({"a":1})");
        // PUT without a body sends nothing, while DELETE without one sends "{}"; the two rows pin
        // down that difference.
        QTest::newRow("put without body") << HttpVerb::Put << false << QByteArray("PUT") << QByteArray();
        QTest::newRow("delete") << HttpVerb::Delete << true << QByteArray("DELETE") << QByteArray(R"({"a":1})");
        QTest::newRow("delete without body") << HttpVerb::Delete << false << QByteArray("DELETE") << QByteArray("{}");
    }
    void sendTakesTheVerb()
    {
        QFETCH(HttpVerb, verb);
        QFETCH(bool, withBody);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, wireBody);
        FakeBackend backend;
        Engine engine(backend);
        backend.on(method, "/api/things", test::reply(200, Json{{"ok", true}}));
        const std::optional<Json> body = withBody ? std::optional<Json>(Json{{"a", 1}}) : std::nullopt;
        const auto reply = QCoro::waitFor(engine.context->api().send(verb, QStringLiteral("things"), body));
        QVERIFY(reply);
        QCOMPARE(reply->statusCode, 200);
        QCOMPARE(backend.lastRequest().method, method);
        QCOMPARE(backend.lastRequest().body, wireBody);
        // The name helper is checked against the method seen on the wire, so the two can't drift
        // apart.
        QCOMPARE(httpVerbName(verb), method);
    }

    // One network client per Api: calls one after the other reuse the first connection.
    void callsShareOneConnection()
    {
        // No route is registered, and the checks ask only that some reply came back, not for its
        // status. Three GETs and one POST make four requests, and a connection count of one shows
        // that changing the verb doesn't open another.
        FakeBackend backend;
        Engine engine(backend);
        Api &api = engine.context->api();
        for (int i = 0; i < 3; ++i)
            QVERIFY(QCoro::waitFor(api.get(QStringLiteral("auth/me"))));
        QVERIFY(QCoro::waitFor(api.post(QStringLiteral("auth/login"), Json::object())));
        QCOMPARE(backend.requests().size(), 4);
        QCOMPARE(backend.httpConnectionCount(), 1);
    }

    // A limit bounds the whole call, however long the transfer time-out; the client stays usable.
    void limitBoundsTheWholeCall_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("answered");
        // Far apart, so that a loaded machine neither misses the first limit nor reaches the delay.
        QTest::newRow("answer within the limit") << 0 << 20000 << true;
        // The backend would answer after 10 seconds but the call may last 200 ms, so it must end
        // by its limit long before the reply is due.
        QTest::newRow("answer after the limit") << 10000 << 200 << false;
    }
    void limitBoundsTheWholeCall()
    {
        QFETCH(int, delayMs);
        QFETCH(int, limitMs);
        QFETCH(bool, answered);
        FakeBackend backend;
        Engine engine(backend);
        backend.on("GET", "/api/auth/me", test::reply(200, Json{{"ok", true}}).withDelay(delayMs));
        Api &api = engine.context->api();
        QElapsedTimer clock;
        clock.start();
        const auto failure =
            QCoro::waitFor(failureOf(api.get(QStringLiteral("auth/me"), std::chrono::milliseconds(limitMs))));
        // failureOf yields a kind only if the call raised, so a value here must mean the row
        // expected no answer.
        QCOMPARE(failure.has_value(), !answered);
        if (!answered) {
            QCOMPARE(*failure, ApiError::Kind::TimedOut);
            // The 50 ms of slack allow for coarse timers: with a limit of 200 the call must take
            // at least 150 ms, and less than the 10000 ms delay, which proves it didn't simply
            // wait for the reply.
            QVERIFY2(clock.elapsed() >= limitMs - 50 && clock.elapsed() < delayMs,
                     qPrintable(QString::number(clock.elapsed())));
        }
        // The same route now gets a reply without delay, so the second call shows that an
        // abandoned request doesn't block the next one.
        backend.on("GET", "/api/auth/me", test::reply(200, Json{{"ok", true}}));
        const auto next = QCoro::waitFor(api.get(QStringLiteral("auth/me"), std::chrono::milliseconds(2000)));
        QVERIFY(next);
        QCOMPARE(next->statusCode, 200);
    }

    // Destroying the Api while a request is under way must not cancel it or leave the coroutine
    // using a dead object.
    void callOutlivesTheApi()
    {
        FakeBackend backend;
        Engine engine(backend);
        test::ReplyHandle held = backend.on("GET", "/api/auth/me", test::reply(200, Json{{"ok", true}}).held());
        // A separate Api is made on the same context, so it can be destroyed while the context
        // stays alive.
        auto api = std::make_unique<Api>(*engine.context);
        auto call = api->get(QStringLiteral("auth/me"));
        // QTRY_VERIFY runs the event loop until the request has reached the backend. Without this
        // wait the Api might be destroyed before anything was sent, and the test would prove less.
        QTRY_VERIFY(held.isWaiting());
        // The order is the point of the test: the Api goes first, and only then is the reply let
        // through.
        api.reset();
        held.release();
        const auto reply = QCoro::waitFor(std::move(call));
        QVERIFY(reply);
        QCOMPARE(reply->json(), (Json{{"ok", true}}));
    }

    // The expected values are the built-in endpoints, so this test uses a plain EngineContext
    // instead of Engine, which would replace the development address. Nothing is sent.
    void productionAndDevelopmentBases_data()
    {
        QTest::addColumn<bool>("isProd");
        QTest::addColumn<QUrl>("base");
        QTest::newRow("production")
            << true << QUrl(QStringLiteral("https://" PALVERO_PRODUCTION_HOST "/api/"));
        QTest::newRow("development") << false << QUrl(QStringLiteral("http://127.0.0.1:9999/api/"));
    }
    void productionAndDevelopmentBases()
    {
        QFETCH(bool, isProd);
        QFETCH(QUrl, base);
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        context.settings().isProdNotifier.setValue(isProd);
        QCOMPARE(context.api().apiUri(), base);
        QCOMPARE(context.api().apiUri().resolved(QUrl(QStringLiteral("company/default"))),
                 base.resolved(QUrl(QStringLiteral("company/default"))));
        // Comparing the path as a literal catches a base that lost its trailing slash, which
        // comparing two resolved addresses would miss if both had lost it.
        QCOMPARE(context.api().apiUri().resolved(QUrl(QStringLiteral("company/default"))).path(),
                 QStringLiteral("/api/company/default"));
    }

    // Both backends serve the same engine, so the setting alone decides where a request goes. An
    // Api that kept its base from construction would send both calls to one backend.
    void environmentIsReadAtEveryRequest()
    {
        FakeBackend production;
        FakeBackend development;
        Engine engine(development);
        BackendEndpoints endpoints = engine.context->backendEndpoints();
        endpoints.productionApi = apiBaseOf(production);
        engine.context->setBackendEndpoints(endpoints);

        engine.context->settings().isProdNotifier.setValue(true);
        QVERIFY(QCoro::waitFor(engine.context->api().get(QStringLiteral("auth/me"))));
        engine.context->settings().isProdNotifier.setValue(false);
        QVERIFY(QCoro::waitFor(engine.context->api().get(QStringLiteral("auth/me"))));

        // One request on each side shows that the switch took effect between the calls, in both
        // directions of the flag.
        QCOMPARE(production.requests().size(), 1);
        QCOMPARE(development.requests().size(), 1);
        QCOMPARE(development.lastRequest().target, QByteArray("/api/auth/me"));
    }

    void noTokenMeansNoAuthorizationHeader()
    {
        FakeBackend backend;
        Engine engine(backend);
        // Engine's constructor has already set a token, so it must be cleared here.
        engine.context->setSessionToken(std::nullopt);
        QVERIFY(QCoro::waitFor(engine.context->api().post(QStringLiteral("auth/login"), Json::object())));
        QVERIFY(!backend.lastRequest().hasHeader("Authorization"));
        QCOMPARE(backend.lastRequest().header("Content-Type"), QByteArray("application/json"));
    }

    // A 500 must not raise: status, body and headers all reach the caller, who decides what they
    // mean.
    void errorStatusComesBackAsAReply()
    {
        FakeBackend backend;
        Engine engine(backend);
        backend.on("GET", "/api/user/preferences/get",
                   test::replyRaw(500, "{\"error\":\"boom\"}", {{"Content-Type", "application/json"}, {"X-Trace", "7"}}));
        const auto reply = QCoro::waitFor(engine.context->api().get(QStringLiteral("user/preferences/get")));
        QVERIFY(reply);
        QCOMPARE(reply->statusCode, 500);
        QCOMPARE(reply->body, QStringLiteral("{\"error\":\"boom\"}"));
        // The backend sent "X-Trace", so the lower-case lookup shows that header names are matched
        // without regard to case.
        QCOMPARE(reply->header("x-trace"), QByteArray("7"));
    }

    // Each kind of reply has its own limit: a body past it is refused, whether its length was
    // announced or not, and the next call goes through. Small limits stand for the real ones.
    void replyBeyondItsLimitIsRefused_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<QString>("message");
        const QString json = QStringLiteral("The server's answer is too large (more than 256 KiB)");
        const QString file = QStringLiteral("The file is too large to download (more than 512 KiB)");
        QTest::newRow("JSON, announced by its length") << false << false << json;
        QTest::newRow("JSON, chunked without a length") << false << true << json;
        QTest::newRow("file, announced by its length") << true << false << file;
        QTest::newRow("file, chunked without a length") << true << true << file;
    }
    void replyBeyondItsLimitIsRefused()
    {
        QFETCH(bool, file);
        QFETCH(bool, chunked);
        QFETCH(QString, message);
        FakeBackend backend;
        Engine engine(backend);
        Api &api = engine.context->api();
        // The first value limits JSON and the second files. They differ so that applying the wrong
        // one would show up in the message.
        api.setReplyLimits({256 * 1024, 512 * 1024});
        const qint64 limit = file ? api.replyLimits().file : api.replyLimits().json;
        const QByteArray slice(64 * 1024, 'x');
        QByteArray body;
        // The body ends up about three times the limit or more. For JSON without chunks, 12 slices
        // of 65536 bytes make exactly 786432, which is still not past 3 * 262144, so a 13th is
        // added. With chunks, the framing counts towards the size and 12 are enough.
        while (body.size() <= 3 * limit)
            body += chunked ? QByteArray::number(slice.size(), 16) + "\r\n" + slice + "\r\n" : slice;
        test::HttpHeaders headers{{"Content-Type", "application/octet-stream"}};
        if (chunked) {
            // A zero-length chunk ends a chunked body. The framing is written by hand because the
            // raw reply is sent as given.
            body += "0\r\n\r\n";
            headers.append(std::pair<QByteArray, QByteArray>("Transfer-Encoding", "chunked"));
        }
        backend.on("GET", "/api/files/big", test::replyRaw(200, body, headers));
        backend.on("GET", "/api/files/small", test::replyRaw(200, "[1]", {{"Content-Type", "application/json"}}));

        // Reduces a call to one string: the message for TooLarge, "other" for another ApiError
        // kind, and empty if the call was answered. Each wrong outcome thus shows up as a
        // different mismatch. The parameter is generic because get and getFile return different
        // task types.
        const auto raised = [](auto request) -> QCoro::Task<QString> {
            try {
                co_await std::move(request);
            } catch (const ApiError &error) {
                co_return error.kind() == ApiError::Kind::TooLarge ? error.message() : QStringLiteral("other");
            }
            co_return QString();
        };
        if (file)
            QCOMPARE(QCoro::waitFor(raised(api.getFile(QStringLiteral("files/big")))), message);
        else
            QCOMPARE(QCoro::waitFor(raised(api.get(QStringLiteral("files/big")))), message);

        // The small reply must come through the same method that just refused the big one, to show
        // that the client is still usable.
        if (file) {
            const auto small = QCoro::waitFor(api.getFile(QStringLiteral("files/small")));
            QVERIFY(small);
            QCOMPARE(small->body, QByteArray("[1]"));
        } else {
            const auto small = QCoro::waitFor(api.get(QStringLiteral("files/small")));
            QVERIFY(small);
            // The body "[1]" is an array with one element.
            QCOMPARE(small->json().size(), 1u);
        }
    }

    // A body at the limit arrives whole: JSON decoded aside from the GUI thread, a file as bytes.
    void replyAtTheLimitArrives()
    {
        FakeBackend backend;
        Engine engine(backend);
        Api &api = engine.context->api();
        // Both limits are equal, so one body can test the boundary for JSON and for files.
        api.setReplyLimits({256 * 1024, 256 * 1024});
        // Exactly at the limit: two bytes in front, 262140 letters and two bytes behind make
        // 262144. One more letter would go past it.
        const QByteArray body = "[\"" + QByteArray(256 * 1024 - 4, 'a') + "\"]";
        // One registration for each of the two calls below.
        for (int i = 0; i < 2; ++i)
            backend.on("GET", "/api/presence/online", test::replyRaw(200, body, {{"Content-Type", "application/json"}}));
        const auto reply = QCoro::waitFor(api.get(QStringLiteral("presence/online")));
        QVERIFY(reply);
        QVERIFY(reply->decoded);
        QCOMPARE(reply->json().size(), 1u);
        // The JSON reply holds its body as text. It is pure ASCII, so the number of characters
        // equals the number of bytes.
        QCOMPARE(reply->body.size(), body.size());
        const auto file = QCoro::waitFor(api.getFile(QStringLiteral("presence/online")));
        QVERIFY(file);
        QCOMPARE(file->body, body);
    }

    // The invoice PDF and the logo go as files, yet with the headers of every API call.
    void fileOfTheApiCarriesItsHeaders()
    {
        FakeBackend backend;
        Engine engine(backend);
        backend.on("GET", "/api/invoice.pdf", test::replyRaw(200, "%PDF-1.4", {{"Content-Type", "application/pdf"}}));
        // FileHeaders::Api is passed explicitly to ask for the usual API headers on a file
        // download.
        const auto reply =
            QCoro::waitFor(engine.context->api().getFile(QStringLiteral("invoice.pdf"), std::nullopt, Api::FileHeaders::Api));
        QVERIFY(reply);
        QCOMPARE(reply->body, QByteArray("%PDF-1.4"));
        const auto request = backend.requests().constLast();
        // This is the header of the request, so it stays application/json although the reply is a
        // PDF.
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer ") + kToken);
    }

    void requestsWithoutAReplyRaise_data()
    {
        // The scenario text picks the setup in the test body; kind is what the caller must be able
        // to tell apart.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<ApiError::Kind>("kind");
        QTest::newRow("refused") << "refused" << ApiError::Kind::Transport;
        QTest::newRow("dropped") << "dropped" << ApiError::Kind::Transport;
        QTest::newRow("never answers") << "held" << ApiError::Kind::TimedOut;
        QTest::newRow("path leaves the base") << "foreign path" << ApiError::Kind::BadPath;
    }
    void requestsWithoutAReplyRaise()
    {
        QFETCH(QString, scenario);
        QFETCH(ApiError::Kind, kind);

        FakeBackend backend;
        Engine engine(backend);
        QString path = QStringLiteral("presence/afk");
        if (scenario == u"refused") {
            // Listening on a port chosen by the system and closing it again yields a port that
            // nothing should be listening on, so the connection is refused at once.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            BackendEndpoints endpoints = engine.context->backendEndpoints();
            endpoints.developmentApi = QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(port));
            engine.context->setBackendEndpoints(endpoints);
        } else if (scenario == u"dropped") {
            backend.on("POST", "/api/presence/afk", test::reply(200).dropped());
        } else if (scenario == u"held") {
            backend.on("POST", "/api/presence/afk", test::reply(200).held());
        } else {
            // A reference starting with two slashes names its own host: resolved against the base,
            // it would keep only the scheme and leave the backend's address.
            path = QStringLiteral("//elsewhere.example/api/presence/afk");
        }

        // Short only where it is what ends the call: elsewhere a loaded machine must not reach it
        // before the error it waits for.
        Api api(*engine.context, std::chrono::milliseconds(kind == ApiError::Kind::TimedOut ? 300 : 30000));
        QElapsedTimer clock;
        clock.start();
        // If the call were answered, failureOf would give an empty optional, which equals no kind,
        // so the comparison would fail.
        QCOMPARE(QCoro::waitFor(failureOf(api.post(path, Json::object()))), std::optional(kind));
        // The time-out is 300 ms: the lower bound leaves 50 ms for timer tolerance, and the upper
        // one leaves a slow machine plenty of room.
        if (kind == ApiError::Kind::TimedOut)
            QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // The path must be rejected before anything is sent, so the backend has seen no request.
        if (kind == ApiError::Kind::BadPath)
            QVERIFY(backend.requests().isEmpty());
    }

    // The result depends on status and body together: only a 200 can succeed, and a JSON object
    // must then carry "ok" as the boolean true.
    void setDefaultCompany_data()
    {
        QTest::addColumn<QString>("companyId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("expected");

        QTest::newRow("ok true") << "c-1" << 200 << QByteArray(R"({"ok":true})") << true;
        QTest::newRow("ok false") << "c-1" << 200 << QByteArray(R"({"ok":false})") << false;
        QTest::newRow("ok missing") << "c-1" << 200 << QByteArray(R"({"company_id":"c-1"})") << false;
        // The string "true" is not a boolean and doesn't count as one.
        QTest::newRow("ok as text") << "c-1" << 200 << QByteArray(R"({"ok":"true"})") << false;
        // With a 200, a body that isn't a JSON object has no "ok" to consult, so this row and the
        // array row below count as success.
        QTest::newRow("not json") << "c-1" << 200 << QByteArray("done") << true;
        QTest::newRow("json array") << "c-1" << 200 << QByteArray("[false]") << true;
        QTest::newRow("created is not 200") << "c-1" << 201 << QByteArray(R"({"ok":true})") << false;
        // The body says ok, but the status decides first.
        QTest::newRow("forbidden") << "c-1" << 403 << QByteArray(R"({"ok":true})") << false;
        QTest::newRow("empty id") << "" << 200 << QByteArray(R"({"ok":true})") << false;
    }
    void setDefaultCompany()
    {
        QFETCH(QString, companyId);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, expected);

        FakeBackend backend;
        Engine engine(backend);
        backend.on("PUT", "/api/company/default", test::replyRaw(status, body));
        CompanyService service(engine.context->api());

        QCOMPARE(QCoro::waitFor(service.setDefaultCompany(companyId)), expected);
        // An empty id is turned down without a request. The test has to stop here, because there
        // is no last request to look at.
        if (companyId.isEmpty()) {
            QVERIFY(backend.requests().isEmpty());
            return;
        }
        QCOMPARE(backend.requests().size(), 1);
        QCOMPARE(backend.lastRequest().method, QByteArray("PUT"));
        // The id is written out literally, so a new row with another non-empty id would need this
        // line changed too.
        QCOMPARE(backend.lastRequest().body, QByteArray(R"({"company_id":"c-1"})"));
    }
};

// Provides main() with an application object, whose event loop the coroutines and sockets rely on.
// The moc include after it is needed because a class with Q_OBJECT is defined in this source file,
// not in a header.
QTEST_MAIN(TestApi)
#include "tst_api.moc"
