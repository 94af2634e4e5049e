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
    /// {"total_net", "total_tax", "total_gross", "document_count", "currency", "breakdown"[, "input_tax",
    /// "net_tax"][, "oss_breakdown"]}.
    Json totals;
};

enum class VatScope {
    /// The domestic return: every counted invoice and final credit note but OSS sales, which go
    /// apart into "oss_breakdown" when `withOss`, and the period's input tax.
    allSales,
    /// Only sales to private customers in other EU countries (the OSS report).
    ossOnly,
};

/// The figures of the company's counted invoices and final credit notes (negative) in [start,
/// end]: the breakdown from their per-rate sums and the totals as the sum of its lines. Sales to
/// private customers in other EU countries stay out of them; with `withOss` they go by country
/// and rate into "oss_breakdown".
Json vatFigures(Store &store, const QString &companyId, const QDate &start, const QDate &end, const QString &currency,
                bool withOss, VatScope scope = VatScope::allSales);

} // namespace devserver::accounting_store
