#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The backend calls of the journal entries page (its journals and accounts come from the ledger
/// list requests). Every query value is encoded; each call answers the reply as it came and
/// `ApiError` reaches the caller.
class JournalEntriesApi final {
public:
    explicit JournalEntriesApi(Api &api) : _api(&api) {}

    /// GET "accounting/journal-entries/list?company_id=…", with "&journal_id=…" when filtered.
    QCoro::Task<std::optional<ApiReply>> listEntries(QString companyId, std::optional<QString> journalId) const;
    /// GET "accounting/journal-entries/get?company_id=…&entry_id=…".
    QCoro::Task<std::optional<ApiReply>> getEntry(QString companyId, QString entryId) const;
    /// POST "accounting/journal-entries/upsert" with the body as given.
    QCoro::Task<std::optional<ApiReply>> upsertEntry(Json body) const;
    /// DELETE "accounting/journal-entries/delete?company_id=…&entry_id=…" with {}.
    QCoro::Task<std::optional<ApiReply>> deleteEntry(QString companyId, QString entryId) const;

private:
    Api *_api;
};

} // namespace palvero
