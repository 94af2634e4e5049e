#pragma once

namespace palvero::host {

class EngineViewController;
class MultiWindowHub;

/// Registers the fourteen native plug-ins on the engine's registrar, in their fixed order;
/// the engine owns them.
void RegisterPlugInsOnEngine(EngineViewController &controller, MultiWindowHub &windows);

} // namespace palvero::host
