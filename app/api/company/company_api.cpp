#include "api/company/company_api.h"

#include "utils/query_encoder.h"

namespace palvero {

namespace {

QCoro::Task<bool> putDefaultCompany(Api &api, QString companyId)
{
    if (companyId.isEmpty())
        co_return false;
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    const auto reply = co_await api.put(QStringLiteral("company/default"), std::move(body));
    if (!reply || reply->statusCode != 200)
        co_return false;
    const Json answer = reply->json();
    if (!answer.is_object())
        co_return true;
    const auto ok = answer.find("ok");
    co_return ok != answer.end() && ok->is_boolean() && ok->get<bool>();
}

} // namespace

QCoro::Task<bool> CompanyApi::setDefaultCompany(QString companyId) const
{
    // A free coroutine: the handle may go while the request runs.
    return putDefaultCompany(*_api, std::move(companyId));
}

QCoro::Task<std::optional<ApiReply>> CompanyApi::list(Api::TimeLimit limit) const
{
    return _api->get(QStringLiteral("company/list"), limit);
}

QCoro::Task<std::optional<ApiReply>> CompanyApi::users(const QString &companyId, Api::TimeLimit limit) const
{
    return _api->get(QStringLiteral("company/users?company_id=") + QueryEncoder::encode(companyId), limit);
}

} // namespace palvero
