#pragma once

#include "utils/afk_idle_tracker.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The push hook. There is no push service on the desktop: it only remembers that it was set up.
class PushNotifications final {
public:
    void initialize() { _initialized = true; }
    bool isInitialized() const { return _initialized; }
    /// Completes at once; nothing is registered on this platform.
    QCoro::Task<> registerDeviceTokenWithServer(std::optional<QString> tokenOverride = std::nullopt)
    {
        Q_UNUSED(tokenOverride);
        co_return;
    }

private:
    bool _initialized = false;
};

} // namespace palvero
