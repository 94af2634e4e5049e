/*
 * Builds the two documents that can follow from an invoice: a storno that mirrors it with negated
 * amounts, and a fresh draft copy. Both are plain values made from the invoice passed in, which
 * stays unchanged; nothing is sent or stored here. The storno is filled field by field, so a field
 * not named there keeps its default, whereas the duplicate copies everything and then clears what
 * ties it to the original.
 */
#include "viewmodels/accounting/invoices/invoice_storno.h"

#include <limits>

namespace palvero {

using mervane_shared::AccountingDocument;
using mervane_shared::AccountingDocumentItem;
using mervane_shared::Invoice;
using mervane_shared::InvoiceItem;

namespace {

// A zero stays a plain zero rather than "-0.0" on the wire.
double negatedAmount(double value)
{
    return value == 0 ? 0.0 : -value;
}

// Picks the path by how the JSON number is stored, since a signed negation overflows at the edges
// of the 64-bit range and a detour through double would round large integers.
Json negatedNumber(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto magnitude = value.get<std::uint64_t>();
        // 2^63, one more than the largest signed value. It has to be tested apart from smaller
        // magnitudes: it does not fit as a positive int64, yet its negative is exactly the
        // smallest one.
        constexpr auto kMostNegative = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
        if (magnitude < kMostNegative)
            return -std::int64_t(magnitude);
        if (magnitude == kMostNegative)
            return std::numeric_limits<std::int64_t>::min();
        // Above 2^63 no signed integer can hold the result, so it becomes a double and may lose
        // low digits.
        return -double(magnitude);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        // The one integer without a negative counterpart goes over to the unsigned form.
        if (number == std::numeric_limits<std::int64_t>::min())
            return std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
        return -number;
    }
    return negatedAmount(value.get<double>());
}

} // namespace

Json negateTaxBreakdown(const Json &breakdown)
{
    Json negated = Json::object();
    // A null or otherwise non-object breakdown yields an empty object, so the storno always
    // carries a map.
    if (!breakdown.is_object())
        return negated;
    for (auto it = breakdown.begin(); it != breakdown.end(); ++it) {
        const Json &value = it.value();
        if (value.is_number())
            negated[it.key()] = negatedNumber(value);
        else if (value.is_object())
            negated[it.key()] = negateTaxBreakdown(value);
        else
            negated[it.key()] = value;
    }
    return negated;
}

AccountingDocument buildStornoDocumentFromInvoice(const Invoice &invoice, const QDate &today, bool german)
{
    // A blank number leaves the reference unset: the subject then falls back to "Storno", and the
    // external note stays empty unless the invoice has one of its own.
    const QString number = invoice.number.value_or(QString()).trimmed();
    std::optional<QString> reference;
    if (!number.isEmpty())
        reference = (german ? QStringLiteral("Storno zu Rechnung ") : QStringLiteral("Storno for invoice ")) + number;

    AccountingDocument storno;
    storno.docType = QStringLiteral("storno");
    storno.status = QStringLiteral("draft");
    storno.locked = false;
    storno.customerId = invoice.customerId;
    storno.relatedDocumentId = invoice.id;
    storno.paymentAccountId = invoice.paymentAccountId;
    storno.currency = invoice.currency;
    storno.language = invoice.language;
    storno.paymentTermsDays = 0;
    storno.issuedDate = today;
    storno.dueDate = today;
    storno.serviceFrom = invoice.serviceFrom;
    storno.serviceTo = invoice.serviceTo;
    storno.title = QStringLiteral("Storno");
    storno.subject = reference.value_or(QStringLiteral("Storno"));
    storno.headerText = invoice.headerText;
    storno.footerText = invoice.footerText;
    if (invoice.externalNote && !invoice.externalNote->trimmed().isEmpty())
        storno.externalNote = invoice.externalNote;
    else
        storno.externalNote = reference;
    storno.internalNote = invoice.internalNote;
    storno.totalNet = negatedAmount(invoice.totalNet);
    storno.totalTax = negatedAmount(invoice.totalTax);
    storno.totalGross = negatedAmount(invoice.totalGross);
    storno.taxBreakdown = negateTaxBreakdown(invoice.taxBreakdown);
    storno.items.reserve(invoice.items.size());
    for (const InvoiceItem &source : invoice.items) {
        AccountingDocumentItem line;
        // Read before the append, so the first line gets 1. The source's own positions are not
        // taken over.
        line.position = storno.items.size() + 1;
        line.name = source.name;
        line.description = source.description;
        line.unit = source.unit;
        line.projectId = source.projectId;
        line.taskId = source.taskId;
        // Price, discount and rate keep their sign and only the quantity flips: 2 at 50.00 becomes
        // -2 at 50.00, which gives -100.00. Negating the price as well would turn the line
        // positive again.
        line.unitPriceNet = source.unitPriceNet;
        line.discountPercent = source.discountPercent;
        line.vatRate = source.vatRate;
        line.quantity = negatedAmount(source.quantity);
        line.lineNet = negatedAmount(source.lineNet);
        line.lineTax = negatedAmount(source.lineTax);
        line.lineGross = negatedAmount(source.lineGross);
        storno.items.append(std::move(line));
    }
    return storno;
}

Invoice buildDraftDuplicateFromInvoice(const Invoice &invoice)
{
    // Starting from a full copy means that a field added to Invoice later is carried over unless
    // it is reset below.
    Invoice copy = invoice;
    copy.id.reset();
    copy.number.reset();
    copy.series.reset();
    copy.year.reset();
    copy.no.reset();
    copy.stornoDocumentId.reset();
    copy.status = mervane_shared::AccountingDocumentStatus::draft;
    copy.locked = false;
    copy.hasStorno = false;
    // A breakdown that is not an object, such as null, is replaced with an empty map.
    copy.taxBreakdown = invoice.taxBreakdown.is_object() ? invoice.taxBreakdown : Json::object();
    // Line ids belong to the original's lines and are dropped. Positions follow list order, so 1,
    // 3, 7 become 1, 2, 3.
    for (qsizetype i = 0; i < copy.items.size(); ++i) {
        copy.items[i].id.reset();
        copy.items[i].position = i + 1;
    }
    return copy;
}

} // namespace palvero
