/*
 * Runs an Xvfb server for tests and inspects its screen through Xlib. Starting the server yields a
 * display number, over which a short-lived connection binds extra letters to spare keys; the
 * environment for the program under test is built from that same number, so it is of use only
 * after a successful start. The free functions work on a connection that the caller opens with
 * openDisplay() and closes itself. Windows are found by title among the root's children, and their
 * ids are what the image grabbing takes.
 */
#include "tests/support/x_display.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtTest/QTest>

#include <algorithm>
#include <iterator>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>

namespace palvero::test {

namespace {

// Xlib's default handler ends the process on an error. With this one a request for a window that
// has just gone merely reports failure to its caller.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

QString windowName(Display *display, Window window)
{
    XTextProperty property;
    // The text belongs to the caller and is released with XFree; its length comes from nitems
    // rather than from a terminator.
    if (!XGetWMName(display, window, &property) || !property.value)
        return {};
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(property.value), int(property.nitems));
    XFree(property.value);
    return name;
}

// xdotool types a letter the keymap lacks by binding it to a spare key for one keystroke and
// unbinding it at once; a program that is slow to read the new keymap then sees the spare key
// empty and the letter is lost. Bound for good before the program starts, the letters the tests
// type need no such trick.
void bindTypedLetters(Display *display)
{
    static const KeySym letters[] = {XK_ssharp,     XK_adiaeresis, XK_odiaeresis, XK_udiaeresis,
                                     XK_Adiaeresis, XK_Odiaeresis, XK_Udiaeresis, XK_EuroSign};
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int perKey = 0;
    KeySym *map = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &perKey);
    if (!map)
        return;
    std::size_t next = 0;
    // The lowest spare keys stay free for xdotool's own binding of anything else.
    for (int code = last; code >= first && next < std::size(letters); --code) {
        // The map is one flat array with perKey symbols for each keycode, starting at first. With
        // first 8 and perKey 7, keycode 10 begins at index 14.
        const KeySym *syms = map + std::ptrdiff_t(code - first) * perKey;
        // A key counts as spare only if none of its columns holds a symbol.
        if (std::all_of(syms, syms + perKey, [](KeySym sym) { return sym == NoSymbol; })) {
            // The letter fills both the plain and the shifted column. With the second left empty,
            // X would pair a letter with its other case, and Shift would change what the key
            // types.
            KeySym bound[2] = {letters[next], letters[next]};
            XChangeKeyboardMapping(display, code, 2, bound, 1);
            ++next;
        }
    }
    XFree(map);
    // Waits until the server has handled the changes, so the letters are in place before any
    // program is started.
    XSync(display, False);
}

} // namespace

PrivateXServer::~PrivateXServer()
{
    stop();
}

bool PrivateXServer::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool PrivateXServer::start()
{
    // -displayfd: the server writes the display number it took to standard output.
    _process.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!_process.waitForStarted())
        return false;
    // An early exit of the server ends the wait too, so a failed launch does not cost the full 10
    // s. That is why the line is checked for once more afterwards.
    if (!QTest::qWaitFor([this] { return _process.canReadLine() || _process.state() == QProcess::NotRunning; },
                         10000)
        || !_process.canReadLine())
        return false;
    // The line "99\n" becomes ":99".
    _display = QStringLiteral(":") + QString::fromLatin1(_process.readLine().trimmed());
    if (Display *display = openDisplay(_display)) {
        bindTypedLetters(display);
        XCloseDisplay(display);
    }
    return true;
}

void PrivateXServer::stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit stop().
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    // The server gets 3 s to end by itself before it is killed; the last wait reaps it before the
    // QProcess is destroyed.
    if (!_process.waitForFinished(3000)) {
        _process.kill();
        _process.waitForFinished();
    }
}

QProcessEnvironment PrivateXServer::programEnvironment(const QString &appData, quint16 singleInstancePort) const
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), _display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("APPDATA"), appData);
    environment.insert(QStringLiteral("PALVERO_SINGLE_INSTANCE_PORT"), QString::number(singleInstancePort));
    return environment;
}

_XDisplay *openDisplay(const QString &display)
{
    // The handler applies to the whole process, not to this connection alone.
    XSetErrorHandler(&ignoreXError);
    // A loaded machine's X server may refuse a connection for a moment: asked again for up to 5 s.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (_XDisplay *opened = XOpenDisplay(display.toLocal8Bit().constData()))
            return opened;
        QThread::msleep(100);
    }
    return nullptr;
}

QList<unsigned long> viewableWindows(_XDisplay *display, const QString &title)
{
    // XQueryTree lists direct children only, from the bottom of the stacking order to the top, so
    // the first match is the lowest window.
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return {};
    QList<unsigned long> found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window may vanish after the list was made; its attributes then cannot be read and it
        // is skipped.
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && windowName(display, children[i]) == title)
            found << children[i];
    }
    if (children)
        XFree(children);
    return found;
}

unsigned long findViewableWindow(_XDisplay *display, const QString &title)
{
    const QList<unsigned long> windows = viewableWindows(display, title);
    return windows.isEmpty() ? 0 : windows.first();
}

QImage grabWindow(_XDisplay *display, unsigned long window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    XImage *shot = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!shot)
        return {};
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    // The pixel value supplies red, green and blue, and the mask sets the top byte that
    // Format_RGB32 expects: 0x1F1F1F is stored as 0xFF1F1F1F.
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x)
            image.setPixel(x, y, QRgb(XGetPixel(shot, x, y)) | 0xff000000u);
    }
    XDestroyImage(shot);
    return image;
}

QImage grabScreen(_XDisplay *display)
{
    return grabWindow(display, DefaultRootWindow(display));
}

void saveScreen(_XDisplay *display, const QString &path)
{
    grabScreen(display).save(path);
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe stops listening when it goes out of scope, which
    // leaves the number free for the caller.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace palvero::test
