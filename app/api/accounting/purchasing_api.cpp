/*
 * Builds the supplier, unit and purchase document requests and returns the task from `Api` without
 * looking at the reply. Supplier changes take a finished body from the caller, while document
 * changes are wrapped here with the company and document ids. The methods keep no state between
 * calls beyond the `Api` pointer, which is not owned and must stay valid.
 */
#include "api/accounting/purchasing_api.h"

namespace palvero {

namespace {

// Limits the supplier and unit lists to active records; both requests share it, so a change here
// reaches both.
QueryEncoder::Params activeOf(const QString &companyId)
{
    return {{QStringLiteral("company_id"), companyId}, {QStringLiteral("include_inactive"), QStringLiteral("false")}};
}

} // namespace

QCoro::Task<std::optional<ApiReply>> PurchasingApi::activeSuppliers(QString companyId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/suppliers/list"), activeOf(companyId)));
}

QCoro::Task<std::optional<ApiReply>> PurchasingApi::createSupplier(Json body) const
{
    // The body is sent as given, so the company id must already be in it, unlike in
    // `createDocument`.
    return _api->post(QStringLiteral("accounting/suppliers/create"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> PurchasingApi::updateSupplier(Json body) const
{
    return _api->put(QStringLiteral("accounting/suppliers/update"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> PurchasingApi::activeUnits(QString companyId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/units/list"), activeOf(companyId)));
}

QCoro::Task<std::optional<ApiReply>> PurchasingApi::listDocuments(QueryEncoder::Params query) const
{
    // No company id is added here; the caller's pairs must include it. They are form-encoded,
    // unlike the other queries of this class.
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/purchase-documents/list"), query,
                                             QueryEncoder::Style::Form));
}

QCoro::Task<std::optional<ApiReply>> PurchasingApi::getDocument(QString companyId, QString documentId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/purchase-documents/get"),
                                             {{QStringLiteral("company_id"), companyId},
                                              {QStringLiteral("document_id"), documentId}}));
}

QCoro::Task<std::optional<ApiReply>> PurchasingApi::createDocument(QString companyId, Json document) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    // The document is nested under its own key, so its fields cannot clash with the ids beside it.
    body["document"] = std::move(document);
    return _api->post(QStringLiteral("accounting/purchase-documents/create"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> PurchasingApi::updateDocument(QString companyId, QString documentId,
                                                                   Json document) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["document_id"] = documentId.toStdString();
    body["document"] = std::move(document);
    return _api->put(QStringLiteral("accounting/purchase-documents/update"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> PurchasingApi::finalizeDocument(QString companyId, QString documentId,
                                                                     std::optional<QString> issueDate) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["document_id"] = documentId.toStdString();
    // Without a date the key is absent rather than null. A date that is given goes out unchecked,
    // so an empty text is sent as "issue_date": "".
    if (issueDate)
        body["issue_date"] = issueDate->toStdString();
    return _api->post(QStringLiteral("accounting/purchase-documents/finalize"), std::move(body));
}

} // namespace palvero
