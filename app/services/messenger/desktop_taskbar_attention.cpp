#include "services/messenger/desktop_taskbar_attention.h"

#include "engine/plugin_registrar.h"
#include "engine/window_attention.h"
#include "engine/window_manager.h"
#include "toolkit/clock.h"

namespace palvero {

namespace {

engine::WindowManager *windowManagerOf(engine::PluginRegistrar *registrar)
{
    return registrar ? registrar->plugin<engine::WindowManager>(engine::WindowManager::pluginName()) : nullptr;
}

void flashFrame(engine::PluginRegistrar *registrar, bool flash, quintptr handle)
{
    if (handle == 0 || !registrar)
        return;
    if (auto *attention = registrar->plugin<engine::WindowAttention>(engine::WindowAttention::pluginName()))
        attention->flashFrame(flash, handle);
}

} // namespace

DesktopTaskbarAttention::DesktopTaskbarAttention(engine::PluginRegistrar *registrar, const Clock &clock, Timing timing)
    : _registrar(registrar), _clock(clock), _timing(timing), _stopTimer(clock.createTimer())
{
}

DesktopTaskbarAttention::~DesktopTaskbarAttention() = default;

void DesktopTaskbarAttention::flashOnNewMessage()
{
    engine::WindowManager *window = windowManagerOf(_registrar);
    if (!window)
        return;
    if (!window->isVisible() || window->hasFocus()) {
        _stopTimer->cancel();
        stopFlashing();
        return;
    }
    const QDateTime now = _clock.now();
    if (_lastFlashAt.isValid() && _lastFlashAt.msecsTo(now) < _timing.throttle.count())
        return;
    // Set before the handle is asked for, so a second message in the throttle never flashes twice.
    _lastFlashAt = now;
    flashFrame(_registrar, true, window->nativeHandle());
    _stopTimer->start(_timing.stopAfter, [this] { stopFlashing(); });
}

void DesktopTaskbarAttention::stopFlashing()
{
    if (engine::WindowManager *window = windowManagerOf(_registrar))
        flashFrame(_registrar, false, window->nativeHandle());
}

} // namespace palvero
