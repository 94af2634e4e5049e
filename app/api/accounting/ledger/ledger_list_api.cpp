/*
 * Serves several kinds of ledger records with one set of requests, the differences being held as
 * data in `LedgerListEndpoints`. A method builds its path from the area and its body from the
 * configured keys, starts the request on `Api` and passes the pending reply to `expectStatus`,
 * which yields the reply or throws. Only `listReply` skips that check. The `Api` is held by
 * reference and must outlive this object.
 */
#include "api/accounting/ledger/ledger_list_api.h"

#include "api/accounting/accounting_request.h"
#include "api/api.h"

namespace palvero {

namespace {

// The starting body of the POST and PUT requests here and of the body form of delete; callers add
// their own keys to it.
Json ledgerChangeBody(const QString &companyId)
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    return body;
}

} // namespace

QString LedgerListEndpoints::path(const QString &operation) const
{
    // With area "ledger-accounts" and operation "set-active" this gives
    // "accounting/ledger-accounts/set-active".
    return QStringLiteral("accounting/") + area + u'/' + operation;
}

LedgerListEndpoints journalsEndpoints()
{
    // The four texts fill area, list key, record key and id key by position. The remaining fields
    // keep their defaults: delete by query, no extra list pairs and the "include_inactive" filter.
    return {QStringLiteral("journals"), QStringLiteral("journals"), QStringLiteral("journal"),
            QStringLiteral("journal_id")};
}

LedgerListEndpoints ledgerAccountsEndpoints()
{
    return {QStringLiteral("ledger-accounts"), QStringLiteral("ledger_accounts"), QStringLiteral("ledger_account"),
            QStringLiteral("ledger_account_id")};
}

LedgerListApi::LedgerListApi(Api &api, LedgerListEndpoints endpoints) : _api(api), _endpoints(std::move(endpoints)) {}

QCoro::Task<ApiReply> LedgerListApi::list(QString companyId, bool includeInactive)
{
    // Shares the request with `listReply`, so the checked and unchecked variants cannot drift
    // apart.
    auto request = listReply(std::move(companyId), includeInactive);
    co_return co_await expectStatus(std::move(request));
}

QCoro::Task<std::optional<ApiReply>> LedgerListApi::listReply(QString companyId, bool includeInactive)
{
    QueryEncoder::Params query{{QStringLiteral("company_id"), companyId}};
    // With an empty filter key, `includeInactive` has no effect on the request.
    if (!_endpoints.filterKey.isEmpty())
        query.append({_endpoints.filterKey, includeInactive ? QStringLiteral("true") : QStringLiteral("false")});
    query.append(_endpoints.extraListQuery);
    return _api.get(QueryEncoder::withQuery(_endpoints.path(QStringLiteral("list")), query));
}

QCoro::Task<ApiReply> LedgerListApi::post(QString operation, QString companyId, Json extra)
{
    Json body = ledgerChangeBody(companyId);
    // Extra keys are written last, so one named "company_id" would replace the value set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body[it.key()] = *it;
    auto request = _api.post(_endpoints.path(operation), std::move(body));
    co_return co_await expectStatus(std::move(request));
}

QCoro::Task<ApiReply> LedgerListApi::postRecordStep(QString operation, QString companyId, QString id, Json extra)
{
    Json body = ledgerChangeBody(companyId);
    // The id is set before the extras are merged, so an extra under the same id key wins.
    body[_endpoints.idKey.toStdString()] = id.toStdString();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body[it.key()] = *it;
    auto request = _api.post(_endpoints.path(operation), std::move(body));
    co_return co_await expectStatus(std::move(request));
}

QCoro::Task<ApiReply> LedgerListApi::create(QString companyId, Json record)
{
    Json body = ledgerChangeBody(companyId);
    body[_endpoints.recordKey.toStdString()] = std::move(record);
    auto request = _api.post(_endpoints.path(QStringLiteral("create")), std::move(body));
    co_return co_await expectStatus(std::move(request));
}

QCoro::Task<ApiReply> LedgerListApi::update(QString companyId, Json id, Json record)
{
    Json body = ledgerChangeBody(companyId);
    // The id is taken as JSON and passed on with its type kept, so a null stays null; the other
    // methods here take it as text.
    body[_endpoints.idKey.toStdString()] = std::move(id);
    body[_endpoints.recordKey.toStdString()] = std::move(record);
    auto request = _api.put(_endpoints.path(QStringLiteral("update")), std::move(body));
    co_return co_await expectStatus(std::move(request));
}

QCoro::Task<ApiReply> LedgerListApi::setActive(QString companyId, QString id, bool active)
{
    Json body = ledgerChangeBody(companyId);
    body[_endpoints.idKey.toStdString()] = id.toStdString();
    // Goes out as a JSON boolean, unlike the list filter, which is the text "true" or "false".
    body["active"] = active;
    auto request = _api.post(_endpoints.path(QStringLiteral("set-active")), std::move(body));
    co_return co_await expectStatus(std::move(request));
}

QCoro::Task<ApiReply> LedgerListApi::setDefault(QString companyId, QString id)
{
    Json body = ledgerChangeBody(companyId);
    body[_endpoints.idKey.toStdString()] = id.toStdString();
    auto request = _api.post(_endpoints.path(QStringLiteral("set-default")), std::move(body));
    co_return co_await expectStatus(std::move(request));
}

QCoro::Task<ApiReply> LedgerListApi::remove(QString companyId, QString id)
{
    const QString path = _endpoints.path(QStringLiteral("delete"));
    // The endpoints decide where the ids travel. In the body form the path carries no query; in
    // the query form the ids are in the path and the body is an empty object.
    if (_endpoints.deleteForm == LedgerListEndpoints::DeleteForm::body) {
        Json body = ledgerChangeBody(companyId);
        body[_endpoints.idKey.toStdString()] = id.toStdString();
        auto request = _api.del(path, std::move(body));
        co_return co_await expectStatus(std::move(request));
    }
    const QueryEncoder::Params query{{QStringLiteral("company_id"), companyId}, {_endpoints.idKey, id}};
    auto request = _api.del(QueryEncoder::withQuery(path, query), Json::object());
    co_return co_await expectStatus(std::move(request));
}

} // namespace palvero
