#include "host/plugins/x11_window_attention.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace palvero::host {

namespace {

void writeUrgencyHint(bool urgent, quintptr handle)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    // QApplication::alert sets the same hint but cannot clear it before the window is activated.
    XWMHints *hints = XGetWMHints(display, Window(handle));
    XWMHints fresh{};
    XWMHints *target = hints ? hints : &fresh;
    if (urgent)
        target->flags |= XUrgencyHint;
    else
        target->flags &= ~XUrgencyHint;
    XSetWMHints(display, Window(handle), target);
    XFlush(display);
    if (hints)
        XFree(hints);
}

} // namespace

X11WindowAttention::X11WindowAttention(QObject *parent, HintWriter writer)
    : QObject(parent), _write(writer ? std::move(writer) : HintWriter(&writeUrgencyHint))
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &X11WindowAttention::clearOnActivation);
}

void X11WindowAttention::flashFrame(bool flash, quintptr handle)
{
    if (handle == 0)
        return;
    if (flash)
        _marked.insert(handle);
    else
        _marked.remove(handle);
    _write(flash, handle);
}

void X11WindowAttention::clearOnActivation(QWindow *window)
{
    // Only windows marked here have a native id to ask for; others keep theirs uncreated.
    if (!window || _marked.isEmpty() || !window->handle())
        return;
    const quintptr handle = quintptr(window->winId());
    if (_marked.remove(handle))
        _write(false, handle);
}

} // namespace palvero::host
