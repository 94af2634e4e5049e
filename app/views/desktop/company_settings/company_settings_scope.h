#pragma once

#include "mervane_shared/models/company_role.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace palvero {

class CompanyMembershipRequests;
class CompanyOrganizationService;
class CompanyOrganizationViewModel;
class CompanySettingsViewModel;
class DesktopCompanySettingsScreen;
class EngineContext;

/// Makes the company settings' view model for one visit of the screen and hosts the screen;
/// both live as long as the scope, whatever category the route names meanwhile.
class CompanySettingsScope final : public QWidget {
    Q_OBJECT
public:
    CompanySettingsScope(EngineContext &context, QString companyId,
                         std::optional<mervane_shared::CompanyRole> companyRole, const QString &category,
                         QWidget *parent = nullptr);
    ~CompanySettingsScope() override;

    const QString &companyId() const { return _companyId; }
    const std::optional<mervane_shared::CompanyRole> &companyRole() const { return _companyRole; }
    CompanySettingsViewModel &viewModel() const { return *_vm; }
    CompanyOrganizationViewModel &organizationViewModel() const { return *_orgVm; }
    CompanyMembershipRequests &membershipRequests() const { return *_requests; }
    DesktopCompanySettingsScreen *screen() const { return _screen; }

private:
    QString _companyId;
    std::optional<mervane_shared::CompanyRole> _companyRole;
    std::unique_ptr<CompanySettingsViewModel> _vm;
    std::unique_ptr<CompanyOrganizationService> _orgService;
    std::unique_ptr<CompanyOrganizationViewModel> _orgVm;
    std::unique_ptr<CompanyMembershipRequests> _requests;
    DesktopCompanySettingsScreen *_screen;
};

} // namespace palvero
