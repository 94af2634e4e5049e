// Starts the real host program on a private X server and closes its window as a user would.

#include "tests/support/x_display.h"

#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <algorithm>

#include <X11/Xlib.h>

using namespace palvero::test;

namespace {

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

void sendLines(quint16 port, const QList<QByteArray> &lines)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return;
    for (const QByteArray &line : lines)
        socket.write(line + '\n');
    socket.waitForBytesWritten(2000);
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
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

    // A user closes the window into the tray, a second start hands its route over without a
    // window of its own, stray commands change nothing, and "exit" ends the first instance once.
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
        QTRY_VERIFY_WITH_TIMEOUT((window = findViewableWindow(display, title)) != 0, 20000);
        XWindowAttributes attributes;
        QVERIFY(XGetWindowAttributes(display, window, &attributes));
        QCOMPARE(attributes.width, 1280);
        QCOMPARE(attributes.height, 720);
        const QString shots = qEnvironmentVariable("PALVERO_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QTest::qWait(500);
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

        sendLines(port, {"{\"type\":\"exit\",\"key\":\"0000\"}", "{\"type\":\"exit\"}", "{not json}",
                         QByteArray("{\"type\":\"exit\",\"key\":\"") + key + "\",\"note\":\"\xff\"}"});
        QVERIFY(!first.waitForFinished(1000));
        QCOMPARE(viewableWindows(display, title).size(), 1);

        // Close-to-tray is on by default: the window hides, the program stays. The focus pulse of
        // the hand-over may have given the window a new native id, so look it up again.
        window = findViewableWindow(display, title);
        QVERIFY(window != 0);
        requestClose(display, window);
        QTRY_COMPARE_WITH_TIMEOUT(viewableWindows(display, title).size(), 0, 10000);
        QCOMPARE(first.state(), QProcess::Running);

        const QByteArray exit = QByteArray("{\"type\":\"exit\",\"key\":\"") + key + "\"}";
        sendLines(port, {exit, exit});
        QVERIFY(first.waitForFinished(15000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }

private:
    PrivateXServer _server;
};

QTEST_GUILESS_MAIN(TestHostWindow)
#include "tst_host_window.moc"
