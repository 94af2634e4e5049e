/*
 * Passes the change of default company to a CompanyApi made for that call.
 */
#include "services/company/company_service.h"

#include "api/company/company_api.h"

namespace palvero {

QCoro::Task<bool> CompanyService::setDefaultCompany(QString companyId)
{
    return CompanyApi(_api).setDefaultCompany(std::move(companyId));
}

} // namespace palvero
