#pragma once

#include <thread>

namespace palvero::host {

/// Reads the system's font configuration on a thread of its own while the application's start-up
/// sequence runs; the first text laid out would otherwise read it on the GUI thread, before the
/// first frame. Nothing but the time is observable: it is the process-wide configuration that
/// the toolkit reads anyway. Started while the toolkit still connects to the display and loads
/// the libraries, it slowed both down more than it saved.
class FontConfigurationWarmup final {
public:
    FontConfigurationWarmup();
    ~FontConfigurationWarmup();
    FontConfigurationWarmup(const FontConfigurationWarmup &) = delete;
    FontConfigurationWarmup &operator=(const FontConfigurationWarmup &) = delete;

private:
    std::thread _thread;
};

} // namespace palvero::host
