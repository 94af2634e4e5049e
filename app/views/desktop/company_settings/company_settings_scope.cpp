#include "views/desktop/company_settings/company_settings_scope.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

CompanySettingsScope::CompanySettingsScope(QString companyId, std::optional<mervane_shared::CompanyRole> companyRole, QWidget * child, QWidget *parent)
    : QWidget(parent), _label(new QLabel(this)), _companyId(std::move(companyId)), _companyRole(std::move(companyRole))
{
    setObjectName(QStringLiteral("CompanySettingsScope"));
    _label->setObjectName(QStringLiteral("CompanySettingsScopeLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    if (child) {
        child->setParent(this);
        layout->addWidget(child, 1);
    }
    sync();
}

void CompanySettingsScope::sync()
{
    const QString details = QStringLiteral("companyId=") + _companyId + QStringLiteral(" ") + QStringLiteral("companyRole=") + (_companyRole ? mervane_shared::valueName(*_companyRole) : QStringLiteral("-"));
    _label->setText(details.isEmpty() ? QStringLiteral("CompanySettingsScope") : QStringLiteral("CompanySettingsScope ") + details);
}

} // namespace palvero
