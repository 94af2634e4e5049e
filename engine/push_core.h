#pragma once

// The push SDK's app core: only the registration of the application object.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::PushCore) and register under `PushCore::pluginName()`.

#include <QtCore/QObject>
#include <QtCore/QString>

namespace palvero::engine {

class PushCore {
public:
    virtual ~PushCore() = default;

    static QString pluginName() { return QStringLiteral("push_core"); }

    /// Registers the application object under `appName`; true once registered.
    virtual bool registerApp(const QString &appName) = 0;
    virtual bool isRegistered() const = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::PushCore, "org.palvero.engine.PushCore/1")
