#include "api/company/company_api.h"

#include "api/api.h"

namespace palvero {

QCoro::Task<bool> CompanyApi::setDefaultCompany(Api &api, QString companyId)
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

} // namespace palvero
