/*
 * Supplies the relative paths, query strings and key names for bank reconciliations and SEPA
 * batches, without sending anything. The two filtered lists share one helper, so they treat the
 * account filter alike and differ in path and limit. Calls that carry their data in the body get a
 * bare path. The SEPA functions return whole endpoint descriptions, filled by position.
 */
#include "api/accounting/banking/banking_endpoints.h"

namespace palvero {

namespace banking_endpoints_local {

// Builds the parameters in a fixed order: company, optional account, limit. With company "c1",
// filter " a7 " and limit "100" the result is company_id=c1, payment_account_id=a7, limit=100.
QueryEncoder::Params filteredQuery(const QString &companyId, const std::optional<QString> &accountFilter, const char *limit)
{
    QueryEncoder::Params query{{QStringLiteral("company_id"), companyId}};
    // A missing filter, an empty one and one of blanks only all end up empty here, which means no
    // restriction to an account.
    const QString account = accountFilter.value_or(QString()).trimmed();
    if (!account.isEmpty())
        query.append({QStringLiteral("payment_account_id"), account});
    query.append({QStringLiteral("limit"), QString::fromLatin1(limit)});
    return query;
}

} // namespace banking_endpoints_local

QString reconciliationListPath(const QString &companyId, const std::optional<QString> &accountFilter)
{
    return QueryEncoder::withQuery(QStringLiteral("accounting/bank-reconciliations/list"),
                                   banking_endpoints_local::filteredQuery(companyId, accountFilter, "100"));
}

QString reconciliationBankTransactionsPath(const QString &companyId, const std::optional<QString> &accountFilter)
{
    return QueryEncoder::withQuery(QStringLiteral("accounting/bank-transactions/list"),
                                   banking_endpoints_local::filteredQuery(companyId, accountFilter, "200"));
}

// Takes no limit and no account filter; the reconciliation id alone narrows the list within the
// company.
QString reconciliationMatchesPath(const QString &companyId, const QString &reconciliationId)
{
    return QueryEncoder::withQuery(QStringLiteral("accounting/bank-reconciliations/matches/list"),
                                   {{QStringLiteral("company_id"), companyId},
                                    {QStringLiteral("reconciliation_id"), reconciliationId}});
}

// Has no query, so the company and the new record's data must travel in the request body; the
// close and match-create paths work the same way.
QString reconciliationCreatePath()
{
    return QStringLiteral("accounting/bank-reconciliations/create");
}

QString reconciliationClosePath()
{
    return QStringLiteral("accounting/bank-reconciliations/close");
}

QString reconciliationMatchCreatePath()
{
    return QStringLiteral("accounting/bank-reconciliations/matches/create");
}

// Names the match by its own id; the reconciliation it belongs to is not part of the query.
QString reconciliationMatchDeletePath(const QString &companyId, const QString &matchId)
{
    return QueryEncoder::withQuery(QStringLiteral("accounting/bank-reconciliations/matches/delete"),
                                   {{QStringLiteral("company_id"), companyId}, {QStringLiteral("match_id"), matchId}});
}

// The values are matched by position, so their order must follow the declaration of
// RecordEndpoints; two swapped strings would still compile.
RecordEndpoints sepaBatchEndpoints()
{
    return {QStringLiteral("accounting/sepa-batches/list"),   QStringLiteral("sepa_batches"),
            QStringLiteral("batch_id"),                      QStringLiteral("sepa_batch"),
            QStringLiteral("accounting/sepa-batches/create"), QStringLiteral("accounting/sepa-batches/update"),
            QStringLiteral("accounting/sepa-batches/delete")};
}

// The third value, "batch_id", is the same key that sepaBatchEndpoints uses for the batch itself,
// while "item_id" names the single item. The order counts here too.
RecordDetailEndpoints sepaBatchItemEndpoints()
{
    return {QStringLiteral("accounting/sepa-batches/items/list"),
            QStringLiteral("items"),
            QStringLiteral("batch_id"),
            QStringLiteral("item_id"),
            QStringLiteral("item"),
            QStringLiteral("accounting/sepa-batches/items/create"),
            QStringLiteral("accounting/sepa-batches/items/update"),
            QStringLiteral("accounting/sepa-batches/items/delete")};
}

} // namespace palvero
