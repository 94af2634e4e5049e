#include "global/engine_context.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/app_shutdown.h"
#include "utils/single_instance.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <memory>
#include <stdexcept>

using palvero::AppShutdown;
using palvero::EngineContext;
using palvero::OrderlyExit;
using palvero::SingleInstance;

namespace {

QCoro::Task<SingleInstance *> acquire(EngineContext &context, std::optional<QString> route,
                                      quint16 port)
{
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

QCoro::Task<> runExit(OrderlyExit *exit)
{
    auto running = exit->run();
    co_await running;
}

// The exit's pre-exit step waits for the test, so that the exit is seen running.
QCoro::Task<> heldPreExit(QStringList *order, QTimer *release, EngineContext *context)
{
    *order << QStringLiteral("preExit");
    auto released = qCoro(release, &QTimer::timeout);
    co_await released;
    auto hook = palvero::PreExitHook::run({}, *context);
    co_await hook;
}

QCoro::Task<> failingStep(QStringList *order, QString name)
{
    *order << name;
    throw std::runtime_error("step failed");
    co_return;
}

QCoro::Task<> hangingStep(QStringList *order, QString name, QTimer *never)
{
    *order << name;
    auto waiting = qCoro(never, &QTimer::timeout);
    co_await waiting;
}

} // namespace

class TstSingleInstance final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _folder = std::make_unique<palvero::test::TestAppFolder>();
        _context = std::make_unique<EngineContext>(nullptr);
        _guard = QCoro::waitFor(acquire(*_context, std::nullopt, 0));
        QVERIFY(_guard);
        _calls.clear();
        _guard->onActivate = [this] { _calls << QStringLiteral("activate"); };
        _guard->onNavigate = [this](const QString &route) { _calls << QStringLiteral("navigate:") + route; };
        _guard->onExit = [this] { _calls << QStringLiteral("exit"); };
        QFile keyFile(_context->dataDirs().configDir().filePath(QLatin1String(SingleInstance::kKeyFileName)));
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
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(_key.size(), 64);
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
        const std::optional<QString> given = route.isNull() ? std::nullopt : std::optional(route);
        QCOMPARE(QCoro::waitFor(acquire(second, given, _guard->port())), nullptr);
        QTRY_COMPARE(_calls, QStringList{expected});
        QCOMPARE(SingleInstance::current(second), nullptr);
        QCOMPARE(SingleInstance::current(*_context), _guard);
    }

    void linesAreHandledOnlyWithTheKey_data()
    {
        QTest::addColumn<QList<QByteArray>>("connections"); // "KEY" stands for the right key
        QTest::addColumn<QStringList>("expected");
        const QByteArray activate = R"({"type":"activate","ts":"x","key":"KEY"})";
        QTest::newRow("activate") << QList<QByteArray>{activate + '\n'} << QStringList{"activate"};
        QTest::newRow("navigate, blank target acts as activate")
            << QList<QByteArray>{R"({"type":"navigate","target":" /a?b=1 ","key":"KEY"})" "\n"
                                 R"({"type":"navigate","target":"  ","key":"KEY"})" "\n"
                                 R"({"type":"navigate","key":"KEY"})" "\n"}
            << QStringList{"navigate:/a?b=1", "activate", "activate"};
        QTest::newRow("activate and exit on one connection, last line unterminated")
            << QList<QByteArray>{activate + "\r\n" + R"({"type":"exit","key":"KEY"})"}
            << QStringList{"activate", "exit"};
        QTest::newRow("no key, wrong key, key of another kind")
            << QList<QByteArray>{R"({"type":"exit"})" "\n"
                                 R"({"type":"exit","key":"0000000000000000000000000000000000000000000000000000000000000000"})" "\n"
                                 R"({"type":"exit","key":["KEY"]})" "\n" + activate + '\n'}
            << QStringList{"activate"};
        QTest::newRow("malformed, no object, unknown type, then a good line")
            << QList<QByteArray>{QByteArray("{\"type\":\"exit\"\n[1,2]\n\"exit\"\n") +
                                 R"({"type":"quit","key":"KEY"})" "\n" + activate + '\n'}
            << QStringList{"activate"};
        QTest::newRow("invalid UTF-8 ends only its own connection")
            << QList<QByteArray>{activate + "\n{\"type\":\"\xff\xfe\",\"key\":\"KEY\"}\n" + activate + '\n',
                                 activate + '\n'}
            << QStringList{"activate", "activate"};
    }
    void linesAreHandledOnlyWithTheKey()
    {
        QFETCH(QList<QByteArray>, connections);
        QFETCH(QStringList, expected);
        for (QByteArray payload : connections) {
            payload.replace("KEY", _key);
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, _guard->port());
            QVERIFY(socket.waitForConnected(2000));
            socket.write(payload);
            QVERIFY(socket.waitForBytesWritten(2000));
            socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                QVERIFY(socket.waitForDisconnected(2000));
        }
        // Every row ends with a good line, so a line wrongly taken shows up as an extra call.
        QTRY_COMPARE(_calls, expected);
        QTest::qWait(30);
        QCOMPARE(_calls, expected);
    }

    void disposeFreesThePort()
    {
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
        QTimer release;
        release.setSingleShot(true);
        OrderlyExit::Steps steps;
        steps.hideMainWindow = [&order] { order << QStringLiteral("hide"); };
        steps.preExitHook = [this, &order, &release] { return heldPreExit(&order, &release, _context.get()); };
        steps.exitProcess = [&exits] { ++exits; };
        OrderlyExit exit(steps);
        AppShutdown &shutdown = AppShutdown::of(*_context);
        QCOMPARE(&AppShutdown::of(*_context), &shutdown);
        shutdown.setHandler([&exit] { return runExit(&exit); });
        _guard->onExit = [this, &shutdown] {
            _calls << QStringLiteral("exit");
            auto running = shutdown.request();
        };

        const quint16 port = _guard->port();
        QCoro::waitFor(sendExit(*_context, port));
        QCoro::waitFor(sendExit(*_context, port));
        QTRY_COMPARE(_calls, (QStringList{"exit", "exit"}));
        QVERIFY(exit.isExiting());
        QCoro::waitFor(runExit(&exit)); // the tray's quit while the exit runs returns at once
        QCOMPARE(order, (QStringList{"hide", "preExit"}));
        QCOMPARE(exits, 0);

        release.start(0);
        QTRY_COMPARE(exits, 1);
        // The pre-exit hook disposed the guard, so a new start may claim the port.
        QCOMPARE(SingleInstance::current(*_context), nullptr);
        QCOMPARE(order, (QStringList{"hide", "preExit"}));
    }

    void failingAndOverdueStepsAreSkipped()
    {
        QStringList order;
        QTimer never;
        OrderlyExit::Steps steps;
        steps.hideMainWindow = [] { throw std::runtime_error("no window"); };
        steps.preExitHook = [&order] { return failingStep(&order, QStringLiteral("preExit")); };
        steps.unregisterAllHotkeys = [&order, &never] { return hangingStep(&order, QStringLiteral("hotkeys"), &never); };
        steps.allowMainWindowClose = [&order] { return failingStep(&order, QStringLiteral("allowClose")); };
        steps.disposeTrayService = [&order] { order << QStringLiteral("disposeTray"); };
        steps.destroyTrayIcon = [&order, &never] { return hangingStep(&order, QStringLiteral("trayIcon"), &never); };
        steps.destroyMainWindow = [&order, &never] { return hangingStep(&order, QStringLiteral("window"), &never); };
        steps.exitProcess = [&order] { order << QStringLiteral("exit"); };
        OrderlyExit::Limits limits;
        limits.unregisterHotkeys = limits.allowClose = limits.destroyTrayIcon =
            limits.destroyMainWindow = std::chrono::milliseconds(20);
        OrderlyExit exit(steps, limits);
        QCoro::waitFor(runExit(&exit));
        QCOMPARE(order, (QStringList{"preExit", "hotkeys", "allowClose", "disposeTray", "trayIcon",
                                     "window", "exit"}));
    }

    void requestWithoutHandlerDoesNothing()
    {
        EngineContext secondary(nullptr);
        QVERIFY(!AppShutdown::of(secondary).hasHandler());
        QCoro::waitFor(AppShutdown::of(secondary).request());
    }

private:
    std::unique_ptr<palvero::test::TestAppFolder> _folder;
    std::unique_ptr<EngineContext> _context;
    SingleInstance *_guard = nullptr;
    QByteArray _key;
    QStringList _calls;
};

QTEST_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
