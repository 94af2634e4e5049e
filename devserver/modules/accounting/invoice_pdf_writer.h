#pragma once

// The server's own stored copy of a finalized invoice as a laid-out A4 PDF: what the client's
// invoice PDF prints (title, number and dates, seller and buyer with their addresses, the lines,
// the tax of each rate, the totals, payment terms, footer), in the colours of the invoice's
// document template.

#include "devserver/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace devserver {
class Store;
}

namespace devserver::accounting_pdf {

/// What the page shows beside the invoice itself.
struct InvoicePdfContext {
    /// The seller: "name", "address", "email", "phone", "tax_id", "vat_id".
    Json company = Json::object();
    /// The buyer's stored customer record, when there is one.
    std::optional<Json> customer;
    /// The document template the invoice is printed with, when there is one.
    std::optional<Json> documentTemplate;
};

/// The context of the company's invoice from the store: the company, the customer and the
/// template assigned to the customer for invoices, else the default one of the invoice's language,
/// else the first default invoice template.
InvoicePdfContext invoicePdfContext(Store &store, const QString &companyId, const Json &invoice);

QByteArray invoicePdf(const Json &invoice, const InvoicePdfContext &context);

} // namespace devserver::accounting_pdf
