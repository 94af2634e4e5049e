#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"
#include "utils/query_encoder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The backend calls of the invoice pages: the paged list, one invoice, its create and update,
/// and the editor's lookups. Each answers the reply as it came; `ApiError` reaches the caller.
/// Every query value is percent-encoded (the list form-encoded). A handle on the engine's `Api`.
class InvoicesApi final {
public:
    explicit InvoicesApi(Api &api) : _api(&api) {}

    /// GET "accounting/invoices/list" with the parameters in the given order, form-encoded.
    QCoro::Task<std::optional<ApiReply>> list(QueryEncoder::Params params) const;
    /// GET "accounting/invoices/get?company_id=…&invoice_id=…".
    QCoro::Task<std::optional<ApiReply>> get(QString companyId, QString invoiceId) const;
    /// POST "accounting/invoices/create" with {"company_id", "invoice"}.
    QCoro::Task<std::optional<ApiReply>> create(QString companyId, Json invoice) const;
    /// PUT "accounting/invoices/update" with {"company_id", "invoice_id", "invoice"}.
    QCoro::Task<std::optional<ApiReply>> update(QString companyId, QString invoiceId, Json invoice) const;

    /// POST "accounting/invoices/finalize" with {"company_id", "invoice_id"}.
    QCoro::Task<std::optional<ApiReply>> finalize(QString companyId, QString invoiceId) const;
    /// POST "accounting/invoices/mark-paid" with {"company_id", "invoice_id"}.
    QCoro::Task<std::optional<ApiReply>> markPaid(QString companyId, QString invoiceId) const;
    /// DELETE "accounting/invoices/delete?company_id=…&invoice_id=…" with {}.
    QCoro::Task<std::optional<ApiReply>> remove(QString companyId, QString invoiceId) const;
    /// GET "accounting/invoices/pdf?company_id=…&invoice_id=…": the stored PDF of a final invoice,
    /// taken as a file.
    QCoro::Task<std::optional<ApiFileReply>> pdf(QString companyId, QString invoiceId) const;
    /// POST "accounting/invoices/send-email" with `body` as it stands.
    QCoro::Task<std::optional<ApiReply>> sendEmail(Json body) const;
    /// GET "accounting/customers/get?company_id=…&customer_id=…".
    QCoro::Task<std::optional<ApiReply>> customer(QString companyId, QString customerId) const;
    /// GET "accounting/document-templates/logo?company_id=…&document_template_id=…", taken as a file.
    QCoro::Task<std::optional<ApiFileReply>> templateLogo(QString companyId, QString templateId) const;
    /// GET "accounting/payment-accounts/list?company_id=…&include_inactive=true".
    QCoro::Task<std::optional<ApiReply>> allPaymentAccounts(QString companyId) const;

    /// GET "accounting/customers/list?company_id=…".
    QCoro::Task<std::optional<ApiReply>> customers(QString companyId) const;
    /// GET "accounting/payment-accounts/list?company_id=…".
    QCoro::Task<std::optional<ApiReply>> paymentAccounts(QString companyId) const;
    /// GET "accounting/units/list?company_id=…&include_inactive=false".
    QCoro::Task<std::optional<ApiReply>> units(QString companyId) const;
    /// GET "accounting/document-templates/list?company_id=…&include_inactive=false".
    QCoro::Task<std::optional<ApiReply>> documentTemplates(QString companyId) const;

private:
    Api *_api;
};

} // namespace palvero
