#include "devserver/api_kit.h"

#include "devserver/store.h"

#include <QtCore/QDateTime>

namespace devserver {

QString ApiCall::query(const char *key) const
{
    return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

QString ApiCall::requiredQuery(const char *key) const
{
    const QString value = query(key);
    if (value.isEmpty())
        badRequest(key, "must be given in the query");
    return value;
}

void badRequest(const char *key, const char *what)
{
    throw ApiFailure(400, std::string("\"") + key + "\" " + what);
}

Json errorBody(const std::string &message)
{
    return {{"error", message}};
}

std::string str(const QString &text)
{
    return text.toStdString();
}

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(str(*text)) : Json(nullptr);
}

QString requiredText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string() || it->get_ref<const std::string &>().empty())
        badRequest(key, "must be a non-empty text");
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        badRequest(key, "must be a text");
    return QString::fromStdString(it->get<std::string>());
}

bool flag(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        badRequest(key, "must be true or false");
    return it->get<bool>();
}

QString timestamp(const Json &body, const char *key)
{
    const QString text = requiredText(body, key);
    if (!QDateTime::fromString(text, Qt::ISODateWithMs).isValid())
        badRequest(key, "must be an ISO-8601 timestamp");
    return text;
}

bool has(const Json &body, const char *key)
{
    return body.is_object() && body.contains(key);
}

Json parseStoredObject(const QByteArray &text)
{
    Json value = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    return value.is_object() ? value : Json::object();
}

QString requireMembership(Store &store, const QString &callerId, const QString &companyId)
{
    const auto role = store.roleIn(callerId, companyId);
    if (!role)
        throw ApiFailure(403, "Not a member of this company");
    return *role;
}

bool isManagerRole(const QString &role)
{
    return role == QLatin1String("owner") || role == QLatin1String("admin");
}

QString requireManager(Store &store, const QString &callerId, const QString &companyId)
{
    const QString role = requireMembership(store, callerId, companyId);
    if (!isManagerRole(role))
        throw ApiFailure(403, "Only owners and admins may do this");
    return role;
}

void requireRightOver(Store &store, const QString &callerId, const QString &companyId, const QString &userId)
{
    const QString role = requireMembership(store, callerId, companyId);
    if (userId == callerId)
        return;
    if (!isManagerRole(role))
        throw ApiFailure(403, "Not allowed to change the entries of other users");
    if (!store.roleIn(userId, companyId))
        throw ApiFailure(403, "The user is not a member of this company");
}

} // namespace devserver
