#include "views/desktop/settings/desktop_settings_screen.h"

namespace palvero {

DesktopSettingsScreen::DesktopSettingsScreen(QString category, QWidget *parent)
    : PlaceholderPanel(QStringLiteral("DesktopSettingsScreen"), nullptr, parent), _category(std::move(category))
{
}

} // namespace palvero
