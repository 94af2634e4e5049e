#include "services/company/company_service.h"

#include "api/company/company_api.h"

namespace palvero {

QCoro::Task<bool> CompanyService::setDefaultCompany(QString companyId)
{
    return CompanyApi::setDefaultCompany(_api, std::move(companyId));
}

} // namespace palvero
