#pragma once

#include "api/accounting/ledger/ledger_list_api.h"

#include <QtCore/QDate>

namespace palvero {

// Where the VAT and taxes page's lists live; their deletes carry the ids in the body.
LedgerListEndpoints taxRatesEndpoints();
LedgerListEndpoints taxCodesEndpoints();
/// Filtered by "include_closed".
LedgerListEndpoints taxPeriodsEndpoints();
/// Not filtered.
LedgerListEndpoints vatReturnsEndpoints();

/// POST "accounting/oss/report" with {"company_id", "period_start", "period_end", "currency"},
/// all texts; the reply when its status is 200, else `AccountingRequestError`.
QCoro::Task<ApiReply> requestOssReport(Api &api, QString companyId, QDate periodStart, QDate periodEnd,
                                       QString currency);

} // namespace palvero
