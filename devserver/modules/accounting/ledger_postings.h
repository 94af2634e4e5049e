#pragma once

// The journal entries that documents post. Each document posts at most one entry per kind of
// event, found again by its source (source_type, source_id): posting once more replaces it, so
// the seed and a repeated request never book a document twice. Amounts are whole cents; every
// entry balances. The callers hold the transaction.

#include "devserver/json.h"

#include <QtCore/QDate>
#include <QtCore/QString>

namespace devserver {
class Store;
}

namespace devserver::accounting_postings {

/// An issued invoice: receivables against revenue per VAT rate and the output VAT of each rate.
void postInvoice(Store &store, const QString &companyId, const Json &invoice);
/// The invoice paid on `paidOn`: the bank against the receivable its posting left.
void postInvoicePayment(Store &store, const QString &companyId, const Json &invoice, const QDate &paidOn);
/// A final storno: the reverse of the posting of the invoice it cancels, on the storno's date.
void postStorno(Store &store, const QString &companyId, const Json &storno);
/// A final supplier invoice or expense (expense and input VAT against payables) or supplier
/// credit note (the reverse); other purchase kinds post nothing.
void postPurchaseDocument(Store &store, const QString &companyId, const Json &document);
/// A bank statement line: its payment account's ledger account against the bank clearing account.
void postBankTransaction(Store &store, const QString &companyId, const Json &transaction);
/// Removes the entry the source posted, if any.
void removePosting(Store &store, const QString &companyId, const QString &sourceType, const QString &sourceId);

/// The source types of the postings above.
inline constexpr const char *kInvoiceSource = "invoice";
inline constexpr const char *kInvoicePaymentSource = "invoice_payment";
inline constexpr const char *kStornoSource = "storno";
inline constexpr const char *kBankTransactionSource = "bank_transaction";
/// Whether entries of `sourceType` are documents' postings (the kinds above and the purchase
/// documents' types), which only their documents change.
bool isPostingSource(const QString &sourceType);

/// Whole cents of a money number read from its shortest text, halves away from zero; 0 for
/// anything but a finite number.
qint64 centsOf(const Json &value);

/// The country code of a business customer with a VAT id in another member state, else empty.
QString intraCommunityCountryOf(const Json &customer, const Json &invoice);

} // namespace devserver::accounting_postings
