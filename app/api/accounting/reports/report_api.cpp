/*
 * Turns a report request into a GET: the kind picks the path, the set fields become the query, and
 * the shared Api client sends both. The helpers are pure functions without shared state, so only
 * getReport touches the network.
 */
#include "api/accounting/reports/report_api.h"

#include <cstdlib>

namespace palvero {

QString reportPath(ReportKind kind)
{
    // Trial balance is the starting value, so its case only breaks; a new kind without its own
    // case would get this path too.
    const char *name = "trial-balance";
    switch (kind) {
    case ReportKind::trialBalance:
        break;
    case ReportKind::generalLedger:
        name = "general-ledger";
        break;
    case ReportKind::profitLoss:
        name = "profit-loss";
        break;
    case ReportKind::balanceSheet:
        name = "balance-sheet";
        break;
    case ReportKind::cashFlow:
        name = "cash-flow";
        break;
    case ReportKind::agedReceivables:
        name = "aged-receivables";
        break;
    case ReportKind::ecSalesList:
        name = "ec-sales-list";
        break;
    case ReportKind::intrastat:
        name = "intrastat";
        break;
    }
    return QStringLiteral("accounting/reporting/") + QString::fromLatin1(name);
}

QString reportDateText(QDate date)
{
    // QDate's own formats write years beyond four digits or before year 1000 inconsistently.
    const int year = date.year();
    // Padding the absolute value keeps the sign out of the width: year -5 becomes "0005", then
    // "-0005", while 12024 stays as it is.
    QString text = QString::number(std::abs(year)).rightJustified(4, QLatin1Char('0'));
    if (year < 0)
        text.prepend(QLatin1Char('-'));
    return text + QLatin1Char('-') + QString::number(date.month()).rightJustified(2, QLatin1Char('0')) +
           QLatin1Char('-') + QString::number(date.day()).rightJustified(2, QLatin1Char('0'));
}

QueryEncoder::Params reportQuery(const ReportRequest &request)
{
    QueryEncoder::Params query{{QStringLiteral("company_id"), request.companyId}};
    if (request.from)
        query.append({QStringLiteral("from"), reportDateText(*request.from)});
    if (request.to)
        query.append({QStringLiteral("to"), reportDateText(*request.to)});
    if (request.asOf)
        query.append({QStringLiteral("as_of"), reportDateText(*request.asOf)});
    if (!request.accountNo.isEmpty())
        query.append({QStringLiteral("account_no"), request.accountNo});
    return query;
}

QCoro::Task<std::optional<ApiReply>> getReport(Api &api, ReportKind kind, ReportRequest request)
{
    // Not a coroutine itself: the path is complete before api.get is called, and its task is
    // handed on, so an ApiError surfaces where the caller awaits.
    return api.get(QueryEncoder::withQuery(reportPath(kind), reportQuery(request), QueryEncoder::Style::Form));
}

} // namespace palvero
