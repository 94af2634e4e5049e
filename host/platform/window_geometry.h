#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>

namespace palvero::host {

/// The scale of a monitor: its DPI divided by 96.
double scaleForDpi(int dpi);

/// Origin and size in logical pixels multiplied by `scale`, each truncated toward zero: the
/// window rectangle in physical pixels.
QRect scaledWindowRect(QPoint logicalOrigin, QSize logicalSize, double scale);

/// A physical rectangle in the toolkit's device-independent pixels for a screen whose own
/// device pixel ratio is `devicePixelRatio`.
QRect toDeviceIndependent(const QRect &physical, double devicePixelRatio);

} // namespace palvero::host
