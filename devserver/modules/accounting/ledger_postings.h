#pragma once

// The journal entries that documents post. Each document posts at most one entry per kind of
// event, found again by its source (source_type, source_id): posting once more replaces it, so
// the seed and a repeated request never book a document twice. Amounts are whole cents; every
// entry balances. The callers hold the transaction.

#include "devserver/json.h"

#include <QtCore/QDate>
#include <QtCore/QList>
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
/// A final sales credit note: the reverse of an invoice's posting (revenue and output VAT per
/// rate against receivables), on the credit note's date and under its own document id.
void postCreditNote(Store &store, const QString &companyId, const Json &creditNote);
/// A recorded payment, posted once under its own id (see the rules in ledger_postings.cpp).
/// `allocations` are an outgoing payment's shares of supplier documents, `invoiceShares` an
/// incoming payment's shares of its customer's invoices ({invoice id, cents}), and
/// `matchedCents` what reconciliation matches tie to statement lines, which moved the bank.
struct InvoiceShare {
    QString invoiceId;
    qint64 cents = 0;
};
void postPayment(Store &store, const QString &companyId, const Json &payment, const QList<Json> &allocations,
                 const QList<InvoiceShare> &invoiceShares, qint64 matchedCents);
/// Books the stored payment as it stands with its allocations, its reconciliation matches and,
/// coming from a customer, the shares of the customer's invoices it settles, which it settles
/// anew; the invoices it settled before or settles now take their new state. A payment no
/// longer stored loses its posting. The caller holds the transaction.
void repostPayment(Store &store, const QString &companyId, const QString &paymentId);
/// An invoice's paid amount and status from what payments and receipts settled of it.
void refreshInvoiceSettlement(Store &store, const QString &companyId, const QString &invoiceId, const QDate &paidOn);
/// A transfer between two payment accounts: the receiving account's ledger account against the
/// sending one's, on the value date.
void postTransfer(Store &store, const QString &companyId, const Json &transfer);
/// The ledger account number a payment account's money moves on.
QString ledgerAccountNoOf(Store &store, const QString &companyId, const QString &paymentAccountId);
/// What the receivables account holds for one document, up to any day.
qint64 receivableOf(Store &store, const QString &companyId, const QString &documentId);
/// The shares of incoming payments booked against one invoice (positive cents).
qint64 paymentSharesOf(Store &store, const QString &companyId, const QString &invoiceId);
/// The invoice shares a payment's posting carries.
QList<InvoiceShare> invoiceSharesOf(Store &store, const QString &companyId, const QString &paymentId);
/// A bank statement line: its payment account's ledger account against the bank clearing
/// account, or against the receivable of the invoice it settles ("settles_invoice_id").
void postBankTransaction(Store &store, const QString &companyId, const Json &transaction);
/// Removes the entry the source posted, if any.
void removePosting(Store &store, const QString &companyId, const QString &sourceType, const QString &sourceId);

/// The source types of the postings above.
inline constexpr const char *kInvoiceSource = "invoice";
inline constexpr const char *kInvoicePaymentSource = "invoice_payment";
inline constexpr const char *kStornoSource = "storno";
inline constexpr const char *kBankTransactionSource = "bank_transaction";
inline constexpr const char *kCreditNoteSource = "credit_note";
inline constexpr const char *kSupplierPaymentSource = "supplier_payment";
inline constexpr const char *kCustomerPaymentSource = "customer_payment";
inline constexpr const char *kPaymentSource = "payment";
inline constexpr const char *kTransferSource = "transfer";

/// Removes the posting of a payment of any kind.
void removePaymentPosting(Store &store, const QString &companyId, const QString &paymentId);

/// The ledger numbers of the accounts the open-item reports read.
inline constexpr const char *kReceivablesAccountNo = "1400";
inline constexpr const char *kPayablesAccountNo = "1600";
inline constexpr const char *kBankClearingAccountNo = "1590";
/// Whether entries of `sourceType` are documents' postings (the kinds above and the purchase
/// documents' types), which only their documents change.
bool isPostingSource(const QString &sourceType);

/// Whole cents of a money number read from its shortest text, halves away from zero; 0 for
/// anything but a finite number.
qint64 centsOf(const Json &value);

/// The country code of a business customer with a VAT id in another member state, else empty.
QString intraCommunityCountryOf(const Json &customer, const Json &invoice);

} // namespace devserver::accounting_postings
