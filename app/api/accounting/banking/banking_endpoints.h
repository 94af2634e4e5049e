#pragma once

#include "api/accounting/record_endpoints.h"
#include "utils/query_encoder.h"

#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The reconciliations of a company, up to 100: "company_id", "payment_account_id" when the
/// trimmed filter is not empty, then "limit".
QString reconciliationListPath(const QString &companyId, const std::optional<QString> &accountFilter);
/// The bank transactions a match may name, up to 200, in the same order of keys.
QString reconciliationBankTransactionsPath(const QString &companyId, const std::optional<QString> &accountFilter);
QString reconciliationMatchesPath(const QString &companyId, const QString &reconciliationId);
QString reconciliationCreatePath();
QString reconciliationClosePath();
QString reconciliationMatchCreatePath();
QString reconciliationMatchDeletePath(const QString &companyId, const QString &matchId);

/// Payment batches: listed up to 100, created, updated and deleted.
RecordEndpoints sepaBatchEndpoints();
/// The items of one batch, changed under "item_id" and "item".
RecordDetailEndpoints sepaBatchItemEndpoints();

} // namespace palvero
