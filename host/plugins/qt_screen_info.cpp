/*
 * Reports the screens and the cursor position by asking Qt at each call, so nothing is cached and
 * a changed screen setup shows in the next answer. Both screen queries share describe().
 */
#include "host/plugins/qt_screen_info.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace palvero::host {

namespace {

engine::DisplayInfo describe(const QScreen *screen)
{
    engine::DisplayInfo info;
    // Qt has no primary screen when no screen is connected; the caller then gets a
    // default-constructed description.
    if (!screen)
        return info;
    info.name = screen->name();
    info.geometry = screen->geometry();
    info.availableGeometry = screen->availableGeometry();
    info.scaleFactor = screen->devicePixelRatio();
    info.primary = screen == QGuiApplication::primaryScreen();
    return info;
}

} // namespace

QList<engine::DisplayInfo> QtScreenInfo::displays() const
{
    QList<engine::DisplayInfo> result;
    for (const QScreen *screen : QGuiApplication::screens())
        result.append(describe(screen));
    return result;
}

engine::DisplayInfo QtScreenInfo::primaryDisplay() const
{
    return describe(QGuiApplication::primaryScreen());
}

QPoint QtScreenInfo::cursorPosition() const
{
    return QCursor::pos();
}

} // namespace palvero::host
