// What happens to an invoice after it was written: finalize with the next number of the
// company's range and a stored PDF of it, the PDF itself, mark paid, delete, the e-mail (kept in
// an outbox) and the lookups the PDF needs.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_numbering.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/invoice_pdf_writer.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace devserver::accounting_invoice_actions {

using accounting::requireAnyAccountingKey;
using accounting_store::DocumentStore;
using accounting_store::textOf;

namespace {

// Carries an invoice from draft through final and sent to paid, and stores the PDF that belongs to
// it. The routes share one path: read the ids, check the caller's accounting key for that company,
// load the stored document, and refuse with 409 when its status does not allow the step. An
// invoice is changed as a copy in memory and reaches the store only through put, so a refused call
// leaves it as it was. Status changes that belong with a posting or an outbox entry are written in
// the same transaction. Seeding brings demo invoices into the state these routes would have left
// them in.
constexpr const char *kInvoiceSeries = "RE";

DocumentStore invoiceDocuments(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("invoices"));
}

// Keyed by the invoice's own id, so an invoice has one PDF at most.
DocumentStore invoicePdfs(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("invoice-pdfs"));
}

DocumentStore emailOutbox(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("invoice-email-outbox"));
}

// Returns a copy, so callers may edit the result freely; nothing is saved until they put it back.
Json storedInvoice(Store &store, const QString &companyId, const QString &invoiceId)
{
    std::optional<Json> invoice = invoiceDocuments(store).get(companyId, invoiceId);
    if (!invoice)
        throw ApiFailure(404, "Invoice not found");
    return *invoice;
}

// A missing "locked" counts as unlocked. Finalizing sets both the status and the lock, and either
// one alone makes this false.
bool isUnlockedDraftInvoice(const Json &invoice)
{
    return textOf(invoice, "status") == QLatin1String("draft") && !invoice.value("locked", false);
}

// The document store holds JSON, which cannot carry raw bytes, hence the Base64 text.
void storePdf(Store &store, const QString &companyId, const QString &invoiceId, const QByteArray &pdf)
{
    invoicePdfs(store).put(companyId, invoiceId,
                           {{"id", str(invoiceId)}, {"data_base64", pdf.toBase64().toStdString()}});
}

// An empty result means no PDF was stored yet, not an error; pdf() and sendEmail() then print one
// and store it.
std::optional<QByteArray> storedPdf(Store &store, const QString &companyId, const QString &invoiceId)
{
    const std::optional<Json> stored = invoicePdfs(store).get(companyId, invoiceId);
    if (!stored)
        return std::nullopt;
    return QByteArray::fromBase64(textOf(*stored, "data_base64").toLatin1());
}

// Company, customer and template are read at the moment of printing. Printing the same invoice
// again after one of them changed can give a different PDF, which is why callers look for the
// stored one first.
QByteArray printed(Store &store, const QString &companyId, const Json &invoice)
{
    return accounting_pdf::invoicePdf(invoice, accounting_pdf::invoicePdfContext(store, companyId, invoice));
}

/// The next number of the company's invoice range in `year`.
void numberInvoice(Database &db, const QString &companyId, Json &invoice, int year)
{
    const accounting_numbering::DocumentNumber next = accounting_numbering::nextDocumentNumber(
        db, companyId, QStringLiteral("invoice"), QString::fromLatin1(kInvoiceSeries), year);
    // Only the copy in memory is changed here. The caller has to store it in the same transaction
    // that took the number, or the number and the invoice could part ways.
    invoice["series"] = str(next.series);
    invoice["year"] = year;
    invoice["no"] = next.no;
    invoice["number"] = str(next.number);
}

// Turns a draft into a locked, numbered invoice and answers with the changed document. A draft
// marked "has_storno" is refused like one that is already final.
Json finalize(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString invoiceId = requiredText(call.body, "invoice_id");
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.write"});
    Json invoice = storedInvoice(call.store, companyId, invoiceId);
    if (!isUnlockedDraftInvoice(invoice) || invoice.value("has_storno", false))
        throw ApiFailure(409, "Only unlocked drafts can be finalized");
    // The year comes from the issue date, not from the day of finalizing: a draft issued
    // "2024-12-30T09:00" is cut to "2024-12-30" and numbered in 2024 even when finalized in
    // January. A missing or unreadable date falls back to the current year.
    const QDate issued = QDate::fromString(textOf(invoice, "issued_date").left(10), Qt::ISODate);
    const int year = (issued.isValid() ? issued : QDate::currentDate()).year();
    // Number, invoice, its PDF and its posting change together, or none of them does.
    call.store.db().transaction([&] {
        // Numbering comes first because the stored document, the printed PDF and the posting below
        // all take their number from this same object.
        numberInvoice(call.store.db(), companyId, invoice, year);
        invoice["status"] = "final";
        invoice["locked"] = true;
        invoiceDocuments(call.store).put(companyId, invoiceId, invoice);
        storePdf(call.store, companyId, invoiceId, printed(call.store, companyId, invoice));
        accounting_postings::postInvoice(call.store, companyId, invoice);
    });
    return invoice;
}

// Answers with raw PDF bytes instead of JSON, which is why it is registered in the raw handler's
// place.
ApiAnswer pdf(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString invoiceId = call.requiredQuery("invoice_id");
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.read"});
    const Json invoice = storedInvoice(call.store, companyId, invoiceId);
    // An unlocked draft can still change, so no PDF may be fixed for it yet. The test asks for
    // both conditions, so a locked draft does get one.
    if (isUnlockedDraftInvoice(invoice))
        throw ApiFailure(409, "A draft has no stored PDF");
    std::optional<QByteArray> bytes = storedPdf(call.store, companyId, invoiceId);
    if (!bytes) {
        // Written on first request for invoices that were final before PDFs were kept.
        bytes = printed(call.store, companyId, invoice);
        // Stored at once, so later requests and e-mails get these same bytes.
        storePdf(call.store, companyId, invoiceId, *bytes);
    }
    ApiAnswer answer;
    answer.raw = *bytes;
    answer.headers = {{"Content-Type", "application/pdf"}};
    return answer;
}

// Books the whole gross amount as paid today; there is no partial payment. Invoices with a storno
// are refused.
Json markPaid(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString invoiceId = requiredText(call.body, "invoice_id");
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.write"});
    Json invoice = storedInvoice(call.store, companyId, invoiceId);
    // As the invoice list offers it: a sent invoice only.
    if (textOf(invoice, "status") != QLatin1String("sent") || invoice.value("has_storno", false))
        throw ApiFailure(409, "Only sent invoices can be marked paid");
    const QDate today = QDate::currentDate();
    // Has to run before the next line, which overwrites the status this one keeps.
    invoice["unpaid_status"] = invoice["status"];
    invoice["status"] = "paid";
    invoice["paid_amount"] = invoice.value("total_gross", Json(0));
    invoice["paid_at"] = str(today.toString(Qt::ISODate));
    // The posting gets the same `today` that went into "paid_at", so the two dates agree even when
    // the call runs over midnight.
    call.store.db().transaction([&] {
        invoiceDocuments(call.store).put(companyId, invoiceId, invoice);
        accounting_postings::postInvoicePayment(call.store, companyId, invoice, today);
    });
    return invoice;
}

Json removeInvoice(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString invoiceId = call.requiredQuery("invoice_id");
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.write"});
    const Json invoice = storedInvoice(call.store, companyId, invoiceId);
    if (!isUnlockedDraftInvoice(invoice) || invoice.value("has_storno", false))
        throw ApiFailure(409, "Only unlocked drafts can be deleted");
    // A schedule runs from its template; without it every later run would fail.
    for (const Json &schedule : DocumentStore(call.store.db(), QStringLiteral("recurring-invoices")).list(companyId)) {
        if (textOf(schedule, "template_document_id") == invoiceId)
            throw ApiFailure(409, "Der Entwurf ist Vorlage einer wiederkehrenden Rechnung");
    }
    // The routes here store no PDF for an unlocked draft, so there is none to delete along with
    // it.
    invoiceDocuments(call.store).remove(companyId, invoiceId);
    return {{"deleted", true}};
}

// Writes an outbox entry and marks the invoice sent. An invoice that is already sent may be sent
// again, which adds another entry; a paid one is refused.
Json sendEmail(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString invoiceId = requiredText(call.body, "invoice_id");
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.send"});
    Json invoice = storedInvoice(call.store, companyId, invoiceId);
    const QString status = textOf(invoice, "status");
    if (status != QLatin1String("final") && status != QLatin1String("sent"))
        throw ApiFailure(409, "Only final or sent invoices can be sent");
    if (const std::optional<QString> given = optionalText(call.body, "pdf_base64")) {
        // The client's PDF is only checked, never used: it has to be strict Base64 that decodes to
        // something starting with "%PDF-". The decoded bytes are dropped afterwards.
        const auto decoded = QByteArray::fromBase64Encoding(given->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || !decoded.decoded.startsWith("%PDF-"))
            badRequest("pdf_base64", "must be a Base64 PDF");
    }
    // A final invoice has one PDF, the one stored when it was finalized: a copy the client
    // built is not what the books keep, so the mail carries the stored one all the same.
    std::optional<QByteArray> attachment = storedPdf(call.store, companyId, invoiceId);
    // Covers invoices without a stored PDF. What is printed here becomes the stored copy, the same
    // way pdf() does it.
    if (!attachment) {
        attachment = printed(call.store, companyId, invoice);
        storePdf(call.store, companyId, invoiceId, *attachment);
    }
    // Stays empty when the customer is not found or has no e-mail address; the outbox entry is
    // written all the same.
    QString recipient;
    if (const std::optional<Json> customer = DocumentStore(call.store.db(), QStringLiteral("customers"))
                                                 .get(companyId, textOf(invoice, "customer_id")))
        recipient = textOf(*customer, "email");
    const QString fileName = optionalText(call.body, "filename").value_or(QStringLiteral("invoice.pdf"));
    call.store.db().transaction([&] {
        // A fresh id for each sending keeps earlier entries for the same invoice.
        const QString id = newId();
        // The entry records size and SHA-256 of the attachment instead of its bytes, which are
        // already in the PDF store. The hash shows which PDF went out.
        emailOutbox(call.store)
            .put(companyId, id,
                 {{"id", str(id)}, {"invoice_id", str(invoiceId)}, {"recipient", str(recipient)},
                  {"filename", str(fileName)}, {"size", attachment->size()},
                  {"sha256", QCryptographicHash::hash(*attachment, QCryptographicHash::Sha256).toHex().toStdString()},
                  {"created_at", str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))}});
        // This is the status markPaid() asks for, so an invoice has to pass through here before
        // that route can mark it paid.
        invoice["status"] = "sent";
        invoiceDocuments(call.store).put(companyId, invoiceId, invoice);
    });
    return {{"invoice", invoice}};
}

// Holding one of the three keys is enough, so someone who works on invoices can look up the buyer
// without the customer key.
Json customer(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireAnyAccountingKey(call.store, call.callerId, companyId,
                            {"accounting.invoices.read", "accounting.invoices.write", "accounting.customers.read"});
    const std::optional<Json> found =
        DocumentStore(call.store.db(), QStringLiteral("customers")).get(companyId, call.requiredQuery("customer_id"));
    if (!found)
        throw ApiFailure(404, "Customer not found");
    return *found;
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
    // One row per company, series and year, with the last number used in "last_no". The primary
    // key is also the conflict target seed() relies on.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS accounting_document_ranges (
  company_id TEXT NOT NULL REFERENCES companies(id),
  series TEXT NOT NULL,
  year INTEGER NOT NULL,
  last_no INTEGER NOT NULL,
  PRIMARY KEY (company_id, series, year)
);
)sql");
}

// The seeded final invoices get their PDFs, and the range goes on after their numbers.
void seed(Store &store, const DemoCompany &demo)
{
    for (const QString &companyId : {demo.companyId, demo.secondCompanyId}) {
        for (const Json &invoice : invoiceDocuments(store).list(companyId)) {
            // Drafts get neither a PDF nor a place in the range, just as with the routes.
            if (isUnlockedDraftInvoice(invoice))
                continue;
            const QString invoiceId = textOf(invoice, "id");
            storePdf(store, companyId, invoiceId, printed(store, companyId, invoice));
            // The PDF is already stored at this point. Only the range is skipped for invoices of
            // another series or without whole-number "year" and "no".
            const auto year = invoice.find("year");
            const auto no = invoice.find("no");
            if (textOf(invoice, "series") != QLatin1String(kInvoiceSeries) || year == invoice.end() ||
                !year->is_number_integer() || no == invoice.end() || !no->is_number_integer())
                continue;
            // MAX makes the result independent of the order of the invoices: numbers 3, 7 and 5 of
            // one year leave "last_no" at 3, then 7, then 7. Taking the last one seen would leave
            // 5, and 6 and 7 could be given out again.
            store.db()
                .prepare("INSERT INTO accounting_document_ranges (company_id, series, year, last_no) VALUES (?, ?, ?, ?) "
                         "ON CONFLICT (company_id, series, year) DO UPDATE SET last_no = MAX(last_no, excluded.last_no)")
                .bind(1, companyId)
                .bind(2, QString::fromLatin1(kInvoiceSeries))
                .bind(3, year->get<qint64>())
                .bind(4, no->get<qint64>())
                .run();
        }
    }
    // Added for the first demo company only: an account that is neither active nor the default.
    const QString inactiveAccount = newId();
    DocumentStore(store.db(), QStringLiteral("payment-accounts"))
        .put(demo.companyId, inactiveAccount,
             {{"id", str(inactiveAccount)}, {"method", "bank_transfer"}, {"name", "Altes Girokonto"}, {"account_holder", "Hoffmann Werkstatt GmbH"},
              {"bank_name", "Volksbank Musterstadt"}, {"iban", "DE89370400440532013000"}, {"currency", "EUR"},
              {"is_default", false}, {"active", false}});
}

// Runs after "accounting_invoices" (name order), whose invoices it reads.
const bool registered = registerDevModule({
    "accounting_invoices_actions",
    &createSchema,
    &seed,
    {
        {"POST", "accounting/invoices/finalize", &finalize},
        {"GET", "accounting/invoices/pdf", nullptr, &pdf},
        {"POST", "accounting/invoices/mark-paid", &markPaid},
        {"DELETE", "accounting/invoices/delete", &removeInvoice},
        {"POST", "accounting/invoices/send-email", &sendEmail},
        {"GET", "accounting/customers/get", &customer},
    },
});

} // namespace

} // namespace devserver::accounting_invoice_actions
