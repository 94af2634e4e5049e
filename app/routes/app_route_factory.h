#pragma once

#include "toolkit/navigator.h"

class QWidget;

namespace palvero {

class EngineContext;

/// The pages of the nested navigator of the signed-in area.
class AppRouteFactory final {
public:
    /// "/": the home dashboard (a progress indicator while nobody is signed in);
    /// "/company-settings" and "/mobile/company-settings": the company settings of the
    /// arguments' "companyId" and "companyRole"; none for any other name.
    static QWidget *onGenerateRoute(EngineContext &context, const RouteSettings &settings);
};

} // namespace palvero
