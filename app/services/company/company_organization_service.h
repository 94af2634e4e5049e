#pragma once

#include "api/company/company_organization_api.h"

namespace palvero {

class Api;

/// What the company settings scope hands to the organisation view model: stateless, it only
/// carries the backend client of departments and locations.
class CompanyOrganizationService final {
public:
    explicit CompanyOrganizationService(Api &api) : _api(api) {}

    const CompanyOrganizationApi &api() const { return _api; }

private:
    CompanyOrganizationApi _api;
};

} // namespace palvero
