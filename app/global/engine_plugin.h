#pragma once

#include "engine/plugin_registrar.h"
#include "global/engine_context.h"

namespace palvero {

/// The engine's plug-in of interface `T` (registered under `T::pluginName()`); none when the
/// engine has no registrar or no such plug-in.
template <typename T>
T *enginePlugin(const EngineContext &context)
{
    engine::PluginRegistrar *registrar = context.registrar();
    return registrar ? registrar->plugin<T>(T::pluginName()) : nullptr;
}

} // namespace palvero
