#pragma once

#include "host/platform/window_platform.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtDBus/QDBusVariant>

#include <utility>
#include <vector>

namespace palvero::host {

/// The window platform on the toolkit's screens, the desktop's colour-scheme setting (read
/// through the settings portal, never blocking) and the window manager's dark-variant hint.
class QtWindowPlatform final : public QObject, public WindowPlatform {
    Q_OBJECT
public:
    explicit QtWindowPlatform(QObject *parent = nullptr);

    int dpiNearest(QPoint logicalPoint) const override;
    double devicePixelRatioNearest(QPoint logicalPoint) const override;
    std::optional<bool> appsUseLightTheme() const override { return _appsUseLightTheme; }
    void setDarkTitleBar(QWidget *window, bool dark) override;
    void addThemeChangedListener(QObject *context, std::function<void()> listener) override;

    /// The portal's "color-scheme" value (0 no preference, 1 dark, 2 light) as the light flag.
    static std::optional<bool> lightThemeFromColorScheme(const QVariant &value);

    /// Connects to the settings portal now rather than at the first window on screen; once.
    void watchColorScheme();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void readColorScheme();
    void setColorScheme(const QVariant &value);

    std::optional<bool> _appsUseLightTheme;
    bool _watching = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> _listeners;
};

} // namespace palvero::host
