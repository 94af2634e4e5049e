/*
 * Loads one report for the selected company and keeps what its page shows between loads. `reload`
 * builds a request from the dates and the filter, awaits the reply, has `decode` read it on a pool
 * thread and lets `replace` swap in the rows and totals. `pick` stores a day and then goes through
 * the same `reload`. A load that is sent takes a number from `_generation`; after a wait the code
 * asks `self` before it touches a member, and compares the number before it applies a result.
 */
#include "viewmodels/accounting/reports/report_page_state.h"

#include "api/accounting/reports/report_api.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/reports/report_values.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThreadPool>

#include <exception>

namespace palvero {

namespace report_state_local {

// A missing key and an `object` of another JSON kind both give a shared null, so lookups can be
// chained without a check between them. The result is a reference into `object` and must not
// outlive it.
const Json &memberOf(const Json &object, const QString &key)
{
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key.toStdString());
    return it == object.end() ? none : *it;
}

const Json &objectOrEmpty(const Json &value)
{
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

} // namespace report_state_local

// `_totals` takes its size from the member `_params`, since the argument has been moved from by
// then. This relies on `_params` being declared before `_totals`.
ReportPageState::ReportPageState(SessionState &session, Api &api, const Clock &clock, RecordLanguage language,
                                 ReportParams params, QObject *parent)
    : ChangeNotifier(parent),
      _session(session),
      _api(api),
      _clock(clock),
      _language(std::move(language)),
      _params(std::move(params)),
      _totals(_params.totals.size(), 0.0),
      _asOf(clock.today())
{
}

ReportPageState::~ReportPageState() = default;

// Only one side is filled: an as-of page gets no from and to, a range page gets a null `asOf`,
// which `reload` therefore must not put into the request.
ReportPageState::Dates ReportPageState::shownDates() const
{
    if (_params.dates == ReportParams::Dates::asOf)
        return {std::nullopt, std::nullopt, _asOf};
    return {_from, _to, QDate()};
}

std::optional<QDate> ReportPageState::date(DateSlot slot) const
{
    switch (slot) {
    case DateSlot::from:
        return _from;
    case DateSlot::to:
        return _to;
    case DateSlot::asOf:
        return _asOf;
    }
    return std::nullopt;
}

QString ReportPageState::dateText(DateSlot slot) const
{
    const std::optional<QDate> day = date(slot);
    return day ? reportDateText(*day) : QStringLiteral("—");
}

QString ReportPageState::totalText(int index) const
{
    if (index < 0 || index >= _totals.size())
        return {};
    return reports::numberText(_totals.at(index));
}

QString ReportPageState::metricText(int index) const
{
    if (index < 0 || index >= _params.totals.size())
        return {};
    const ReportText &label = _params.totals.at(index).label;
    return _language.pick(label.german, label.english) + QStringLiteral(": ") + totalText(index);
}

// Static, so that it can run on a pool thread without reaching into the page state. For the
// balance sheet it reads "rows" and "totals" inside "balance_sheet"; for the trial balance it
// reads the list "trial_balance" of the top-level object.
ReportPageState::Loaded ReportPageState::decode(const ReportParams &params, const ApiReply &reply)
{
    using namespace report_state_local;
    const Json &decoded = replyJson(reply);
    // Read in place: a whole ledger is too large to copy.
    static const Json empty = Json::object();
    const Json &body = decoded.is_object() ? decoded : empty;
    const bool nested = params.listKey.isEmpty();
    const Json &report = nested ? objectOrEmpty(memberOf(body, params.reportKey)) : body;
    const QString listKey = nested ? QStringLiteral("rows") : params.listKey;
    const Json &list = memberOf(report, listKey);

    Loaded loaded;
    // A missing or null list counts as a report without rows; any other value that is no array
    // fails the load.
    if (!list.is_null()) {
        if (!list.is_array())
            throw AccountingJsonError(QStringLiteral("\"%1\" is not a list").arg(listKey));
        loaded.rows = ReportRows::read(params, list);
    }
    const Json &totals = objectOrEmpty(memberOf(report, QStringLiteral("totals")));
    loaded.totals.reserve(params.totals.size());
    // A total that is missing or cannot be read becomes 0 instead of being left out, so an index
    // means the same chip in `params.totals` and in `loaded.totals`.
    for (const ReportTotal &total : params.totals)
        loaded.totals.append(reports::asDouble(memberOf(totals, total.key)).value_or(0.0));
    return loaded;
}

// The totals follow after `rowsReset`, so a slot called directly by that signal still reads the
// old ones; the `notifyListeners` in `reload` announces them.
void ReportPageState::replace(Loaded loaded)
{
    Q_EMIT rowsAboutToReset();
    _rows = std::move(loaded.rows);
    Q_EMIT rowsReset();
    _totals = std::move(loaded.totals);
}

QCoro::Task<> ReportPageState::reload()
{
    Mounted self(this);
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company) {
        // A load still on its way would have cleared the busy flag: it no longer applies.
        _generation.invalidate();
        if (_loading)
            _busy = false;
        _loading = false;
        // Unlike a failed load, this one drops the rows and sets a zero for each chip, so that no
        // figures of an earlier company stay on the page.
        replace({ReportRows(), QList<double>(_params.totals.size(), 0.0)});
        _error = _language.noCompany();
        notifyListeners();
        co_return;
    }
    // From here on an earlier load is stale: its reply is dropped at the check below, and clearing
    // `_busy` is left to this load.
    const int generation = _generation.begin();
    _loading = true;
    _busy = true;
    _error.reset();
    notifyListeners();

    const Dates dates = shownDates();
    ReportRequest request{*company, dates.from, dates.to, std::nullopt, _accountFilter.trimmed()};
    if (_params.dates == ReportParams::Dates::asOf)
        request.asOf = dates.asOf;
    // A page without the filter sends no account, even if `setAccountFilter` was called on it.
    if (!_params.accountFilter)
        request.accountNo.clear();

    // Carries either the rows or the failure out of the pool thread, so that a failed request and
    // an unreadable reply end in the same branch below.
    struct Read {
        Loaded loaded;
        std::exception_ptr failure;
    };
    Read read;
    try {
        auto sending = expectStatus(getReport(_api, _params.kind, std::move(request)));
        ApiReply reply = co_await std::move(sending);
        // The state may have been destroyed during the wait, and `_params` is read next.
        if (!self)
            co_return;
        // The reply's decoded tree of a long report is tens of megabytes: it is read and freed
        // beside the event loop.
        auto reading = QtConcurrent::run([kept = std::move(reply), params = _params]() mutable {
            // The task owns the reply and a copy of the params, so it can finish even when the
            // state is gone.
            Read result;
            try {
                result.loaded = decode(params, kept);
            } catch (...) { // handed back to the page on its own thread
                result.failure = std::current_exception();
            }
            // Freeing the decoded tree takes about as long as reading it: another thread does
            // that while the rows go to the page.
            QThreadPool::globalInstance()->start([dropped = std::move(kept)] {});
            return result;
        });
        read = co_await reading;
    } catch (...) { // shown as the page's error text below
        read.failure = std::current_exception();
    }
    const std::exception_ptr failure = read.failure;
    Loaded &loaded = read.loaded;
    // A load that is no longer the newest must leave `_busy` and `_loading` alone, as they now
    // describe the newer one. This holds for failures too: an old error must not cover a newer
    // result.
    if (!self || !_generation.isCurrent(generation))
        co_return;
    _loading = false;
    if (failure)
        _error = accountingFailureText(failure);
    else
        replace(std::move(loaded));
    _busy = false;
    notifyListeners();
}

QCoro::Task<> ReportPageState::pick(DateSlot slot, ReportDatePicker picker)
{
    Mounted self(this);
    // `picker` is taken by value and so lives in the coroutine's frame until the wait is over. An
    // unset slot opens on today.
    auto picking = picker(date(slot).value_or(_clock.today()));
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    switch (slot) {
    case DateSlot::from:
        _from = *picked;
        break;
    case DateSlot::to:
        _to = *picked;
        break;
    case DateSlot::asOf:
        _asOf = *picked;
        break;
    }
    notifyListeners();
    auto loading = reload();
    co_await std::move(loading);
}

} // namespace palvero
