#include "views/desktop/company_settings/desktop_company_settings_screen.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

DesktopCompanySettingsScreen::DesktopCompanySettingsScreen(std::optional<mervane_shared::CompanyRole> companyRole, QString category, QWidget *parent)
    : QWidget(parent), _label(new QLabel(this)), _companyRole(std::move(companyRole)), _category(std::move(category))
{
    setObjectName(QStringLiteral("DesktopCompanySettingsScreen"));
    _label->setObjectName(QStringLiteral("DesktopCompanySettingsScreenLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    sync();
}

void DesktopCompanySettingsScreen::sync()
{
    const QString details = QStringLiteral("companyRole=") + (_companyRole ? mervane_shared::valueName(*_companyRole) : QStringLiteral("-")) + QStringLiteral(" ") + QStringLiteral("category=") + _category;
    _label->setText(details.isEmpty() ? QStringLiteral("DesktopCompanySettingsScreen") : QStringLiteral("DesktopCompanySettingsScreen ") + details);
}

void DesktopCompanySettingsScreen::setCategory(const QString &category)
{
    _category = category;
    sync();
}

} // namespace palvero
