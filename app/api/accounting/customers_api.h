#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The backend calls of the customer dialog: saving the customer, the company's document
/// templates and the customer's price-list assignments. Each answers the reply as it came;
/// `ApiError` reaches the caller. Every query value is percent-encoded.
class CustomersApi final {
public:
    explicit CustomersApi(Api &api) : _api(&api) {}

    /// POST "accounting/customers/create" with the body as given.
    QCoro::Task<std::optional<ApiReply>> create(Json body) const;
    /// PUT "accounting/customers/update" with the body as given.
    QCoro::Task<std::optional<ApiReply>> update(Json body) const;
    /// GET "accounting/document-templates/list?company_id=…&include_inactive=true".
    QCoro::Task<std::optional<ApiReply>> documentTemplates(QString companyId) const;
    /// GET "accounting/price-lists/list?company_id=…&include_inactive=true".
    QCoro::Task<std::optional<ApiReply>> priceLists(QString companyId) const;
    /// GET "accounting/price-lists/customer/list?company_id=…&customer_id=…".
    QCoro::Task<std::optional<ApiReply>> customerPriceLists(QString companyId, QString customerId) const;
    /// POST "accounting/price-lists/customer/assign" with {"company_id", "assignment"}.
    QCoro::Task<std::optional<ApiReply>> assign(QString companyId, Json assignment) const;
    /// POST "accounting/price-lists/customer/set-default".
    QCoro::Task<std::optional<ApiReply>> setDefault(QString companyId, QString customerId, QString priceListId) const;
    /// DELETE "accounting/price-lists/customer/unassign?company_id=…&customer_id=…&price_list_id=…" with {}.
    QCoro::Task<std::optional<ApiReply>> unassign(QString companyId, QString customerId, QString priceListId) const;

private:
    Api *_api;
};

} // namespace palvero
