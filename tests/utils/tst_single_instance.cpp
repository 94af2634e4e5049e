/*
 * Checks that one instance holds a port, that a later start hands its route to it and gives way,
 * that commands count only when signed for their connection, and that exit commands lead to one
 * orderly exit. Before each test init() sets up a new app folder, a context and a guard whose
 * callbacks write to one list of calls. The tests then play further starts with contexts of their
 * own, or speak the protocol by hand over a wire helper. Both ends run in the test's thread, so
 * each wait has to keep the event loop turning, through QCoro::waitFor or the QTRY macros.
 */
#include "global/engine_context.h"
#include "tests/support/single_instance_wire.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/app_shutdown.h"
#include "utils/session_log.h"
#include "utils/single_instance.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <memory>
#include <stdexcept>

using palvero::AppShutdown;
using palvero::EngineContext;
using palvero::OrderlyExit;
using palvero::SingleInstance;
using palvero::test::SingleInstanceWire;

namespace {

// Gives null when a running instance has taken the start over, and otherwise a guard, whose port()
// is 0 if it had to go on without holding the port. With port 0, as in init(), a free port is
// picked and has to be asked from the guard.
QCoro::Task<SingleInstance *> acquire(EngineContext &context, std::optional<QString> route,
                                      quint16 port)
{
    // The inner task is a named local, so it lives in this coroutine's frame until its result is
    // there. The wrappers below do the same.
    auto claiming = SingleInstance::tryAcquireOrActivateExisting(context, std::move(route), port);
    co_return co_await claiming;
}

QCoro::Task<> sendExit(EngineContext &context, quint16 port)
{
    auto sending = SingleInstance::requestExit(context, port);
    co_await sending;
}

QCoro::Task<> disposeGuard(SingleInstance *guard)
{
    auto disposing = guard->dispose();
    co_await disposing;
}

// Takes a pointer, so the exit must outlive the run; the tests keep it on their stack until the
// last step is through.
QCoro::Task<> runExit(OrderlyExit *exit)
{
    auto running = exit->run();
    co_await running;
}

// What a held step waits for. Not QTimer::timeout: QCoro delivers a signal queued, and a queued
// private-signal tag arrives as a null reference.
class Gate final : public QObject {
    Q_OBJECT
public:
    // Wakes only those already waiting. A signal sent before the step has reached its co_await is
    // lost and the step would hang, so a test opens the gate after it has seen the step begin.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// The exit's pre-exit step waits for the test, so that the exit is seen running.
QCoro::Task<> heldPreExit(QStringList *order, Gate *release, EngineContext *context)
{
    *order << QStringLiteral("preExit");
    auto released = qCoro(release, &Gate::opened);
    co_await released;
    // The hook itself starts only when the gate is open. Until then the guard keeps listening,
    // which lets the test's second exit command still arrive.
    auto hook = palvero::PreExitHook::run({}, *context);
    co_await hook;
}

QCoro::Task<> failingStep(QStringList *order, QString name)
{
    *order << name;
    throw std::runtime_error("step failed");
    // Never reached, but it makes this function a coroutine: the exception is then kept in the
    // task and comes out where the task is awaited. Without it the call itself would throw, which
    // is the other case, covered by hideMainWindow below.
    co_return;
}

QCoro::Task<> hangingStep(QStringList *order, QString name, Gate *never, int *ended)
{
    *order << name;
    auto waiting = qCoro(never, &Gate::opened);
    co_await waiting;
    // Counts a step only after its gate has opened, so a test can tell a step that was given up
    // from one that has really ended.
    ++*ended;
}

QString logText(const EngineContext &context)
{
    QFile file(context.log().filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A command framed as on the wire, with the given "mac" member.
QByteArray framed(const char *command, const Json &mac)
{
    // The command goes in as a string, not as a nested object, so the receiver gets back exactly
    // the text that a mac is made over. The mac is taken as Json so that a row can also pass a
    // value that is no string, such as an array.
    return QByteArray::fromStdString(Json{{"command", command}, {"mac", mac}}.dump()) + '\n';
}

QString noProofWarning(quint16 port)
{
    // Starts at the level and leaves out the timestamp, so that it can be searched for in a log
    // written at any time.
    return QStringLiteral("[WARN] Single instance: the holder of port %1 did not prove the key; starting "
                          "without the guard\n")
        .arg(port);
}

} // namespace

class TstSingleInstance final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The folder comes before the context, whose data folders, and with them the key file, are
        // to lie inside it. cleanup() goes the other way round.
        _folder = std::make_unique<palvero::test::TestAppFolder>();
        _context = std::make_unique<EngineContext>(nullptr);
        _guard = QCoro::waitFor(acquire(*_context, std::nullopt, 0));
        QVERIFY(_guard);
        _calls.clear();
        _guard->onActivate = [this] { _calls << QStringLiteral("activate"); };
        _guard->onNavigate = [this](const QString &route) { _calls << QStringLiteral("navigate:") + route; };
        _guard->onExit = [this] { _calls << QStringLiteral("exit"); };
        QFile keyFile(_context->dataDirs().configDir().filePath(QLatin1String(SingleInstance::kKeyFileName)));
        // The key file exists once the guard has been claimed. Reading the key from disk lets the
        // tests sign commands and check that the key itself never goes over the wire.
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        _key = keyFile.readAll().trimmed();
    }
    void cleanup()
    {
        _context.reset();
        _folder.reset();
    }

    void keyFileIsOwnerOnlyAndKept()
    {
        const QString path = _context->dataDirs().configDir().filePath(QLatin1String(SingleInstance::kKeyFileName));
        // Qt reports the rights of the current user as separate ReadUser and WriteUser bits beside
        // those of the owner. They are masked out, and what is left must be owner read and write
        // alone, with nothing for group or others.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(_key.size(), 64);
        // A second load must return the stored key; a new one would shut out later starts from the
        // instance already running.
        QCOMPARE(QCoro::waitFor(SingleInstance::loadOrCreateKey(_context->dataDirs().configDir().absolutePath())), _key);
    }

    void secondStartHandsOver_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with route") << QStringLiteral(" /activity/termine ") << QStringLiteral("navigate:/activity/termine");
        QTest::newRow("without route") << QString() << QStringLiteral("activate");
        QTest::newRow("blank route") << QStringLiteral("   ") << QStringLiteral("activate");
    }
    void secondStartHandsOver()
    {
        QFETCH(QString, route);
        QFETCH(QString, expected);
        EngineContext second(nullptr);
        // A null QString stands for no route at all. The blank row is not null, so its three
        // spaces are handed over as a route and must still end as "activate".
        const std::optional<QString> given = route.isNull() ? std::nullopt : std::optional(route);
        // The second context works in the same app folder and so finds the same key. That is why
        // the guard accepts it and the start gives way with null.
        QCOMPARE(QCoro::waitFor(acquire(second, given, _guard->port())), nullptr);
        QTRY_COMPARE(_calls, QStringList{expected});
        QCOMPARE(SingleInstance::current(second), nullptr);
        QCOMPARE(SingleInstance::current(*_context), _guard);
    }

    // After the handshake, "mac:<command>" goes as the command signed under the connection's
    // nonce, "badmac:<command>" signed over another text, "nomac:<command>" without "mac";
    // "hello" is the handshake; every other chunk goes as it is.
    void commandsNeedTheConnectionsMac_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("expected");
        const QByteArray activate = R"({"type":"activate","ts":"x"})";
        QTest::newRow("activate") << QList<QByteArray>{"hello", "mac:" + activate + '\n'} << QStringList{"activate"};
        QTest::newRow("navigate, blank target acts as activate")
            << QList<QByteArray>{"hello", R"(mac:{"type":"navigate","target":" /a?b=1 "})" "\n",
                                 R"(mac:{"type":"navigate","target":"  "})" "\n", R"(mac:{"type":"navigate"})" "\n"}
            << QStringList{"navigate:/a?b=1", "activate", "activate"};
        // The exit line has no line break, so only the end of the connection completes it. The
        // "\r" of the line before must not count as part of the JSON.
        QTest::newRow("activate and exit on one connection, last line unterminated")
            << QList<QByteArray>{"hello", "mac:" + activate + "\r\n", R"(mac:{"type":"exit"})"}
            << QStringList{"activate", "exit"};
        // Of these eight chunks only the last may cause a call. The refused lines must not end the
        // connection either, or that last one would be lost. KEY is replaced by the real key, so
        // even a line that carries it is refused without a mac.
        QTest::newRow("missing, bad or odd mac; plain and old key lines")
            << QList<QByteArray>{R"({"type":"exit","key":"KEY"})" "\n", "hello",
                                 R"(nomac:{"type":"exit"})" "\n", R"(badmac:{"type":"exit"})" "\n",
                                 framed(R"({"type":"exit"})", Json::array({"x"})),
                                 R"({"type":"exit"})" "\n", R"({"type":"exit","key":"KEY"})" "\n",
                                 "mac:" + activate + '\n'}
            << QStringList{"activate"};
        // The mac has the right length but comes before any nonce has been exchanged. The line is
        // refused, and the handshake can still follow on the same connection.
        QTest::newRow("a command before the handshake")
            << QList<QByteArray>{framed(R"({"type":"exit"})", std::string(64, '0')), "hello", "mac:" + activate + '\n'}
            << QStringList{"activate"};
        // The second chunk holds three lines: a cut-off object, an array and a bare string. The
        // two after it are signed correctly and still fail, one for its unknown type and one
        // because an array is no command.
        QTest::newRow("malformed, no object, unknown type, then a good line")
            << QList<QByteArray>{"hello", "{\"type\":\"exit\"\n[1,2]\n\"exit\"\n", R"(mac:{"type":"quit"})" "\n",
                                 "mac:[1]\n", "mac:" + activate + '\n'}
            << QStringList{"activate"};
    }
    void commandsNeedTheConnectionsMac()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, expected);
        SingleInstanceWire wire(_guard->port(), _key);
        for (QByteArray chunk : chunks) {
            if (chunk == "hello") {
                QVERIFY(wire.handshake());
                continue;
            }
            chunk.replace("KEY", _key);
            // Plain JSON chunks contain a colon too, so the text before it must be one of the
            // three verbs. For {"type":"exit"} it is {"type" and the chunk goes out unchanged.
            const qsizetype colon = chunk.indexOf(':');
            const QByteArray verb = chunk.left(colon);
            if (colon > 0 && (verb == "mac" || verb == "badmac" || verb == "nomac")) {
                // The line ending is cut off before signing and put back afterwards, since the mac
                // covers the command alone. "\r\n" is tested first because such a chunk also ends
                // with "\n".
                const QByteArray end = chunk.endsWith("\r\n") ? "\r\n" : chunk.endsWith('\n') ? "\n" : "";
                const QByteArray command = chunk.mid(colon + 1).chopped(end.size());
                QByteArray line = wire.signedLine(command, verb == "badmac" ? command : QByteArray());
                if (verb == "nomac")
                    line = QByteArray::fromStdString(Json{{"command", command.toStdString()}}.dump());
                chunk = line + end;
            }
            wire.send(chunk);
        }
        QVERIFY(wire.close());
        // Every row ends with a good line, so a line wrongly taken shows up as an extra call.
        QTRY_COMPARE(_calls, expected);
        // The comparison above passes as soon as the list matches, perhaps with lines still
        // unread. Once the guard has dropped its sockets nothing more can come, and the second
        // comparison catches a late extra call.
        QTRY_VERIFY(guardHasLetGoOfEveryConnection());
        QCOMPARE(_calls, expected);
    }

    void replayedLineIsIgnored()
    {
        SingleInstanceWire first(_guard->port(), _key);
        QVERIFY(first.handshake());
        // Kept as the exact bytes sent, so that they can be sent again on another connection.
        const QByteArray recorded = first.signedLine(R"({"type":"navigate","target":"/first"})") + '\n';
        first.send(recorded);
        QVERIFY(first.close());
        QTRY_COMPARE(_calls, QStringList{"navigate:/first"});

        SingleInstanceWire second(_guard->port(), _key);
        QVERIFY(second.handshake());
        QVERIFY(second.listenerNonce != first.listenerNonce);
        // The old line goes first and a newly signed one follows in the same write. The mac of the
        // old line belongs to the first connection's nonce, so it is skipped; the "activate" after
        // it shows that the connection was read on.
        second.send(recorded + second.signedLine(R"({"type":"activate"})") + '\n');
        QVERIFY(second.close());
        QTRY_COMPARE(_calls, (QStringList{"navigate:/first", "activate"}));
        QTRY_VERIFY(guardHasLetGoOfEveryConnection());
        QCOMPARE(_calls, (QStringList{"navigate:/first", "activate"}));
    }

    void invalidUtf8EndsOnlyItsConnection()
    {
        const QByteArray activate = R"({"type":"activate"})";
        SingleInstanceWire broken(_guard->port(), _key);
        QVERIFY(broken.handshake());
        QByteArray bad = broken.signedLine(R"({"type":"navigate","target":"/@"})");
        // The bytes 0xFF and 0xFE occur in no valid UTF-8 text. They are put in after signing, in
        // place of the "@" that served as a marker.
        bad.replace('@', "\xff\xfe");
        broken.send(broken.signedLine(activate) + '\n' + bad + '\n' + broken.signedLine(activate) + '\n');
        QVERIFY(broken.close());
        SingleInstanceWire other(_guard->port(), _key);
        QVERIFY(other.handshake());
        other.send(other.signedLine(activate) + '\n');
        QVERIFY(other.close());
        // One call comes from the line before the bad bytes and one from the other connection. A
        // third would mean that the broken connection was still read after them.
        QTRY_COMPARE(_calls, (QStringList{"activate", "activate"}));
        QTRY_VERIFY(guardHasLetGoOfEveryConnection());
        QCOMPARE(_calls, (QStringList{"activate", "activate"}));
    }

    // A program that took the port first, whatever it answers, gets the starter's nonce and
    // nothing else; the start goes on without the guard.
    void listenerWithoutTheKeyGetsNothing_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("silent") << QByteArray();
        QTest::newRow("hangs up") << QByteArray("close");
        const Json wrongProof = {{"nonce", std::string(64, 'a')}, {"proof", std::string(64, 'b')}};
        // Well formed and of the usual 64 characters, so only the check of the proof against the
        // key can turn it down.
        QTest::newRow("wrong proof") << QByteArray::fromStdString(wrongProof.dump() + '\n');
        // A starter that compared the proof with its own nonce, or let the same value serve both
        // ways, would accept this answer.
        QTest::newRow("starter's nonce echoed as proof") << QByteArray("echo");
        QTest::newRow("no JSON") << QByteArray("ok\n");
    }
    void listenerWithoutTheKeyGetsNothing()
    {
        QFETCH(QByteArray, answer);
        QByteArray received;
        bool starterGone = false;
        // Declared after the locals its handlers refer to, so it is destroyed before them. The
        // accepted sockets are its children and go with it.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        connect(&squatter, &QTcpServer::newConnection, &squatter, [&] {
            QTcpSocket *peer = squatter.nextPendingConnection();
            connect(peer, &QTcpSocket::disconnected, peer, [&starterGone] { starterGone = true; });
            connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
                // Noted before the new bytes are added, so the answer goes out once, when the
                // first line is complete. Later bytes are still collected, because the test checks
                // that the starter sent nothing after its nonce.
                const bool answered = received.contains('\n');
                received += peer->readAll();
                if (answered || !received.contains('\n'))
                    return;
                if (answer == "close") {
                    peer->close();
                } else if (answer == "echo") {
                    // With exceptions turned off, bad input gives a discarded value instead of a
                    // throw out of a slot; the nonce then falls back to null.
                    const Json hello = Json::parse(received.left(received.indexOf('\n')).toStdString(), nullptr, false);
                    const Json nonce = hello.is_object() ? hello.value("nonce", Json()) : Json();
                    peer->write(QByteArray::fromStdString(Json{{"nonce", nonce}, {"proof", nonce}}.dump()) + '\n');
                } else {
                    peer->write(answer);
                }
            });
        });

        EngineContext starter(nullptr);
        // The log has to be started before the claim, as lines logged earlier are dropped and the
        // warning could not be found.
        QVERIFY(starter.log().start(starter.dataDirs().logsDir().absolutePath()));
        QElapsedTimer waited;
        waited.start();
        // waitFor runs the event loop while it waits, which lets the squatter in this same thread
        // accept and answer.
        SingleInstance *unguarded = QCoro::waitFor(acquire(starter, QStringLiteral("/deep"), squatter.serverPort()));
        QVERIFY(unguarded);
        // Port 0 marks a guard that holds no port. It is still registered as the current one of
        // its context, and disposing it below takes it out again.
        QCOMPARE(unguarded->port(), 0);
        QCOMPARE(SingleInstance::current(starter), unguarded);
        // It gives up at its proof time limit, not later; a loaded machine adds to the wait.
        QVERIFY2(waited.elapsed() < SingleInstance::kProofTimeout.count() * 2 + 1000,
                 qPrintable(QString::number(waited.elapsed())));
        QVERIFY(logText(starter).contains(noProofWarning(squatter.serverPort())));

        // Everything the starter sent has been read once its connection has ended.
        QTRY_VERIFY(starterGone);
        // All received bytes are parsed as one document. A second line after the nonce would make
        // it invalid, so hello would be no object and the check below would fail.
        const Json hello = Json::parse(received.toStdString(), nullptr, false);
        QVERIFY2(hello.is_object() && hello.size() == 1 && hello.contains("nonce"), received.constData());
        QCOMPARE(hello["nonce"].get<std::string>().size(), std::size_t(64));
        QVERIFY(!received.contains(_key));
        // Looks for the key as raw bytes too, since the file holds it as hex digits.
        QVERIFY(!received.contains(QByteArray::fromHex(_key)));
        QCoro::waitFor(disposeGuard(unguarded));
        QCOMPARE(SingleInstance::current(starter), nullptr);
    }

    // Another user's instance holds the port: it proves a key that is not ours.
    void instanceOfAnotherUserIsNotTold()
    {
        {
            // While this folder is in place, a new context gets a key of its own, different from
            // the one the guard took up in init().
            palvero::test::TestAppFolder otherUser;
            EngineContext starter(nullptr);
            QVERIFY(starter.log().start(starter.dataDirs().logsDir().absolutePath()));
            SingleInstance *unguarded = QCoro::waitFor(acquire(starter, QStringLiteral("/deep"), _guard->port()));
            QVERIFY(unguarded);
            QCOMPARE(unguarded->port(), 0);
            QVERIFY(logText(starter).contains(noProofWarning(_guard->port())));
            // The guard has read the starter's connection to its end.
            QTRY_VERIFY(guardHasLetGoOfEveryConnection());
            QCOMPARE(_calls, QStringList());
        }
        // The first instance still serves its own user.
        QCoro::waitFor(sendExit(*_context, _guard->port()));
        QTRY_COMPARE(_calls, QStringList{"exit"});
    }

    void disposeFreesThePort()
    {
        // Noted before the guard is disposed, since the next claim must ask for this very number.
        // Getting it back from port() proves that the port was really free; a start without the
        // guard would report 0.
        const quint16 port = _guard->port();
        QCoro::waitFor(disposeGuard(_guard));
        QCOMPARE(SingleInstance::current(*_context), nullptr);
        EngineContext next(nullptr);
        SingleInstance *claimed = QCoro::waitFor(acquire(next, std::nullopt, port));
        QVERIFY(claimed);
        QCOMPARE(claimed->port(), port);
    }

    void exitCommandsAndTrayQuitRunTheExitOnce()
    {
        int exits = 0;
        QStringList order;
        Gate release;
        // Steps that are not set are passed over: with just these three given, the exit still gets
        // to exitProcess.
        OrderlyExit::Steps steps;
        steps.hideMainWindow = [&order] { order << QStringLiteral("hide"); };
        steps.preExitHook = [this, &order, &release] { return heldPreExit(&order, &release, _context.get()); };
        steps.exitProcess = [&exits] { ++exits; };
        OrderlyExit exit(steps);
        AppShutdown &shutdown = AppShutdown::of(*_context);
        QCOMPARE(&AppShutdown::of(*_context), &shutdown);
        shutdown.setHandler([&exit] { return runExit(&exit); });
        // Replaces the callback from init(), which only records the call, with one that also asks
        // for the exit, as a program would.
        _guard->onExit = [this, &shutdown] {
            _calls << QStringLiteral("exit");
            // Nobody awaits this task. A QCoro coroutine starts at the call and runs on after its
            // Task object is gone, so the exit goes on although the callback returns.
            auto running = shutdown.request();
        };

        const quint16 port = _guard->port();
        QCoro::waitFor(sendExit(*_context, port));
        QCoro::waitFor(sendExit(*_context, port));
        QTRY_COMPARE(_calls, (QStringList{"exit", "exit"}));
        QVERIFY(exit.isExiting());
        QCoro::waitFor(runExit(&exit)); // the tray's quit while the exit runs returns at once
        // Two exit commands and the direct run make three requests, yet each step is listed once.
        QCOMPARE(order, (QStringList{"hide", "preExit"}));
        QCOMPARE(exits, 0);

        // The gate is opened only now that "preExit" is known to be in the list, so the step is
        // already waiting for it.
        release.open();
        QTRY_COMPARE(exits, 1);
        // The pre-exit hook disposed the guard, so a new start may claim the port.
        QCOMPARE(SingleInstance::current(*_context), nullptr);
        QCOMPARE(order, (QStringList{"hide", "preExit"}));
    }

    void failingAndOverdueStepsAreSkipped()
    {
        QStringList order;
        Gate never;
        int ended = 0;
        OrderlyExit::Steps steps;
        // Throws straight from the call, with no task involved, and before anything is recorded.
        // That is why the expected order below starts with "preExit".
        steps.hideMainWindow = [] { throw std::runtime_error("no window"); };
        steps.preExitHook = [&order] { return failingStep(&order, QStringLiteral("preExit")); };
        steps.unregisterAllHotkeys = [&order, &never, &ended] {
            return hangingStep(&order, QStringLiteral("hotkeys"), &never, &ended);
        };
        steps.allowMainWindowClose = [&order] { return failingStep(&order, QStringLiteral("allowClose")); };
        steps.disposeTrayService = [&order] { order << QStringLiteral("disposeTray"); };
        steps.destroyTrayIcon = [&order, &never, &ended] {
            return hangingStep(&order, QStringLiteral("trayIcon"), &never, &ended);
        };
        steps.destroyMainWindow = [&order, &never, &ended] {
            return hangingStep(&order, QStringLiteral("window"), &never, &ended);
        };
        steps.exitProcess = [&order] { order << QStringLiteral("exit"); };
        OrderlyExit::Limits limits;
        // Three steps hang until their limit, so the whole exit takes some 60 ms here. The limits
        // left alone keep their defaults.
        limits.unregisterHotkeys = limits.allowClose = limits.destroyTrayIcon =
            limits.destroyMainWindow = std::chrono::milliseconds(20);
        OrderlyExit exit(steps, limits);
        QCoro::waitFor(runExit(&exit));
        QCOMPARE(order, (QStringList{"preExit", "hotkeys", "allowClose", "disposeTray", "trayIcon",
                                     "window", "exit"}));
        // The overdue steps end now, so that none of them is left waiting.
        never.open();
        // The hotkeys, tray icon and window steps were given up but not ended. They still hold
        // pointers to locals of this test, so they must finish before it returns.
        QTRY_COMPARE(ended, 3);
    }

    void requestWithoutHandlerDoesNothing()
    {
        EngineContext secondary(nullptr);
        QVERIFY(!AppShutdown::of(secondary).hasHandler());
        // Returning from waitFor is the whole check: without a handler the request has to complete
        // at once and not wait for one.
        QCoro::waitFor(AppShutdown::of(secondary).request());
    }

private:
    // Every connection the guard accepted has been read to its end and let go: no further
    // command can come from any of them.
    bool guardHasLetGoOfEveryConnection() const
    {
        // Relies on the guard being the direct parent of its accepted sockets and deleting each
        // one when it is done with it. If sockets got another parent, this would be true too early
        // and late calls would go unnoticed.
        return _guard->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly).isEmpty();
    }

    std::unique_ptr<palvero::test::TestAppFolder> _folder;
    std::unique_ptr<EngineContext> _context;
    // Not owned here and set anew by init() for each test. It must not be used once cleanup() has
    // reset the context.
    SingleInstance *_guard = nullptr;
    QByteArray _key;
    QStringList _calls;
};

QTEST_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
