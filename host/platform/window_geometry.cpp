/*
 * Converts between logical, physical and device-independent pixels with plain arithmetic and no
 * state.
 */
#include "host/platform/window_geometry.h"

#include <QtCore/QtMath>

namespace palvero::host {

double scaleForDpi(int dpi)
{
    return dpi / 96.0;
}

QRect scaledWindowRect(QPoint logicalOrigin, QSize logicalSize, double scale)
{
    // At scale 1.25, 101 becomes 126 (from 126.25) and -101 becomes -126.
    auto scaled = [scale](int value) { return int(value * scale); }; // truncates toward zero
    return {scaled(logicalOrigin.x()), scaled(logicalOrigin.y()), scaled(logicalSize.width()),
            scaled(logicalSize.height())};
}

QRect toDeviceIndependent(const QRect &physical, double devicePixelRatio)
{
    // Avoids a division by zero; such a ratio leaves the rectangle unchanged.
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1;
    auto down = [devicePixelRatio](int value) { return qRound(value / devicePixelRatio); };
    return {down(physical.x()), down(physical.y()), down(physical.width()), down(physical.height())};
}

} // namespace palvero::host
