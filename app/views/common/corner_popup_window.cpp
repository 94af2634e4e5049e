/*
 * Turns the top-level window around a root widget into a small frameless tool window, then hands
 * its corner frame to the window manager.
 */
#include "views/common/corner_popup_window.h"

#include "engine/multi_window.h"

#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

namespace palvero {

namespace {
constexpr int kScreenMargin = 16;
} // namespace

void placeCornerPopupWindow(QWidget &root, engine::MultiWindow *windows, qint64 windowId, QSize size)
{
    QWidget *top = root.window();
    if (top == &root && !root.parentWidget())
        return;
    top->setAttribute(Qt::WA_ShowWithoutActivating);
    top->setWindowFlags(top->windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                        | Qt::WindowDoesNotAcceptFocus);
    const QScreen *screen = top->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // QRect::right() is left + width - 1: on the fallback area a 360x200 pop-up starts at x = 1279
    // - 360 - 16 = 903.
    const QRect frame(area.right() - size.width() - kScreenMargin, area.bottom() - size.height() - kScreenMargin,
                      size.width(), size.height());
    if (windows)
        windows->setWindowFrame(windowId, frame);
}

} // namespace palvero
