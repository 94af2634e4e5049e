#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The away detector of the presence status; started once per process by the main engine.
class AfkIdleTracker final {
public:
    void ensureInitialized() { _initialized = true; }
    bool isInitialized() const { return _initialized; }

private:
    bool _initialized = false;
};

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
