#pragma once

#include "engine/window_attention.h"

#include <QtCore/QObject>

namespace palvero::host {

/// The urgency hint of X11 (WM_HINTS), which the desktop shows on the window's taskbar button
/// until the window is activated or the hint is cleared. Nothing off X11.
class X11WindowAttention final : public QObject, public engine::WindowAttention {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::WindowAttention)
public:
    explicit X11WindowAttention(QObject *parent) : QObject(parent) {}

    void flashFrame(bool flash, quintptr handle) override;
};

} // namespace palvero::host
