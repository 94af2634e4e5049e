/*
 * Sends the customer dialog's requests through the shared Api and returns its tasks untouched.
 * Reads and the unassign call carry their ids in the query, while the other writes carry them in a
 * JSON body. Bodies are moved along rather than copied. The Api is held by plain pointer, so it
 * must outlive this object and its copies.
 */
#include "api/accounting/customers_api.h"

#include "utils/query_encoder.h"

namespace palvero {

namespace {

// Shared by the template and price-list reads, so both ask for inactive entries as well. The flag
// is the text "true", since query values are strings.
QueryEncoder::Params companyAndInactive(const QString &companyId)
{
    return {{QStringLiteral("company_id"), companyId}, {QStringLiteral("include_inactive"), QStringLiteral("true")}};
}

} // namespace

// Adds nothing to the body, so the caller must already have put the company id and the customer's
// data in it; update relies on the same.
QCoro::Task<std::optional<ApiReply>> CustomersApi::create(Json body) const
{
    return _api->post(QStringLiteral("accounting/customers/create"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> CustomersApi::update(Json body) const
{
    return _api->put(QStringLiteral("accounting/customers/update"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> CustomersApi::documentTemplates(QString companyId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/document-templates/list"),
                                             companyAndInactive(companyId)));
}

QCoro::Task<std::optional<ApiReply>> CustomersApi::priceLists(QString companyId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("accounting/price-lists/list"), companyAndInactive(companyId)));
}

// Reads the lists assigned to one customer, unlike priceLists, and sends no "include_inactive"
// key.
QCoro::Task<std::optional<ApiReply>> CustomersApi::customerPriceLists(QString companyId, QString customerId) const
{
    return _api->get(QueryEncoder::withQuery(
        QStringLiteral("accounting/price-lists/customer/list"),
        {{QStringLiteral("company_id"), companyId}, {QStringLiteral("customer_id"), customerId}}));
}

// Only the company id is set at the top level. The customer and the price list are not added here,
// so they have to be inside the assignment.
QCoro::Task<std::optional<ApiReply>> CustomersApi::assign(QString companyId, Json assignment) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["assignment"] = std::move(assignment);
    return _api->post(QStringLiteral("accounting/price-lists/customer/assign"), std::move(body));
}

// Unlike assign, this sends all three ids side by side at the top level.
QCoro::Task<std::optional<ApiReply>> CustomersApi::setDefault(QString companyId, QString customerId,
                                                              QString priceListId) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["customer_id"] = customerId.toStdString();
    body["price_list_id"] = priceListId.toStdString();
    return _api->post(QStringLiteral("accounting/price-lists/customer/set-default"), std::move(body));
}

// The three ids that setDefault puts in its body go into the query here, and the body is an
// explicit empty object.
QCoro::Task<std::optional<ApiReply>> CustomersApi::unassign(QString companyId, QString customerId,
                                                            QString priceListId) const
{
    return _api->del(QueryEncoder::withQuery(QStringLiteral("accounting/price-lists/customer/unassign"),
                                             {{QStringLiteral("company_id"), companyId},
                                              {QStringLiteral("customer_id"), customerId},
                                              {QStringLiteral("price_list_id"), priceListId}}),
                     Json::object());
}

} // namespace palvero
