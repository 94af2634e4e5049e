/*
 * Loads one month of the depreciation schedule and holds what the page shows of it. start(),
 * setIncludeInactive() and pickMonth() all end in reload(), which raises the load generation,
 * requests the rows and applies the outcome only if no newer load has begun meanwhile. Listeners
 * hear of flags, month and error text through notifyListeners(), and of the rows through the pair
 * of reset signals.
 */
#include "viewmodels/accounting/assets/depreciation_schedule_state.h"

#include "api/accounting/accounting_request.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/assets/fixed_asset_rules.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_list_decoding.h"

namespace palvero {

using mervane_shared::AccountingDepreciationScheduleRow;

DepreciationScheduleState::DepreciationScheduleState(SessionState &session, Api &api, SessionLog &log,
                                                     const QDate &today, QObject *parent)
    : ChangeNotifier(parent), _session(session), _api(api), _log(log), _month(firstOfMonth(today))
{
}

DepreciationScheduleState::~DepreciationScheduleState() = default;

void DepreciationScheduleState::setRows(QList<AccountingDepreciationScheduleRow> rows)
{
    // The signals enclose the swap, so a listener can let go of the old rows before they are
    // replaced.
    Q_EMIT rowsAboutToReset();
    _rows = std::move(rows);
    Q_EMIT rowsReset();
}

void DepreciationScheduleState::start()
{
    fireAndForget(reload(), _log, QStringLiteral("Depreciation schedule load"));
}

void DepreciationScheduleState::setIncludeInactive(bool value)
{
    _includeInactive = value;
    notifyListeners();
    fireAndForget(reload(), _log, QStringLiteral("Depreciation schedule load"));
}

QCoro::Task<> DepreciationScheduleState::pickMonth(QDate day)
{
    // An invalid date changes nothing: month and rows stay and no load starts.
    if (!day.isValid())
        co_return;
    _month = firstOfMonth(day);
    notifyListeners();
    co_await reload();
}

QCoro::Task<> DepreciationScheduleState::reload()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company) {
        setRows({});
        _error = QStringLiteral("No company selected");
        notifyListeners();
        co_return;
    }
    // If load 1 is still waiting when a new month starts load 2, the counter stands at 2; the
    // reply to load 1 then compares 1 with 2 and is dropped.
    const int generation = ++_loadGeneration;
    // Copied before the listeners run, so the request names the month and flag this generation was
    // started for.
    const std::pair<QDate, bool> target{_month, _includeInactive};
    _busy = true;
    _error.reset();
    notifyListeners();

    Mounted mounted(this);
    std::exception_ptr failure;
    QList<AccountingDepreciationScheduleRow> rows;
    try {
        auto request = expectStatus(_api.get(scheduleListPath(*company, target.first, target.second)));
        const ApiReply reply = co_await std::move(request);
        if (mounted) {
            for (const Json &object : decodeRecordList(reply, QStringLiteral("rows"))) {
                // An entry that does not decode is left out; the remaining rows are still shown.
                if (auto row = AccountingDepreciationScheduleRow::fromJson(object))
                    rows.append(std::move(*row));
            }
        }
    } catch (...) { // becomes the page's error text below
        // Kept rather than shown at once, because a failure of an overtaken load must not replace
        // the newer load's state.
        failure = std::current_exception();
    }
    // A newer load owns the rows, the flag and the error text now.
    if (!mounted || generation != _loadGeneration)
        co_return;
    // A failure keeps the rows and total of the last load, even of another month.
    if (failure)
        _error = accountingFailureText(failure);
    else
        setRows(std::move(rows));
    _busy = false;
    notifyListeners();
}

} // namespace palvero
