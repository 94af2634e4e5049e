#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace palvero {

class Api;

/// The company operations of the core.
class CompanyApi final {
public:
    CompanyApi() = delete;

    /// Marks the company as the user's default: PUT "company/default" with {"company_id": id}.
    /// False without a request for an empty id, and for no reply or a status other than 200.
    /// A 200 reply answers its "ok" being the boolean true, or true when the body is not a JSON
    /// object. `ApiError` from the request reaches the caller.
    static QCoro::Task<bool> setDefaultCompany(Api &api, QString companyId);
};

} // namespace palvero
