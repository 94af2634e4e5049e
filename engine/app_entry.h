#pragma once

// The one exported function of the application library, resolved by the host at run time.

#include "engine/engine_project.h"
#include "engine/plugin_registrar.h"

class QWidget;

namespace palvero::engine {

/// While the root view carries this property as true, the application has not drawn its first
/// frame yet (its start-up still runs): the host ignores the root's paints until the property
/// turns false, and then draws the frame it was waiting for.
inline constexpr const char *kRootFramePendingProperty = "palveroFramePending";

/// Everything an engine start hands to the application.
struct EngineLaunch {
    const EngineProject *project = nullptr;
    PluginRegistrar *registrar = nullptr;
};

} // namespace palvero::engine

extern "C" {
/// Runs the application's main for one engine and returns the engine's root view, which the
/// caller takes ownership of; null when the application could not start.
using PalveroEngineEntry = QWidget *(*)(const palvero::engine::EngineLaunch *launch);
}

#define PALVERO_ENGINE_ENTRY_SYMBOL "palvero_engine_run"
