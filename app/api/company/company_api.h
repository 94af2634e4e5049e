#pragma once

#include "api/api.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The company calls of the backend. A handle on the engine's `Api`, cheap to copy; `ApiError`
/// from a request reaches the caller.
class CompanyApi final {
public:
    explicit CompanyApi(Api &api) : _api(&api) {}

    /// Marks the company as the user's default: PUT "company/default" with {"company_id": id}.
    /// False without a request for an empty id, and for no reply or a status other than 200.
    /// A 200 reply answers its "ok" being the boolean true, or true when the body is not a JSON
    /// object.
    QCoro::Task<bool> setDefaultCompany(QString companyId) const;
    /// GET "company/list": the user's companies, the reply as it came.
    QCoro::Task<std::optional<ApiReply>> list(Api::TimeLimit limit = std::nullopt) const;
    /// GET "company/users?company_id=<id>", the id percent-encoded: the company's members, the
    /// reply as it came.
    QCoro::Task<std::optional<ApiReply>> users(const QString &companyId, Api::TimeLimit limit = std::nullopt) const;

private:
    Api *_api;
};

} // namespace palvero
