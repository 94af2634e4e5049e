#pragma once

// The one exported function of the application library, resolved by the host at run time.

#include "engine/engine_project.h"
#include "engine/plugin_registrar.h"

class QWidget;

namespace palvero::engine {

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
