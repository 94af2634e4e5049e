/*
 * Builds the opening balance requests and returns the task from `Api` as it is, with no status
 * check. Single records are addressed by company and balance id in the query, while a save carries
 * its data in the body.
 */
#include "api/accounting/opening_balances/opening_balances_api.h"

#include "utils/query_encoder.h"

namespace palvero {

namespace opening_balances_api_local {

// Used by get and delete alike, so a changed key name here affects both requests.
QueryEncoder::Params balanceQuery(const QString &companyId, const QString &id)
{
    return {{QStringLiteral("company_id"), companyId}, {QStringLiteral("opening_balance_id"), id}};
}

} // namespace opening_balances_api_local

QCoro::Task<std::optional<ApiReply>> OpeningBalancesApi::list(QString companyId) const
{
    const QueryEncoder::Params query{{QStringLiteral("company_id"), companyId}};
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/opening-balances/list"), query));
}

QCoro::Task<std::optional<ApiReply>> OpeningBalancesApi::get(QString companyId, QString id) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/opening-balances/get"),
                                             opening_balances_api_local::balanceQuery(companyId, id)));
}

QCoro::Task<std::optional<ApiReply>> OpeningBalancesApi::upsert(Json body) const
{
    // One request covers new and existing balances. Nothing is added to the body, so the caller
    // must put the company id in it.
    return _api->post(QStringLiteral("accounting/opening-balances/upsert"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> OpeningBalancesApi::remove(QString companyId, QString id) const
{
    return _api->del(QueryEncoder::withQuery(QStringLiteral("accounting/opening-balances/delete"),
                                             opening_balances_api_local::balanceQuery(companyId, id)));
}

} // namespace palvero
