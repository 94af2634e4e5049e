/*
 * Gathers what an invoice PDF needs, produces its bytes and sends the invoice by e-mail. A load
 * asks for the invoice first, since the canonical PDF, template, logo and payment details all
 * depend on it, and the preview and the e-mail then work from the one InvoicePreviewData it fills.
 * A locked or non-draft invoice uses the server's PDF, and an unlocked draft is rendered here.
 * Failing to get the invoice or its canonical PDF ends the load, while the other lookups only
 * leave their fields unset. Separately, the logo cache lets callers that ask for the same template
 * share one fetch.
 */
#include "viewmodels/accounting/invoices/invoice_pdf_source.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/invoices_api.h"
#include "utils/pdf/invoice_pdf.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"
#include "viewmodels/accounting/invoices/sales_lookups.h"
#include "toolkit/next_signal.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::Customer;
using mervane_shared::DocumentTemplate;
using mervane_shared::Invoice;
using mervane_shared::PaymentAccount;

namespace {

bool isBlankText(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

bool usesCanonicalPdf(const Invoice &invoice)
{
    return invoice.locked || invoice.status != mervane_shared::AccountingDocumentStatus::draft;
}

QString invoicePdfFileName(const std::optional<QString> &number)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    // Trimming comes first, so outer spaces do not turn into underscores: " RE 2024/07 " becomes
    // "RE_2024_07.pdf". A missing or blank number gives "invoice.pdf".
    QString base = number.value_or(QString()).trimmed();
    if (base.isEmpty())
        base = QStringLiteral("invoice");
    // A whole run of unsuitable characters becomes a single underscore, so "A / 7" gives
    // "A_7.pdf".
    return base.replace(unsafe, QStringLiteral("_")) + QStringLiteral(".pdf");
}

std::optional<QString> paymentMethodText(const QList<PaymentAccount> &accounts, const Invoice &invoice, bool german)
{
    const PaymentAccount *account = nullptr;
    for (const PaymentAccount &candidate : accounts) {
        // The test for a present id keeps an account without one from matching an invoice that
        // names no account.
        if (candidate.id && candidate.id == invoice.paymentAccountId) {
            account = &candidate;
            break;
        }
    }
    if (!account)
        return std::nullopt;
    QStringList lines;
    if (account->method)
        lines.append((german ? QStringLiteral("Methode: ") : QStringLiteral("Method: ")) +
                     mervane_shared::toDbString(*account->method));
    // Blank values get no line at all, so the text never shows a label with nothing behind it.
    const auto add = [&lines](const QString &label, const std::optional<QString> &value) {
        if (!isBlankText(value))
            lines.append(label + QStringLiteral(": ") + *value);
    };
    add(QStringLiteral("IBAN"), account->iban);
    add(QStringLiteral("BIC"), account->bic);
    add(QStringLiteral("Bank"), account->bankName);
    add(german ? QStringLiteral("Kontoinhaber") : QStringLiteral("Account holder"), account->accountHolder);
    if (!isBlankText(account->referenceTemplate))
        lines.append((german ? QStringLiteral("Referenzvorlage: ") : QStringLiteral("Reference template: ")) +
                     account->referenceTemplate->trimmed());
    // An account that is found but has nothing to show counts the same as no account, so callers
    // never receive an empty text.
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QByteArray> buildA4InvoicePdf(Invoice invoice, std::optional<Company> company, std::optional<QByteArray> logo,
                                          std::optional<QString> paymentText,
                                          std::optional<DocumentTemplate> documentTemplate)
{
    auto building = buildInvoicePdfBytes(std::move(invoice), std::move(company), logo.value_or(QByteArray()),
                                         PdfPageFormat::a4(), std::move(paymentText), std::move(documentTemplate));
    co_return co_await std::move(building);
}

QCoro::Task<QByteArray> invoicePdfBytes(InvoicePreviewData data, std::optional<Company> company)
{
    // Both conditions are needed: without stored bytes even a finalized invoice falls through to
    // being rendered here. Data from load() always has the bytes in that case, because a failed
    // canonical fetch throws.
    if (usesCanonicalPdf(data.invoice) && data.canonicalPdfBytes)
        co_return *data.canonicalPdfBytes;
    auto building = buildA4InvoicePdf(std::move(data.invoice), std::move(company), std::move(data.logoBytes),
                                      std::move(data.paymentMethodText), std::move(data.documentTemplate));
    co_return co_await std::move(building);
}

QCoro::Task<QByteArray> InvoicePdfLoader::fetchCanonicalPdf(QString companyId, QString invoiceId) const
{
    auto request = InvoicesApi(*_api).pdf(companyId, invoiceId);
    ApiFileReply reply = co_await expectFileStatus(std::move(request));
    // An empty body is an error even when the request itself succeeded, so an empty file is never
    // taken for the invoice's PDF.
    if (reply.body.isEmpty())
        throw AccountingRequestError(QStringLiteral("Empty PDF response"));
    co_return std::move(reply.body);
}

// Errors from the invoice request or the canonical PDF reach the caller. The two later steps
// swallow theirs, so the result may lack a template, logo, customer e-mail or payment text.
QCoro::Task<InvoicePreviewData> InvoicePdfLoader::load(QString companyId, QString invoiceId) const
{
    const InvoicesApi invoices(*_api);
    InvoicePreviewData data;
    {
        auto request = invoices.get(companyId, invoiceId);
        const ApiReply reply = co_await expectStatus(std::move(request));
        data.invoice = Invoice::fromJson(salesReplyObject(reply)).value_or(Invoice{});
    }
    // Decided by the invoice just fetched, not by what the caller believed its status to be.
    if (usesCanonicalPdf(data.invoice)) {
        auto fetching = fetchCanonicalPdf(companyId, invoiceId);
        data.canonicalPdfBytes = co_await std::move(fetching);
    }
    try {
        // The callee writes straight into this frame's data, so it has to be awaited here.
        // Whatever it stored before throwing is kept: if the logo request throws, the template and
        // the customer e-mail remain.
        co_await loadTemplateAndCustomer(companyId, data);
    } catch (...) { // a PDF without template, logo or e-mail line is still the invoice's PDF
    }
    try {
        auto request = invoices.allPaymentAccounts(companyId);
        const ApiReply reply = co_await expectStatus(std::move(request));
        data.paymentMethodText =
            paymentMethodText(readSalesList<PaymentAccount>(reply, "payment_accounts"), data.invoice, _german);
    } catch (...) { // no payment details then
    }
    co_return data;
}

// Fills the template, logo and customer e-mail, stopping early as soon as a needed piece is
// missing. The template id is taken from the invoice, then from the customer's assignments, then
// from the company default for the invoice's language.
QCoro::Task<> InvoicePdfLoader::loadTemplateAndCustomer(QString companyId, InvoicePreviewData &data) const
{
    const InvoicesApi invoices(*_api);
    QList<DocumentTemplate> templates;
    {
        auto request = invoices.documentTemplates(companyId);
        std::optional<ApiReply> reply = co_await std::move(request);
        // Stops before the customer is requested, so without a template list the customer e-mail
        // stays unset too.
        if (!reply || reply->statusCode != 200)
            co_return;
        templates = readSalesList<DocumentTemplate>(*reply, "document_templates");
    }
    sortDocumentTemplates(templates);

    std::optional<Customer> customer;
    const QString customerId = data.invoice.customerId.value_or(QString()).trimmed();
    if (!customerId.isEmpty()) {
        auto request = invoices.customer(companyId, customerId);
        std::optional<ApiReply> reply = co_await std::move(request);
        // A customer that cannot be had with status 200 is no reason to stop: the company default
        // can still supply the template.
        if (reply && reply->statusCode == 200) {
            customer = Customer::fromJson(salesReplyObject(*reply));
            if (customer)
                data.customerEmail = customer->email;
        }
    }

    // The template chosen for the invoice comes first; only the automatic choice is resolved.
    QString templateId = data.invoice.documentTemplateId.value_or(QString()).trimmed();
    // The first assignment with the document type "invoice" and a non-blank id wins. With
    // ("offer", "A"), ("invoice", ""), ("invoice", "T7") the result is "T7".
    if (templateId.isEmpty() && customer && customer->documentTemplateAssignments) {
        for (const auto &assignment : *customer->documentTemplateAssignments) {
            const QString id = assignment.documentTemplateId.value_or(QString()).trimmed();
            if (assignment.docType.trimmed() == u"invoice" && !id.isEmpty()) {
                templateId = id;
                break;
            }
        }
    }
    if (templateId.isEmpty()) {
        const std::optional<DocumentTemplate> fallback =
            companyDefaultTemplate(templates, QStringLiteral("invoice"), data.invoice.language.trimmed());
        if (fallback)
            templateId = fallback->id.value_or(QString()).trimmed();
    }
    if (templateId.isEmpty())
        co_return;
    // An id that is not in the list ends the search without a template; there is no step back to
    // the customer's or company's choice.
    const DocumentTemplate *found = findTemplate(templates, templateId);
    if (!found)
        co_return;
    // Stored before the logo is requested, so a failing logo request does not cost the PDF its
    // template.
    data.documentTemplate = *found;
    const QString foundId = found->id.value_or(QString()).trimmed();
    if (foundId.isEmpty())
        co_return;
    auto fetching = fetchTemplateLogoBytes(*_api, companyId, foundId);
    std::optional<QByteArray> logo = co_await std::move(fetching);
    // Zero bytes are treated as no logo, leaving the field unset.
    if (logo && !logo->isEmpty())
        data.logoBytes = std::move(logo);
}

// Accepts the invoice either wrapped, as {"invoice": {…}}, or as the reply object itself. Anything
// unreadable yields a default invoice instead of an error, so the caller cannot take a filled
// result for granted.
Invoice invoiceOfEmailReply(const Json &reply)
{
    if (!reply.is_object())
        return Invoice{};
    const auto inner = reply.find("invoice");
    if (inner != reply.end() && inner->is_object())
        return Invoice::fromJson(*inner).value_or(Invoice{});
    return Invoice::fromJson(reply).value_or(Invoice{});
}

// Loads the invoice afresh and sends the request last, so a failed load or rendering means no
// e-mail is requested. The file name comes from the number passed in, not from the loaded invoice.
QCoro::Task<Invoice> InvoicePdfLoader::sendEmail(Company company, QString companyId, QString invoiceId,
                                                 std::optional<QString> number) const
{
    const QString fileName = invoicePdfFileName(number);
    auto loading = load(companyId, invoiceId);
    InvoicePreviewData data = co_await std::move(loading);
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["invoice_id"] = invoiceId.toStdString();
    body["filename"] = fileName.toStdString();
    // Only an unlocked draft carries its PDF in the request, as base64. For other invoices the
    // field is left out and just the ids and file name are sent.
    if (!usesCanonicalPdf(data.invoice)) {
        auto building = buildA4InvoicePdf(data.invoice, company, data.logoBytes, data.paymentMethodText,
                                          data.documentTemplate);
        const QByteArray pdf = co_await std::move(building);
        body["pdf_base64"] = pdf.toBase64().toStdString();
    }
    auto request = InvoicesApi(*_api).sendEmail(std::move(body));
    const ApiReply reply = co_await expectStatus(std::move(request));
    co_return invoiceOfEmailReply(salesReplyObject(reply));
}

// Has three outcomes: bytes, none when there is no answer, a status other than 200 or a logo that
// is too large, and an exception for other errors. The bytes may be empty, so callers check for
// that themselves.
QCoro::Task<std::optional<QByteArray>> fetchTemplateLogoBytes(Api &api, QString companyId, QString templateId)
{
    std::optional<ApiFileReply> reply;
    try {
        auto request = InvoicesApi(api).templateLogo(companyId, templateId);
        reply = co_await std::move(request);
    } catch (const ApiError &error) {
        // A logo too large to take is one that cannot be had: the PDF goes without it.
        if (error.kind() == ApiError::Kind::TooLarge || isNoResponse(std::current_exception()))
            co_return std::nullopt;
        throw;
    }
    if (!reply || reply->statusCode != 200)
        co_return std::nullopt;
    co_return std::move(reply->body);
}

namespace {

// Runs one fetch to its end and tells every waiter; the fetch object may go with its cache.
QCoro::Task<> runTemplateLogoFetch(QPointer<TemplateLogoFetch> fetch, Api &api, QString companyId, QString templateId)
{
    std::optional<QByteArray> bytes;
    std::exception_ptr failure;
    try {
        auto fetching = fetchTemplateLogoBytes(api, companyId, templateId);
        bytes = co_await std::move(fetching);
    } catch (...) { // handed to every caller below
        failure = std::current_exception();
    }
    // The pointer turns null when the fetch object was deleted during the wait; then there is
    // nobody left to tell.
    if (!fetch)
        co_return;
    // The results and the finished flag must be set before the signal, because a woken waiter
    // checks the flag and reads the results at once.
    fetch->bytes = std::move(bytes);
    fetch->failure = failure;
    fetch->finished = true;
    Q_EMIT fetch->done();
}

} // namespace

TemplateLogoCache::~TemplateLogoCache()
{
    // Whoever still waits gets no logo; the fetches themselves end on their own.
    for (const QPointer<TemplateLogoFetch> &fetch : std::as_const(_fetches)) {
        if (!fetch)
            continue;
        // Marking the fetch finished with neither bytes nor failure set is what makes its waiters
        // return none; without the flag they would go back to waiting.
        if (!fetch->finished) {
            fetch->finished = true;
            Q_EMIT fetch->done();
        }
        // Deletion is left to the event loop, so the object is not destroyed in the middle of the
        // signal above while waiters still read it.
        fetch->deleteLater();
    }
}

QCoro::Task<std::optional<QByteArray>> TemplateLogoCache::getOrFetch(QString companyId, QString templateId)
{
    // The key is the template id alone. A finished fetch stays in the map with its bytes, its
    // missing logo or its failure, so later calls get the same outcome without a new request.
    QPointer<TemplateLogoFetch> fetch = _fetches.value(templateId);
    if (!fetch) {
        fetch = new TemplateLogoFetch;
        // Inserted before the fetch starts, so a second call made while the first is under way
        // finds this object and waits on it. The running fetch keeps a reference to the Api, which
        // therefore has to outlive it even when the cache does not.
        _fetches.insert(templateId, fetch);
        // Dropping the task lets it run on; it reports through the fetch object.
        runTemplateLogoFetch(fetch, *_api, companyId, templateId);
    }
    // Only the fetch object is touched after a wait: the cache may be gone by then.
    while (fetch && !fetch->finished)
        co_await NextSignal(fetch.data(), &TemplateLogoFetch::done);
    // The object was deleted during the wait, which callers see as no logo.
    if (!fetch)
        co_return std::nullopt;
    // Every caller sharing this fetch gets the same exception, not only the one that started it.
    if (fetch->failure)
        std::rethrow_exception(fetch->failure);
    // A copy: QCoro moves from an lvalue that is co_returned, and the next caller needs the bytes.
    std::optional<QByteArray> bytes = fetch->bytes;
    co_return bytes;
}

} // namespace palvero
