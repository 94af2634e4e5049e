// Starts the real host program on a private X server and closes its window as a user would.

#include "tests/support/single_instance_wire.h"
#include "tests/support/x_display.h"

#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <algorithm>

#include <X11/Xlib.h>

using namespace palvero::test;

namespace {

// The sanitizer build of the program on a loaded machine takes its time to show its window or
// to end; a program that never does still fails.
constexpr int kStartMs = 60000;

// The per-user key the running instance created in its application folder.
QByteArray instanceKey(const QString &appData)
{
    QDirIterator files(appData, {QStringLiteral("single_instance.key")}, QDir::Files,
                       QDirIterator::Subdirectories);
    if (!files.hasNext())
        return {};
    QFile file(files.next());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

QString sessionLogs(const QString &appData)
{
    QString text;
    QDirIterator files(appData, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// The window has drawn its page: more than one plain fill.
bool showsAPage(Display *display, Window window)
{
    const QImage image = grabWindow(display, window);
    if (image.isNull())
        return false;
    const QRgb fill = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) != fill)
                return true;
        }
    }
    return false;
}

void requestClose(Display *display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

class TestHostWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!PrivateXServer::isInstalled())
            QSKIP("Xvfb is not installed");
        QVERIFY(_server.start());
    }

    void cleanupTestCase() { _server.stop(); }

    // A second start hands its route over without a window of its own, stray commands change
    // nothing, and "exit" ends the first instance once.
    void secondStartHandsOverAndExitEndsTheFirst()
    {
        QTemporaryDir appData;
        const quint16 port = freeLoopbackPort();
        const auto environment = _server.programEnvironment(appData.path(), port);
        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(PALVERO_HUB_PATH), {});
        QVERIFY(first.waitForStarted());

        Display *display = openDisplay(_server.display());
        QVERIFY(display);
        const auto closeDisplay = qScopeGuard([display] { XCloseDisplay(display); });
        const QString title = QStringLiteral("Palvero Hub");
        Window window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = findViewableWindow(display, title)) != 0, kStartMs);
        XWindowAttributes attributes;
        QVERIFY(XGetWindowAttributes(display, window, &attributes));
        QCOMPARE(attributes.width, 1280);
        QCOMPARE(attributes.height, 720);
        // The media libraries come with the first sound and the spreadsheet library with the
        // first export, not with the window.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(first.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const char *library : {"libQt6Multimedia", "libxlsxwriter"})
            QVERIFY2(!mapped.contains(library), library);
        const QString shots = qEnvironmentVariable("PALVERO_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(showsAPage(display, window), kStartMs);
            saveScreen(display, QDir(shots).filePath(QStringLiteral("palvero-hub-xvfb.png")));
        }
        const QByteArray key = instanceKey(appData.path());
        QCOMPARE(key.size(), 64);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(PALVERO_HUB_PATH), {QStringLiteral("palvero-hub://open?url=/settings/appearance")});
        QVERIFY(second.waitForStarted());
        int mostWindows = 0;
        while (!second.waitForFinished(20))
            mostWindows = std::max(mostWindows, int(viewableWindows(display, title).size()));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(mostWindows, 1);

        // Stray lines change nothing: the key itself, no handshake, a bad "mac", a line recorded
        // on another connection; broken UTF-8 ends its connection before the good line after it.
        SingleInstanceWire recorded(port, key);
        QVERIFY(recorded.handshake());
        const QByteArray exit = R"({"type":"exit"})";
        const QByteArray replayed = recorded.signedLine(exit);
        SingleInstanceWire unasked(port, key);
        unasked.send(QByteArray(R"({"type":"exit","key":")") + key + "\"}\n" + replayed + '\n');
        QVERIFY(unasked.close());
        SingleInstanceWire stray(port, key);
        QVERIFY(stray.handshake());
        QByteArray broken = stray.signedLine(R"({"type":"exit","note":"@"})");
        broken.replace('@', "\xff");
        stray.send(stray.signedLine(exit, "another text") + '\n' + "{not json}\n" + replayed + '\n' + broken + '\n'
                   + stray.signedLine(exit) + '\n');
        // The program ends this connection at the broken line: it has read every line before it.
        QTRY_COMPARE_WITH_TIMEOUT(stray.socket.state(), QAbstractSocket::UnconnectedState, kStartMs);
        QVERIFY(recorded.close());

        // Still serving, with its window up: no stray line began the exit, which hides the window
        // and lets the port go.
        SingleInstanceWire quit(port, key);
        QVERIFY(quit.handshake());
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(viewableWindows(display, title).size(), 1);
        quit.send(quit.signedLine(exit) + '\n' + quit.signedLine(exit) + '\n');
        QVERIFY(quit.close());
        QVERIFY(first.waitForFinished(kStartMs));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }

    // A program that took the port first learns neither the key nor a command, and the start
    // goes on as the first instance with a window of its own.
    void squatterOnThePortLearnsNothing()
    {
        QByteArray received;
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        connect(&squatter, &QTcpServer::newConnection, &squatter, [&received, &squatter] {
            while (QTcpSocket *peer = squatter.nextPendingConnection())
                connect(peer, &QTcpSocket::readyRead, peer, [&received, peer] { received += peer->readAll(); });
        });
        QTemporaryDir appData;
        QProcess program;
        program.setProcessEnvironment(_server.programEnvironment(appData.path(), squatter.serverPort()));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PALVERO_HUB_PATH),
                      {QStringLiteral("palvero-hub://open?url=/settings/appearance")});
        QVERIFY(program.waitForStarted());
        const auto stopProgram = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished();
        });

        Display *display = openDisplay(_server.display());
        QVERIFY(display);
        const auto closeDisplay = qScopeGuard([display] { XCloseDisplay(display); });
        QTRY_VERIFY_WITH_TIMEOUT(findViewableWindow(display, QStringLiteral("Palvero Hub")) != 0, kStartMs);
        QCOMPARE(program.state(), QProcess::Running);

        const QByteArray key = instanceKey(appData.path());
        QCOMPARE(key.size(), 64);
        const Json hello = Json::parse(received.constBegin(), received.constEnd(), nullptr, false);
        QVERIFY2(hello.is_object() && hello.size() == 1 && hello.contains("nonce"), received.constData());
        QVERIFY(!received.contains(key));
        QVERIFY(!received.contains(QByteArray::fromHex(key)));
        QVERIFY(sessionLogs(appData.path())
                    .contains(QStringLiteral("[WARN] Single instance: the holder of port %1 did not prove the key; "
                                             "starting without the guard\n")
                                  .arg(squatter.serverPort())));
    }

    // This X server has no system tray, so closing into it would leave the program running
    // unseen: closing ends it, and so does a TERM, both through the orderly exit.
    void closingOrTerminatingEndsTheProgram_data()
    {
        QTest::addColumn<bool>("terminate");
        QTest::newRow("window closed") << false;
        QTest::newRow("TERM") << true;
    }
    void closingOrTerminatingEndsTheProgram()
    {
        QFETCH(bool, terminate);
        QTemporaryDir appData;
        const quint16 port = freeLoopbackPort();
        QProcess program;
        program.setProcessEnvironment(_server.programEnvironment(appData.path(), port));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PALVERO_HUB_PATH), {});
        QVERIFY(program.waitForStarted());
        const auto stopProgram = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished();
        });
        Display *display = openDisplay(_server.display());
        QVERIFY(display);
        const auto closeDisplay = qScopeGuard([display] { XCloseDisplay(display); });
        const QString title = QStringLiteral("Palvero Hub");
        Window window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = findViewableWindow(display, title)) != 0, kStartMs);

        if (terminate)
            program.terminate();
        else
            requestClose(display, window);
        QVERIFY(program.waitForFinished(kStartMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        if (terminate)
            QVERIFY(sessionLogs(appData.path()).contains(QStringLiteral("[INFO] Received SIGTERM, ending the program")));

        // The orderly exit released the port: a new start is the first instance again.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, port));
    }

private:
    PrivateXServer _server;
};

QTEST_GUILESS_MAIN(TestHostWindow)
#include "tst_host_window.moc"
