#pragma once

#include "api/api.h"
#include "utils/query_encoder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The financial reports the backend computes.
enum class ReportKind {
    trialBalance,
    generalLedger,
    profitLoss,
    balanceSheet,
    cashFlow,
    agedReceivables,
    ecSalesList,
    intrastat,
};

/// "accounting/reporting/<report>".
QString reportPath(ReportKind kind);

/// What one report request asks for. A range report sends the dates it has; a reference-date
/// report always sends its day.
struct ReportRequest {
    QString companyId;
    std::optional<QDate> from;
    std::optional<QDate> to;
    std::optional<QDate> asOf;
    /// Sent last when not empty (the caller trims it).
    QString accountNo;
};

/// "company_id", then "from" and "to" or "as_of" as they are set, then "account_no"; dates as
/// `reportDateText` gives them.
QueryEncoder::Params reportQuery(const ReportRequest &request);

/// GET of the report's path with the query form-encoded; the reply as it came.
QCoro::Task<std::optional<ApiReply>> getReport(Api &api, ReportKind kind, ReportRequest request);

/// The date as the reports write it: the year padded to at least four digits, a longer one in
/// full, then the two-digit month and day ("0999-12-31"). The calendar fields as they are.
QString reportDateText(QDate date);

} // namespace palvero
