#include "global/engine_context.h"

#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/event_dispatcher.h"
#include "global/session_state.h"
#include "toolkit/clock.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"

namespace palvero {

EngineContext::EngineContext(engine::PluginRegistrar *registrar, QObject *parent)
    : QObject(parent), _registrar(registrar), _clock(std::make_unique<Clock>()),
      _dataDirs(std::make_unique<AppDataDirs>())
{
    _log = std::make_unique<SessionLog>([this] { return _clock->now(); });
    _events = std::make_unique<EventDispatcher>();
    _session = std::make_unique<SessionState>();
}

EngineContext::~EngineContext() = default;

WindowsSharedPreferencesStore &EngineContext::preferences()
{
    if (!_preferences)
        _preferences = std::make_unique<WindowsSharedPreferencesStore>(*_dataDirs);
    return *_preferences;
}

AppSettings &EngineContext::settings()
{
    if (!_settings)
        _settings = std::make_unique<AppSettings>(*this);
    return *_settings;
}

void EngineContext::setClock(std::unique_ptr<Clock> clock)
{
    _clock = clock ? std::move(clock) : std::make_unique<Clock>();
}

} // namespace palvero
