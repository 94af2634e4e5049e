/*
 * Loads the accounting dashboard's figures for the selected company and publishes them as one set.
 * A company change or a new preset starts a reload, which runs seven fetches side by side and
 * waits for them all. Each fetch builds its path, checks the reply and hands the body to a reader;
 * `settle` catches what it throws and keeps the reload's first failure. The figures are replaced
 * only when no fetch failed and the reload is still the newest. A generation number marks older
 * reloads as outdated, and the fetches reach the `Api` only through a guard tied to the model's
 * lifetime.
 */
#include "viewmodels/accounting/dashboard/accounting_dashboard_view_model.h"

#include "api/api.h"
#include "global/session_state.h"
#include "mervane_shared/models/accounting_bank_reconciliation.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/query_encoder.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace palvero {

namespace {

using mervane_shared::AccountingBankReconciliation;
using mervane_shared::AccountingBankTransaction;
using mervane_shared::AccountingReconciliationStatus;
using mervane_shared::AccountingTaxPeriod;
using mervane_shared::AccountingVatReturn;
using mervane_shared::PaymentAccount;
using Params = QueryEncoder::Params;

// The engine's `Api` as long as the model that started the fetch lives: the model goes before
// the engine, so a fetch that resumes after it must not reach the `Api` any more.
struct DashboardClient {
    // A raw pointer that may dangle once `owner` is null, so it is reached through `api()` only.
    Api *client;
    QPointer<const QObject> owner;

    Api &api() const
    {
        // The QPointer turns null when the model is destroyed. Call `api()` anew for each request,
        // after any co_await, rather than keeping the reference: the model can go while the
        // coroutine is suspended.
        if (!owner)
            throw DashboardFetchError(QStringLiteral("The dashboard is gone"));
        return *client;
    }
};

// The reply, or none when there was none (the `Api`'s time-out counts as none); transport
// failures pass through with their own text.
QCoro::Task<std::optional<ApiReply>> dashboardReplyOrNone(QCoro::Task<std::optional<ApiReply>> request)
{
    try {
        co_return co_await request;
    } catch (const ApiError &error) {
        // Only the time-out falls through to the none below, so callers report it as "No response
        // (name)". Any other kind goes on to the caller.
        if (error.kind() != ApiError::Kind::TimedOut)
            throw;
    }
    co_return std::nullopt;
}

AccountingRequestError dashboardNoResponse(const QString &name)
{
    return AccountingRequestError(QStringLiteral("No response (%1)").arg(name));
}

AccountingRequestError dashboardBadStatus(const ApiReply &reply, const QString &name)
{
    // An HTML error page is no message: the status alone says it.
    if (reply.isMarkup())
        return AccountingRequestError(QStringLiteral("HTTP %1 (%2)").arg(reply.statusCode).arg(name));
    // The name and the body go in with one two-argument call, so a "%1" or "%3" inside the body
    // stays as it is. A plain body "busy" with status 503 for cash-flow gives "HTTP 503
    // (cash-flow): busy".
    return AccountingRequestError(QStringLiteral("HTTP %1 (%2): %3").arg(reply.statusCode).arg(name, reply.body));
}

// The common path of the single-request fetches: no reply and any status but 200 become errors
// carrying `name`, so the message tells which request failed. The parameters are taken by value
// because the coroutine's frame must own them while it is suspended.
QCoro::Task<Json> dashboardGet(DashboardClient api, QString path, QString name)
{
    auto request = dashboardReplyOrNone(api.api().get(path));
    const std::optional<ApiReply> reply = co_await request;
    if (!reply)
        throw dashboardNoResponse(name);
    if (reply->statusCode != 200)
        throw dashboardBadStatus(*reply, name);
    co_return dashboardBody(reply->json(), name);
}

QCoro::Task<DashboardProfitLoss> fetchProfitLoss(DashboardClient api, QString companyId, QString from, QString to)
{
    const QString name = QStringLiteral("profit-loss");
    const QString path = QueryEncoder::withQuery(QStringLiteral("accounting/reporting/profit-loss"),
                                                 Params{{QStringLiteral("company_id"), companyId},
                                                        {QStringLiteral("from"), from},
                                                        {QStringLiteral("to"), to}});
    auto request = dashboardGet(api, path, name);
    const Json body = co_await request;
    co_return readProfitLoss(body, name);
}

QCoro::Task<DashboardCashFlow> fetchCashFlow(DashboardClient api, QString companyId, QString from, QString to)
{
    const QString name = QStringLiteral("cash-flow");
    const QString path = QueryEncoder::withQuery(QStringLiteral("accounting/reporting/cash-flow"),
                                                 Params{{QStringLiteral("company_id"), companyId},
                                                        {QStringLiteral("from"), from},
                                                        {QStringLiteral("to"), to}});
    auto request = dashboardGet(api, path, name);
    const Json body = co_await request;
    co_return readCashFlow(body, name);
}

QCoro::Task<DashboardAging> fetchAging(DashboardClient api, QString asOf, QString companyId, DashboardAgingKind kind)
{
    // For the aging reports the path serves as the error name too, and `kind` picks both the
    // address and how the body is read.
    const QString name = kind == DashboardAgingKind::receivables
                             ? QStringLiteral("accounting/reporting/aged-receivables")
                             : QStringLiteral("accounting/reporting/aged-payables");
    const QString path = QueryEncoder::withQuery(
        name, Params{{QStringLiteral("company_id"), companyId}, {QStringLiteral("as_of"), asOf}});
    auto request = dashboardGet(api, path, name);
    const Json body = co_await request;
    co_return readAging(body, kind, name);
}

QCoro::Task<std::optional<AccountingBankTransaction>> fetchLastTransaction(DashboardClient api, QString companyId,
                                                                           QString accountId)
{
    const QString name = QStringLiteral("bank-transactions/list");
    const QString path = QueryEncoder::withQuery(QStringLiteral("accounting/bank-transactions/list"),
                                                 Params{{QStringLiteral("company_id"), companyId},
                                                        {QStringLiteral("payment_account_id"), accountId},
                                                        {QStringLiteral("limit"), QStringLiteral("1")}});
    try {
        // Asks the `Api` directly instead of through `dashboardGet`, since a missing reply or a
        // bad status is no error here. Even the exception `api()` throws once the model is gone
        // ends in none.
        auto request = api.api().get(path);
        const std::optional<ApiReply> reply = co_await request;
        if (!reply || reply->statusCode != 200)
            co_return std::nullopt;
        const QList<Json> rows = dashboardListOf(dashboardBody(reply->json(), name), "bank_transactions", name);
        if (!rows.isEmpty())
            co_return AccountingBankTransaction::fromJson(rows.first());
    } catch (...) { // an account whose last transaction cannot be read shows none; never reported
    }
    co_return std::nullopt;
}

constexpr qsizetype kLastTransactionLookupsAtOnce = 4;

// The state the lookup coroutines share. `next` is the index of the first account nobody has taken
// yet. The list must keep its size and order until they have all ended, because each one writes
// back by index after its wait.
struct CashAccountLookups {
    QList<DashboardCashAccount> accounts;
    qsizetype next = 0;
};

// Takes the next account without a lookup until none is left.
QCoro::Task<> lookUpLastTransactions(DashboardClient api, QString companyId, std::shared_ptr<CashAccountLookups> shared)
{
    while (shared->next < shared->accounts.size()) {
        // Index and counter move on before the co_await, so no other worker can take the same
        // account. With ten accounts the four workers start on 0 to 3, and whichever finishes
        // first takes 4.
        const qsizetype index = shared->next++;
        // The id may be dereferenced without a check because `fetchCashAccounts` keeps only
        // accounts whose trimmed id is not empty.
        auto lookup = fetchLastTransaction(api, companyId, shared->accounts[index].account.id->trimmed());
        std::optional<AccountingBankTransaction> last = co_await lookup;
        shared->accounts[index].lastTransaction = std::move(last);
    }
}

QCoro::Task<QList<DashboardCashAccount>> fetchCashAccounts(DashboardClient api, QString companyId)
{
    const QString name = QStringLiteral("payment-accounts/list");
    const QString path = QueryEncoder::withQuery(
        QStringLiteral("accounting/payment-accounts/list"),
        Params{{QStringLiteral("company_id"), companyId}, {QStringLiteral("include_inactive"), QStringLiteral("false")}});
    auto request = dashboardGet(api, path, name);
    const Json body = co_await request;
    QList<DashboardCashAccount> accounts;
    for (const Json &entry : dashboardListOf(body, "payment_accounts", name)) {
        std::optional<PaymentAccount> account = PaymentAccount::fromJson(entry);
        if (account && !account->id.value_or(QString()).trimmed().isEmpty())
            accounts.append({std::move(*account), std::nullopt});
    }
    // Every account's last transaction, a few at a time: a long account list must not become as
    // many requests at once.
    auto shared = std::make_shared<CashAccountLookups>();
    // The list moves into shared ownership, so each worker's frame keeps it alive for as long as
    // it runs.
    shared->accounts = std::move(accounts);
    std::vector<QCoro::Task<>> lookups;
    // Two accounts start two workers, ten start four, and an empty list starts none and goes
    // straight on to the result.
    const qsizetype workers = std::min<qsizetype>(kLastTransactionLookupsAtOnce, shared->accounts.size());
    for (qsizetype i = 0; i < workers; ++i)
        lookups.push_back(lookUpLastTransactions(api, companyId, shared));
    // QCoro tasks start when they are created, so the workers already run side by side and this
    // loop only waits for their ends. The list may be moved out again only after the last one, as
    // they write into it.
    for (QCoro::Task<> &lookup : lookups)
        co_await lookup;
    accounts = std::move(shared->accounts);
    sortDashboardCashAccounts(accounts);
    co_return accounts;
}

QCoro::Task<int> fetchOpenReconciliations(DashboardClient api, QString companyId)
{
    const QString name = QStringLiteral("bank-reconciliations/list");
    const QString path = QueryEncoder::withQuery(QStringLiteral("accounting/bank-reconciliations/list"),
                                                 Params{{QStringLiteral("company_id"), companyId},
                                                        {QStringLiteral("status"), QStringLiteral("open")},
                                                        {QStringLiteral("limit"), QStringLiteral("200")}});
    auto request = dashboardGet(api, path, name);
    const Json body = co_await request;
    int open = 0;
    for (const Json &entry : dashboardListOf(body, "bank_reconciliations", name)) {
        // The status is checked again on each entry, so rows that are not open do not count even
        // if the reply holds them. The count stops at 200, the limit asked for, so a result of 200
        // can stand for more.
        const std::optional<AccountingBankReconciliation> reconciliation = AccountingBankReconciliation::fromJson(entry);
        if (reconciliation && reconciliation->status == AccountingReconciliationStatus::open && open < 200)
            ++open;
    }
    co_return open;
}

// Builds the VAT figures in two stages: tax periods and returns are required and give the
// fallback, then a posted snapshot request may refine it. A failure in the first stage fails the
// fetch, one in the second leaves the fallback as the result.
QCoro::Task<DashboardVatSnapshot> fetchVatSnapshot(DashboardClient api, QString companyId)
{
    const QString periodsName = QStringLiteral("tax-periods/list");
    const QString returnsName = QStringLiteral("vat-returns/list");
    // The company id is encoded like every other query value.
    const QString periodsPath = QueryEncoder::withQuery(
        QStringLiteral("accounting/tax-periods/list"),
        Params{{QStringLiteral("company_id"), companyId}, {QStringLiteral("include_closed"), QStringLiteral("true")}});
    const QString returnsPath = QueryEncoder::withQuery(QStringLiteral("accounting/vat-returns/list"),
                                                        Params{{QStringLiteral("company_id"), companyId}});
    auto periodsRequest = dashboardReplyOrNone(api.api().get(periodsPath));
    const std::optional<ApiReply> periodsReply = co_await periodsRequest;
    if (!periodsReply)
        throw dashboardNoResponse(periodsName);
    // Sent only after the periods reply has arrived. Both statuses are checked later, so a missing
    // returns reply is reported ahead of a bad periods status.
    auto returnsRequest = dashboardReplyOrNone(api.api().get(returnsPath));
    const std::optional<ApiReply> returnsReply = co_await returnsRequest;
    if (!returnsReply)
        throw dashboardNoResponse(returnsName);
    if (periodsReply->statusCode != 200)
        throw dashboardBadStatus(*periodsReply, periodsName);
    if (returnsReply->statusCode != 200)
        throw dashboardBadStatus(*returnsReply, returnsName);

    QList<AccountingTaxPeriod> periods;
    for (const Json &entry : dashboardListOf(dashboardBody(periodsReply->json(), periodsName), "tax_periods", periodsName))
        if (std::optional<AccountingTaxPeriod> period = AccountingTaxPeriod::fromJson(entry))
            periods.append(std::move(*period));
    QList<AccountingVatReturn> returns;
    for (const Json &entry : dashboardListOf(dashboardBody(returnsReply->json(), returnsName), "vat_returns", returnsName))
        if (std::optional<AccountingVatReturn> vatReturn = AccountingVatReturn::fromJson(entry))
            returns.append(std::move(*vatReturn));

    const DashboardVatSnapshot fallback = dashboardVatFallback(pickDashboardTaxPeriod(periods), returns);
    // Without a period there are no dates to ask a snapshot for, so the fallback is already the
    // result.
    if (!fallback.period)
        co_return fallback;
    const Json request = {{"company_id", companyId.toStdString()},
                          {"period_start", dashboardDateText(fallback.period->dateFrom).toStdString()},
                          {"period_end", dashboardDateText(fallback.period->dateTo).toStdString()},
                          {"currency", "EUR"}};
    const QString snapshotPath = QStringLiteral("accounting/vat/snapshot");
    try {
        auto posting = api.api().post(snapshotPath, request);
        const std::optional<ApiReply> reply = co_await posting;
        // No reply or a status other than 200 also leads to the fallback at the end.
        if (reply && reply->statusCode == 200)
            co_return applyVatSnapshotReply(fallback, dashboardBody(reply->json(), snapshotPath));
    } catch (...) { // the snapshot is optional: without it the return's total tax stands
    }
    co_return fallback;
}

// Shared by the seven fetches of one reload; each reload makes its own, so failures of an older
// one cannot mix in.
struct FirstFailure {
    std::exception_ptr error;
};

// The task's value, or none after recording its failure when it is the reload's first.
template <typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::shared_ptr<FirstFailure> first)
{
    try {
        co_return co_await task;
    } catch (...) { // kept and shown by the reload once all fetches have ended
        // First means first in time, not in the order in which the reload waits. Later failures
        // are dropped.
        if (!first->error)
            first->error = std::current_exception();
    }
    co_return std::nullopt;
}

} // namespace

AccountingDashboardViewModel::AccountingDashboardViewModel(Api &api, SessionState &session, const Clock &clock,
                                                           SessionLog &log, LanguageIsGerman german, QObject *parent)
    : ChangeNotifier(parent), _api(api), _session(session), _clock(clock), _log(log), _german(std::move(german))
{
    // The signal reports only later changes, so the direct call below takes in a company that is
    // already selected.
    connect(&_session, &ChangeNotifier::changed, this, &AccountingDashboardViewModel::companyMaybeChanged);
    companyMaybeChanged();
}

bool AccountingDashboardViewModel::hasFigures() const
{
    // Figures survive a company change and a failed reload, so they count only while their company
    // is still the selected one. After a failed reload for the same company the older figures
    // remain valid to show; with no company selected the answer is false.
    return _figuresCompanyId && _figuresCompanyId == selectedCompanyIdOf(_session);
}

void AccountingDashboardViewModel::companyMaybeChanged()
{
    const std::optional<QString> companyId = selectedCompanyIdOf(_session);
    // The session signals other changes as well, and those must not start a reload.
    if (companyId == _lastCompanyId)
        return;
    // Remembered before the reload is queued, so a second signal for the same company queues
    // nothing more.
    _lastCompanyId = companyId;
    // Runs from the event loop, after the constructor or the session's signal handling has
    // finished. With `this` as the context, the call is dropped if the model is destroyed first.
    // `reload` reads the company again, so it uses the one selected by then.
    QTimer::singleShot(0, this, &AccountingDashboardViewModel::reloadLater);
}

void AccountingDashboardViewModel::setPreset(DashboardRangePreset preset)
{
    // The preset must be set first, because `reload` derives its date range from it as soon as it
    // starts. Choosing the same preset again also reloads.
    _preset = preset;
    reloadLater();
}

void AccountingDashboardViewModel::reloadLater()
{
    fireAndForget(reload(), _log, QStringLiteral("Accounting dashboard not loaded"));
}

std::pair<QDate, QDate> AccountingDashboardViewModel::effectiveRange() const
{
    // The clock is read on each call, so a reload after midnight moves the range on to the new
    // day.
    return dashboardRange(_preset, _clock.now());
}

QCoro::Task<> AccountingDashboardViewModel::reload()
{
    const std::optional<QString> companyId = selectedCompanyIdOf(_session);
    if (!companyId) {
        // A reload still running belongs to a company no longer selected.
        _generation.invalidate();
        // The outdated reload returns without touching `_loading`, so it has to be cleared here.
        _loading = false;
        _error = _german && _german() ? QStringLiteral("Keine Firma ausgewählt") : QStringLiteral("No company selected");
        _cashFlow.points.clear();
        notifyListeners();
        co_return;
    }
    const auto [start, end] = effectiveRange();
    const QString from = dashboardDateText(start);
    const QString to = dashboardDateText(end);
    // From here on any older reload is outdated and will discard its results, even if its replies
    // arrive after this one's.
    const int generation = _generation.begin();
    _loading = true;
    _error.reset();
    // Listeners see the loading state, with the old error gone, before the first request is sent.
    notifyListeners();

    Mounted mounted(this);
    const DashboardClient api{&_api, QPointer<const QObject>(this)};
    const QString id = *companyId;
    auto first = std::make_shared<FirstFailure>();
    // Each fetch starts as its task is created, so all seven are under way before the first
    // co_await. The order of the waits below does not delay any of them.
    auto profitLoss = settle(fetchProfitLoss(api, id, from, to), first);
    auto cashFlow = settle(fetchCashFlow(api, id, from, to), first);
    auto receivables = settle(fetchAging(api, to, id, DashboardAgingKind::receivables), first);
    auto payables = settle(fetchAging(api, to, id, DashboardAgingKind::payables), first);
    auto accounts = settle(fetchCashAccounts(api, id), first);
    auto reconciliations = settle(fetchOpenReconciliations(api, id), first);
    auto vat = settle(fetchVatSnapshot(api, id), first);
    std::optional<DashboardProfitLoss> profitLossResult = co_await profitLoss;
    std::optional<DashboardCashFlow> cashFlowResult = co_await cashFlow;
    std::optional<DashboardAging> receivablesResult = co_await receivables;
    std::optional<DashboardAging> payablesResult = co_await payables;
    std::optional<QList<DashboardCashAccount>> accountsResult = co_await accounts;
    const std::optional<int> reconciliationsResult = co_await reconciliations;
    std::optional<DashboardVatSnapshot> vatResult = co_await vat;
    // `mounted` must come first: once the model is gone, `_generation` may not be read. An
    // outdated reload changes nothing, as `_loading` and `_error` belong to the newer one or to
    // the branch without a company.
    if (!mounted || !_generation.isCurrent(generation))
        co_return;
    if (first->error) {
        // One failure rejects the whole set: the earlier figures stay untouched, so numbers from
        // two different loads never mix.
        _error = accountingFailureText(first->error);
    } else {
        // No recorded error means all seven tasks returned a value, so each optional can be
        // dereferenced here.
        _profitLoss = std::move(*profitLossResult);
        _cashFlow = std::move(*cashFlowResult);
        _receivables = std::move(*receivablesResult);
        _payables = std::move(*payablesResult);
        _cashAccounts = std::move(*accountsResult);
        _openReconciliations = *reconciliationsResult;
        _vat = std::move(*vatResult);
        // Set together with the figures it describes; `hasFigures` compares it with the selected
        // company.
        _figuresCompanyId = id;
    }
    _loading = false;
    notifyListeners();
}

} // namespace palvero
