#pragma once

namespace palvero {

class ModuleRegistry;

/// The quick-punch window's texts.
void registerQuickPunchModule(ModuleRegistry &registry);

} // namespace palvero
