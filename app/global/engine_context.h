#pragma once

#include <QtCore/QObject>

#include <memory>

namespace palvero::engine {
class PluginRegistrar;
}

namespace palvero {

class Clock;

/// One engine's globals. Every window's engine owns one; services and view models take what
/// they need from it at construction. Nothing of the app lives in a C++ global.
class EngineContext final : public QObject {
    Q_OBJECT
public:
    explicit EngineContext(engine::PluginRegistrar *registrar, QObject *parent = nullptr);
    ~EngineContext() override;

    engine::PluginRegistrar *registrar() const { return _registrar; }

    const Clock &clock() const { return *_clock; }
    void setClock(std::unique_ptr<Clock> clock);

private:
    engine::PluginRegistrar *_registrar;
    std::unique_ptr<Clock> _clock;
};

} // namespace palvero
