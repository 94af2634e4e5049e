#include "views/desktop/company_settings/desktop_company_settings_screen.h"

namespace palvero {

DesktopCompanySettingsScreen::DesktopCompanySettingsScreen(std::optional<mervane_shared::CompanyRole> companyRole, QString category, QWidget *parent)
    : PlaceholderPanel(QStringLiteral("DesktopCompanySettingsScreen"), nullptr, parent), _companyRole(std::move(companyRole)), _category(std::move(category))
{
}

void DesktopCompanySettingsScreen::setCategory(const QString &category)
{
    _category = category;
}

} // namespace palvero
