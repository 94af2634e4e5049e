#pragma once

#include "toolkit/navigator.h"

class QWidget;

namespace palvero {

class EngineContext;
class SessionState;

/// Whether the session's user may open the company settings of the company: its role there is
/// owner or admin. The role is taken from the session's own company list, never from the caller.
bool mayOpenCompanySettings(const SessionState &session, const QString &companyId);
/// The page shown in place of company settings the user may not open.
QWidget *companySettingsRefusedPage();

/// The pages of the nested navigator of the signed-in area.
class AppRouteFactory final {
public:
    /// "/": the home dashboard (a progress indicator while nobody is signed in);
    /// "/company-settings" and "/mobile/company-settings": the company settings of the
    /// arguments' "companyId" and "companyRole" for an owner or admin of that company, else a
    /// refusal; none for any other name.
    static QWidget *onGenerateRoute(EngineContext &context, const RouteSettings &settings);
};

} // namespace palvero
