/*
 * Maps each operation on a document template to one request on the shared Api. Calls that name a
 * template take their two ids from one of two helpers: templateQuery for the deletes and the logo
 * download, idsBody for the writes with a JSON body. The key names in both helpers must stay the
 * same, since they identify the same template. Replies are passed on without a status check, and
 * the Api must outlive this object.
 */
#include "api/accounting/document_templates_api.h"

#include "utils/query_encoder.h"

namespace palvero {

namespace {

// The path is read as Latin-1 and not encoded, so it should be a plain literal; only the ids are
// handled as query values.
QString templateQuery(const char *path, const QString &companyId, const QString &templateId)
{
    return QueryEncoder::withQuery(QString::fromLatin1(path), {{QStringLiteral("company_id"), companyId},
                                                               {QStringLiteral("document_template_id"), templateId}});
}

// Returns an open object to which the callers add their own keys, such as "active" or
// "document_template".
Json idsBody(const QString &companyId, const QString &templateId)
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["document_template_id"] = templateId.toStdString();
    return body;
}

} // namespace

// The flag is sent in both cases, so the result does not hang on the backend's default.
QCoro::Task<std::optional<ApiReply>> DocumentTemplatesApi::list(QString companyId, bool includeInactive) const
{
    return _api->get(QueryEncoder::withQuery(
        QStringLiteral("accounting/document-templates/list"),
        {{QStringLiteral("company_id"), companyId},
         {QStringLiteral("include_inactive"), includeInactive ? QStringLiteral("true") : QStringLiteral("false")}}));
}

// Builds its body by hand because a new template has no id yet, which idsBody would require.
QCoro::Task<std::optional<ApiReply>> DocumentTemplatesApi::create(QString companyId, Json documentTemplate) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["document_template"] = std::move(documentTemplate);
    return _api->post(QStringLiteral("accounting/document-templates/create"), std::move(body));
}

// The template's id stands beside "document_template", not inside it; the given object is passed
// on as it is.
QCoro::Task<std::optional<ApiReply>> DocumentTemplatesApi::update(QString companyId, QString templateId,
                                                                  Json documentTemplate) const
{
    Json body = idsBody(companyId, templateId);
    body["document_template"] = std::move(documentTemplate);
    return _api->put(QStringLiteral("accounting/document-templates/update"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> DocumentTemplatesApi::remove(QString companyId, QString templateId) const
{
    return _api->del(templateQuery("accounting/document-templates/delete", companyId, templateId));
}

// Covers both directions: false switches the template off through the same path. The value is a
// JSON boolean, unlike the text flag in list.
QCoro::Task<std::optional<ApiReply>> DocumentTemplatesApi::setActive(QString companyId, QString templateId,
                                                                     bool active) const
{
    Json body = idsBody(companyId, templateId);
    body["active"] = active;
    return _api->post(QStringLiteral("accounting/document-templates/set-active"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> DocumentTemplatesApi::setDefault(QString companyId, QString templateId) const
{
    return _api->post(QStringLiteral("accounting/document-templates/set-default"), idsBody(companyId, templateId));
}

// Uses getFile because the body is raw image bytes; expectFileStatus is the matching check for
// this kind of reply.
QCoro::Task<std::optional<ApiFileReply>> DocumentTemplatesApi::logo(QString companyId, QString templateId) const
{
    return _api->getFile(templateQuery("accounting/document-templates/logo", companyId, templateId));
}

QCoro::Task<std::optional<ApiReply>> DocumentTemplatesApi::uploadLogo(QString companyId, QString templateId,
                                                                      QByteArray bytes, QString filename,
                                                                      std::optional<QString> contentType) const
{
    Json body = idsBody(companyId, templateId);
    // JSON cannot hold raw bytes, so the image travels as Base64, which turns every 3 bytes into 4
    // characters: 300 bytes become 400.
    body["data_base64"] = bytes.toBase64().toStdString();
    body["filename"] = filename.toStdString();
    // Without a type the key is left out altogether; a given but empty string would still be sent.
    if (contentType)
        body["content_type"] = contentType->toStdString();
    return _api->post(QStringLiteral("accounting/document-templates/logo/upload"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> DocumentTemplatesApi::deleteLogo(QString companyId, QString templateId) const
{
    return _api->del(templateQuery("accounting/document-templates/logo/delete", companyId, templateId));
}

} // namespace palvero
