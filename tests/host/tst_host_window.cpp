// Starts the real host program on a private X server and closes its window as a user would.

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

QString windowName(Display *display, Window window)
{
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value)
        return {};
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(property.value),
                                           int(property.nitems));
    XFree(property.value);
    return name;
}

// The first viewable top-level window with the given title, or 0.
Window findViewableWindow(Display *display, const QString &title)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes)
            && attributes.map_state == IsViewable && windowName(display, children[i]) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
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
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed");
        // -displayfd lets the server pick a free display, so tests can run in parallel.
        _server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        QVERIFY(_server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(_server.canReadLine(), 10000);
        _display = QStringLiteral(":") + QString::fromLatin1(_server.readLine().trimmed());
    }

    void cleanupTestCase()
    {
        if (_server.state() != QProcess::NotRunning) {
            _server.terminate();
            _server.waitForFinished(3000);
        }
    }

    void windowAppearsAndClosingItExitsWithZero()
    {
        QTemporaryDir appData;
        QProcess hub;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), _display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("APPDATA"), appData.path());
        hub.setProcessEnvironment(environment);
        hub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        hub.start(QStringLiteral(PALVERO_HUB_PATH), {});
        QVERIFY(hub.waitForStarted());

        Display *display = XOpenDisplay(_display.toLocal8Bit().constData());
        QVERIFY(display);
        Window window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = findViewableWindow(display, QStringLiteral("Palvero Hub"))) != 0,
                                 20000);

        XWindowAttributes attributes;
        QVERIFY(XGetWindowAttributes(display, window, &attributes));
        QCOMPARE(attributes.width, 1280);
        QCOMPARE(attributes.height, 720);

        requestClose(display, window);
        XCloseDisplay(display);
        QVERIFY(hub.waitForFinished(15000));
        QCOMPARE(hub.exitStatus(), QProcess::NormalExit);
        QCOMPARE(hub.exitCode(), 0);
    }

private:
    QProcess _server;
    QString _display;
};

QTEST_GUILESS_MAIN(TestHostWindow)
#include "tst_host_window.moc"
