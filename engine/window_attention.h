#pragma once

// The window-attention plug-in: asks the desktop to mark a window as wanting the user (the
// taskbar button flashes or is highlighted) until the window is activated or the mark is cleared.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::WindowAttention) and register under `WindowAttention::pluginName()`.

#include <QtCore/QObject>
#include <QtCore/QString>

namespace palvero::engine {

class WindowAttention {
public:
    virtual ~WindowAttention() = default;

    static QString pluginName() { return QStringLiteral("window_attention"); }

    /// Sets (`flash`) or clears the mark on the native window `handle`. Does nothing for a
    /// handle of 0 or where the desktop has no such mark; never throws.
    virtual void flashFrame(bool flash, quintptr handle) = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::WindowAttention, "org.palvero.engine.WindowAttention/1")
