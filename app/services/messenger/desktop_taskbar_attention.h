#pragma once

#include <QtCore/QDateTime>

#include <chrono>
#include <memory>

namespace palvero::engine {
class PluginRegistrar;
}

namespace palvero {

class Clock;
class OneShotTimer;

/**
 * Flashes the main window's taskbar button for a new message while the window is shown but not
 * active. Flashes closer than the throttle keep the running one; the flash ends the stop delay
 * after the last flash that was not throttled, or at once when a message comes in while the
 * window is focused or hidden. One per main engine; every failure is silent.
 */
class DesktopTaskbarAttention final {
public:
    struct Timing {
        std::chrono::milliseconds throttle{800};
        std::chrono::milliseconds stopAfter{5000};
    };

    DesktopTaskbarAttention(engine::PluginRegistrar *registrar, const Clock &clock, Timing timing);
    DesktopTaskbarAttention(engine::PluginRegistrar *registrar, const Clock &clock)
        : DesktopTaskbarAttention(registrar, clock, Timing{})
    {
    }
    ~DesktopTaskbarAttention();

    void flashOnNewMessage();

private:
    void stopFlashing();

    engine::PluginRegistrar *_registrar;
    const Clock &_clock;
    Timing _timing;
    QDateTime _lastFlashAt;
    std::unique_ptr<OneShotTimer> _stopTimer;
};

} // namespace palvero
