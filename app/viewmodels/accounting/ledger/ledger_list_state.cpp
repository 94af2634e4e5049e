/*
 * Loads the selected company's records, with a companion list where one is configured, and runs
 * the changes made to them. A change calls `beginChange`, builds its request and hands it to
 * `runChange`, which reloads on success and otherwise leaves an error text. Loads may overlap, so
 * each takes a number from `_loadGeneration` and only the newest applies its result. The state can
 * disappear during a wait; after one, members are touched only when `Mounted` confirms that it
 * still exists.
 */
#include "viewmodels/accounting/ledger/ledger_list_state.h"

#include "api/accounting/accounting_request.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_list_decoding.h"

namespace palvero {

// `_api` and `_showInactive` read the member `_params`, as the argument has been moved from;
// `_params` therefore has to be initialized before them.
LedgerListState::LedgerListState(SessionState &session, Api &api, SessionLog &log, LedgerListParams params,
                                 QObject *parent)
    : ChangeNotifier(parent),
      _session(session),
      _log(log),
      _params(std::move(params)),
      _api(api, _params.endpoints),
      _showInactive(_params.showInactiveAtStart)
{
    // Without a companion this stays empty, which is how `reload` chooses between its two ways of
    // loading.
    if (_params.companion)
        _companionApi.emplace(api, *_params.companion);
}

LedgerListState::~LedgerListState() = default;

QString LedgerListState::idOf(const Json &record)
{
    const auto id = record.find("id");
    if (id == record.end() || id->is_null())
        return {};
    // An id that is not a string is written as its JSON text, so the number 42 becomes "42". A
    // missing or null id has given an empty string above, which callers take as nothing to act on.
    return id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString::fromStdString(id->dump());
}

std::optional<QString> LedgerListState::companyId() const
{
    return selectedCompanyIdOf(_session);
}

void LedgerListState::setRecords(QList<Json> records, QList<Json> companionRecords)
{
    // Sent while the old records still stand. Both lists change before the second signal, so its
    // listeners see records and companions of the same load.
    Q_EMIT recordsAboutToReset();
    _records = std::move(records);
    _companionRecords = std::move(companionRecords);
    Q_EMIT recordsReset();
}

namespace {

// The `Api`'s time-out counts as no reply, as `expectStatus` has it.
QCoro::Task<std::optional<ApiReply>> ledgerReplyOrNone(QCoro::Task<std::optional<ApiReply>> request)
{
    try {
        co_return co_await std::move(request);
    } catch (const ApiError &error) {
        // Only the time-out becomes none; other API errors go on to the caller.
        if (error.kind() != ApiError::Kind::TimedOut)
            throw;
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::pair<ApiReply, ApiReply>> LedgerListState::loadBoth(QString companyId)
{
    Mounted mounted(this);
    // The companion list is asked for with `true` whatever `_showInactive` says; that switch
    // affects only the main list.
    auto first = ledgerReplyOrNone(_companionApi->listReply(companyId, true));
    const std::optional<ApiReply> companion = co_await std::move(first);
    // The list may have gone with its page while the first list loaded.
    if (!mounted)
        throw AccountingRequestError::noResponse();
    auto second = ledgerReplyOrNone(_api.listReply(companyId, _showInactive));
    const std::optional<ApiReply> records = co_await std::move(second);
    // A time-out of the companion is judged only here, after the main list was asked for too. A
    // missing reply is reported before a wrong status, and the companion's wrong status before
    // that of the main list.
    if (!companion || !records)
        throw AccountingRequestError::noResponse();
    if (companion->statusCode != 200)
        throw AccountingRequestError::unexpectedStatus(*companion);
    if (records->statusCode != 200)
        throw AccountingRequestError::unexpectedStatus(*records);
    co_return std::pair<ApiReply, ApiReply>{*companion, *records};
}

void LedgerListState::showError(const QString &message)
{
    _error = message;
    notifyListeners();
}

void LedgerListState::start()
{
    fireAndForget(reload(), _log, QStringLiteral("Ledger list load"));
}

void LedgerListState::setShowInactive(bool value)
{
    _showInactive = value;
    // Listeners learn the new switch position at once; the records that match it arrive when the
    // reload ends.
    notifyListeners();
    fireAndForget(reload(), _log, QStringLiteral("Ledger list load"));
}

QCoro::Task<> LedgerListState::reload()
{
    const std::optional<QString> company = companyId();
    // With no company no request goes out: the records are emptied, and the list's own text, if it
    // has one, replaces the general message.
    if (!company) {
        setRecords({});
        _error = _params.noCompanyText.value_or(_params.language.noCompany());
        notifyListeners();
        co_return;
    }
    // If load 5 is still waiting when load 6 starts, the reply to 5 finds 5 != 6 and changes
    // nothing, even if it arrives last.
    const int generation = ++_loadGeneration;
    _busy = true;
    _error.reset();
    notifyListeners();

    Mounted mounted(this);
    std::exception_ptr failure;
    QList<Json> rows;
    QList<Json> companionRows;
    try {
        if (_companionApi) {
            auto request = loadBoth(*company);
            const std::pair<ApiReply, ApiReply> replies = co_await std::move(request);
            // Decoding reads `_params`, which is gone with the state. It stays inside the `try` so
            // that anything it throws also ends as error text.
            if (mounted) {
                companionRows = decodeRecordList(replies.first, _params.companion->listKey);
                rows = decodeRecordList(replies.second, _params.endpoints.listKey);
            }
        } else {
            auto request = _api.list(*company, _showInactive);
            const ApiReply reply = co_await std::move(request);
            if (mounted)
                rows = decodeRecordList(reply, _params.endpoints.listKey);
        }
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    // A newer load owns the flag and the error text now.
    if (!mounted || generation != _loadGeneration)
        co_return;
    // After a failed load the earlier records stay in place beside the error.
    if (failure)
        _error = accountingFailureText(failure);
    else
        setRecords(std::move(rows), std::move(companionRows));
    _busy = false;
    notifyListeners();
}

// Leaves the busy flag set, so `runChange` has to follow to clear it.
void LedgerListState::beginChange()
{
    _busy = true;
    _error.reset();
    notifyListeners();
}

// Awaits the change and, when it succeeds, the reload, keeping the busy flag on across both. A
// failed change skips the reload, so the records stay as they were.
QCoro::Task<> LedgerListState::runChange(QCoro::Task<ApiReply> request)
{
    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        co_await std::move(request);
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    if (failure) {
        _error = accountingFailureText(failure);
    } else {
        // Catches its own load failures, so an error text it sets remains after the change has
        // succeeded.
        co_await reload();
        if (!mounted)
            co_return;
    }
    // Cleared here as well because a failed change has no reload, and a reload without a company
    // returns without touching the flag.
    _busy = false;
    notifyListeners();
}

QCoro::Task<> LedgerListState::createOrUpdate(std::optional<Json> existing, RecordDialog dialog)
{
    // With `asksBeforeCompanyCheck` the dialog opens even when no company is selected, and the
    // check below then ends the call after the dialog.
    if (!dialog || (!_params.asksBeforeCompanyCheck && !companyId()))
        co_return;
    Mounted mounted(this);
    const RecordDialog open = std::move(dialog);
    auto opening = open(existing);
    const std::optional<Json> result = co_await std::move(opening);
    if (!mounted || !result)
        co_return;
    // The company is read again: the dialog may have been open across a switch.
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    beginChange();
    if (!existing) {
        auto request = _api.create(*company, *result);
        co_await runChange(std::move(request));
        co_return;
    }
    const auto id = existing->find("id");
    // A record without an id is still updated: the id key goes out as null.
    Json idValue = id == existing->end() ? Json(nullptr) : *id;
    // Matches the text `idOf` gives: 42 goes out as "42". Null is left alone, since dumping it
    // would send the text "null".
    if (!idValue.is_null() && !idValue.is_string())
        idValue = idValue.dump();
    auto request = _api.update(*company, std::move(idValue), *result);
    co_await runChange(std::move(request));
}

QCoro::Task<> LedgerListState::setActive(Json record, bool active)
{
    const std::optional<QString> company = companyId();
    const QString id = idOf(record);
    // Unlike an update, this needs a usable id, and the list's parameters must allow the
    // operation; otherwise nothing is sent and the busy flag stays untouched.
    if (!_params.setActive || !company || id.isEmpty())
        co_return;
    beginChange();
    auto request = _api.setActive(*company, id, active);
    co_await runChange(std::move(request));
}

QCoro::Task<> LedgerListState::setDefault(Json record)
{
    const std::optional<QString> company = companyId();
    const QString id = idOf(record);
    if (!_params.setDefault || !company || id.isEmpty())
        co_return;
    beginChange();
    auto request = _api.setDefault(*company, id);
    co_await runChange(std::move(request));
}

QCoro::Task<> LedgerListState::recordStep(Json record, QString operation, Json extra)
{
    const std::optional<QString> company = companyId();
    const QString id = idOf(record);
    // No parameter gates this step: the caller names the operation, and only a company and a
    // record id are required.
    if (!company || id.isEmpty())
        co_return;
    beginChange();
    auto request = _api.postRecordStep(operation, *company, id, std::move(extra));
    co_await runChange(std::move(request));
}

// Runs an operation on the company as a whole, so no record id is needed; the list is still
// reloaded afterwards.
QCoro::Task<> LedgerListState::post(QString operation, Json extra)
{
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    beginChange();
    auto request = _api.post(operation, *company, std::move(extra));
    co_await runChange(std::move(request));
}

QCoro::Task<> LedgerListState::remove(Json record, AccountingUi &ui, QString title, QString question)
{
    const QString id = idOf(record);
    // Checked before asking, so that nobody confirms the deletion of a record that has no id to
    // delete by.
    if (id.isEmpty() || (!_params.asksBeforeCompanyCheck && !companyId()))
        co_return;
    Mounted mounted(this);
    const RecordLanguage &language = _params.language;
    const QString confirmText = language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete"));
    const QString cancelText = language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel"));
    auto asking = ui.confirm(title, question, confirmText, cancelText);
    const bool yes = co_await std::move(asking);
    if (!mounted || !yes)
        co_return;
    // Read after the answer, since the selection can change while the question is open; with none
    // selected nothing is deleted.
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    beginChange();
    auto request = _api.remove(*company, id);
    co_await runChange(std::move(request));
}

} // namespace palvero
