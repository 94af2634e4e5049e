/*
 * Drives the recurring invoice page: it feeds dialogs from the page controller's lookups and sends
 * the resulting changes. create and edit share openAndSend, which like setActive and remove builds
 * a request and passes it to sendChange; that one place reports a failure or reloads the list.
 * showRuns only reads, and shows its own load failure. The view model may go away while a
 * coroutine waits, so a Mounted guard is set up before the wait and tested afterwards.
 */
#include "viewmodels/accounting/recurring/recurring_invoices_view_model.h"

#include "api/accounting/accounting_request.h"
#include "global/session_state.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/query_encoder.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/recurring/recurring_invoice_rules.h"

namespace palvero {

using mervane_shared::AccountingDocumentListRow;
using mervane_shared::AccountingRecurringInvoice;
using mervane_shared::AccountingRecurringInvoiceRun;
using mervane_shared::Customer;
using mervane_shared::PaymentAccount;

RecurringInvoicesViewModel::RecurringInvoicesViewModel(SessionState &session, Api &api, SessionLog &log,
                                                       RecordLanguage language, QObject *parent)
    : QObject(parent), _session(session), _api(api), _log(log), _language(language)
{
    // The lambda reads _includeInactive when it is called, not its value now. The controller is a
    // child of this object and is deleted with it. _language already holds its copy, so the
    // parameter can be moved on.
    _page = new RecordPageController(session, api, log,
                                     recurringInvoicePageParams(std::move(language), [this] { return _includeInactive; }),
                                     this);
}

RecurringInvoicesViewModel::~RecurringInvoicesViewModel() = default;

void RecurringInvoicesViewModel::setIncludeInactive(bool include)
{
    // Stored before the reload, because the list query reads it through the constructor's lambda;
    // listeners are told at once rather than when the load ends.
    _includeInactive = include;
    _page->notifyListeners();
    fireAndForget(_page->reload(), _log, QStringLiteral("Recurring invoices load"));
}

QList<Customer> RecurringInvoicesViewModel::customers() const
{
    // The enum value is the position in the lookups list of recurringInvoicePageParams.
    return readableRecords<Customer>(_page->lookup(kRecurringCustomers));
}

QList<PaymentAccount> RecurringInvoicesViewModel::paymentAccounts() const
{
    return readableRecords<PaymentAccount>(_page->lookup(kRecurringPaymentAccounts));
}

QList<AccountingDocumentListRow> RecurringInvoicesViewModel::drafts() const
{
    return readableRecords<AccountingDocumentListRow>(_page->lookup(kRecurringDrafts));
}

void RecurringInvoicesViewModel::message(const QString &text)
{
    if (_ui)
        _ui->snack(text);
}

QCoro::Task<> RecurringInvoicesViewModel::create(ScheduleDialog dialog)
{
    auto sending = openAndSend(std::nullopt, std::move(dialog));
    co_await std::move(sending);
}

QCoro::Task<> RecurringInvoicesViewModel::edit(Json listed, ScheduleDialog dialog)
{
    // Without an id the update could not name its schedule, so the dialog does not even open.
    if (RecordPageController::idOf(listed).isEmpty())
        co_return;
    auto sending = openAndSend(std::move(listed), std::move(dialog));
    co_await std::move(sending);
}

QCoro::Task<> RecurringInvoicesViewModel::openAndSend(std::optional<Json> listed, ScheduleDialog dialog)
{
    // The company is checked only once the dialog has answered.
    if (!dialog)
        co_return;
    RecurringDialogInput input;
    if (listed) {
        input.title = _language.pick(QStringLiteral("Wiederkehrende Rechnung bearbeiten"),
                                     QStringLiteral("Edit recurring invoice"));
        input.schedule = AccountingRecurringInvoice::fromJson(*listed);
    } else {
        input.title = _language.pick(QStringLiteral("Wiederkehrende Rechnung erstellen"),
                                     QStringLiteral("Create recurring invoice"));
    }
    // The dialog gets lists taken now; lookups loaded while it is open do not reach it.
    input.customers = customers();
    input.paymentAccounts = paymentAccounts();
    input.drafts = drafts();
    Mounted mounted(this);
    // The function stays in this coroutine's frame until the answer, because a lambda coroutine
    // reads its captures from the function object.
    const ScheduleDialog open = std::move(dialog);
    auto opening = open(std::move(input));
    const std::optional<AccountingRecurringInvoice> result = co_await std::move(opening);
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!mounted || !result || !company)
        co_return;
    // company_id is the company selected when the dialog answered. recurring_id comes from the
    // listed record, not from the dialog's result, and is sent only for an update.
    Json body = Json::object();
    body["company_id"] = company->toStdString();
    if (listed)
        body["recurring_id"] = RecordPageController::idOf(*listed).toStdString();
    body["recurring_invoice"] = result->toJson();
    const QString prefix =
        listed ? _language.pick(QStringLiteral("Aktualisieren fehlgeschlagen: "), QStringLiteral("Update failed: "))
               : _language.pick(QStringLiteral("Erstellen fehlgeschlagen: "), QStringLiteral("Create failed: "));
    const RecordEndpoints &endpoints = _page->params().endpoints;
    const HttpVerb verb = listed ? HttpVerb::Put : HttpVerb::Post;
    const QString path = listed ? endpoints.updatePath : endpoints.createPath;
    co_await sendChange(verb, path, std::move(body), prefix);
}

QCoro::Task<> RecurringInvoicesViewModel::setActive(Json listed, bool active)
{
    // No question is asked here, so the company is read at the call and nothing is awaited before
    // sendChange.
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    const QString id = RecordPageController::idOf(listed);
    if (!company || id.isEmpty())
        co_return;
    Json body = Json::object();
    body["company_id"] = company->toStdString();
    body["recurring_id"] = id.toStdString();
    // The update carries a whole schedule, not just the flag, so the record is rebuilt from the
    // listed one.
    body["recurring_invoice"] = recurringSwitchRecord(listed, active);
    const QString prefix = _language.pick(QStringLiteral("Aktualisieren fehlgeschlagen: "), QStringLiteral("Update failed: "));
    const QString path = _page->params().endpoints.updatePath;
    co_await sendChange(HttpVerb::Put, path, std::move(body), prefix);
}

QCoro::Task<> RecurringInvoicesViewModel::remove(Json listed)
{
    const QString id = RecordPageController::idOf(listed);
    if (id.isEmpty() || !_ui)
        co_return;
    Mounted mounted(this);
    // Asked also without a company, which is checked only after the answer.
    auto asking = _ui->confirm(
        _language.pick(QStringLiteral("Wiederkehrende Rechnung löschen?"), QStringLiteral("Delete recurring invoice?")),
        _language.pick(QStringLiteral("Zeitplan ") + id + QStringLiteral(" löschen?"),
                       QStringLiteral("Delete schedule ") + id + u'?'),
        _language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")),
        _language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    const bool yes = co_await std::move(asking);
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!mounted || !yes || !company)
        co_return;
    // A delete names its company and schedule in the query; the body is an empty object.
    const QString path = QueryEncoder::withQuery(_page->params().endpoints.deletePath,
                                                 {{QStringLiteral("company_id"), *company}, {QStringLiteral("recurring_id"), id}});
    const QString prefix = _language.pick(QStringLiteral("Löschen fehlgeschlagen: "), QStringLiteral("Delete failed: "));
    co_await sendChange(HttpVerb::Delete, path, Json::object(), prefix);
}

QCoro::Task<> RecurringInvoicesViewModel::showRuns(Json listed, RunsDialog dialog)
{
    // Company and id are fixed before the load, so a company switch during it does not change
    // which runs are requested.
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    const QString id = RecordPageController::idOf(listed);
    if (!company || id.isEmpty() || !dialog)
        co_return;
    const QString path = QueryEncoder::withQuery(QStringLiteral("accounting/recurring-invoices/runs/list"),
                                                 {{QStringLiteral("company_id"), *company}, {QStringLiteral("recurring_id"), id}});
    Mounted mounted(this);
    // The failure is kept rather than reported in the catch, so that the mounted check comes
    // before message uses _ui.
    std::exception_ptr failure;
    QList<AccountingRecurringInvoiceRun> runs;
    try {
        auto request = _api.get(path);
        const ApiReply reply = co_await expectStatus(std::move(request));
        const QString key = QStringLiteral("runs");
        // Decoding stays inside the try, so a reply it throws on gets the same message as a failed
        // request.
        runs = readableRecords<AccountingRecurringInvoiceRun>(decodeRecordList(reply, key));
    } catch (...) { // shown as the message below
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    if (failure) {
        message(_language.pick(QStringLiteral("Läufe konnten nicht geladen werden: "), QStringLiteral("Failed to load runs: ")) +
                accountingFailureText(failure));
        co_return;
    }
    // An empty run list still opens the dialog.
    const RunsDialog open = std::move(dialog);
    auto showing = open(std::move(runs));
    co_await std::move(showing);
}

// By-value parameters live in the coroutine's frame, so path and failurePrefix stay valid across
// the wait whatever the caller does.
QCoro::Task<> RecurringInvoicesViewModel::sendChange(HttpVerb verb, QString path, Json body, QString failurePrefix)
{
    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        auto request = _api.send(verb, path, std::move(body));
        co_await expectStatus(std::move(request));
    } catch (...) { // shown as the message below
        failure = std::current_exception();
    }
    // Runs for both outcomes, because past this point _ui and _page are used, and they are members
    // of the view model.
    if (!mounted)
        co_return;
    if (failure) {
        message(failurePrefix + accountingFailureText(failure));
        co_return;
    }
    // Outside the try, so a failing reload is not reported under failurePrefix, which speaks of
    // the change itself.
    co_await _page->reload();
}

} // namespace palvero
