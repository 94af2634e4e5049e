#pragma once

#include "engine/push_core.h"

#include <QtCore/QObject>

namespace palvero::engine {
class PluginRegistrar;
}

namespace palvero::host {

/// The push SDK's app core: keeps the registration of the application object and nothing else.
class DesktopPushCore final : public QObject, public engine::PushCore {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::PushCore)
public:
    using QObject::QObject;

    bool registerApp(const QString &appName) override;
    bool isRegistered() const override { return !_appName.isEmpty(); }

private:
    QString _appName;
};

} // namespace palvero::host

/// The push core's registration entry, exported by the host program; `owner` keeps the plug-in.
extern "C" Q_DECL_EXPORT void palvero_push_core_register(palvero::engine::PluginRegistrar *registrar,
                                                         QObject *owner);
