#include "views/desktop/settings/desktop_settings_scope.h"

namespace palvero {

DesktopSettingsScope::DesktopSettingsScope(QWidget * child, QWidget *parent)
    : PlaceholderPanel(QStringLiteral("DesktopSettingsScope"), child, parent)
{
}

} // namespace palvero
