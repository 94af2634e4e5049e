/*
 * Runs a WsHandler against servers on the local machine and checks how it addresses, reads, keeps
 * up and gives up its connection. Engine bundles a context with a handler that has a short
 * reconnect delay; the other side is either a FakeBackend, which records connections and frames,
 * or a RefusingServer, which drops whatever connects. A test connects with a token, makes the
 * server or a listener act, and reads the result from the counts, request targets and times kept
 * by the server. After a close, stayedClosed() waits out the reconnect delay, since a reconnect
 * wrongly left scheduled would show only then.
 */
#include "api/backend_endpoints.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_app_folder.h"
#include "tests/toolkit/outlast.h"
#include "utils/session_log.h"
#include "websockets/ws_handler.h"

#include <QCoro/QCoroTask>
#include <QtCore/QElapsedTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <memory>
#include <stdexcept>

using namespace palvero;
using palvero::test::FakeBackend;

namespace {

// Short enough to wait for in real time. The checks build on it: a reconnect may not come sooner
// than 130 ms (20 ms of slack), and stayedClosed() waits 450 ms.
constexpr std::chrono::milliseconds kDelay{150};
// Contains characters that a query has to escape, so its plain and its encoded form differ: the
// "/+=" goes out as "%2F%2B%3D".
constexpr auto kToken = "tok/+=81c2-secret";

// Qt's own diagnostics, to make sure the token never shows up there either.
QStringList capturedMessages;
// Qt takes a plain function here, which cannot capture anything, so the messages go into a list at
// file level.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

struct Engine {
    // The endpoints are set before the handler is made. Only the socket address matters in these
    // tests; the HTTP base is a mere placeholder on the local machine.
    explicit Engine(const QUrl &wsUrl)
    {
        context = std::make_unique<EngineContext>(&registrar);
        context->setBackendEndpoints(BackendEndpoints::sameForBoth(QUrl(QStringLiteral("http://127.0.0.1:1/api/")), wsUrl));
        ws = std::make_unique<WsHandler>(*context, kDelay);
    }
    QString clientId() { return QCoro::waitFor(context->settings().getOrCreateClientInstanceId()); }

    // Members are destroyed in reverse order: the handler before the context it refers to, then
    // the registrar, and the folder last.
    test::TestAppFolder folder;
    engine::PluginRegistrar registrar;
    std::unique_ptr<EngineContext> context;
    std::unique_ptr<WsHandler> ws;
};

// Accepts and drops every connection at once: a server whose socket endpoint is down.
struct RefusingServer {
    RefusingServer()
    {
        // Without a port the system picks a free one, which url() reads back afterwards.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                accepted.append(clock.elapsed());
                // Dropped before any WebSocket handshake is answered, so the client sees its
                // attempt fail rather than an open connection being closed.
                socket->abort();
                socket->deleteLater();
            }
        });
        clock.start();
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.serverPort())); }

    QTcpServer server;
    QElapsedTimer clock;
    // Milliseconds since the server was set up, one entry per connection; the differences between
    // neighbours are the retry intervals.
    QList<qint64> accepted;
};

/// Whether the handler, once closed, stays so past the reconnect delay: a reconnect it had
/// scheduled would have fired before a timer of the test's own of thrice the delay, started
/// after it, and would then still be connecting, connected or scheduled again.
bool stayedClosed(const WsHandler &ws)
{
    // The wait stands first, so the three states are read after the delay has passed and not right
    // after the close.
    return palvero::test::outlast(3 * kDelay) && !ws.isReconnectPending() && !ws.isConnecting() && !ws.isConnected();
}

} // namespace

class TestWsHandler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressesOfBothEnvironments_data()
    {
        QTest::addColumn<bool>("isProd");
        QTest::addColumn<QByteArray>("expected");
        // For the token "t k+" the blank becomes %20 and the plus %2B. A bare plus would be read
        // as a blank by many servers.
        QTest::newRow("production") << true
                                    << QByteArray("wss://" PALVERO_PRODUCTION_HOST ":443/ws?token=t%20k%2B&client_id=c-1");
        QTest::newRow("development") << false << QByteArray("ws://127.0.0.1:9999/ws?token=t%20k%2B&client_id=c-1");
    }
    void addressesOfBothEnvironments()
    {
        QFETCH(bool, isProd);
        QFETCH(QByteArray, expected);
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        context.settings().isProdNotifier.setValue(isProd);
        // Compared in encoded form, as bytes, because QUrl's readable form may show escapes
        // decoded and hide a missing one.
        QCOMPARE(context.ws()._wsUri(QStringLiteral("t k+"), QStringLiteral("c-1")).toEncoded(), expected);
    }

    void framesBecomeEventsAndBadFramesAreIgnored()
    {
        FakeBackend backend;
        Engine engine(backend.wsUrl());
        QStringList seen;
        engine.context->events().registerListener(QStringLiteral("chat.presence.update"), [&seen](const Json &e) {
            seen << QString::fromStdString(e["payload"]["n"].dump());
        });
        engine.context->events().registerListener(QStringLiteral("boom"),
                                                  [](const Json &) { throw std::runtime_error("listener"); });

        QCoro::waitFor(engine.ws->connect(QString::fromLatin1(kToken)));
        QVERIFY(engine.ws->isConnected());
        // The client can know of the open connection before the server has counted it, hence the
        // retrying comparison.
        QTRY_COMPARE(backend.wsOpenCount(), 1);
        QCOMPARE(backend.wsRequestTarget(0),
                 QStringLiteral("/ws?token=tok%2F%2B%3D81c2-secret&client_id=") + engine.clientId());

        // Carries n = 0 in a binary frame. It must not reach the listener, so no "0" may turn up
        // in `seen`.
        backend.wsSendBinary(R"({"request_id":"chat.presence.update","payload":{"n":0}})");
        // Four texts that give no usable object, and one valid frame whose listener throws; none
        // of them may end the connection or stop later frames.
        for (const char *bad : {"not json", "[1,2]", "\"text\"", "{\"request_id\":", R"({"request_id":"boom"})"})
            backend.wsSendText(QString::fromLatin1(bad));
        backend.wsSendText(QStringLiteral(R"({"request_id":"chat.presence.update","payload":{"n":1}})"));
        backend.wsSendText(QStringLiteral(R"({"request_id":"chat.presence.update","payload":{"n":2}})"));
        // Nesting beyond the reader's limit is a bad frame too; just under it still reads.
        const auto nested = [](int depth) { return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']')); };
        // nested(70000) writes 70000 opening and as many closing brackets. This frame has n = 9,
        // which must be missing from the result, while the next one, 500 deep, has to deliver n =
        // 3.
        backend.wsSendText(QStringLiteral(R"({"request_id":"chat.presence.update","payload":{"n":9,"d":)")
                           + nested(70000) + QStringLiteral("}}"));
        backend.wsSendText(QStringLiteral(R"({"request_id":"chat.presence.update","payload":{"n":3,"d":)")
                           + nested(500) + QStringLiteral("}}"));
        // Frames arrive in the order sent, so once "3" is there the earlier ones have been dealt
        // with, and the absence of 0 and 9 is proven.
        QTRY_COMPARE(seen, (QStringList{"1", "2", "3"}));
        QCOMPARE(backend.wsOpenCount(), 1);
        // One connection in total: no bad frame led to a drop followed by a reconnect.
        QCOMPARE(backend.wsConnectionCount(), 1);
        QVERIFY(backend.wsTextFrames().isEmpty() && backend.wsBinaryFrames().isEmpty());

        // A listener may end the session from inside the frame that it handles.
        engine.context->events().registerListener(QStringLiteral("force.close"),
                                                  [&engine](const Json &) { engine.ws->close(); });
        backend.wsSendText(QStringLiteral(R"({"request_id":"force.close"})"));
        QTRY_COMPARE(backend.wsOpenCount(), 0);
        QVERIFY(stayedClosed(*engine.ws));
        QCOMPARE(backend.wsConnectionCount(), 1);
    }

    void serverCloseReconnectsWithTheSameTokenUntilClosed()
    {
        capturedMessages.clear();
        // Installed before the engine exists, so messages from the connection's very beginning are
        // caught too.
        const auto previous = qInstallMessageHandler(captureMessage);
        FakeBackend backend;
        Engine engine(backend.wsUrl());
        QVERIFY(engine.context->log().start(engine.folder.path() + QStringLiteral("/logs")));
        // Proves further down that the file read back is the one written to; otherwise the missing
        // token would say nothing.
        engine.context->log().info(QStringLiteral("marker"));

        QCoro::waitFor(engine.ws->connect(QString::fromLatin1(kToken)));
        QTRY_COMPARE(backend.wsOpenCount(), 1);
        for (int round = 1; round <= 2; ++round) {
            QElapsedTimer clock;
            // Started before the close, so the measured time includes the whole delay and cannot
            // come out too short.
            clock.start();
            // Connections are counted from 0: round 1 closes number 0 and waits for a count of 2,
            // round 2 closes number 1 and waits for 3.
            backend.wsClose(round - 1, QWebSocketProtocol::CloseCodeGoingAway);
            QTRY_COMPARE(backend.wsConnectionCount(), round + 1);
            QVERIFY2(clock.elapsed() >= kDelay.count() - 20, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(backend.wsRequestTarget(round), backend.wsRequestTarget(0));
        }
        QTRY_COMPARE(backend.wsOpenCount(), 1);

        engine.ws->close();
        QTRY_COMPARE(backend.wsOpenCount(), 0);
        QVERIFY(stayedClosed(*engine.ws));
        QCOMPARE(backend.wsConnectionCount(), 3);
        qInstallMessageHandler(previous);

        QFile log(engine.context->log().filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("marker"));
        // The token could show up as typed or as it stands in the address, so both forms are
        // looked for.
        for (const QByteArray &secret : {QByteArray(kToken), QUrl::toPercentEncoding(QString::fromLatin1(kToken))}) {
            QVERIFY(!text.contains(secret));
            QVERIFY(!capturedMessages.join(u'\n').toUtf8().contains(secret));
        }
    }

    void downServerIsRetriedEveryDelayUntilClosed()
    {
        RefusingServer down;
        QVERIFY(down.server.isListening());
        Engine engine(down.url());

        // The await returns although the attempt failed; what remains is a scheduled retry, as the
        // next two checks show.
        QCoro::waitFor(engine.ws->connect(QString::fromLatin1(kToken)));
        QVERIFY(!engine.ws->isConnected());
        QVERIFY(engine.ws->isReconnectPending());
        // Three connections give at least two intervals to measure.
        QTRY_VERIFY(down.accepted.size() >= 3);
        for (qsizetype i = 1; i < down.accepted.size(); ++i)
            QVERIFY2(down.accepted[i] - down.accepted[i - 1] >= kDelay.count() - 20,
                     qPrintable(QString::number(down.accepted[i] - down.accepted[i - 1])));

        engine.ws->close();
        QVERIFY(!engine.ws->isReconnectPending());
        // An attempt begun before the close may still reach the server, so after 3 connections a
        // fourth is tolerated. The second wait then allows no further one.
        const qsizetype attempts = down.accepted.size();
        QVERIFY(stayedClosed(*engine.ws));
        QVERIFY(down.accepted.size() <= attempts + 1); // one attempt may have been under way
        const qsizetype settled = down.accepted.size();
        QVERIFY(stayedClosed(*engine.ws));
        QCOMPARE(down.accepted.size(), settled);
    }

    void environmentSwitchMovesTheConnection()
    {
        FakeBackend production;
        FakeBackend development;
        Engine engine(production.wsUrl());
        BackendEndpoints endpoints = engine.context->backendEndpoints();
        // Only the development socket address is replaced; the production one stays as the Engine
        // constructor set it.
        endpoints.developmentWs = development.wsUrl();
        engine.context->setBackendEndpoints(endpoints);
        engine.context->settings().isProdNotifier.setValue(true);

        QCoro::waitFor(engine.ws->connect(QString::fromLatin1(kToken)));
        QTRY_COMPARE(production.wsOpenCount(), 1);

        // Changing the setting is followed by an explicit close and connect, and the new
        // connection then has to go to the development address.
        engine.context->settings().isProdNotifier.setValue(false);
        engine.ws->close();
        QCoro::waitFor(engine.ws->connect(QString::fromLatin1(kToken)));
        QTRY_COMPARE(development.wsOpenCount(), 1);
        QTRY_COMPARE(production.wsOpenCount(), 0);
        // The token and client id are the same in both environments; only the server differs.
        QCOMPARE(development.wsRequestTarget(0), production.wsRequestTarget(0));
        QCOMPARE(production.wsConnectionCount(), 1);
    }
};

QTEST_MAIN(TestWsHandler)
#include "tst_ws_handler.moc"
