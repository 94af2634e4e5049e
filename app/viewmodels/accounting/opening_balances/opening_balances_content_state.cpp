/*
 * Runs the opening balances page as coroutines over the API: loading accounts and balances,
 * editing through a dialog, and deleting after a confirmation. The actions share the busy flag,
 * the error text and the two lists, and listeners are told when these change. A failure is held as
 * an exception pointer and turned into the error text once the action knows that the object still
 * exists. Since the object can go away during any co_await, each wait is followed by a check of a
 * Mounted guard before members are touched again.
 */
#include "viewmodels/accounting/opening_balances/opening_balances_content_state.h"

#include "api/accounting/accounting_request.h"
#include "global/session_state.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_list_decoding.h"

#include <exception>

namespace palvero {

using mervane_shared::AccountingLedgerAccount;
using mervane_shared::AccountingOpeningBalance;
using mervane_shared::AccountingOpeningBalanceLine;

namespace opening_balances_state_local {

// Objects that don't parse as a Record are dropped, and the others keep the order of the reply.
template <typename Record>
QList<Record> readRecords(const ApiReply &reply, const QString &key)
{
    QList<Record> records;
    for (const Json &object : decodeRecordList(reply, key)) {
        if (std::optional<Record> record = Record::fromJson(object))
            records.append(std::move(*record));
    }
    return records;
}

// An empty id counts as none, so neither a fetch nor a delete is sent with it.
bool hasId(const AccountingOpeningBalance &balance)
{
    return balance.id && !balance.id->isEmpty();
}

} // namespace opening_balances_state_local

// The session and the clock are kept by reference and must outlive this object. The general ledger
// list API serves the accounts here by being given their endpoints.
DesktopOpeningBalancesContentState::DesktopOpeningBalancesContentState(SessionState &session, Api &api,
                                                                       const Clock &clock, QObject *parent)
    : ChangeNotifier(parent), _session(session), _api(api), _accountsApi(api, ledgerAccountsEndpoints()), _clock(clock)
{
}

DesktopOpeningBalancesContentState::~DesktopOpeningBalancesContentState() = default;

std::optional<QString> DesktopOpeningBalancesContentState::companyId() const
{
    return selectedCompanyIdOf(_session);
}

// Notifies only if something changes. Setting busy to the value it has still notifies when an
// error is there to be cleared; without clearError an existing error stays.
void DesktopOpeningBalancesContentState::setBusy(bool busy, bool clearError)
{
    if (_busy == busy && (!clearError || !_error))
        return;
    _busy = busy;
    if (clearError)
        _error.reset();
    notifyListeners();
}

// Leaves the busy flag alone, so a caller in the middle of an action has to end it separately.
void DesktopOpeningBalancesContentState::setError(std::optional<QString> error)
{
    _error = std::move(error);
    notifyListeners();
}

QCoro::Task<> DesktopOpeningBalancesContentState::fetchBalances()
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    // Having no company is not thrown as a failure: the list is emptied and the error set here.
    // Callers then see a normal return and must not clear that error.
    if (!company) {
        _balances.clear();
        Q_EMIT balancesChanged();
        setError(QStringLiteral("No company selected"));
        co_return;
    }
    auto request = expectStatus(_api.list(*company));
    const ApiReply reply = co_await std::move(request);
    // The object may have been destroyed during the wait, so the guard comes before the first
    // write to a member.
    if (!self)
        co_return;
    _balances = opening_balances_state_local::readRecords<AccountingOpeningBalance>(
        reply, QStringLiteral("opening_balances"));
    Q_EMIT balancesChanged();
    notifyListeners();
}

// Catches what fetchBalances throws, so callers can await it without a try of their own. It
// doesn't change the busy flag, which stays with the calling action.
QCoro::Task<> DesktopOpeningBalancesContentState::reloadBalances()
{
    Mounted self(this);
    std::exception_ptr failure;
    try {
        auto loading = fetchBalances();
        co_await std::move(loading);
    } catch (...) { // shown as the page's error text below
        failure = std::current_exception();
    }
    if (self && failure)
        setError(accountingFailureText(failure));
}

// Accounts and balances share one try, so an exception from the accounts skips the balances.
// Without a company the accounts are skipped, and fetchBalances sets the error.
QCoro::Task<> DesktopOpeningBalancesContentState::reloadAll()
{
    Mounted self(this);
    setBusy(true, true);
    std::exception_ptr failure;
    try {
        if (const std::optional<QString> company = companyId()) {
            auto request = _accountsApi.list(*company, true);
            const ApiReply reply = co_await std::move(request);
            if (!self)
                co_return;
            _accounts = opening_balances_state_local::readRecords<AccountingLedgerAccount>(
                reply, QStringLiteral("ledger_accounts"));
            // Announced before the balances are requested, so the accounts are already available
            // if that second request fails.
            notifyListeners();
        }
        auto balances = fetchBalances();
        co_await std::move(balances);
    } catch (...) { // shown as the page's error text below
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Error and busy flag are written directly and followed by one notification, so listeners
    // don't see the page idle before its error is there.
    if (failure)
        _error = accountingFailureText(failure);
    _busy = false;
    notifyListeners();
}

// Both arguments are taken by value, as the coroutine still uses them after its first suspension,
// when the caller's objects may be gone.
QCoro::Task<> DesktopOpeningBalancesContentState::createOrUpdate(std::optional<AccountingOpeningBalance> existing,
                                                                  OpeningBalanceDialogOpener dialog)
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    AccountingOpeningBalance starting = existing ? *existing : newOpeningBalance(_clock.today());
    QList<AccountingOpeningBalanceLine> lines;
    // A row without an id has nothing to fetch: the dialog then opens on the row's own header with
    // blank lines.
    if (existing && opening_balances_state_local::hasId(*existing)) {
        setBusy(true, true);
        std::exception_ptr failure;
        std::optional<OpeningBalanceWithLines> fetched;
        try {
            auto request = expectStatus(_api.get(*company, *existing->id));
            const ApiReply reply = co_await std::move(request);
            fetched = openingBalanceWithLinesOf(replyJson(reply));
        } catch (...) { // shown as the page's error text below
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure || !fetched) {
            // Without the stored lines a save would replace them with blank ones.
            _error = failure ? accountingFailureText(failure) : QStringLiteral("Opening balance not found");
            _busy = false;
            notifyListeners();
            co_return;
        }
        starting = std::move(fetched->balance);
        lines = std::move(fetched->lines);
        // The page is released before the dialog opens, so it isn't busy while the user types.
        setBusy(false);
    }

    OpeningBalanceDialogInput input{existing.has_value(), _accounts, openingBalanceFormFor(starting, lines)};
    // Taken from the row and not from the fetched record, and kept the same through all rounds of
    // the loop.
    const std::optional<QString> id = existing ? existing->id : std::nullopt;
    // Each round is one showing of the dialog. The loop ends on cancel, on a successful save or
    // when the state is gone; a refused save starts the next round.
    for (;;) {
        auto opening = dialog(input);
        const std::optional<OpeningBalanceForm> typed = co_await std::move(opening);
        if (!self || !typed)
            co_return;
        const Json body = openingBalanceSaveBody(*company, openingBalanceToSave(id, starting, *typed));
        setBusy(true, true);
        std::exception_ptr failure;
        try {
            auto request = expectStatus(_api.upsert(body));
            co_await std::move(request);
        } catch (...) { // shown as the page's error text, with the dialog back on the typing
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            // A failed reload sets its own error, and the setBusy below keeps it because it
            // doesn't ask for clearing. The save itself counts as done either way.
            auto reloading = reloadBalances();
            co_await std::move(reloading);
            if (self)
                setBusy(false);
            co_return;
        }
        _error = accountingFailureText(failure);
        _busy = false;
        notifyListeners();
        // Only the form is replaced; the accounts and the editing flag stay as at the first
        // opening.
        input.form = *typed;
    }
}

// The balance is a copy held by the coroutine, but `ui` is a reference and must live until the
// question is answered.
QCoro::Task<> DesktopOpeningBalancesContentState::remove(AccountingOpeningBalance balance, AccountingUi &ui)
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    if (!company || !opening_balances_state_local::hasId(balance))
        co_return;
    const QString title = QStringLiteral("Delete opening balance?");
    const QString message =
        QStringLiteral("Delete opening balance for fiscal year ") + QString::number(balance.fiscalYear) + u'?';
    const QString confirmText = QStringLiteral("Delete");
    const QString cancelText = QStringLiteral("Cancel");
    auto asking = ui.confirm(title, message, confirmText, cancelText);
    const bool confirmed = co_await std::move(asking);
    // Busy is set only after a yes, so declining leaves the page and any earlier error untouched.
    if (!self || !confirmed)
        co_return;
    setBusy(true, true);
    std::exception_ptr failure;
    try {
        auto request = expectStatus(_api.remove(*company, *balance.id));
        co_await std::move(request);
    } catch (...) { // shown as the page's error text below
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The error is set while the page is still busy, and the final setBusy(false) leaves it in
        // place. The list isn't loaded again, since the delete didn't go through.
        setError(accountingFailureText(failure));
    } else {
        auto reloading = reloadBalances();
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    setBusy(false);
}

} // namespace palvero
