#pragma once

// The small pieces the launcher panel is made of: status dots, avatars, pills, the press layer
// under the status menu and the strip that resizes the panel.

#include "api/messenger/presence_types.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMouseEvent;
class QToolButton;

namespace palvero::chat_launcher {

QString launcherTrimmedId(const std::optional<QString> &id);
QColor statusColour(UiStatus status, const QWidget *widget);
/// The text key of the status's name.
const char *statusKey(UiStatus status);

/// A status dot: a circle of `diameter` centred in a box of `box`.
class LauncherStatusDot final : public QWidget {
public:
    LauncherStatusDot(int box, int diameter, QWidget *parent);
    void setStatus(UiStatus status);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int _diameter;
    UiStatus _status = UiStatus::online;
};

/// Clicks on it go to `onPress`; it paints nothing.
class LauncherPressLayer final : public QWidget {
public:
    LauncherPressLayer(std::function<void()> onPress, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onPress;
};

/// The left edge of the panel: horizontal drags resize it.
class LauncherResizeStrip final : public QWidget {
public:
    LauncherResizeStrip(std::function<void(double)> onDrag, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void(double)> _onDrag;
    double _lastX = 0;
};

QLabel *launcherAvatar(const QString &initials, QWidget *parent, int size = 36);
QLabel *launcherPill(int count, const QWidget *themed, QWidget *parent);
/// A flat icon button; its icon follows the theme where the panel applies its colours.
QToolButton *launcherIconButton(const QString &tip, const QString &name, QWidget *parent);

} // namespace palvero::chat_launcher
