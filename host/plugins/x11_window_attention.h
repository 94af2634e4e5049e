#pragma once

#include "engine/window_attention.h"

#include <QtCore/QObject>
#include <QtCore/QSet>

#include <functional>

class QWindow;

namespace palvero::host {

/// The urgency hint of X11 (WM_HINTS), which the desktop shows on the window's taskbar button.
/// X11 leaves clearing it to the client, so a marked window loses it when it is activated, as a
/// flash on other desktops ends when the window comes to the foreground. Nothing off X11.
class X11WindowAttention final : public QObject, public engine::WindowAttention {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::WindowAttention)
public:
    /// Sets or clears the hint on a native window.
    using HintWriter = std::function<void(bool urgent, quintptr handle)>;

    /// `writer` stands in for the X server in tests; none writes WM_HINTS on the application's display.
    explicit X11WindowAttention(QObject *parent, HintWriter writer = {});

    void flashFrame(bool flash, quintptr handle) override;

private:
    void clearOnActivation(QWindow *window);

    HintWriter _write;
    QSet<quintptr> _marked;
};

} // namespace palvero::host
