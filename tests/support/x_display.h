#pragma once

#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtGui/QImage>

// Xlib's own header defines macros that clash with Qt's; users include it after Qt.
struct _XDisplay;

namespace palvero::test {

/// A private X server for tests of the real program; it picks a free display itself, so such
/// tests can run in parallel. Stopped when it goes away.
class PrivateXServer final {
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    static bool isInstalled();
    /// Starts a 1920x1080 screen; false when it did not come up within 10 s.
    bool start();
    void stop();
    /// ":<number>", for DISPLAY.
    QString display() const { return _display; }
    /// The environment of a palvero-hub on this server: the xcb platform, the application folder
    /// and a single-instance port of the test's own.
    QProcessEnvironment programEnvironment(const QString &appData, quint16 singleInstancePort) const;

private:
    QProcess _process;
    QString _display;
};

/// Opens a connection to `display` whose X errors do not end the process: windows come and go
/// while a test looks at them (a flag change gives a window a new native id).
_XDisplay *openDisplay(const QString &display);

/// The viewable top-level windows with the given title.
QList<unsigned long> viewableWindows(_XDisplay *display, const QString &title);
/// The first of them, 0 when there is none.
unsigned long findViewableWindow(_XDisplay *display, const QString &title);

/// What a viewable window shows (without a compositor, as far as nothing covers it).
QImage grabWindow(_XDisplay *display, unsigned long window);
/// What the X server shows.
QImage grabScreen(_XDisplay *display);
/// Saves it, for looking at by eye.
void saveScreen(_XDisplay *display, const QString &path);

/// A loopback port nobody listens on at this moment.
quint16 freeLoopbackPort();

} // namespace palvero::test
