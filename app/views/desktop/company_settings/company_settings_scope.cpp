#include "views/desktop/company_settings/company_settings_scope.h"

#include "global/engine_context.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

CompanySettingsScope::CompanySettingsScope(EngineContext &context, QString companyId,
                                           std::optional<mervane_shared::CompanyRole> companyRole,
                                           const QString &category, QWidget *parent)
    : QWidget(parent), _companyId(companyId.trimmed()), _companyRole(companyRole),
      _vm(std::make_unique<CompanySettingsViewModel>(context.api(), context.session(), _companyId))
{
    setObjectName(QStringLiteral("CompanySettingsScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new DesktopCompanySettingsScreen(context, *_vm, companyRole, category, this);
    layout->addWidget(_screen);
}

CompanySettingsScope::~CompanySettingsScope()
{
    // The screen's inputs are bound to the view model's fields: it goes first.
    delete _screen;
}

} // namespace palvero
