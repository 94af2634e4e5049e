/*
 * Declares the engine's window interface on top of the controller's host window. The object keeps
 * no window pointer, only the controller to ask for one, the close-prevention flag and the
 * listener told of a refused close.
 */
#pragma once

#include "engine/window_manager.h"

#include <QtCore/QObject>

namespace palvero::host {

class EngineViewController;

/// The engine's own top-level window.
class QtWindowManager final : public QObject, public engine::WindowManager {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::WindowManager)
public:
    explicit QtWindowManager(EngineViewController &controller);

    // Nothing to prepare: the window is looked up at each call.
    void ensureInitialized() override {}
    void show() override;
    void hide() override;
    bool isVisible() const override;
    void focus() override;
    bool isMinimized() const override;
    void restore() override;
    void setAlwaysOnTop(bool onTop) override;
    bool isAlwaysOnTop() const override;
    void setPreventClose(bool prevent) override { _preventClose = prevent; }
    bool isPreventClose() const override { return _preventClose; }
    // Called only for closes refused while prevention is on; an empty listener switches the notice
    // off.
    void setCloseListener(CloseListener listener) override { _closeListener = std::move(listener); }
    void destroy() override;
    bool hasFocus() const override;
    quintptr nativeHandle() const override;

private:
    bool handleWindowEvent(QEvent *event);

    // Also this object's QObject parent, which deletes it.
    EngineViewController &_controller;
    bool _preventClose = false;
    CloseListener _closeListener;
};

} // namespace palvero::host
