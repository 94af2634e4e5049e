/*
 * Keeps the trimmed application name as the registration and hands the registrar a new core
 * parented to `owner`.
 */
#include "host/plugins/desktop_push_core.h"

#include "engine/plugin_registrar.h"

namespace palvero::host {

bool DesktopPushCore::registerApp(const QString &appName)
{
    // A blank name is refused and leaves an earlier registration in place.
    if (appName.trimmed().isEmpty())
        return false;
    _appName = appName.trimmed();
    return true;
}

} // namespace palvero::host

void palvero_push_core_register(palvero::engine::PluginRegistrar *registrar, QObject *owner)
{
    if (!registrar)
        return;
    registrar->registerPlugin(palvero::engine::PushCore::pluginName(), new palvero::host::DesktopPushCore(owner));
}
