#pragma once

// The screen-information plug-in: the displays and where the pointer is.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::ScreenInfo) and register under `ScreenInfo::pluginName()`.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>

namespace palvero::engine {

struct DisplayInfo {
    QString name;
    QRect geometry;
    QRect availableGeometry; ///< without task bars and docks
    double scaleFactor = 1.0;
    bool primary = false;
};

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;

    static QString pluginName() { return QStringLiteral("screen_info"); }

    /// Geometries are in logical pixels.
    virtual QList<DisplayInfo> displays() const = 0;
    virtual DisplayInfo primaryDisplay() const = 0;
    virtual QPoint cursorPosition() const = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::ScreenInfo, "org.palvero.engine.ScreenInfo/1")
