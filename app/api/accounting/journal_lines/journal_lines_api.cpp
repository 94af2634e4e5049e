/*
 * Turns the page's filter into an ordered list of query pairs and sends it as one form-encoded
 * GET. The company, the exported flag and the limit go out on each request; the other filters add
 * a pair only when they hold something. The pairs are built apart from the sending, so the query
 * can be had without making a request.
 */
#include "api/accounting/journal_lines/journal_lines_api.h"

namespace palvero {

namespace journal_lines_api_local {

constexpr int kJournalLinesLimit = 500;

void appendTrimmed(QueryEncoder::Params &query, const char *key, const QString &text)
{
    // Blank is judged after trimming: " 4400 " goes out as "4400", while three spaces add no pair.
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        query.append({QString::fromLatin1(key), trimmed});
}

void appendDate(QueryEncoder::Params &query, const char *key, const std::optional<QDate> &date)
{
    // The pattern is fixed and independent of the user's locale, so 5 March 2024 goes out as
    // "2024-03-05".
    if (date)
        query.append({QString::fromLatin1(key), date->toString(QStringLiteral("yyyy-MM-dd"))});
}

} // namespace journal_lines_api_local

QueryEncoder::Params journalLinesQuery(const QString &companyId, const JournalLinesFilter &filter)
{
    using namespace journal_lines_api_local;
    QueryEncoder::Params query{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("include_exported"), filter.includeExported ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("limit"), QString::number(kJournalLinesLimit)}};
    // The journal id goes out as chosen; only a blank one is left out.
    if (filter.journalId && !filter.journalId->trimmed().isEmpty())
        query.append({QStringLiteral("journal_id"), *filter.journalId});
    appendTrimmed(query, "account_no", filter.accountNo);
    appendTrimmed(query, "cost_center", filter.costCenter);
    appendTrimmed(query, "cost_unit", filter.costUnit);
    appendDate(query, "from_date", filter.fromDate);
    appendDate(query, "to_date", filter.toDate);
    return query;
}

QCoro::Task<std::optional<ApiReply>> listJournalLines(Api &api, QString companyId, JournalLinesFilter filter)
{
    // The encoded text is finished before `api.get` is called, so the task does not depend on
    // `filter` or `companyId` afterwards.
    return api.get(QueryEncoder::withQuery(QStringLiteral("accounting/journal-lines/list"),
                                           journalLinesQuery(companyId, filter), QueryEncoder::Style::Form));
}

} // namespace palvero
