/*
 * Builds the requests for sales documents and hands them to the shared Api, returning its task as
 * it is. Reads and the delete name their target in the query; create, update and finalize do so in
 * a JSON body. The list and the delete ask for form-style encoding, while the other queries use
 * the encoder's default. The Api must outlive this object.
 */
#include "api/accounting/documents_api.h"

namespace palvero {

// Adds no parameter of its own, so the company id, filters and paging must all be in params
// already.
QCoro::Task<std::optional<ApiReply>> DocumentsApi::list(QueryEncoder::Params params) const
{
    return _api->get(
        QueryEncoder::withQuery(QStringLiteral("accounting/documents/list"), params, QueryEncoder::Style::Form));
}

QCoro::Task<std::optional<ApiReply>> DocumentsApi::get(QString companyId, QString documentId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/documents/get"),
                                             {{QStringLiteral("company_id"), companyId},
                                              {QStringLiteral("document_id"), documentId}}));
}

QCoro::Task<std::optional<ApiReply>> DocumentsApi::create(QString companyId, Json document) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["document"] = std::move(document);
    return _api->post(QStringLiteral("accounting/documents/create"), std::move(body));
}

// The document's id goes beside "document" at the top level; create sends the same shape without
// it.
QCoro::Task<std::optional<ApiReply>> DocumentsApi::update(QString companyId, QString documentId, Json document) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["document_id"] = documentId.toStdString();
    body["document"] = std::move(document);
    return _api->put(QStringLiteral("accounting/documents/update"), std::move(body));
}

// Sends only the two ids, so edits still open in the caller are not part of this request and need
// an update first.
QCoro::Task<std::optional<ApiReply>> DocumentsApi::finalize(QString companyId, QString documentId) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["document_id"] = documentId.toStdString();
    return _api->post(QStringLiteral("accounting/documents/finalize"), std::move(body));
}

// Needs the document's type besides its id, which get does not ask for.
QCoro::Task<std::optional<ApiReply>> DocumentsApi::remove(QString companyId, QString documentId, QString docType) const
{
    return _api->del(QueryEncoder::withQuery(QStringLiteral("accounting/documents/delete"),
                                             {{QStringLiteral("company_id"), companyId},
                                              {QStringLiteral("document_id"), documentId},
                                              {QStringLiteral("doc_type"), docType}},
                                             QueryEncoder::Style::Form),
                     Json::object());
}

// Puts the collection into the path, so "units" gives "accounting/units/list". It is not encoded
// and must be a plain path segment; only the company id and the flag go through the query encoder.
QCoro::Task<std::optional<ApiReply>> DocumentsApi::activeLookup(const char *collection, QString companyId) const
{
    const QString path = QStringLiteral("accounting/") + QLatin1String(collection) + QStringLiteral("/list");
    return _api->get(QueryEncoder::withQuery(path, {{QStringLiteral("company_id"), companyId},
                                                    {QStringLiteral("include_inactive"), QStringLiteral("false")}}));
}

} // namespace palvero
