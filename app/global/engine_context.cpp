#include "global/engine_context.h"

#include "engine/plugin_registrar.h"
#include "toolkit/clock.h"

namespace palvero {

EngineContext::EngineContext(engine::PluginRegistrar *registrar, QObject *parent)
    : QObject(parent), _registrar(registrar), _clock(std::make_unique<Clock>())
{
}

EngineContext::~EngineContext() = default;

void EngineContext::setClock(std::unique_ptr<Clock> clock)
{
    _clock = clock ? std::move(clock) : std::make_unique<Clock>();
}

} // namespace palvero
