#pragma once

// The one basis of the server's VAT figures: which invoices a period's VAT counts, and the
// figures a return and the OSS report give for them. The dashboard's VAT snapshot counts the
// same invoices, so its output tax and a return's total tax agree.

#include "devserver/json.h"

#include <QtCore/QDate>
#include <QtCore/QString>

namespace devserver {
class Store;
}

namespace devserver::accounting_store {

/// Whether the upper-case country code is a member state of the EU; `homeCountry` is the company's own.
bool isEuCountry(const QString &code);
QString homeCountry();

/// An issued invoice (final, sent, paid, overdue) not cancelled by a storno, issued in [start, end].
bool countsForVat(const Json &invoice, const QDate &start, const QDate &end);

struct VatFigures {
    /// {"total_net", "total_tax", "total_gross", "document_count", "currency", "breakdown"[, "oss_breakdown"]}.
    Json totals;
};

enum class VatScope {
    /// Every counted invoice; OSS sales apart in "oss_breakdown" when `withOss`.
    allSales,
    /// Only sales to private customers in other EU countries (the OSS report).
    ossOnly,
};

/// The figures of the company's counted invoices in [start, end]: totals from the invoices'
/// own totals, the breakdown from their per-rate sums. With `withOss`, sales to private customers
/// in other EU countries go by country and rate into "oss_breakdown" instead of "breakdown".
Json vatFigures(Store &store, const QString &companyId, const QDate &start, const QDate &end, const QString &currency,
                bool withOss, VatScope scope = VatScope::allSales);

} // namespace devserver::accounting_store
