// Every record reader of the model package on every value of a decoded reply, then each record
// written back and the writing read again; the lenient readers and exact money on every value.
// A record reader that throws, crashes or trips a sanitizer is a finding.

#include "fuzz_tree_compare.h"
#include "mervane_shared/json_text.h"
#include "mervane_shared/models/decimal.h"
#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/accounting_bank_reconciliation.h"
#include "mervane_shared/models/accounting_bank_transaction.h"
#include "mervane_shared/models/accounting_cost_center.h"
#include "mervane_shared/models/accounting_cost_unit.h"
#include "mervane_shared/models/accounting_currency.h"
#include "mervane_shared/models/accounting_depreciation_schedule_row.h"
#include "mervane_shared/models/accounting_document.h"
#include "mervane_shared/models/accounting_fixed_asset.h"
#include "mervane_shared/models/accounting_journal.h"
#include "mervane_shared/models/accounting_journal_entry.h"
#include "mervane_shared/models/accounting_ledger_account.h"
#include "mervane_shared/models/accounting_opening_balance.h"
#include "mervane_shared/models/accounting_payment.h"
#include "mervane_shared/models/accounting_price_list.h"
#include "mervane_shared/models/accounting_product.h"
#include "mervane_shared/models/accounting_recurring_invoice.h"
#include "mervane_shared/models/accounting_sepa_batch.h"
#include "mervane_shared/models/accounting_tax_code.h"
#include "mervane_shared/models/accounting_tax_period.h"
#include "mervane_shared/models/accounting_tax_rate.h"
#include "mervane_shared/models/accounting_transfer.h"
#include "mervane_shared/models/accounting_unit.h"
#include "mervane_shared/models/accounting_vat_return.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/company_department.h"
#include "mervane_shared/models/company_location.h"
#include "mervane_shared/models/customer.h"
#include "mervane_shared/models/document_template.h"
#include "mervane_shared/models/invoice.h"
#include "mervane_shared/models/number_range.h"
#include "mervane_shared/models/payment_account.h"
#include "mervane_shared/models/payment_term.h"
#include "mervane_shared/models/plantrail_task_subtask.h"
#include "mervane_shared/models/plugin.h"
#include "mervane_shared/models/purchase_document.h"
#include "mervane_shared/models/supplier.h"
#include "mervane_shared/models/supplier_payment_allocation.h"
#include "mervane_shared/models/time_tracking_appointment.h"
#include "mervane_shared/models/time_tracking_appointment_series.h"
#include "mervane_shared/models/time_tracking_gps_location.h"
#include "mervane_shared/models/timetracking_department.h"
#include "mervane_shared/models/user.h"
#include "mervane_shared/models/user_plugin_config.h"
#include "mervane_shared/models/user_preferences.h"
#include "mervane_shared/models/vacation_allowance.h"
#include "mervane_shared/models/vacation_cancellation_request.h"
#include "mervane_shared/models/vacation_member.h"
#include "mervane_shared/models/vacation_request.h"

#include <cstdint>
#include <string_view>

namespace {

using namespace mervane_shared;

// Record values the readers are run on, at most: a long list reads each element the same way.
constexpr std::size_t kMaxValues = 64;

// Not inlined: sixty records in one frame made every call clear a huge stack shadow.
template <typename Record>
[[gnu::noinline]] void readRecord(const Json &value)
{
    // An empty optional is the reader's ordinary refusal. Nothing is caught here, so an exception
    // out of `fromJson` leaves the target and ends the run.
    const std::optional<Record> record = Record::fromJson(value);
    // Asks at compile time whether a const record has `toJson()`. For a record type that can only
    // be read, the branch is dropped and the read above is the whole check, so one template serves
    // both kinds.
    if constexpr (requires(const Record &r) { r.toJson(); }) {
        // Only an accepted value has something to write back; dereferencing the empty optional
        // below would be undefined.
        if (!record)
            return;
        // The written tree is used twice: dumped to text for the parser, and handed straight back
        // to `fromJson`. That second read may refuse, since its result is dropped; it only has to
        // return normally.
        const Json written = record->toJson();
        // What the client sends back must be text the backend (and the client) can read.
        const std::string text = written.dump(-1, ' ', false, Json::error_handler_t::strict);
        // Two failures are told apart here. The strict dump throws on a string that is not valid
        // UTF-8, and this check catches text that was written but that `parseJson` refuses, for
        // instance because the record nests deeper than the parser's limit.
        palvero_fuzz::require(!parseJson(text).is_discarded(), "a record writes unreadable JSON");
        (void)Record::fromJson(written);
    }
}

// Offers one value to each listed record type whatever its shape, so a reader also meets objects
// made for another record, with fields missing or of the wrong kind. The calls share no state and
// their order is free. A new record type is exercised only once it has a line here besides its
// include.
void readAllRecords(const Json &value)
{
    // Parts such as matches, lines and items are listed beside the records that hold them, so an
    // input can reach their readers without first forming a valid parent.
    readRecord<mervane_shared::AccountingBankReconciliation>(value);
    readRecord<mervane_shared::AccountingBankReconciliationMatch>(value);
    readRecord<mervane_shared::AccountingBankTransaction>(value);
    readRecord<mervane_shared::AccountingCostCenter>(value);
    readRecord<mervane_shared::AccountingCostUnit>(value);
    readRecord<mervane_shared::AccountingCurrency>(value);
    readRecord<mervane_shared::AccountingDepreciationScheduleRow>(value);
    readRecord<mervane_shared::AccountingDocumentItem>(value);
    readRecord<mervane_shared::AccountingDocument>(value);
    readRecord<mervane_shared::AccountingDocumentListRow>(value);
    readRecord<mervane_shared::AccountingFixedAsset>(value);
    readRecord<mervane_shared::AccountingJournal>(value);
    readRecord<mervane_shared::AccountingJournalEntry>(value);
    readRecord<mervane_shared::AccountingJournalLine>(value);
    readRecord<mervane_shared::AccountingLedgerAccount>(value);
    readRecord<mervane_shared::AccountingOpeningBalance>(value);
    readRecord<mervane_shared::AccountingOpeningBalanceLine>(value);
    readRecord<mervane_shared::AccountingPayment>(value);
    readRecord<mervane_shared::AccountingPriceList>(value);
    readRecord<mervane_shared::AccountingPriceListItem>(value);
    readRecord<mervane_shared::AccountingCustomerPriceList>(value);
    readRecord<mervane_shared::AccountingProduct>(value);
    readRecord<mervane_shared::AccountingRecurringInvoice>(value);
    readRecord<mervane_shared::AccountingRecurringInvoiceRun>(value);
    readRecord<mervane_shared::AccountingSepaBatch>(value);
    readRecord<mervane_shared::AccountingSepaBatchItem>(value);
    readRecord<mervane_shared::AccountingTaxCode>(value);
    readRecord<mervane_shared::AccountingTaxPeriod>(value);
    readRecord<mervane_shared::AccountingTaxRate>(value);
    readRecord<mervane_shared::AccountingTransfer>(value);
    readRecord<mervane_shared::AccountingUnit>(value);
    readRecord<mervane_shared::AccountingVatReturn>(value);
    readRecord<mervane_shared::Company>(value);
    readRecord<mervane_shared::CompanyDepartment>(value);
    readRecord<mervane_shared::CompanyLocation>(value);
    readRecord<mervane_shared::CustomerDocumentTemplateAssignment>(value);
    readRecord<mervane_shared::Customer>(value);
    readRecord<mervane_shared::DocumentTemplate>(value);
    readRecord<mervane_shared::InvoiceItem>(value);
    readRecord<mervane_shared::Invoice>(value);
    readRecord<mervane_shared::NumberRange>(value);
    readRecord<mervane_shared::PaymentAccount>(value);
    readRecord<mervane_shared::PaymentTerm>(value);
    readRecord<mervane_shared::PlantrailTaskSubtask>(value);
    readRecord<mervane_shared::PluginPermission>(value);
    readRecord<mervane_shared::Plugin>(value);
    readRecord<mervane_shared::PurchaseDocumentItem>(value);
    readRecord<mervane_shared::PurchaseDocument>(value);
    readRecord<mervane_shared::PurchaseDocumentListRow>(value);
    readRecord<mervane_shared::Supplier>(value);
    readRecord<mervane_shared::SupplierPaymentAllocation>(value);
    readRecord<mervane_shared::TimeTrackingAppointment>(value);
    readRecord<mervane_shared::TimeTrackingAppointmentSeries>(value);
    readRecord<mervane_shared::TimeTrackingGpsLocation>(value);
    readRecord<mervane_shared::TimetrackingDepartment>(value);
    readRecord<mervane_shared::User>(value);
    readRecord<mervane_shared::UserPluginConfig>(value);
    readRecord<mervane_shared::UserPreferences>(value);
    readRecord<mervane_shared::VacationAllowance>(value);
    readRecord<mervane_shared::VacationCancellationRequest>(value);
    readRecord<mervane_shared::VacationMember>(value);
    readRecord<mervane_shared::VacationRequest>(value);
}

// Runs one strict reader and swallows `ReadError` alone; an exception of another type still
// escapes and ends the run. Each reader gets its own call, because in a shared block the first
// refusal would skip the readers after it. The callable runs before this returns, so the lambdas
// may capture `value` by reference.
template <typename Read>
void tolerateReadError(Read &&read)
{
    try {
        read();
    } catch (const ReadError &) { // the strict readers' documented refusal
    }
}

// Drops the results: what is checked is that the calls come back. The lenient readers stand bare,
// so an exception from one of them is a finding, while the strict ones go through
// `tolerateReadError`. Where a read yields a number, time or date, it is passed on to the matching
// conversion or formatter.
void readScalars(const Json &value)
{
    (void)textForm(value);
    (void)readText(value);
    (void)readNonBlankText(value);
    (void)readTrimmedText(value);
    (void)readInt(value);
    (void)readWholeInt(value);
    (void)readDouble(value);
    // The conversion takes the number itself, so it runs only when the optional holds one.
    if (const auto number = readNum(value))
        (void)numToDouble(*number);
    (void)readLooseFlag(value);
    (void)readFlagOrNull(value);
    (void)readFlagDefaultTrue(value);
    (void)isTrueOrTrueText(value);
    // Formats only what the reader accepted, which puts the outermost accepted times through the
    // formatter as well.
    if (const auto at = readTimestamp(value))
        (void)formatTimestamp(*at);
    // The same pairing for dates: a value the reader lets through must also be writable.
    if (const auto date = readDate(value))
        (void)formatDate(*date);
    (void)readObject(value);
    (void)readIdList(value);
    // `get<std::string>()` throws on a value that is not a string, and that exception would be
    // reported although no reader was at fault.
    if (value.is_string())
        (void)normalizeEnumText(QString::fromStdString(value.get<std::string>()));
    // From here on a refusal by exception is an accepted outcome, caught separately for each call.
    tolerateReadError([&] { (void)strictText(value); });
    tolerateReadError([&] { (void)strictIntOrNull(value); });
    tolerateReadError([&] { (void)strictNumOrNull(value); });
    tolerateReadError([&] { (void)strictBoolOrNull(value); });
    // The formatter sits inside the lambda, so it is skipped when the strict reader throws and
    // otherwise gets exactly the value that was accepted.
    tolerateReadError([&] { (void)formatTimestamp(strictTimestamp(value)); });
    tolerateReadError([&] { (void)formatDate(strictDate(value)); });
    // Wrapped like the strict readers, so a `ReadError` from this one is tolerated too.
    tolerateReadError([&] { (void)formatDate(readDateOrEpoch(value)); });
    // Money is tried only on values that read as a double.
    if (const auto amount = readDouble(value)) {
        // One block around the whole chain, because a refusal can come after the conversion as
        // well: an amount that fits may have a square that does not. `DecimalError` is the only
        // exception let pass.
        try {
            // Covers product, sum, rounding and text in one go. An amount of 0.125 gives 0.015625
            // + 0.125 = 0.140625, which rounds to 0.14 at two places.
            const Decimal money = Decimal::fromDouble(*amount);
            (void)(money * money + money).rounded(2).toFixed(2);
            (void)money.toDouble();
        } catch (const DecimalError &) { // no decimal form, or beyond the range: refused loudly
        }
    }
}

} // namespace

// Called by libFuzzer once per input. Nothing is kept between calls, so a finding can be repeated
// from its input alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The view borrows the fuzzer's buffer without a copy and takes the length from `size`, since
    // the bytes need not end in a zero. The decoded tree has to stay alive and unchanged through
    // the loop, which works on pointers into it.
    const Json decoded = parseJson(std::string_view(reinterpret_cast<const char *>(data), size));
    // Text the parser refuses, malformed or nested too deeply, has no values to offer and is no
    // finding in this target.
    if (decoded.is_discarded())
        return 0;
    // The root comes first and the list is cut at the limit: an array of 100 objects yields the
    // array and its first 63 elements. For `[1,{"a":2}]` the record readers run on the array,
    // being the root, and on the object, while the scalar readers run on all four values.
    for (const Json *value : palvero_fuzz::allValues(decoded, kMaxValues)) {
        // Objects everywhere, anything else at the root only: a reader refuses a non-object
        // by catching a library exception, which is slow under the sanitizers.
        if (value->is_object() || value == &decoded)
            readAllRecords(*value);
        // Runs for arrays and objects too, so the scalar readers also meet kinds they cannot
        // convert.
        readScalars(*value);
    }
    return 0;
}
