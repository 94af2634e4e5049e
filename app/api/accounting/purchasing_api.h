#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"
#include "utils/query_encoder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The backend calls of the purchasing pages: suppliers, units and purchase documents. Each
/// answers the reply as it came; `ApiError` reaches the caller.
class PurchasingApi final {
public:
    explicit PurchasingApi(Api &api) : _api(&api) {}

    /// GET "accounting/suppliers/list?company_id=…&include_inactive=false".
    QCoro::Task<std::optional<ApiReply>> activeSuppliers(QString companyId) const;
    /// POST "accounting/suppliers/create" with the body as given.
    QCoro::Task<std::optional<ApiReply>> createSupplier(Json body) const;
    /// PUT "accounting/suppliers/update" with the body as given.
    QCoro::Task<std::optional<ApiReply>> updateSupplier(Json body) const;
    /// GET "accounting/units/list?company_id=…&include_inactive=false".
    QCoro::Task<std::optional<ApiReply>> activeUnits(QString companyId) const;

    /// GET "accounting/purchase-documents/list" with the pairs form-encoded.
    QCoro::Task<std::optional<ApiReply>> listDocuments(QueryEncoder::Params query) const;
    /// GET "accounting/purchase-documents/get?company_id=…&document_id=…".
    QCoro::Task<std::optional<ApiReply>> getDocument(QString companyId, QString documentId) const;
    /// POST "accounting/purchase-documents/create" with {"company_id", "document"}.
    QCoro::Task<std::optional<ApiReply>> createDocument(QString companyId, Json document) const;
    /// PUT "accounting/purchase-documents/update" with {"company_id", "document_id", "document"}.
    QCoro::Task<std::optional<ApiReply>> updateDocument(QString companyId, QString documentId, Json document) const;
    /// POST "accounting/purchase-documents/finalize" with {"company_id", "document_id"} and
    /// "issue_date" when given, all texts.
    QCoro::Task<std::optional<ApiReply>> finalizeDocument(QString companyId, QString documentId,
                                                          std::optional<QString> issueDate) const;

private:
    Api *_api;
};

} // namespace palvero
