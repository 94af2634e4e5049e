#pragma once

#include "api/api_reply.h"
#include "mervane_shared/json.h"
#include "utils/query_encoder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace palvero {

class Api;

/// Where one kind of ledger list record lives: "accounting/<area>/…", the key of the list in
/// the list reply, of the record in create and update bodies, and of its id in bodies and queries.
struct LedgerListEndpoints {
    enum class DeleteForm {
        /// DELETE ".../delete?company_id=…&<id key>=…" with {}.
        query,
        /// DELETE ".../delete" with {"company_id", <id key>}.
        body,
    };

    QString area;
    QString listKey;
    QString recordKey;
    QString idKey;
    DeleteForm deleteForm = DeleteForm::query;
    /// Keys after "include_inactive" in the list query (a limit).
    QueryEncoder::Params extraListQuery = {};
    /// The list query's filter flag; empty: the list takes none.
    QString filterKey = QStringLiteral("include_inactive");

    /// "accounting/<area>/<operation>".
    QString path(const QString &operation) const;
};

LedgerListEndpoints journalsEndpoints();
LedgerListEndpoints ledgerAccountsEndpoints();

/**
 * The requests of a ledger list page. Each answers the reply when its status is 200 and throws
 * `AccountingRequestError` otherwise ("No response", "HTTP <status>: <body>"); transport errors
 * pass through. Query values are percent-encoded.
 */
class LedgerListApi final {
public:
    LedgerListApi(Api &api, LedgerListEndpoints endpoints);

    const LedgerListEndpoints &endpoints() const { return _endpoints; }

    /// GET ".../list?company_id=…&include_inactive=true|false" and the extra keys.
    QCoro::Task<ApiReply> list(QString companyId, bool includeInactive);
    /// The same request, its reply unchecked (none when none came).
    QCoro::Task<std::optional<ApiReply>> listReply(QString companyId, bool includeInactive);
    /// POST ".../<operation>" with {"company_id", then the keys of `extra`}.
    QCoro::Task<ApiReply> post(QString operation, QString companyId, Json extra);
    /// POST ".../create" with {"company_id", <record key>}.
    QCoro::Task<ApiReply> create(QString companyId, Json record);
    /// PUT ".../update" with {"company_id", <id key>: `id` (null for a record without one), <record key>}.
    QCoro::Task<ApiReply> update(QString companyId, Json id, Json record);
    /// POST ".../set-active" with {"company_id", <id key>, "active"}.
    QCoro::Task<ApiReply> setActive(QString companyId, QString id, bool active);
    /// POST ".../set-default" with {"company_id", <id key>}.
    QCoro::Task<ApiReply> setDefault(QString companyId, QString id);
    /// DELETE ".../delete" in the endpoints' form.
    QCoro::Task<ApiReply> remove(QString companyId, QString id);
    /// POST ".../<operation>" with {"company_id", <id key>, then the keys of `extra`}: a page's
    /// own step beyond the pattern (an asset's disposal).
    QCoro::Task<ApiReply> postRecordStep(QString operation, QString companyId, QString id, Json extra);

private:
    Api &_api;
    LedgerListEndpoints _endpoints;
};

} // namespace palvero
