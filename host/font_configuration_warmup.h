#pragma once

#include <thread>

namespace palvero::host {

/// Reads the system's font configuration on a thread of its own while the toolkit connects to
/// the display; the first text laid out would otherwise read it on the GUI thread, before the
/// first frame. Nothing but the time is observable: it is the process-wide configuration that
/// the toolkit reads anyway.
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
