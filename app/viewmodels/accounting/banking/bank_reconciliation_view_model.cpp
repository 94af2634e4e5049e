/*
 * Loads the bank reconciliations of the session's company with their payment accounts, bank
 * transactions and matches, and sends changes to them. The first showing runs `bootstrap`: the
 * accounts, then `reload`, which fetches the list, the transactions and the selected record's
 * matches in turn. Changes go through `sendChange`, which reloads on success. As replies can
 * arrive late, requests note `_epoch`, raised on a company switch, and loads also a generation per
 * list; a reply with an outdated number is dropped. `_running` counts work under way, and
 * `Mounted` tells after an await whether the object still exists.
 */
#include "viewmodels/accounting/banking/bank_reconciliation_view_model.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/banking/banking_endpoints.h"
#include "api/accounting/record_endpoints.h"
#include "global/session_state.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

using mervane_shared::AccountingBankReconciliation;
using mervane_shared::AccountingBankReconciliationMatch;
using mervane_shared::AccountingBankTransaction;
using mervane_shared::PaymentAccount;

namespace reconciliation_vm_local {

// Handed to `decodeRecordList` by `reload`, whose catch turns the throw into the page's error
// text.
void checkReconciliation(const Json &record)
{
    if (!AccountingBankReconciliation::fromJson(record))
        throw AccountingJsonError(QStringLiteral("A bank reconciliation could not be read"));
}

void checkMatch(const Json &record)
{
    if (!AccountingBankReconciliationMatch::fromJson(record))
        throw AccountingJsonError(QStringLiteral("A reconciliation match could not be read"));
}

void checkTransaction(const Json &record)
{
    if (!AccountingBankTransaction::fromJson(record))
        throw AccountingJsonError(QStringLiteral("A bank transaction could not be read"));
}

} // namespace reconciliation_vm_local

BankReconciliationViewModel::BankReconciliationViewModel(SessionState &session, Api &api, SessionLog &log,
                                                         RecordLanguage language, QObject *parent)
    : ChangeNotifier(parent), _session(session), _api(api), _log(log), _language(std::move(language))
{
    // The session, API and log are held by reference and must outlive this object.
    connect(&_session, &ChangeNotifier::changed, this, &BankReconciliationViewModel::onSessionChanged);
}

BankReconciliationViewModel::~BankReconciliationViewModel() = default;

// Accounts are stored as raw JSON without a check at load time, so an unreadable one is left out
// here instead of failing the others.
QList<PaymentAccount> BankReconciliationViewModel::paymentAccounts() const
{
    QList<PaymentAccount> accounts;
    for (const Json &account : _accounts) {
        if (std::optional<PaymentAccount> read = PaymentAccount::fromJson(account))
            accounts.append(std::move(*read));
    }
    return accounts;
}

// Looks the selection up in the loaded list, so the result is empty both without a selection and
// when the selected id is not among the loaded rows.
std::optional<Json> BankReconciliationViewModel::selectedReconciliation() const
{
    if (!_selectedId)
        return std::nullopt;
    for (const Json &record : _reconciliations) {
        if (RecordPageController::idOf(record) == *_selectedId)
            return record;
    }
    return std::nullopt;
}

// False when nothing is selected or the selected record is not loaded, not just when it is open.
bool BankReconciliationViewModel::selectionClosed() const
{
    const std::optional<Json> selected = selectedReconciliation();
    return selected && reconciliationClosed(*selected);
}

std::optional<QString> BankReconciliationViewModel::companyId() const
{
    return selectedCompanyIdOf(_session);
}

void BankReconciliationViewModel::setReconciliations(QList<Json> rows)
{
    _reconciliations = std::move(rows);
    Q_EMIT reconciliationsChanged();
}

void BankReconciliationViewModel::setMatches(QList<Json> rows)
{
    _matches = std::move(rows);
    Q_EMIT matchesChanged();
}

void BankReconciliationViewModel::onSessionChanged()
{
    // No company is no other company: nothing is sent without one, and what was loaded stays
    // until a load or another company replaces it.
    const std::optional<QString> company = companyId();
    if (!_boundCompany || !company || company == _boundCompany)
        return;
    // Ids and replies of the old company must not meet the new company's id in a request.
    ++_epoch;
    // Until a load binds a company again, further session signals return at the check above.
    _boundCompany.reset();
    // Operations of the old epoch return without lowering the counter, so it is zeroed for them
    // here. Were they to count down as well, two of them would leave it at -2.
    _running = 0;
    _error.reset();
    _filter.reset();
    _selectedId.reset();
    _accounts.clear();
    _transactions.clear();
    Q_EMIT accountsChanged();
    setReconciliations({});
    setMatches({});
    // Must be set before the `setShown` call below, which does nothing without it. A hidden page
    // keeps the flag and loads when it is next shown.
    _needsBootstrap = true;
    notifyListeners();
    if (_shown)
        setShown(true);
}

void BankReconciliationViewModel::setShown(bool shown)
{
    _shown = shown;
    if (!shown || !_needsBootstrap)
        return;
    // Lowered before the load starts, so showing the page again neither starts a second load nor
    // repeats one that failed.
    _needsBootstrap = false;
    fireAndForget(bootstrap(), _log, QStringLiteral("Bank reconciliation load"));
}

QCoro::Task<> BankReconciliationViewModel::bootstrap()
{
    Mounted mounted(this);
    co_await loadAccounts();
    // The view model can be destroyed while the accounts load, and `reload` would then run on a
    // dead object.
    if (mounted)
        co_await reload();
}

QCoro::Task<> BankReconciliationViewModel::loadAccounts()
{
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    _boundCompany = company;
    const int epoch = _epoch;
    // Marks this request as the newest; an earlier one still under way finds a higher number when
    // its reply arrives and leaves the accounts alone.
    const int generation = ++_accountGeneration;
    const RecordLookupEndpoint lookup = paymentAccountsLookup();
    QueryEncoder::Params query{{QStringLiteral("company_id"), *company}};
    query.append(lookup.query);
    const QString path = QueryEncoder::withQuery(lookup.listPath, query);
    Mounted mounted(this);
    std::optional<QList<Json>> rows;
    try {
        auto request = _api.get(path);
        const ApiReply reply = co_await expectStatus(std::move(request));
        rows = decodeRecordList(reply, lookup.listKey);
    } catch (...) { // silent by design: the filter then offers all accounts only and ids show raw
    }
    if (!mounted || epoch != _epoch || generation != _accountGeneration)
        co_return;
    // After a failure `rows` is empty and the accounts loaded before stay in place.
    if (rows) {
        _accounts = std::move(*rows);
        Q_EMIT accountsChanged();
    }
    notifyListeners();
}

QCoro::Task<> BankReconciliationViewModel::reload()
{
    using namespace reconciliation_vm_local;
    const std::optional<QString> company = companyId();
    if (!company) {
        setReconciliations({});
        _selectedId.reset();
        // Outdates a match request still under way, whose reply belongs to the list just cleared.
        ++_matchGeneration;
        setMatches({});
        _error = _language.noCompany();
        notifyListeners();
        co_return;
    }
    _boundCompany = company;
    const int epoch = _epoch;
    const int generation = ++_listGeneration;
    ++_running;
    _error.reset();
    notifyListeners();

    const QString path = reconciliationListPath(*company, _filter);
    Mounted mounted(this);
    // The failure is carried out of the catch block because its text may be shown only after the
    // checks for a destroyed object, a switched company and a newer request.
    std::exception_ptr failure;
    QList<Json> rows;
    try {
        auto request = _api.get(path);
        const ApiReply reply = co_await expectStatus(std::move(request));
        rows = decodeRecordList(reply, QStringLiteral("bank_reconciliations"), &checkReconciliation);
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    if (!mounted || epoch != _epoch)
        co_return;
    // A reload overtaken by a newer one skips this block but still reaches the decrement below,
    // since it raised the counter itself. With two overlapping reloads the count goes to 2, and
    // the older one brings it back to 1.
    if (generation == _listGeneration) {
        if (failure) {
            _error = accountingFailureText(failure);
        } else {
            setReconciliations(std::move(rows));
            // Has to follow `setReconciliations`, as the lookup searches the new rows. A selection
            // that the new list lacks, for example after a change of filter, is dropped.
            if (_selectedId && !selectedReconciliation())
                _selectedId.reset();
            notifyListeners();
            // A failure in here sets `_error` and the matches are loaded all the same;
            // `reloadMatches` does not clear the error, so it stays visible.
            co_await reloadBankTransactions();
            if (!mounted || epoch != _epoch)
                co_return;
            if (_selectedId) {
                co_await reloadMatches();
                if (!mounted || epoch != _epoch)
                    co_return;
            } else {
                // Without a selection no match request follows to outdate the earlier ones, so the
                // generation is raised by hand.
                ++_matchGeneration;
                setMatches({});
            }
        }
    }
    --_running;
    notifyListeners();
}

QCoro::Task<> BankReconciliationViewModel::reloadBankTransactions()
{
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    const int epoch = _epoch;
    const int generation = ++_transactionGeneration;
    const QString path = reconciliationBankTransactionsPath(*company, _filter);
    Mounted mounted(this);
    std::exception_ptr failure;
    QList<Json> rows;
    try {
        auto request = _api.get(path);
        const ApiReply reply = co_await expectStatus(std::move(request));
        rows = decodeRecordList(reply, QStringLiteral("bank_transactions"), &reconciliation_vm_local::checkTransaction);
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    // Unlike `reload`, this raises no `_running` count, so a dropped reply can return at once with
    // nothing to settle.
    if (!mounted || epoch != _epoch || generation != _transactionGeneration)
        co_return;
    if (failure)
        _error = accountingFailureText(failure);
    else
        _transactions = std::move(rows);
    notifyListeners();
}

QCoro::Task<> BankReconciliationViewModel::reloadMatches()
{
    const std::optional<QString> company = companyId();
    // A copy, because `_selectedId` can change during the request and is compared with it
    // afterwards.
    const std::optional<QString> reconciliation = _selectedId;
    if (!company || !reconciliation || reconciliation->isEmpty())
        co_return;
    const int epoch = _epoch;
    const int generation = ++_matchGeneration;
    const QString path = reconciliationMatchesPath(*company, *reconciliation);
    Mounted mounted(this);
    std::exception_ptr failure;
    QList<Json> rows;
    try {
        auto request = _api.get(path);
        const ApiReply reply = co_await expectStatus(std::move(request));
        rows = decodeRecordList(reply, QStringLiteral("matches"), &reconciliation_vm_local::checkMatch);
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    // The id check catches a selection changed or dropped meanwhile; the generation also catches a
    // second request for the same id.
    if (!mounted || epoch != _epoch || generation != _matchGeneration || _selectedId != reconciliation)
        co_return;
    if (failure)
        _error = accountingFailureText(failure);
    else
        setMatches(std::move(rows));
    notifyListeners();
}

void BankReconciliationViewModel::select(const QString &id)
{
    _selectedId = id;
    ++_matchGeneration;
    // Emptied before the request, so the matches of the previous selection do not stand under the
    // new one while it loads, or after it fails.
    setMatches({});
    notifyListeners();
    fireAndForget(reloadMatches(), _log, QStringLiteral("Reconciliation matches load"));
}

void BankReconciliationViewModel::chooseAccountFilter(std::optional<QString> accountId)
{
    // A missing or blank id means no filter. Any other is kept as given, with surrounding spaces
    // if it has them.
    _filter = accountId && !accountId->trimmed().isEmpty() ? accountId : std::nullopt;
    // Dropped before the reload, which then clears the matches instead of loading them for a
    // record of the old filter.
    _selectedId.reset();
    ++_matchGeneration;
    setMatches({});
    notifyListeners();
    fireAndForget(reload(), _log, QStringLiteral("Bank reconciliation load"));
}

QCoro::Task<> BankReconciliationViewModel::createReconciliation(ReconciliationDialog dialog)
{
    const std::optional<QString> company = companyId();
    if (!company || !dialog)
        co_return;
    // Taken before the dialog opens: if the company changes while it is open, the answer is
    // discarded, as `company` and the offered accounts belong to the old one.
    const int epoch = _epoch;
    Mounted mounted(this);
    // Lives in the coroutine's frame until the dialog is answered, so whatever the callable
    // captured outlives the wait.
    const ReconciliationDialog open = std::move(dialog);
    auto opening = open(_filter, paymentAccounts());
    const std::optional<AccountingBankReconciliation> result = co_await std::move(opening);
    if (!mounted || !result || epoch != _epoch)
        co_return;
    Json body = Json::object();
    body["company_id"] = company->toStdString();
    body["reconciliation"] = result->toJson();
    // The whole list is reloaded because it gains a record; the selection stays as it was if it is
    // still listed.
    co_await sendChange(epoch, HttpVerb::Post, reconciliationCreatePath(), std::move(body), true);
}

QCoro::Task<> BankReconciliationViewModel::closeReconciliation(QString id, AccountingUi &ui)
{
    const std::optional<QString> company = companyId();
    // Trimming serves the blank check only; the id is sent unchanged.
    if (!company || id.trimmed().isEmpty())
        co_return;
    const int epoch = _epoch;
    Mounted mounted(this);
    const QString title = _language.pick(QStringLiteral("Abstimmung schließen?"), QStringLiteral("Close reconciliation?"));
    const QString text = _language.pick(QStringLiteral("Der Status wird auf „geschlossen“ gesetzt."),
                                        QStringLiteral("This will set status to closed."));
    const QString yes = _language.pick(QStringLiteral("Schließen"), QStringLiteral("Close"));
    const QString no = _language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel"));
    auto asking = ui.confirm(title, text, yes, no);
    const bool confirmed = co_await std::move(asking);
    if (!mounted || !confirmed || epoch != _epoch)
        co_return;
    Json body = Json::object();
    body["company_id"] = company->toStdString();
    body["reconciliation_id"] = id.toStdString();
    // A full reload brings the changed record into the list, which is where `selectionClosed`
    // reads it from.
    co_await sendChange(epoch, HttpVerb::Post, reconciliationClosePath(), std::move(body), true);
}

QCoro::Task<> BankReconciliationViewModel::createMatch(MatchDialog dialog)
{
    const std::optional<QString> company = companyId();
    // Fixed before the dialog opens, so the match goes to the reconciliation selected then, even
    // if another is selected meanwhile. The reload afterwards fetches the matches of whichever is
    // selected at that point.
    const std::optional<QString> reconciliation = _selectedId;
    if (!company || !reconciliation || reconciliation->isEmpty() || !dialog)
        co_return;
    const int epoch = _epoch;
    Mounted mounted(this);
    const MatchDialog open = std::move(dialog);
    auto opening = open(_transactions);
    const std::optional<MatchDialogResult> result = co_await std::move(opening);
    if (!mounted || !result || epoch != _epoch)
        co_return;
    Json match = Json::object();
    match["reconciliation_id"] = reconciliation->toStdString();
    match["bank_transaction_id"] = result->bankTransactionId.toStdString();
    match["payment_id"] = result->paymentId.toStdString();
    match["matched_amount"] = result->matchedAmount;
    Json body = Json::object();
    body["company_id"] = company->toStdString();
    body["match"] = std::move(match);
    // Just the matches are fetched again; the reconciliations and bank transactions stay as
    // loaded.
    co_await sendChange(epoch, HttpVerb::Post, reconciliationMatchCreatePath(), std::move(body), false);
}

QCoro::Task<> BankReconciliationViewModel::deleteMatch(QString id, AccountingUi &ui)
{
    const std::optional<QString> company = companyId();
    if (!company || id.trimmed().isEmpty())
        co_return;
    const int epoch = _epoch;
    Mounted mounted(this);
    const QString title = _language.pick(QStringLiteral("Zuordnung löschen?"), QStringLiteral("Delete match?"));
    const QString text = _language.pick(QStringLiteral("Zuordnung ") + id + QStringLiteral(" löschen?"),
                                        QStringLiteral("Delete match ") + id + QStringLiteral("?"));
    const QString yes = _language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete"));
    const QString no = _language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel"));
    auto asking = ui.confirm(title, text, yes, no);
    const bool confirmed = co_await std::move(asking);
    if (!mounted || !confirmed || epoch != _epoch)
        co_return;
    // The ids travel in the path, so the body is an empty object.
    co_await sendChange(epoch, HttpVerb::Delete, reconciliationMatchDeletePath(*company, id), Json::object(), false);
}

// Expects the epoch the caller noted before its dialog, not the current one. A failed request
// leaves the loaded lists untouched and shows its error; a successful one is followed by a full
// reload or by the matches alone.
QCoro::Task<> BankReconciliationViewModel::sendChange(int epoch, HttpVerb verb, QString path, Json body, bool reloadAll)
{
    // Held until the reload is done, so the count does not touch zero in between: 1 while sending,
    // 2 inside `reload`, 1 after it and 0 at the end.
    ++_running;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        auto request = _api.send(verb, path, std::move(body));
        co_await expectStatus(std::move(request));
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    if (!mounted || epoch != _epoch)
        co_return;
    if (failure) {
        _error = accountingFailureText(failure);
    } else {
        if (reloadAll)
            co_await reload();
        else
            co_await reloadMatches();
        // A company switch during the reload has already zeroed the counter, so the decrement
        // below must be skipped.
        if (!mounted || epoch != _epoch)
            co_return;
    }
    --_running;
    notifyListeners();
}

} // namespace palvero
