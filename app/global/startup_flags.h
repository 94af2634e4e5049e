#pragma once

namespace palvero {

/// The start-up decision of the main engine; all false when the decision fails.
struct StartupFlags final {
    bool autostart = false;
    bool startHiddenToTray = false;
    bool autoLogin = false;
};

} // namespace palvero
