#include "api/accounting/invoices_api.h"

namespace palvero {

namespace {

QString companyQuery(const char *path, const QString &companyId, bool activeOnly = false)
{
    QueryEncoder::Params params{{QStringLiteral("company_id"), companyId}};
    if (activeOnly)
        params.append({QStringLiteral("include_inactive"), QStringLiteral("false")});
    return QueryEncoder::withQuery(QString::fromLatin1(path), params);
}

} // namespace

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

QCoro::Task<std::optional<ApiReply>> InvoicesApi::update(QString companyId, QString invoiceId, Json invoice) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["invoice_id"] = invoiceId.toStdString();
    body["invoice"] = std::move(invoice);
    return _api->put(QStringLiteral("accounting/invoices/update"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> InvoicesApi::customers(QString companyId) const
{
    return _api->get(companyQuery("accounting/customers/list", companyId));
}

QCoro::Task<std::optional<ApiReply>> InvoicesApi::paymentAccounts(QString companyId) const
{
    return _api->get(companyQuery("accounting/payment-accounts/list", companyId));
}

QCoro::Task<std::optional<ApiReply>> InvoicesApi::units(QString companyId) const
{
    return _api->get(companyQuery("accounting/units/list", companyId, true));
}

QCoro::Task<std::optional<ApiReply>> InvoicesApi::documentTemplates(QString companyId) const
{
    return _api->get(companyQuery("accounting/document-templates/list", companyId, true));
}

} // namespace palvero
