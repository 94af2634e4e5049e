#pragma once

// The four list sections of the VAT and taxes page on the ledger list state, and their steps
// beyond the pattern's create, update, switch and delete.

#include "viewmodels/accounting/ledger/ledger_list_state.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace palvero {

LedgerListParams taxRatesParams(RecordLanguage language);
/// Loads every rate, inactive ones included, before the codes.
LedgerListParams taxCodesParams(RecordLanguage language);
/// Closed periods shown at start.
LedgerListParams taxPeriodsParams(RecordLanguage language);
/// Loads every tax period before the returns.
LedgerListParams vatReturnsParams(RecordLanguage language);

/// The generate dialog's answer.
struct VatReturnGenerateResult {
    QString taxPeriodId;
    QString currency;
    bool includeOss = false;
};
using VatReturnGenerateDialog = std::function<QCoro::Task<std::optional<VatReturnGenerateResult>>()>;
/// The submit dialog's answer: the reference typed (an empty text is an answer too).
using VatReturnSubmitDialog = std::function<QCoro::Task<std::optional<QString>>(QString storedReference)>;

namespace vat_taxes {

/// A tax code's dialog, unless no rate is loaded: then the error text asks for one first.
QCoro::Task<> createOrUpdateTaxCode(LedgerListState &state, std::optional<Json> existing,
                                    LedgerListState::RecordDialog dialog);
/// Sets the period's status to the toggled one and reloads.
QCoro::Task<> togglePeriodStatus(LedgerListState &state, Json period);
/// The generate dialog over the loaded periods, unless there is none: then the error text
/// asks for one first.
QCoro::Task<> generateVatReturn(LedgerListState &state, VatReturnGenerateDialog dialog);
/// The submit dialog for the return, then the submission.
QCoro::Task<> submitVatReturn(LedgerListState &state, Json vatReturn, VatReturnSubmitDialog dialog);

} // namespace vat_taxes

} // namespace palvero
