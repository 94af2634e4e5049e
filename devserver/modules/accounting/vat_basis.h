#pragma once

// The one basis of the server's VAT figures. A domestic return is what the period's postings
// on the tax accounts say: output tax of invoices, stornos and credit notes by their own date
// and of manual entries on those accounts, input tax of purchase documents, tax-free and
// intra-community sales on lines of their own. OSS sales post to accounts of their own and
// are reported by country from their documents. The dashboard's snapshot is the same figure.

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

/// The destination country of a sale to a private customer in another member state (taxed
/// there, declared through the OSS), or empty when the sale is none.
QString ossCountryOfSale(const Json &customer, const Json &invoice);

/// The breakdown keys of the zero-rated domestic lines.
inline constexpr const char *kTaxFreeKey = "0";
inline constexpr const char *kIntraCommunityKey = "0 (innergemeinschaftlich)";

/// The ledger accounts a domestic return reads: output tax (credit balance) and input tax.
bool isOutputTaxAccount(const QString &accountNo);
bool isInputTaxAccount(const QString &accountNo);

/// Gives the company's returns the figures of the books (the seed's, once they are posted);
/// submitted returns keep theirs unless `withSubmitted`.
void refreshReturns(Store &store, const QString &companyId, bool withSubmitted);

struct VatFigures {
    /// {"total_net", "total_tax", "total_gross", "document_count", "currency", "breakdown"[, "input_tax",
    /// "net_tax"][, "oss_breakdown"]}.
    Json totals;
};

enum class VatScope {
    /// The domestic return from the period's postings; OSS sales go apart into
    /// "oss_breakdown" when `withOss`.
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
