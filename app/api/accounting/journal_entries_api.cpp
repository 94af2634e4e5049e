/*
 * Builds the journal entry requests and hands them to the shared `Api`, returning its task
 * directly. These methods are plain functions, not coroutines: the path and query text are
 * complete before `Api` is called, so nothing here waits on the reply or checks its status.
 */
#include "api/accounting/journal_entries_api.h"

#include "utils/query_encoder.h"

namespace palvero {

namespace journal_entries_api_local {

QueryEncoder::Params companyQuery(const QString &companyId)
{
    return {{QStringLiteral("company_id"), companyId}};
}

// Shared by get and delete, so both address an entry by the same two keys in the same order.
QueryEncoder::Params entryQuery(const QString &companyId, const QString &entryId)
{
    return {{QStringLiteral("company_id"), companyId}, {QStringLiteral("entry_id"), entryId}};
}

} // namespace journal_entries_api_local

QCoro::Task<std::optional<ApiReply>> JournalEntriesApi::listEntries(QString companyId,
                                                                    std::optional<QString> journalId) const
{
    QueryEncoder::Params query = journal_entries_api_local::companyQuery(companyId);
    // Without a journal the key is left out altogether. An id that is present but empty still goes
    // out as an empty "journal_id".
    if (journalId)
        query.append({QStringLiteral("journal_id"), *journalId});
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/journal-entries/list"), query));
}

QCoro::Task<std::optional<ApiReply>> JournalEntriesApi::getEntry(QString companyId, QString entryId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/journal-entries/get"),
                                             journal_entries_api_local::entryQuery(companyId, entryId)));
}

QCoro::Task<std::optional<ApiReply>> JournalEntriesApi::upsertEntry(Json body) const
{
    // The body goes out untouched, so the company id and the entry's own id must already be in it.
    return _api->post(QStringLiteral("accounting/journal-entries/upsert"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> JournalEntriesApi::deleteEntry(QString companyId, QString entryId) const
{
    return _api->del(QueryEncoder::withQuery(QStringLiteral("accounting/journal-entries/delete"),
                                             journal_entries_api_local::entryQuery(companyId, entryId)));
}

} // namespace palvero
