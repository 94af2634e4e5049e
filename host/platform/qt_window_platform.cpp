/*
 * Answers questions about screens and the light/dark preference, and sets the title-bar hint
 * through X11. The preference arrives late: the first exposed window sets off watchColorScheme,
 * which subscribes to the portal's change signal and then sends a read. Both answers end in
 * setColorScheme, which stores the value and calls the listeners. Until then ApplyTitleBarTheme
 * leaves windows as they are, so a window themed before the answer needs a listener that applies
 * the theme again.
 */
#include "host/platform/qt_window_platform.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Xlib's event name would hide the toolkit's; this file uses only the latter.
#undef Expose

namespace palvero::host {

namespace {

constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr auto kAppearanceGroup = "org.freedesktop.appearance";
constexpr auto kColorSchemeKey = "color-scheme";

// A point on no screen gets the screen whose centre is closest; the result is null only when there
// is no screen at all.
QScreen *screenNearest(QPoint point)
{
    if (QScreen *screen = QGuiApplication::screenAt(point))
        return screen;
    QScreen *nearest = QGuiApplication::primaryScreen();
    qint64 best = -1;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QPoint delta = screen->geometry().center() - point;
        // Squared in 64 bits: an offset of 50,000 gives 2,500,000,000, which an int cannot hold.
        const qint64 distance = qint64(delta.x()) * delta.x() + qint64(delta.y()) * delta.y();
        if (best < 0 || distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

// Portal replies wrap the value once or twice in a variant, depending on the portal's version.
QVariant unwrap(QVariant value)
{
    // The exact type test ends the loop at the first value that is not itself a wrapper.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

void ApplyTitleBarTheme(WindowPlatform &platform, QWidget *window)
{
    if (!window)
        return;
    const std::optional<bool> light = platform.appsUseLightTheme();
    if (!light)
        return;
    platform.setDarkTitleBar(window, !*light);
}

QtWindowPlatform::QtWindowPlatform(QObject *parent) : QObject(parent)
{
    // The first session-bus connection blocks, and where no bus runs it can take longer than the
    // whole start: the colour scheme is asked for once a window is on screen. Until the answer
    // comes the value is unknown either way.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    else
        watchColorScheme();
}

bool QtWindowPlatform::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and so sees the events of other objects too: the window
    // check must come before the cast. An expose event is also sent when a window goes out of
    // sight, hence the isExposed test.
    if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow *>(watched)->isExposed()) {
        // One window is enough. The zero timer lets this event reach its window before the bus
        // connection can block.
        QCoreApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(0, this, &QtWindowPlatform::watchColorScheme);
    }
    return QObject::eventFilter(watched, event);
}

void QtWindowPlatform::watchColorScheme()
{
    if (_watching)
        return;
    // Set before the bus is checked, so a missing session bus is not tried a second time and the
    // preference stays unknown.
    _watching = true;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read is sent, so that a change made between the two is not missed. The
    // slot is found by its text signature at run time and must match the declaration of
    // onSettingChanged.
    bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                QLatin1String(kSettingsInterface), QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readColorScheme();
}

void QtWindowPlatform::readColorScheme()
{
    auto message = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                  QLatin1String(kSettingsInterface), QStringLiteral("Read"));
    message << QLatin1String(kAppearanceGroup) << QLatin1String(kColorSchemeKey);
    // The watcher is a child of this object, so it goes too if the object is destroyed before the
    // reply comes.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        // An error leaves the preference as it was, and the signal can still bring a value later.
        const QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError())
            setColorScheme(reply.value());
        call->deleteLater();
    });
}

void QtWindowPlatform::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The signal reports changes of other desktop settings as well.
    if (group == QLatin1String(kAppearanceGroup) && key == QLatin1String(kColorSchemeKey))
        setColorScheme(value.variant());
}

void QtWindowPlatform::setColorScheme(const QVariant &value)
{
    const auto light = lightThemeFromColorScheme(unwrap(value));
    // An unreadable value keeps the last known preference. A change from 0 to 2 means light both
    // times, so the listeners are not called.
    if (!light || light == _appsUseLightTheme)
        return;
    _appsUseLightTheme = light;
    std::erase_if(_listeners, [](const auto &entry) { return !entry.first; });
    // Iterates over a copy, because a listener may add another and so reallocate the vector. The
    // context is tested again in the loop, since one listener may destroy the context of the next.
    const auto listeners = _listeners;
    for (const auto &[context, listener] : listeners)
        if (context)
            listener();
}

std::optional<bool> QtWindowPlatform::lightThemeFromColorScheme(const QVariant &value)
{
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || scheme > 2)
        return std::nullopt;
    // 1 gives false (dark), while 0 and 2 give true, so no preference counts as light. A 3 or a
    // text that is no number has already given no value.
    return scheme != 1;
}

int QtWindowPlatform::dpiNearest(QPoint logicalPoint) const
{
    QScreen *screen = screenNearest(logicalPoint);
    if (!screen)
        return 96;
    // The toolkit reports the DPI per device-independent pixel; the monitor's is that times its ratio.
    return qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio());
}

double QtWindowPlatform::devicePixelRatioNearest(QPoint logicalPoint) const
{
    QScreen *screen = screenNearest(logicalPoint);
    return screen ? screen->devicePixelRatio() : 1.0;
}

void QtWindowPlatform::setDarkTitleBar(QWidget *window, bool dark)
{
    // Null when the application does not run on X11, for instance on Wayland; the hint is then
    // left out.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!window || !x11 || !x11->display())
        return;
    Display *display = x11->display();
    // The window manager's hint for a dark title bar, read by the common X11 window managers.
    const Atom variant = XInternAtom(display, "_GTK_THEME_VARIANT", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    // winId() creates the native window if the widget has none yet, so the hint can be set before
    // the window is shown. With format 8 the length counts bytes.
    XChangeProperty(display, Window(window->winId()), variant, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(value.constData()), int(value.size()));
    // Xlib buffers requests; this sends the change now without waiting for the server.
    XFlush(display);
}

void QtWindowPlatform::addThemeChangedListener(QObject *context, std::function<void()> listener)
{
    _listeners.emplace_back(context, std::move(listener));
}

} // namespace palvero::host
