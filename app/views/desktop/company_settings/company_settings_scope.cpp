#include "views/desktop/company_settings/company_settings_scope.h"

namespace palvero {

CompanySettingsScope::CompanySettingsScope(QString companyId, std::optional<mervane_shared::CompanyRole> companyRole, QWidget * child, QWidget *parent)
    : PlaceholderPanel(QStringLiteral("CompanySettingsScope"), child, parent), _companyId(std::move(companyId)), _companyRole(std::move(companyRole))
{
}

} // namespace palvero
