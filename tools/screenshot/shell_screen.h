#pragma once

class QWidget;

namespace palvero {
class EngineContext;
}

namespace palvero::screenshot {

/// The home page of a signed-in member of two companies with all five tiles enabled.
void buildShellScreen(EngineContext &context, QWidget &window);

} // namespace palvero::screenshot
