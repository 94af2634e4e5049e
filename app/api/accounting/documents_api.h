#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"
#include "utils/query_encoder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The backend calls of the sales documents other than invoices: the paged list, one document,
/// its create, update, finalize and delete, and the editor's active-only lookups. Each answers
/// the reply as it came; `ApiError` reaches the caller. Every query value is percent-encoded.
class DocumentsApi final {
public:
    explicit DocumentsApi(Api &api) : _api(&api) {}

    /// GET "accounting/documents/list" with the parameters in the given order, form-encoded.
    QCoro::Task<std::optional<ApiReply>> list(QueryEncoder::Params params) const;
    /// GET "accounting/documents/get?company_id=…&document_id=…".
    QCoro::Task<std::optional<ApiReply>> get(QString companyId, QString documentId) const;
    /// POST "accounting/documents/create" with {"company_id", "document"}.
    QCoro::Task<std::optional<ApiReply>> create(QString companyId, Json document) const;
    /// PUT "accounting/documents/update" with {"company_id", "document_id", "document"}.
    QCoro::Task<std::optional<ApiReply>> update(QString companyId, QString documentId, Json document) const;
    /// POST "accounting/documents/finalize" with {"company_id", "document_id"}.
    QCoro::Task<std::optional<ApiReply>> finalize(QString companyId, QString documentId) const;
    /// DELETE "accounting/documents/delete?company_id=…&document_id=…&doc_type=…" (form-encoded)
    /// with an empty object as body.
    QCoro::Task<std::optional<ApiReply>> remove(QString companyId, QString documentId, QString docType) const;

    /// GET "accounting/<collection>/list?company_id=…&include_inactive=false" for "customers",
    /// "units", "currencies" and "document-templates".
    QCoro::Task<std::optional<ApiReply>> activeLookup(const char *collection, QString companyId) const;

private:
    Api *_api;
};

} // namespace palvero
