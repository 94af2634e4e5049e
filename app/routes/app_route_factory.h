#pragma once

#include "toolkit/navigator.h"

class QWidget;

namespace palvero {

class EngineContext;

/// The pages of the nested navigator of the signed-in area: the named pages that the engine's
/// modules add (`ModuleRegistry::addNavigatorPage`), such as "/" for the home dashboard.
class AppRouteFactory final {
public:
    /// The module page of the route's name, built with its arguments; none for a name no module adds.
    static QWidget *onGenerateRoute(EngineContext &context, const RouteSettings &settings);
};

} // namespace palvero
