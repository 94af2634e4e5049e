#pragma once

#include <QtCore/QPoint>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace palvero::host {

/// The system calls behind the window base class: monitor DPI and the title-bar theme.
class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;

    /// DPI of the monitor nearest to a point given in logical pixels (96 at 100 %).
    virtual int dpiNearest(QPoint logicalPoint) const = 0;
    /// The toolkit's own device pixel ratio on that monitor.
    virtual double devicePixelRatioNearest(QPoint logicalPoint) const = 0;
    /// The desktop's "apps use the light theme" value; none while it cannot be read.
    virtual std::optional<bool> appsUseLightTheme() const = 0;
    virtual void setDarkTitleBar(QWidget *window, bool dark) = 0;
    /// Calls `listener` whenever the desktop's light/dark preference changed, for as long as
    /// `context` lives.
    virtual void addThemeChangedListener(QObject *context, std::function<void()> listener) = 0;
};

/// Sets the window's title bar dark when the desktop says apps do not use the light theme;
/// changes nothing while the preference cannot be read.
void ApplyTitleBarTheme(WindowPlatform &platform, QWidget *window);

} // namespace palvero::host
