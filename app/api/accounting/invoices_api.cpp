/*
 * Builds the requests of the invoice pages, including the lookups their editor needs, and hands
 * them to the shared Api. Three local helpers keep the key names in one place: companyQuery for
 * simple lookups, invoiceCommand for bodies that only name an invoice, and invoiceQuery for paths
 * that do so. Downloads come back as file replies, the rest as text replies. No status is checked
 * here, and the Api must outlive this object.
 */
#include "api/accounting/invoices_api.h"

namespace palvero {

namespace {

// Without activeOnly the flag is left out rather than sent as "true", so the backend's default
// decides. With company "c1" the query is company_id=c1, and with activeOnly it is
// company_id=c1&include_inactive=false.
QString companyQuery(const char *path, const QString &companyId, bool activeOnly = false)
{
    QueryEncoder::Params params{{QStringLiteral("company_id"), companyId}};
    if (activeOnly)
        params.append({QStringLiteral("include_inactive"), QStringLiteral("false")});
    return QueryEncoder::withQuery(QString::fromLatin1(path), params);
}

} // namespace

// Passes the parameters on as given, so the caller must include the company id; like the document
// list, it asks for form-style encoding.
QCoro::Task<std::optional<ApiReply>> InvoicesApi::list(QueryEncoder::Params params) const
{
    return _api->get(
        QueryEncoder::withQuery(QStringLiteral("accounting/invoices/list"), params, QueryEncoder::Style::Form));
}

QCoro::Task<std::optional<ApiReply>> InvoicesApi::get(QString companyId, QString invoiceId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/invoices/get"),
                                             {{QStringLiteral("company_id"), companyId},
                                              {QStringLiteral("invoice_id"), invoiceId}}));
}

QCoro::Task<std::optional<ApiReply>> InvoicesApi::create(QString companyId, Json invoice) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["invoice"] = std::move(invoice);
    return _api->post(QStringLiteral("accounting/invoices/create"), std::move(body));
}

// The invoice's id goes at the top level beside "invoice", and the invoice object itself is not
// changed.
QCoro::Task<std::optional<ApiReply>> InvoicesApi::update(QString companyId, QString invoiceId, Json invoice) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["invoice_id"] = invoiceId.toStdString();
    body["invoice"] = std::move(invoice);
    return _api->put(QStringLiteral("accounting/invoices/update"), std::move(body));
}

namespace {

// The whole body for finalize and markPaid: the path alone tells the two commands apart.
Json invoiceCommand(const QString &companyId, const QString &invoiceId)
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["invoice_id"] = invoiceId.toStdString();
    return body;
}

// Carries the same two ids as invoiceCommand, but in the URL, for the delete and the PDF download.
QString invoiceQuery(const char *path, const QString &companyId, const QString &invoiceId)
{
    return QueryEncoder::withQuery(QString::fromLatin1(path), {{QStringLiteral("company_id"), companyId},
                                                               {QStringLiteral("invoice_id"), invoiceId}});
}

} // namespace

QCoro::Task<std::optional<ApiReply>> InvoicesApi::finalize(QString companyId, QString invoiceId) const
{
    return _api->post(QStringLiteral("accounting/invoices/finalize"), invoiceCommand(companyId, invoiceId));
}

// Sends no amount and no date, only which invoice is meant.
QCoro::Task<std::optional<ApiReply>> InvoicesApi::markPaid(QString companyId, QString invoiceId) const
{
    return _api->post(QStringLiteral("accounting/invoices/mark-paid"), invoiceCommand(companyId, invoiceId));
}

// Sends an explicit empty object as body; the ids are in the query alone.
QCoro::Task<std::optional<ApiReply>> InvoicesApi::remove(QString companyId, QString invoiceId) const
{
    return _api->del(invoiceQuery("accounting/invoices/delete", companyId, invoiceId), Json::object());
}

// The header mode is the third argument of getFile, so the optional one before it has to be
// spelled out as std::nullopt to reach it.
QCoro::Task<std::optional<ApiFileReply>> InvoicesApi::pdf(QString companyId, QString invoiceId) const
{
    return _api->getFile(invoiceQuery("accounting/invoices/pdf", companyId, invoiceId), std::nullopt,
                         Api::FileHeaders::Api);
}

// Adds no ids, unlike the other invoice commands, so the body must already name the company and
// the invoice along with the mail's data.
QCoro::Task<std::optional<ApiReply>> InvoicesApi::sendEmail(Json body) const
{
    return _api->post(QStringLiteral("accounting/invoices/send-email"), std::move(body));
}

// Fetches one customer by id, while customers below lists those of the company.
QCoro::Task<std::optional<ApiReply>> InvoicesApi::customer(QString companyId, QString customerId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/customers/get"),
                                             {{QStringLiteral("company_id"), companyId},
                                              {QStringLiteral("customer_id"), customerId}}));
}

// Uses the same path and keys as DocumentTemplatesApi::logo, but picks the header mode explicitly,
// as pdf does.
QCoro::Task<std::optional<ApiFileReply>> InvoicesApi::templateLogo(QString companyId, QString templateId) const
{
    return _api->getFile(QueryEncoder::withQuery(QStringLiteral("accounting/document-templates/logo"),
                                                 {{QStringLiteral("company_id"), companyId},
                                                  {QStringLiteral("document_template_id"), templateId}}),
                         std::nullopt, Api::FileHeaders::Api);
}

// Asks for inactive accounts too, by sending "true". paymentAccounts reads the same path without
// the flag, so the two are not interchangeable. companyQuery cannot serve here, as it can only
// send "false" or nothing.
QCoro::Task<std::optional<ApiReply>> InvoicesApi::allPaymentAccounts(QString companyId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/payment-accounts/list"),
                                             {{QStringLiteral("company_id"), companyId},
                                              {QStringLiteral("include_inactive"), QStringLiteral("true")}}));
}

// Leaves the flag out, as paymentAccounts does, so whether inactive entries appear is up to the
// backend.
QCoro::Task<std::optional<ApiReply>> InvoicesApi::customers(QString companyId) const
{
    return _api->get(companyQuery("accounting/customers/list", companyId));
}

QCoro::Task<std::optional<ApiReply>> InvoicesApi::paymentAccounts(QString companyId) const
{
    return _api->get(companyQuery("accounting/payment-accounts/list", companyId));
}

// The last argument asks for active entries only, so a unit that was switched off is not
// requested; documentTemplates does the same.
QCoro::Task<std::optional<ApiReply>> InvoicesApi::units(QString companyId) const
{
    return _api->get(companyQuery("accounting/units/list", companyId, true));
}

QCoro::Task<std::optional<ApiReply>> InvoicesApi::documentTemplates(QString companyId) const
{
    return _api->get(companyQuery("accounting/document-templates/list", companyId, true));
}

} // namespace palvero
