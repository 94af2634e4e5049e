#include "views/desktop/profile/desktop_profile_screen.h"

namespace palvero {

DesktopProfileScreen::DesktopProfileScreen(QString category, QWidget *parent)
    : PlaceholderPanel(QStringLiteral("DesktopProfileScreen"), nullptr, parent), _category(std::move(category))
{
}

} // namespace palvero
