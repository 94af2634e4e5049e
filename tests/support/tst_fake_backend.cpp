/*
 * Drives FakeBackend from outside, as a client would, and compares what it answers with what it
 * recorded. Most HTTP tests script routes with on(), send through fetch() and then look at the
 * Answer and the recorded requests. Wire forms that QNetworkAccessManager does not produce go
 * through a raw QTcpSocket and readAnswers(), and the WebSocket tests use QWebSocket clients.
 * Routes, the request log and the sockets all live in the one backend that init() creates, so a
 * test must script its routes before it sends.
 */
#include "tests/support/fake_backend.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>
#include <QtWebSockets/QWebSocket>

#include <memory>

using namespace palvero::test;


namespace {

// What the client saw of one exchange, copied out so that it outlives the QNetworkReply.
struct Answer {
    // Stays 0 when no HTTP answer came, as for a dropped or refused connection: the reply then has
    // no status attribute and toInt() gives 0.
    int status = 0;
    // Set for HTTP failures as well as broken connections: a 404 gives ContentNotFoundError and a
    // 500 gives InternalServerError.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    qint64 elapsedMs = 0;
};

// The arguments other than `nam` are taken by value because the coroutine may outlive the caller's
// temporaries while it is suspended; `nam` itself must live until the task ends. The request is
// sent during the call, before the first suspension, so a caller may start a fetch and wait for it
// later.
QCoro::Task<Answer> fetch(QNetworkAccessManager *nam, QUrl url, QByteArray verb = "GET",
                          QByteArray body = {}, HttpHeaders headers = {})
{
    QNetworkRequest request(url);
    // Aborts a transfer that makes no progress for five seconds, so a lost answer shows up as an
    // error instead of a hang. A test that delays or holds a reply has to finish well within that
    // time.
    request.setTransferTimeout(5000);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QElapsedTimer clock;
    clock.start();
    // A custom request takes a body with any verb, which the GET and DELETE tests with a body
    // need. The unique_ptr deletes the reply when the coroutine ends, after its data has been
    // copied.
    std::unique_ptr<QNetworkReply> reply(nam->sendCustomRequest(request, verb, body));
    co_await reply.get();
    // Braced initialisers are evaluated from left to right, so the clock is read last and covers
    // sending, waiting and reading the body.
    co_return Answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     reply->error(), reply->readAll(), reply->rawHeader("Content-Type"),
                     clock.elapsed()};
}

// Reads `count` whole answers (status line, headers, Content-Length body) from a raw socket.
QList<std::pair<int, QByteArray>> readAnswers(QTcpSocket &socket, int count)
{
    // Gives fewer than `count` answers when the server falls silent for five seconds, so the
    // caller's comparison fails rather than waiting for good. The buffer belongs to this call:
    // bytes read beyond the last wanted answer are lost.
    QList<std::pair<int, QByteArray>> answers;
    QByteArray buffer;
    while (answers.size() < count) {
        const auto headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            const QByteArray head = buffer.left(headerEnd);
            // An answer without a Content-Length counts as having an empty body. "content-length:"
            // is 15 characters long, hence mid(15) below; trimmed() also removes the '\r' that
            // splitting at '\n' leaves behind.
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 is the blank line's "\r\n\r\n". With headerEnd at 40 and a length of 5, the
            // answer is complete at 49 bytes; with fewer, control falls through to read more and
            // the head is parsed again.
            if (buffer.size() >= headerEnd + 4 + length) {
                // In "HTTP/1.1 201 Created" the status code starts at index 9.
                answers.append({head.mid(9, 3).toInt(), buffer.mid(headerEnd + 4, length)});
                buffer.remove(0, headerEnd + 4 + length);
                // Looks at the rest of the buffer before touching the socket: pipelined answers
                // can arrive in one read, and waiting for readyRead would then time out although
                // the next answer is already here.
                continue;
            }
        }
        // Waits only when nothing is pending, since readyRead is not emitted again for bytes that
        // have already arrived.
        if (!socket.bytesAvailable() && !QSignalSpy(&socket, &QTcpSocket::readyRead).wait(5000))
            break;
        buffer += socket.readAll();
    }
    return answers;
}

} // namespace

// QtTest calls init() and cleanup() around each data row, not just around each function, so every
// row starts with an empty log, no routes and its own ports.
class TestFakeBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _backend = std::make_unique<FakeBackend>();
        // A failure here makes QtTest skip the test body, so the tests need not check for a
        // listening server themselves.
        QVERIFY(_backend->isListening());
    }

    void cleanup() { _backend.reset(); }

    void urlsPointAtLoopbackPorts()
    {
        // The expected port is taken from the same URL, so this line pins only the scheme, the
        // host and the closing slash. That slash matters: other tests resolve relative paths such
        // as "api/save" against this base. The port itself is checked below, where a URL without
        // one would give -1.
        QCOMPARE(_backend->httpBase().toString(),
                 QStringLiteral("http://127.0.0.1:%1/").arg(_backend->httpBase().port()));
        QCOMPARE(_backend->wsUrl().path(), QStringLiteral("/ws"));
        QVERIFY(_backend->httpBase().port() > 0);
        QVERIFY(_backend->wsUrl().port() > 0);
        QVERIFY(_backend->wsUrl().port() != _backend->httpBase().port());
    }

    void rawTargetIsKeptAsSent_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("blank and plus") << QByteArray("/api/x?name=a%20b+c&z=1") << QByteArray("/api/x")
                                        << QByteArray("name=a%20b+c&z=1");
        QTest::newRow("reserved encoded") << QByteArray("/api/x?q=%2F%3F%26%3D&empty=")
                                          << QByteArray("/api/x") << QByteArray("q=%2F%3F%26%3D&empty=");
        QTest::newRow("encoded path") << QByteArray("/api/caf%C3%A9/a%2Fb") << QByteArray("/api/caf%C3%A9/a%2Fb")
                                      << QByteArray();
        // The bare '?' must survive in the target although the query after it is empty.
        QTest::newRow("empty query") << QByteArray("/api/list?") << QByteArray("/api/list")
                                     << QByteArray();
    }

    void rawTargetIsKeptAsSent()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QNetworkAccessManager nam;
        // Built from encoded bytes in strict mode so that QUrl takes the escapes as written:
        // "%20", "%2F" and '+' have to reach the wire unchanged for the comparison with `target`
        // to mean anything.
        const QUrl url = QUrl::fromEncoded(QByteArray("http://127.0.0.1:")
                                           + QByteArray::number(_backend->httpBase().port())
                                           + target, QUrl::StrictMode);
        // No route is scripted, so the default 404 answers; the request must be recorded all the
        // same.
        QCOMPARE(QCoro::waitFor(fetch(&nam, url)).status, 404);
        const RecordedRequest request = _backend->lastRequest();
        QCOMPARE(request.target, target);
        QCOMPARE(request.path(), path);
        QCOMPARE(request.query(), query);
    }

    void headersAndBodyAreRecorded()
    {
        QNetworkAccessManager nam;
        const QByteArray body = R"({"company_id":"c-1","amount":100.0})";
        QCoro::waitFor(fetch(&nam, _backend->httpBase().resolved(QUrl("api/save")), "POST", body,
                             {{"Content-Type", "application/json"},
                              {"Authorization", "Bearer t0k"},
                              {"X-Trace-Id", "abc"}}));
        QCOMPARE(_backend->requests().size(), 1);
        // takeRequests() hands over the log and empties it, unlike requests(), which the line
        // before could call without changing anything.
        const RecordedRequest request = _backend->takeRequests().first();
        QVERIFY(_backend->requests().isEmpty());
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, body);
        // The fraction must survive parsing: were the amount turned into an integer, dump() would
        // give "100".
        QCOMPARE(request.json()["amount"].dump(), std::string("100.0"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer t0k"));
        QCOMPARE(request.header("CONTENT-TYPE"), QByteArray("application/json"));
        QVERIFY(request.hasHeader("x-trace-id"));
        QVERIFY(!request.hasHeader("X-Missing"));
        QCOMPARE(request.header("X-Missing"), QByteArray());
        // Lookup ignores case, as the lines above show, but the stored list must keep the name as
        // it was sent. The field is therefore found by its value and its name compared exactly.
        const auto sentName = std::find_if(request.headers.begin(), request.headers.end(),
                                           [](const auto &f) { return f.second == "abc"; });
        QVERIFY(sentName != request.headers.end());
        QCOMPARE(sentName->first, QByteArray("X-Trace-Id"));
        // An empty body must come back as a discarded Json value, not as an exception.
        QVERIFY(RecordedRequest().json().is_discarded());
    }

    void scriptedReplyReachesClient_data()
    {
        QTest::addColumn<FakeReply>("scripted");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("json") << reply(201, Json{{"id", 7}, {"name", "Müller"}}) << 201
                              << QByteArray("application/json")
                              << QByteArray(R"({"id":7,"name":"Müller"})");
        QTest::newRow("raw html") << replyRaw(500, "<h1>down</h1>", {{"Content-Type", "text/html"}})
                                  << 500 << QByteArray("text/html") << QByteArray("<h1>down</h1>");
        QTest::newRow("no content") << reply(204) << 204 << QByteArray() << QByteArray();
        // withHeader() adds to the Content-Type that reply() sets and does not replace it. The
        // client joins repeated fields with ", ", which gives the doubled value expected here.
        QTest::newRow("extra header")
            << reply(200, Json::array()).withHeader("Content-Type", "application/json; x=1") << 200
            << QByteArray("application/json, application/json; x=1") << QByteArray("[]");
    }

    void scriptedReplyReachesClient()
    {
        QFETCH(FakeReply, scripted);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        _backend->on("GET", "/api/thing", scripted);
        QNetworkAccessManager nam;
        const QUrl url = _backend->httpBase().resolved(QUrl("api/thing"));
        for (int round = 0; round < 2; ++round) {
            // The second round proves the keep-alive connection survives the first answer.
            const Answer answer = QCoro::waitFor(fetch(&nam, url));
            // The scripted reply is used up by the first round, so the second gets the default
            // 404. InternalServerError fits the 500 row, the only failing one; a row with another
            // failing status would need its own expected error.
            QCOMPARE(answer.error, round == 0 ? (status >= 400 ? QNetworkReply::InternalServerError
                                                               : QNetworkReply::NoError)
                                              : QNetworkReply::ContentNotFoundError);
            if (round == 0) {
                QCOMPARE(answer.status, status);
                QCOMPARE(answer.contentType, contentType);
                QCOMPARE(answer.body, body);
            } else {
                QCOMPARE(answer.status, 404);
            }
        }
    }

    // Each route below answers with a different status, so the status alone tells which one was
    // picked.
    void routesPickExactThenLongestPrefix_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::newRow("exact beats prefix") << QByteArray("GET") << QByteArray("/api/items") << 200;
        QTest::newRow("query ignored") << QByteArray("GET") << QByteArray("/api/items?page=2") << 200;
        // Both "/api/" and "/api/items/" match "/api/items/9"; the longer prefix wins and gives
        // 202 instead of 201.
        QTest::newRow("longest prefix") << QByteArray("GET") << QByteArray("/api/items/9") << 202;
        QTest::newRow("short prefix") << QByteArray("GET") << QByteArray("/api/users") << 201;
        QTest::newRow("other method") << QByteArray("POST") << QByteArray("/api/items") << 203;
        QTest::newRow("unscripted method") << QByteArray("PUT") << QByteArray("/api/items") << 404;
        QTest::newRow("outside prefixes") << QByteArray("GET") << QByteArray("/health") << 404;
        QTest::newRow("exact only exact") << QByteArray("POST") << QByteArray("/api/items/1") << 404;
    }

    void routesPickExactThenLongestPrefix()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        // The broad prefix is registered first on purpose of the check: if the earliest match won,
        // GET "/api/items" would give 201 instead of 200.
        _backend->on("GET", "/api/", reply(201), FakeBackend::PathMatch::Prefix);
        _backend->on("GET", "/api/items", reply(200));
        _backend->on("GET", "/api/items/", reply(202), FakeBackend::PathMatch::Prefix);
        _backend->on("POST", "/api/items", reply(203));
        QNetworkAccessManager nam;
        // The base already ends in '/', so the target's own leading slash is cut off: "/api/items"
        // is appended as "api/items".
        const Answer answer = QCoro::waitFor(
            fetch(&nam, QUrl::fromEncoded(_backend->httpBase().toEncoded() + target.mid(1)), method));
        QCOMPARE(answer.status, status);
        if (status == 404)
            QCOMPARE(Json::parse(answer.body.toStdString())["error"], "Not Found");
    }

    void routeRepliesGoOutInOrder()
    {
        _backend->on("GET", "/api/n", reply(200, Json{{"n", 1}}));
        _backend->on("GET", "/api/n", reply(200, Json{{"n", 2}}));
        // Replies on one route queue up and each is used once, except a repeated one, which stays.
        // Five requests thus give 1, 2, 3, 3, 3, and this handle counts the last three.
        const ReplyHandle last = _backend->on("GET", "/api/n", reply(200, Json{{"n", 3}}).repeated());
        QNetworkAccessManager nam;
        const QUrl url = _backend->httpBase().resolved(QUrl("api/n"));
        QList<QByteArray> bodies;
        for (int i = 0; i < 5; ++i)
            bodies.append(QCoro::waitFor(fetch(&nam, url)).body);
        QCOMPARE(bodies, (QList<QByteArray>{R"({"n":1})", R"({"n":2})", R"({"n":3})", R"({"n":3})",
                                            R"({"n":3})"}));
        QCOMPARE(last.matchCount(), 3);

        // The default reply covers only requests without a route: "/api/n" still has its repeated
        // reply and gives 200. Resolving "missing" against ".../api/n" replaces the last segment,
        // so ".../api/missing" gets the 503.
        _backend->setDefaultReply(reply(503));
        _backend->on("GET", "/api/other", reply(200));
        QCOMPARE(QCoro::waitFor(fetch(&nam, url)).status, 200);
        QCOMPARE(QCoro::waitFor(fetch(&nam, url.resolved(QUrl("missing")))).status, 503);

        // Clearing drops the log, the routes and the changed default reply together. "/api/other"
        // was scripted but not yet requested, so its 404 shows that unused replies go too.
        _backend->clear();
        QVERIFY(_backend->requests().isEmpty());
        QCOMPARE(QCoro::waitFor(fetch(&nam, url)).status, 404);
        QCOMPARE(QCoro::waitFor(fetch(&nam, url.resolved(QUrl("other")))).status, 404);
    }

    void delayedReplyArrivesLate()
    {
        _backend->on("GET", "/api/slow", reply(200, Json::object()).withDelay(300));
        QNetworkAccessManager nam;
        const Answer answer =
            QCoro::waitFor(fetch(&nam, _backend->httpBase().resolved(QUrl("api/slow"))));
        QCOMPARE(answer.status, 200);
        // Leaves 10 ms for timers that fire or measure slightly short of 300. There is no upper
        // bound, so a slow machine cannot fail this check.
        QVERIFY2(answer.elapsedMs >= 290, QByteArray::number(answer.elapsedMs));
    }

    void heldReplyWaitsForRelease_data()
    {
        QTest::addColumn<bool>("releaseFirst");
        QTest::newRow("released while waiting") << false;
        QTest::newRow("released before arrival") << true;
    }

    void heldReplyWaitsForRelease()
    {
        QFETCH(bool, releaseFirst);
        ReplyHandle handle = _backend->on("POST", "/api/held", reply(200, Json{{"ok", true}}).held());
        _backend->on("GET", "/api/quick", reply(200));
        QNetworkAccessManager nam;
        if (releaseFirst)
            handle.release();
        // The spy exists before the request is started, so the arrival cannot be missed. `held`
        // then stays a running task while the test inspects the server's side.
        QSignalSpy received(_backend.get(), &FakeBackend::requestReceived);
        auto held = fetch(&nam, _backend->httpBase().resolved(QUrl("api/held")), "POST", "{}");
        QVERIFY(received.wait(30000));
        // A release made before the request arrives is remembered, so that reply goes straight out
        // and never waits.
        QCOMPARE(handle.isWaiting(), !releaseFirst);
        if (!releaseFirst) {
            // A second request on another connection gives the client time to see a stray answer.
            QCOMPARE(QCoro::waitFor(fetch(&nam, _backend->httpBase().resolved(QUrl("api/quick"))))
                         .status,
                     200);
            QVERIFY(!held.isReady());
            // The held request counts as in flight; the quick one did while it was answered.
            QCOMPARE(_backend->requestsInFlight(), 1);
            // The peak over all paths is 2, held and quick together, while the peak for the held
            // path alone is 1.
            QCOMPARE(_backend->mostRequestsInFlight(), 2);
            QCOMPARE(_backend->mostRequestsInFlight("/api/held"), 1);
            handle.release();
        }
        const Answer answer = QCoro::waitFor(std::move(held));
        // Retried because the client can have the whole answer before the server has counted the
        // request as done.
        QTRY_COMPARE(_backend->requestsInFlight(), 0);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray(R"({"ok":true})"));
        QVERIFY(!handle.isWaiting());
        QCOMPARE(handle.matchCount(), 1);
    }

    void droppedConnectionGivesRemoteHostClosed_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("GET") << QByteArray("GET");
        QTest::newRow("POST") << QByteArray("POST");
    }

    void droppedConnectionGivesRemoteHostClosed()
    {
        QFETCH(QByteArray, method);
        // Two drops are queued before the good reply. If the client re-sent the first request by
        // itself, it would use up the second drop and the log would hold 2 entries after attempt
        // 1.
        _backend->on(method, "/api/drop", reply(200).dropped());
        _backend->on(method, "/api/drop", reply(200).dropped());
        _backend->on(method, "/api/drop", reply(200, Json::object()));
        QNetworkAccessManager nam;
        const QUrl url = _backend->httpBase().resolved(QUrl("api/drop"));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // The client must not quietly re-send a dropped request and so skip the drop.
            const Answer answer = QCoro::waitFor(fetch(&nam, url, method, "x"));
            QCOMPARE(answer.error, QNetworkReply::RemoteHostClosedError);
            QCOMPARE(answer.body, QByteArray());
            QCOMPARE(_backend->requests().size(), attempt);
        }
        QCOMPARE(QCoro::waitFor(fetch(&nam, url, method, "x")).body, QByteArray("{}"));
    }

    // Stopped, the server refuses; a reply it still held is cut; started again, it answers on
    // the same address.
    void refusingServerCutsAndRefusesUntilStartedAgain()
    {
        ReplyHandle held = _backend->on("GET", "/api/held", reply(200).held());
        _backend->on("GET", "/api/after", reply(200, Json::object()));
        QNetworkAccessManager nam;
        const QUrl base = _backend->httpBase();
        auto waiting = fetch(&nam, base.resolved(QUrl("api/held")));
        // The request must have reached the server before it stops; otherwise this would test a
        // refused connection and not a reply cut midway.
        QTRY_VERIFY(held.isWaiting());
        _backend->setRefusing(true);
        // The client may try the cut GET once more, and be refused.
        const QNetworkReply::NetworkError cut = QCoro::waitFor(std::move(waiting)).error;
        QVERIFY2(cut == QNetworkReply::RemoteHostClosedError || cut == QNetworkReply::ConnectionRefusedError,
                 QByteArray::number(cut));
        // Counted after the cut request has ended, so a further entry could only come from the
        // refused request that follows.
        const int recorded = int(_backend->requests().size());
        QCOMPARE(QCoro::waitFor(fetch(&nam, base.resolved(QUrl("api/after")))).error,
                 QNetworkReply::ConnectionRefusedError);
        QCOMPARE(_backend->requests().size(), recorded);
        _backend->setRefusing(false);
        // The whole URL is compared, port included, so clients that kept the old address can
        // connect again. The route for "/api/after" was never used and must have survived the
        // stop.
        QCOMPARE(_backend->httpBase(), base);
        const Answer answer = QCoro::waitFor(fetch(&nam, base.resolved(QUrl("api/after"))));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray("{}"));
    }

    void deleteWithBodyIsRecorded()
    {
        _backend->on("DELETE", "/api/entries", reply(200, Json{{"deleted", 2}}));
        QNetworkAccessManager nam;
        const QByteArray body = R"({"ids":["a","b"]})";
        const Answer answer = QCoro::waitFor(fetch(&nam,
            _backend->httpBase().resolved(QUrl("api/entries?company_id=c1")), "DELETE", body,
            {{"Content-Type", "application/json"}}));
        QCOMPARE(answer.status, 200);
        const RecordedRequest request = _backend->lastRequest();
        // The route is matched on the path alone, while the recorded target keeps the query and
        // the body is kept for DELETE as for POST.
        QCOMPARE(request.method, QByteArray("DELETE"));
        QCOMPARE(request.target, QByteArray("/api/entries?company_id=c1"));
        QCOMPARE(request.body, body);
    }

    void rawConnectionRequests_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QList<QByteArray>>("bodies");
        QTest::addColumn<QList<int>>("statuses");
        // The sizes are hexadecimal: 5 bytes "hello" and 6 bytes " world" join to "hello world".
        // The extension after ';' and the trailer after the 0 chunk must not leak into the body.
        QTest::newRow("chunked with extension and trailer")
            << QByteArray("POST /api/up HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5;name=v\r\nhello\r\n6\r\n world\r\n0\r\nX-Sum: 1\r\n\r\n")
            << QList<QByteArray>{"hello world"} << QList<int>{201};
        // Covers a Content-Length body, no body and a chunked one back to back, so a wrong end for
        // one request would spoil the next. The size "A" means 10 bytes, and the field name and
        // value are in unusual case.
        QTest::newRow("three pipelined in one write")
            << QByteArray("POST /api/up HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                          "GET /api/b HTTP/1.1\r\nHost: x\r\n\r\n"
                          "POST /api/up HTTP/1.1\r\nHost: x\r\ntransfer-encoding: Chunked\r\n\r\n"
                          "A\r\n0123456789\r\n0\r\n\r\n")
            << QList<QByteArray>{"abc", "", "0123456789"} << QList<int>{201, 200, 201};
        // A request that cannot be parsed is answered with 400 and leaves nothing in the log,
        // hence the empty list of bodies. The same holds for the bad chunk size below.
        QTest::newRow("malformed request line")
            << QByteArray("NONSENSE\r\n\r\n") << QList<QByteArray>{} << QList<int>{400};
        QTest::newRow("bad chunk size")
            << QByteArray("POST /api/up HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
            << QList<QByteArray>{} << QList<int>{400};
    }

    void rawConnectionRequests()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QList<QByteArray>, bodies);
        QFETCH(QList<int>, statuses);
        // Repeated because the pipelined row posts here twice; the GET route is needed once.
        _backend->on("POST", "/api/up", reply(201).repeated());
        _backend->on("GET", "/api/b", replyRaw(200, "b"));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(_backend->httpBase().port()));
        // The connection may already be up, in which case connected would not be emitted again and
        // the wait would fail.
        QVERIFY(socket.state() == QAbstractSocket::ConnectedState
                || QSignalSpy(&socket, &QTcpSocket::connected).wait(5000));
        socket.write(wire);
        QList<int> seen;
        for (const auto &answer : readAnswers(socket, int(statuses.size())))
            seen.append(answer.first);
        // Compares order as well as content: pipelined requests must be answered in the order they
        // were sent.
        QCOMPARE(seen, statuses);
        QList<QByteArray> recorded;
        for (const RecordedRequest &request : _backend->requests())
            recorded.append(request.body);
        QCOMPARE(recorded, bodies);
    }

    void webSocketRecordsTargetAndFrames()
    {
        QWebSocket client;
        QSignalSpy connected(_backend.get(), &FakeBackend::wsClientConnected);
        QSignalSpy clientOpen(&client, &QWebSocket::connected);
        QUrl url = _backend->wsUrl();
        // The mix of "%20" and '+' checks that the handshake's target is recorded without decoding
        // either.
        url.setQuery(QStringLiteral("token=a%20b+c&client_id=42"));
        client.open(url);
        QVERIFY(connected.wait(30000));
        // The client may see the handshake answer a little later than the server.
        QVERIFY(clientOpen.count() == 1 || clientOpen.wait(30000));
        QCOMPARE(_backend->wsRequestTarget(0), QStringLiteral("/ws?token=a%20b+c&client_id=42"));
        QCOMPARE(_backend->wsConnectionCount(), 1);
        QCOMPARE(_backend->wsOpenCount(), 1);

        QSignalSpy text(_backend.get(), &FakeBackend::wsTextReceived);
        QSignalSpy binary(_backend.get(), &FakeBackend::wsBinaryReceived);
        client.sendTextMessage(QStringLiteral(R"({"type":"ping"})"));
        // The length is given because the data starts with a zero byte, which would otherwise end
        // it at once and leave an empty array.
        client.sendBinaryMessage(QByteArray("\x00\x01", 2));
        // The binary frame is sent last and frames keep their order, so once it is here the text
        // frame has arrived too. The pushes in the other direction below rely on the same rule.
        QVERIFY(binary.wait(30000));
        QCOMPARE(_backend->wsTextFrames(), QStringList{QStringLiteral(R"({"type":"ping"})")});
        QCOMPARE(_backend->wsBinaryFrames(0), QList<QByteArray>{QByteArray("\x00\x01", 2)});
        QCOMPARE(text.count(), 1);

        QSignalSpy pushedText(&client, &QWebSocket::textMessageReceived);
        QSignalSpy pushedBinary(&client, &QWebSocket::binaryMessageReceived);
        _backend->wsSendText(QStringLiteral(R"({"event":"chat"})"));
        _backend->wsSendBinary("raw");
        QVERIFY(pushedBinary.wait(30000));
        QCOMPARE(pushedText.count(), 1);
        QCOMPARE(pushedText.first().first().toString(), QStringLiteral(R"({"event":"chat"})"));
        QCOMPARE(pushedBinary.first().first().toByteArray(), QByteArray("raw"));
    }

    void webSocketPushToOneAndClose()
    {
        QWebSocket first;
        QWebSocket second;
        QSignalSpy connected(_backend.get(), &FakeBackend::wsClientConnected);
        // Opened one after the other, each awaited, so that `first` is surely connection 0 and
        // `second` connection 1.
        first.open(_backend->wsUrl());
        QVERIFY(connected.wait(30000));
        second.open(_backend->wsUrl());
        QVERIFY(connected.wait(30000));
        QCOMPARE(_backend->wsConnectionCount(), 2);

        QSignalSpy firstText(&first, &QWebSocket::textMessageReceived);
        QSignalSpy secondText(&second, &QWebSocket::textMessageReceived);
        // An index addresses one connection; without it the text goes to each open one. `second`
        // therefore gets two frames and `first` one.
        _backend->wsSendText(QStringLiteral("only second"), 1);
        _backend->wsSendText(QStringLiteral("everyone"));
        QVERIFY(firstText.wait(30000));
        QTRY_COMPARE(secondText.count(), 2);
        // Frames of one socket arrive in order, so "everyone" first means nothing else came.
        QCOMPARE(firstText.first().first().toString(), QStringLiteral("everyone"));
        QCOMPARE(secondText.first().first().toString(), QStringLiteral("only second"));

        QSignalSpy closed(&first, &QWebSocket::disconnected);
        QSignalSpy serverSaw(_backend.get(), &FakeBackend::wsClientDisconnected);
        _backend->wsClose(0, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("bye"));
        QVERIFY(closed.wait(30000));
        QCOMPARE(first.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(first.closeReason(), QStringLiteral("bye"));
        QTRY_COMPARE(serverSaw.count(), 1);
        QCOMPARE(serverSaw.first().first().toInt(), 0);
        QCOMPARE(_backend->wsOpenCount(), 1);
        // The connection count covers closed connections too, so it stays at 2 while the open
        // count drops to 1.
        QCOMPARE(_backend->wsConnectionCount(), 2);

        second.close();
        QTRY_COMPARE(_backend->wsOpenCount(), 0);
        // With no client left open, the push has nobody to reach; the test asks only that the call
        // return normally.
        _backend->wsSendText(QStringLiteral("nobody"));
    }

private:
    // One test object serves the whole run, so state kept in a member would carry over between
    // rows unless init() or cleanup() resets it.
    std::unique_ptr<FakeBackend> _backend;
};

// The .moc include has to stay in this file: the Q_OBJECT class is defined in a source file, and
// its meta-object code needs to see that definition.
QTEST_MAIN(TestFakeBackend)
#include "tst_fake_backend.moc"
