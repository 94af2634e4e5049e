#pragma once

#include "api/api.h"
#include "utils/query_encoder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The filters of one journal lines request, as the page holds them.
struct JournalLinesFilter {
    bool includeExported = true;
    std::optional<QString> journalId;
    QString accountNo;
    QString costCenter;
    QString costUnit;
    std::optional<QDate> fromDate;
    std::optional<QDate> toDate;
};

/// The pairs of a journal lines query, in their fixed order: "company_id", "include_exported",
/// "limit" (500), then each filter that is set (texts trimmed, blanks left out), dates as
/// "yyyy-MM-dd".
QueryEncoder::Params journalLinesQuery(const QString &companyId, const JournalLinesFilter &filter);

/// GET "accounting/journal-lines/list?…" with the query form-encoded; the reply as it came.
QCoro::Task<std::optional<ApiReply>> listJournalLines(Api &api, QString companyId, JournalLinesFilter filter);

} // namespace palvero
