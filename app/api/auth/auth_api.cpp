/*
 * Builds the path and body of each sign-in request and hands back the task of `Api` directly; no
 * method here is a coroutine, so none reads its reference arguments after it has returned.
 */
#include "api/auth/auth_api.h"

namespace palvero {

QCoro::Task<std::optional<ApiReply>> AuthApi::signIn(const QString &email, const QString &password,
                                                     Api::TimeLimit limit) const
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    return _api->post(QStringLiteral("auth/login"), std::move(body), limit);
}

QCoro::Task<std::optional<ApiReply>> AuthApi::me(Api::TimeLimit limit) const
{
    return _api->get(QStringLiteral("auth/me"), limit);
}

QCoro::Task<std::optional<ApiReply>> AuthApi::completeOnboarding(Api::TimeLimit limit) const
{
    return _api->put(QStringLiteral("user/onboarding/complete"), Json::object(), limit);
}

} // namespace palvero
