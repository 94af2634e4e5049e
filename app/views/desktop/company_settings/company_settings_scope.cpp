/*
 * Builds the objects behind one visit of the company settings and ties their lifetime to a single
 * widget. The constructor creates the view models, the organisation service and the membership
 * requests from the context, then hands references to the screen, which fills the scope without
 * margins. Those references stay valid because the destructor takes the screen down before the
 * members go.
 */
#include "views/desktop/company_settings/company_settings_scope.h"

#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "services/company/company_organization_service.h"
#include "viewmodels/company_settings/company_membership_requests.h"
#include "viewmodels/company_settings/company_organization_view_model.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

CompanySettingsScope::CompanySettingsScope(EngineContext &context, QString companyId,
                                           std::optional<mervane_shared::CompanyRole> companyRole,
                                           const QString &category, QWidget *parent)
    : QWidget(parent), _companyId(companyId.trimmed()), _companyRole(companyRole),
      _vm(std::make_unique<CompanySettingsViewModel>(context.api(), context.session(), _companyId)),
      _orgService(std::make_unique<CompanyOrganizationService>(context.api())),
      _orgVm(std::make_unique<CompanyOrganizationViewModel>(_companyId, *_orgService, context.session())),
      _requests(std::make_unique<CompanyMembershipRequests>(context.api(), context.events()))
{
    setObjectName(QStringLiteral("CompanySettingsScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new DesktopCompanySettingsScreen(context, *_vm, *_orgVm, *_requests, companyRole, category, this);
    layout->addWidget(_screen);
}

// Members are destroyed before the QWidget base deletes its children, so without the explicit
// delete the screen would outlive the view models it refers to.
CompanySettingsScope::~CompanySettingsScope()
{
    // The screen's inputs are bound to the view model's fields: it goes first.
    delete _screen;
}

} // namespace palvero
