#pragma once

// The one PDF of a finalized invoice, stored when it is finalized and served, attached and
// downloaded as it is from then on: an A4 page of what the client's invoice PDF prints (title,
// number and dates, the template's logo, seller and buyer with their addresses, the lines, the
// tax of each rate, the totals, payment terms, footer), in the colours of the invoice's document
// template, with embedded fonts that carry every character of its texts.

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
    /// That template's logo image (PNG or JPEG), when it has one.
    QByteArray logo;
};

/// The context of the company's invoice from the store: the company, the customer, and among
/// the company's active templates for invoices the one the invoice names, else the one the
/// customer is assigned for invoices, else the company default (by the invoice's language first),
/// with its logo: the choice the invoice editor makes.
InvoicePdfContext invoicePdfContext(Store &store, const QString &companyId, const Json &invoice);

QByteArray invoicePdf(const Json &invoice, const InvoicePdfContext &context);

} // namespace devserver::accounting_pdf
