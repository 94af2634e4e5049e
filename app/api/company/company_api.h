#pragma once

#include "api/api.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace palvero {

/// The company calls of the backend. A handle on the engine's `Api`, cheap to copy; `ApiError`
/// from a request reaches the caller.
class CompanyApi final {
public:
    using FormFields = QList<std::pair<QString, QString>>;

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

    /// PUT "company/update?<fields>" with the body {}: the fields form-encoded in their order,
    /// a field with an empty value as its bare key.
    QCoro::Task<std::optional<ApiReply>> update(const FormFields &fields) const;
    /// The query `update` sends, without the "?".
    static QString updateQuery(const FormFields &fields);

    /// GET "company/email-settings?company_id=<id>", the id percent-encoded.
    QCoro::Task<std::optional<ApiReply>> emailSettings(const QString &companyId) const;
    /// PUT "company/email-settings" with the settings object.
    QCoro::Task<std::optional<ApiReply>> saveEmailSettings(Json settings) const;
    /// POST "company/email-settings/test" with the settings to try.
    QCoro::Task<std::optional<ApiReply>> testEmailSettings(Json settings) const;

    /// PUT "company/user-role" with {"company_id", "target_user_id", "role"}.
    QCoro::Task<std::optional<ApiReply>> setUserRole(const QString &companyId, const QString &userId,
                                                     const QString &role) const;
    /// PUT "company/user-note" with {"company_id", "target_user_id", "note"}.
    QCoro::Task<std::optional<ApiReply>> setUserNote(const QString &companyId, const QString &userId,
                                                     const QString &note) const;

private:
    Api *_api;
};

} // namespace palvero
