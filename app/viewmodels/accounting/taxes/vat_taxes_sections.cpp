/*
 * Configures the list sections for rates, codes, periods and VAT returns, and adds the steps that
 * need more than the plain list actions. The configurations share one base and then set what
 * differs. The steps are coroutines that check their preconditions, ask a dialog where one is
 * needed, and leave the sending to LedgerListState. They hold that state by reference, so it must
 * be alive when they start, and the steps that open a dialog themselves check it again afterwards.
 */
#include "viewmodels/accounting/taxes/vat_taxes_sections.h"

#include "api/accounting/taxes/tax_endpoints.h"
#include "mervane_shared/models/accounting_tax_period.h"
#include "mervane_shared/models/accounting_vat_return.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"

namespace palvero {

namespace {

// Fields not set here keep the defaults of LedgerListParams, so changing a default reaches every
// section that does not override it.
LedgerListParams vatSectionParams(LedgerListEndpoints endpoints, RecordLanguage language)
{
    LedgerListParams params;
    params.endpoints = std::move(endpoints);
    params.language = std::move(language);
    return params;
}

} // namespace

LedgerListParams taxRatesParams(RecordLanguage language)
{
    LedgerListParams params = vatSectionParams(taxRatesEndpoints(), std::move(language));
    params.setDefault = true;
    return params;
}

LedgerListParams taxCodesParams(RecordLanguage language)
{
    LedgerListParams params = vatSectionParams(taxCodesEndpoints(), std::move(language));
    // A tax code refers to a rate, so the rates are the companion list; createOrUpdateTaxCode
    // looks there before it opens the dialog.
    params.companion = taxRatesEndpoints();
    params.noCompanyText = QStringLiteral("No company selected");
    return params;
}

LedgerListParams taxPeriodsParams(RecordLanguage language)
{
    LedgerListParams params = vatSectionParams(taxPeriodsEndpoints(), std::move(language));
    params.setActive = false;
    params.showInactiveAtStart = true;
    params.noCompanyText = QStringLiteral("No company selected");
    return params;
}

LedgerListParams vatReturnsParams(RecordLanguage language)
{
    LedgerListParams params = vatSectionParams(vatReturnsEndpoints(), std::move(language));
    params.setActive = false;
    // A return is generated for a period, so generateVatReturn needs the periods as its companion
    // list.
    params.companion = taxPeriodsEndpoints();
    return params;
}

namespace vat_taxes {

QCoro::Task<> createOrUpdateTaxCode(LedgerListState &state, std::optional<Json> existing,
                                    LedgerListState::RecordDialog dialog)
{
    if (!state.hasCompany())
        co_return;
    // Without a rate the dialog could not be completed, since saveTaxCode demands a rate id; the
    // user is told so instead.
    if (state.companionRecords().isEmpty()) {
        state.showError(state.language().pick(QStringLiteral("Bitte zuerst einen Steuersatz anlegen."),
                                              QStringLiteral("Create a tax rate first.")));
        co_return;
    }
    co_await state.createOrUpdate(std::move(existing), std::move(dialog));
}

QCoro::Task<> togglePeriodStatus(LedgerListState &state, Json period)
{
    // The typed copy serves only to read the status; the record as received is what goes on to
    // recordStep. An open period is sent with {"status": "closed"}.
    const mervane_shared::AccountingTaxPeriod read =
        mervane_shared::AccountingTaxPeriod::fromJson(period).value_or(mervane_shared::AccountingTaxPeriod{});
    Json extra = Json::object();
    extra["status"] = toggledStatus(read.status).toStdString();
    co_await state.recordStep(std::move(period), QStringLiteral("set-status"), std::move(extra));
}

QCoro::Task<> generateVatReturn(LedgerListState &state, VatReturnGenerateDialog dialog)
{
    if (!state.hasCompany() || !dialog)
        co_return;
    if (state.companionRecords().isEmpty()) {
        state.showError(state.language().pick(QStringLiteral("Bitte zuerst eine Steuerperiode anlegen."),
                                              QStringLiteral("Create a tax period first.")));
        co_return;
    }
    Mounted mounted(&state);
    // The callable stays in this coroutine's frame while its task is awaited: if it is a coroutine
    // lambda, its captures live in the lambda object and must outlast the wait.
    const VatReturnGenerateDialog open = std::move(dialog);
    auto asking = open();
    const std::optional<VatReturnGenerateResult> result = co_await std::move(asking);
    // The state may have been destroyed while the dialog was open, so this comes before it is used
    // again; no result means nothing is sent.
    if (!mounted || !result)
        co_return;
    co_await state.post(QStringLiteral("generate"), generateFields(result->taxPeriodId, result->currency,
                                                                   result->includeOss));
}

QCoro::Task<> submitVatReturn(LedgerListState &state, Json vatReturn, VatReturnSubmitDialog dialog)
{
    if (!state.hasCompany() || LedgerListState::idOf(vatReturn).isEmpty() || !dialog)
        co_return;
    const mervane_shared::AccountingVatReturn read =
        mervane_shared::AccountingVatReturn::fromJson(vatReturn).value_or(mervane_shared::AccountingVatReturn{});
    Mounted mounted(&state);
    const VatReturnSubmitDialog open = std::move(dialog);
    // The dialog starts from the reference already stored in the return, or from an empty text.
    auto asking = open(read.reference.value_or(QString()));
    const std::optional<QString> reference = co_await std::move(asking);
    // A missing value ends the step, whereas an empty text still submits, and submitFields then
    // leaves the reference out.
    if (!mounted || !reference)
        co_return;
    co_await state.recordStep(std::move(vatReturn), QStringLiteral("submit"), submitFields(*reference));
}

} // namespace vat_taxes

} // namespace palvero
