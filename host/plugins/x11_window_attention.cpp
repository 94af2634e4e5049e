#include "host/plugins/x11_window_attention.h"

#include <QtGui/QGuiApplication>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace palvero::host {

void X11WindowAttention::flashFrame(bool flash, quintptr handle)
{
    if (handle == 0)
        return;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    // QApplication::alert sets the same hint but cannot clear it before the window is activated.
    XWMHints *hints = XGetWMHints(display, Window(handle));
    XWMHints fresh{};
    XWMHints *target = hints ? hints : &fresh;
    if (flash)
        target->flags |= XUrgencyHint;
    else
        target->flags &= ~XUrgencyHint;
    XSetWMHints(display, Window(handle), target);
    XFlush(display);
    if (hints)
        XFree(hints);
}

} // namespace palvero::host
