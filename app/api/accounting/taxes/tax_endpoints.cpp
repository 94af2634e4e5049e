/*
 * Describes the tax lists as endpoint tables and posts the OSS report request. The four list
 * functions share one builder, and the period and VAT return lists then adjust only the filter
 * key.
 */
#include "api/accounting/taxes/tax_endpoints.h"

#include "api/accounting/accounting_request.h"
#include "api/api.h"
#include "mervane_shared/models/json_readers.h"

namespace palvero {

namespace {

// Takes plain literals and converts them as Latin-1, so they must stay within that range; the
// delete form is set here so that the lists cannot differ in it.
LedgerListEndpoints taxEndpoints(const char *area, const char *listKey, const char *recordKey, const char *idKey)
{
    LedgerListEndpoints endpoints{QString::fromLatin1(area), QString::fromLatin1(listKey),
                                  QString::fromLatin1(recordKey), QString::fromLatin1(idKey)};
    endpoints.deleteForm = LedgerListEndpoints::DeleteForm::body;
    return endpoints;
}

} // namespace

LedgerListEndpoints taxRatesEndpoints()
{
    return taxEndpoints("tax-rates", "tax_rates", "tax_rate", "tax_rate_id");
}

LedgerListEndpoints taxCodesEndpoints()
{
    return taxEndpoints("tax-codes", "tax_codes", "tax_code", "tax_code_id");
}

LedgerListEndpoints taxPeriodsEndpoints()
{
    LedgerListEndpoints endpoints = taxEndpoints("tax-periods", "tax_periods", "tax_period", "tax_period_id");
    endpoints.filterKey = QStringLiteral("include_closed");
    return endpoints;
}

LedgerListEndpoints vatReturnsEndpoints()
{
    LedgerListEndpoints endpoints = taxEndpoints("vat-returns", "vat_returns", "vat_return", "vat_return_id");
    // Cleared explicitly, so the list has no filter whatever key the struct starts with.
    endpoints.filterKey.clear();
    return endpoints;
}

// Strings and dates come by value, so the coroutine frame owns them across the wait.
QCoro::Task<ApiReply> requestOssReport(Api &api, QString companyId, QDate periodStart, QDate periodEnd,
                                       QString currency)
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["period_start"] = mervane_shared::formatDate(periodStart).toStdString();
    body["period_end"] = mervane_shared::formatDate(periodEnd).toStdString();
    body["currency"] = currency.toStdString();
    // The post is created first and its task moved into expectStatus, which takes over the waiting
    // and the status check.
    auto request = api.post(QStringLiteral("accounting/oss/report"), std::move(body));
    co_return co_await expectStatus(std::move(request));
}

} // namespace palvero
