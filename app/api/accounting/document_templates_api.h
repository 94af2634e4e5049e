#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The backend calls of the document template page, one per operation. Each answers the reply
/// as it came; `ApiError` reaches the caller. Query values are percent-encoded.
class DocumentTemplatesApi final {
public:
    explicit DocumentTemplatesApi(Api &api) : _api(&api) {}

    /// GET "accounting/document-templates/list?company_id=…&include_inactive=true|false".
    QCoro::Task<std::optional<ApiReply>> list(QString companyId, bool includeInactive) const;
    /// POST "accounting/document-templates/create" with {"company_id", "document_template"}.
    QCoro::Task<std::optional<ApiReply>> create(QString companyId, Json documentTemplate) const;
    /// PUT "accounting/document-templates/update" with {"company_id", "document_template_id", "document_template"}.
    QCoro::Task<std::optional<ApiReply>> update(QString companyId, QString templateId, Json documentTemplate) const;
    /// DELETE "accounting/document-templates/delete?company_id=…&document_template_id=…" with {}.
    QCoro::Task<std::optional<ApiReply>> remove(QString companyId, QString templateId) const;
    /// POST "accounting/document-templates/set-active" with {"company_id", "document_template_id", "active"}.
    QCoro::Task<std::optional<ApiReply>> setActive(QString companyId, QString templateId, bool active) const;
    /// POST "accounting/document-templates/set-default" with {"company_id", "document_template_id"}.
    QCoro::Task<std::optional<ApiReply>> setDefault(QString companyId, QString templateId) const;
    /// GET "accounting/document-templates/logo?company_id=…&document_template_id=…"; the body is the image.
    QCoro::Task<std::optional<ApiFileReply>> logo(QString companyId, QString templateId) const;
    /// POST "accounting/document-templates/logo/upload" with the image in standard Base64;
    /// "content_type" only when given.
    QCoro::Task<std::optional<ApiReply>> uploadLogo(QString companyId, QString templateId, QByteArray bytes,
                                                    QString filename, std::optional<QString> contentType) const;
    /// DELETE "accounting/document-templates/logo/delete?company_id=…&document_template_id=…" with {}.
    QCoro::Task<std::optional<ApiReply>> deleteLogo(QString companyId, QString templateId) const;

private:
    Api *_api;
};

} // namespace palvero
