/*
 * Sends the company requests through the shared `Api`, with ids and form fields encoded into the
 * query or placed in a JSON body. The request methods hand back the task of `Api` with the reply
 * unread, except `setDefaultCompany`, which starts a coroutine that reduces the reply to a bool.
 */
#include "api/company/company_api.h"

#include "utils/query_encoder.h"

namespace palvero {

namespace {

// The id is taken by value so that the coroutine frame owns it during the wait; `api` is only
// borrowed and must outlive the task.
QCoro::Task<bool> putDefaultCompany(Api &api, QString companyId)
{
    if (companyId.isEmpty())
        co_return false;
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    const auto reply = co_await api.put(QStringLiteral("company/default"), std::move(body));
    if (!reply || reply->statusCode != 200)
        co_return false;
    const Json &answer = reply->json();
    if (!answer.is_object())
        co_return true;
    // An object has to confirm the change itself: {"ok": true} gives true, while {} and {"ok": 1}
    // give false. The type is tested first because `get<bool>()` throws on a value that is no
    // boolean.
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

QString CompanyApi::updateQuery(const FormFields &fields)
{
    // The fields ("name", "Acme") and ("note", "") give "name=Acme&note".
    QString out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty())
            out += u'&';
        // Key and value are encoded before they are joined, so that an "&" or "=" inside them is
        // not read as a separator.
        out += QueryEncoder::encode(key, QueryEncoder::Style::Form);
        if (!value.isEmpty())
            out += u'=' + QueryEncoder::encode(value, QueryEncoder::Style::Form);
    }
    return out;
}

QCoro::Task<std::optional<ApiReply>> CompanyApi::update(const FormFields &fields) const
{
    return _api->put(QStringLiteral("company/update?") + updateQuery(fields), Json::object());
}

QCoro::Task<std::optional<ApiReply>> CompanyApi::emailSettings(const QString &companyId) const
{
    return _api->get(QStringLiteral("company/email-settings?company_id=") + QueryEncoder::encode(companyId));
}

QCoro::Task<std::optional<ApiReply>> CompanyApi::saveEmailSettings(Json settings) const
{
    return _api->put(QStringLiteral("company/email-settings"), std::move(settings));
}

QCoro::Task<std::optional<ApiReply>> CompanyApi::testEmailSettings(Json settings) const
{
    return _api->post(QStringLiteral("company/email-settings/test"), std::move(settings));
}

QCoro::Task<std::optional<ApiReply>> CompanyApi::setUserRole(const QString &companyId, const QString &userId,
                                                             const QString &role) const
{
    // A brace list made up of pairs that start with a string becomes a JSON object, not an array.
    return _api->put(QStringLiteral("company/user-role"), Json{{"company_id", companyId.toStdString()},
                                                               {"target_user_id", userId.toStdString()},
                                                               {"role", role.toStdString()}});
}

QCoro::Task<std::optional<ApiReply>> CompanyApi::setUserNote(const QString &companyId, const QString &userId,
                                                             const QString &note) const
{
    return _api->put(QStringLiteral("company/user-note"), Json{{"company_id", companyId.toStdString()},
                                                               {"target_user_id", userId.toStdString()},
                                                               {"note", note.toStdString()}});
}

} // namespace palvero
