#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QWidget;

namespace palvero {
class EngineContext;
}

namespace palvero::screenshot {

/// Builds the named screen into `window` (already sized, not yet shown); `afterShow` runs once
/// the window is on screen, for overlays that need its final geometry.
struct Screen {
    QString name;
    std::function<void(EngineContext &, QWidget &window)> build;
    std::function<void(EngineContext &, QWidget &window)> afterShow;
    /// How long the screen settles before each picture; 0 for the tool's default.
    int settleMs = 0;
};

QList<Screen> screens();

} // namespace palvero::screenshot
