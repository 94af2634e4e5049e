/*
 * Turns an engine hotkey into X key grabs on the root window and calls its handler when the key is
 * pressed. Registration maps the key id to a key symbol, the symbol to a keycode, and grabs that
 * keycode once for each lock-key state to be tolerated. Presses arrive on a private connection,
 * opened at first use and watched by a socket notifier, and readEvents matches them against
 * `_grabs`. Only grabs the server accepted in full enter that list. While a grab is being made,
 * the process-wide Xlib error handler is replaced and then put back.
 */
#include "host/plugins/x11_global_hotkeys.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

// Xlib after Qt: its macros (Status, Bool, None) would break Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace palvero::host {

namespace keys = engine::hotkey_keys;
using engine::HotKeyModifier;

namespace {

// X reports a refused grab asynchronously; the handler collects it while a grab is synced.
int g_grabError = 0;

int recordGrabError(Display *, XErrorEvent *event)
{
    // One hotkey makes several grabs, and each may be refused; the first error is the one
    // reported.
    if (g_grabError == 0)
        g_grabError = event->error_code;
    return 0;
}

std::optional<KeySym> logicalKeySym(quint64 id)
{
    static const QHash<quint64, KeySym> special{
        {keys::kBackspace, XK_BackSpace}, {keys::kTab, XK_Tab},         {keys::kEnter, XK_Return},
        {keys::kEscape, XK_Escape},       {keys::kDelete, XK_Delete},   {keys::kArrowDown, XK_Down},
        {keys::kArrowLeft, XK_Left},      {keys::kArrowRight, XK_Right}, {keys::kArrowUp, XK_Up},
        {keys::kEnd, XK_End},             {keys::kHome, XK_Home},       {keys::kPageDown, XK_Next},
        {keys::kPageUp, XK_Prior},        {keys::kInsert, XK_Insert},
    };
    if (const auto it = special.constFind(id); it != special.cend())
        return *it;
    // The 24 function keys are consecutive in both numberings: kF1 + 4 gives XK_F5.
    if (id >= keys::kF1 && id < keys::kF1 + 24)
        return KeySym(XK_F1 + (id - keys::kF1));
    // In the printable Latin-1 ranges a key symbol equals its character code: 0xE9 stays 0xE9. The
    // control codes between them are left out.
    if ((id >= 0x20 && id <= 0x7E) || (id >= 0xA0 && id <= 0xFF))
        return KeySym(id);
    // X encodes other Unicode characters as the code point plus 0x01000000, so 0x20AC becomes
    // 0x010020AC.
    if (id > 0xFF && id <= 0x10FFFF)
        return KeySym(0x01000000 | id);
    return std::nullopt;
}

std::optional<KeySym> physicalKeySym(quint64 usage)
{
    // Letters are consecutive on both sides: 0x70006 is XK_a + 2, which is XK_c.
    if (usage >= 0x70004 && usage <= 0x7001D)
        return KeySym(XK_a + (usage - 0x70004));
    if (usage >= 0x7001E && usage <= 0x70026)
        return KeySym(XK_1 + (usage - 0x7001E));
    // Zero needs its own case: it follows 9 among the usages but precedes 1 among the key symbols.
    if (usage == 0x70027)
        return KeySym(XK_0);
    if (usage >= 0x7003A && usage <= 0x70045)
        return KeySym(XK_F1 + (usage - 0x7003A));
    static const QHash<quint64, KeySym> special{
        {0x70028, XK_Return}, {0x70029, XK_Escape}, {0x7002A, XK_BackSpace}, {0x7002B, XK_Tab}, {0x7002C, XK_space},
    };
    if (const auto it = special.constFind(usage); it != special.cend())
        return *it;
    return std::nullopt;
}

QString errorTextOf(Display *display, int code)
{
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace

std::optional<QString> X11GlobalHotkeys::sessionDisplay()
{
    // The platform is asked instead of just trying to connect: in a Wayland session an Xwayland
    // server may accept the connection, yet its grabs miss keys typed into native Wayland windows.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    return QString();
}

X11GlobalHotkeys::X11GlobalHotkeys(std::optional<QString> display, QObject *parent)
    : QObject(parent), _displayName(std::move(display))
{
}

bool X11GlobalHotkeys::ensureOpen()
{
    // Opened on first use: the engines of secondary windows never register a hotkey.
    if (_display || _openTried)
        return _display != nullptr;
    // Set before the attempt, so a failure is remembered and not retried for the life of this
    // object.
    _openTried = true;
    if (!_displayName)
        return false;
    _display = XOpenDisplay(_displayName->isEmpty() ? nullptr : _displayName->toLocal8Bit().constData());
    if (!_display)
        return false;
    _notifier = new QSocketNotifier(ConnectionNumber(_display), QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &X11GlobalHotkeys::readEvents);
    return true;
}

X11GlobalHotkeys::~X11GlobalHotkeys()
{
    if (!_display)
        return;
    // The notifier goes first, so that it never watches a descriptor that XCloseDisplay has
    // closed.
    delete _notifier;
    for (const Grab &grab : std::as_const(_grabs))
        release(grab);
    XCloseDisplay(_display);
}

std::optional<QString> X11GlobalHotkeys::unavailableReason() const
{
    // The cast is needed because asking may open the connection, which changes members.
    if (!const_cast<X11GlobalHotkeys *>(this)->ensureOpen())
        return QString::fromLatin1(kNoDisplay);
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> X11GlobalHotkeys::registerHotkey(engine::HotKey hotKey, Handler onPressed)
{
    co_return grab(hotKey, std::move(onPressed));
}

QCoro::Task<> X11GlobalHotkeys::unregisterAll()
{
    for (const Grab &grab : std::as_const(_grabs))
        release(grab);
    _grabs.clear();
    // Ungrab requests wait in Xlib's buffer; the sync sends them and returns once the server has
    // handled them.
    if (_display)
        XSync(_display, False);
    co_return;
}

// Returns nullopt on success and the reason for the refusal otherwise. Checks that need no grab
// come first, so those early returns leave nothing to undo.
std::optional<QString> X11GlobalHotkeys::grab(const engine::HotKey &hotKey, Handler onPressed)
{
    if (!ensureOpen())
        return QString::fromLatin1(kNoDisplay);
    std::optional<KeySym> keysym;
    if (hotKey.kind == engine::HotKeyKeyKind::logical)
        keysym = logicalKeySym(hotKey.keyId);
    else if (hotKey.kind == engine::HotKeyKeyKind::physical)
        keysym = physicalKeySym(hotKey.keyId);
    if (!keysym)
        return QStringLiteral("the key 0x%1 has no X11 key symbol").arg(hotKey.keyId, 0, 16);
    const KeyCode keycode = XKeysymToKeycode(_display, *keysym);
    // Zero must not reach XGrabKey, where it means AnyKey and would grab the whole keyboard.
    if (keycode == 0)
        return QStringLiteral("no key of this keyboard types the symbol 0x%1").arg(*keysym, 0, 16);

    Grab made;
    made.keycode = keycode;
    made.handler = std::move(onPressed);
    bool holdsCapsLock = false;
    for (HotKeyModifier modifier : hotKey.modifiers) {
        switch (modifier) {
        case HotKeyModifier::alt:
            made.modifiers |= Mod1Mask;
            break;
        case HotKeyModifier::control:
            made.modifiers |= ControlMask;
            break;
        case HotKeyModifier::shift:
            made.modifiers |= ShiftMask;
            break;
        case HotKeyModifier::meta:
            made.modifiers |= Mod4Mask;
            break;
        case HotKeyModifier::capsLock:
            made.modifiers |= LockMask;
            holdsCapsLock = true;
            break;
        case HotKeyModifier::fn:
            return QStringLiteral("the Fn key cannot be grabbed on X11");
        }
    }
    // The modifiers compared when a press arrives. Num Lock is left out, and Caps Lock too unless
    // the hotkey asks for it, so their state cannot spoil a match.
    made.relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask | (holdsCapsLock ? LockMask : 0);
    // The grab matches the exact modifier state, so Num Lock (Mod2) and Caps Lock need their own.
    const QList<unsigned> locks = holdsCapsLock ? QList<unsigned>{0, Mod2Mask}
                                                : QList<unsigned>{0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    // For Control alone (4) the variants are 4, 6, 20 and 22: plain, with Caps Lock (2), with Num
    // Lock (16) and with both.
    for (unsigned lock : locks)
        made.variants.append(made.modifiers | lock);

    const Window root = DefaultRootWindow(_display);
    // Flushes out errors of earlier requests while the previous handler is still in place, so they
    // are not taken for a refused grab.
    XSync(_display, False);
    g_grabError = 0;
    XErrorHandler previous = XSetErrorHandler(&recordGrabError);
    for (unsigned variant : std::as_const(made.variants))
        XGrabKey(_display, made.keycode, variant, root, True, GrabModeAsync, GrabModeAsync);
    // Waits for the server's answer to each grab; without it, `g_grabError` could be read before a
    // refusal arrives.
    XSync(_display, False);
    const int error = g_grabError;
    if (error != 0) {
        // Some variants may have been granted before another was refused; all are released so that
        // no half-made hotkey remains. The sync keeps any resulting error inside the temporary
        // handler.
        release(made);
        XSync(_display, False);
    }
    XSetErrorHandler(previous);
    g_grabError = 0;
    // Presses read into Xlib's queue during the syncs do not wake the socket notifier.
    QTimer::singleShot(0, this, &X11GlobalHotkeys::readEvents);
    if (error != 0)
        return QStringLiteral("the X server refused the key grab (%1)").arg(errorTextOf(_display, error));
    _grabs.append(std::move(made));
    return std::nullopt;
}

void X11GlobalHotkeys::release(const Grab &grab)
{
    const Window root = DefaultRootWindow(_display);
    for (unsigned variant : grab.variants)
        XUngrabKey(_display, grab.keycode, variant, root);
}

void X11GlobalHotkeys::readEvents()
{
    if (!_display)
        return;
    QList<Handler> pressed;
    // XNextEvent blocks on an empty queue, so XPending is checked before each read.
    while (XPending(_display) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        if (event.type != KeyPress)
            continue;
        for (const Grab &grab : std::as_const(_grabs)) {
            // With Control (4) grabbed, the relevant mask is 77. A press with Num Lock on has
            // state 20, and 20 & 77 is 4, a match; Control with Shift gives 5 and is left to
            // another grab of the same key.
            if (event.xkey.keycode == grab.keycode && (event.xkey.state & grab.relevant) == grab.modifiers)
                pressed.append(grab.handler);
        }
    }
    // Handlers run from copies after the loop, since one may register or unregister hotkeys and so
    // change `_grabs`.
    for (const Handler &handler : std::as_const(pressed)) {
        if (handler)
            handler();
    }
}

} // namespace palvero::host
