/*
 * Loads and changes the closing state through the service and publishes each step to the
 * listeners. An operation starts with begin(), waits for the service, and ends either with new
 * data and a cleared busy flag or in fail(). Closing and reopening a month share changeMonth(),
 * which leads into refresh() so that the lists come from the server again. The view model can be
 * destroyed during a wait, so a Mounted guard is checked before members are touched afterwards.
 */
#include "viewmodels/timetracking/timetracking_closing_view_model.h"

#include "mervane_shared/models/json_readers.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

namespace palvero {

using mervane_shared::field;

TimetrackingClosingViewModel::TimetrackingClosingViewModel(TimetrackingClosingService &service, QObject *parent)
    : ChangeNotifier(parent), _service(service)
{
}

void TimetrackingClosingViewModel::begin()
{
    _busy = true;
    _errorText.reset();
    notifyListeners();
}

void TimetrackingClosingViewModel::fail(std::exception_ptr failure)
{
    // Both fields change before the one notification, so listeners never see an error while still
    // busy.
    _busy = false;
    _errorText = exceptionReason(failure);
    notifyListeners();
}

// The id is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<> TimetrackingClosingViewModel::refresh(QString companyId)
{
    Mounted self(this);
    begin();
    std::exception_ptr failure;
    try {
        const Json answer = co_await _service.getSettings(companyId);
        if (!self)
            co_return;
        const Json &settings = field(answer, "settings");
        // An answer without a settings object is read as an empty one, so settings() holds a value
        // after every successful load.
        auto loaded = TimetrackingClosingSettingsDto::fromJson(settings.is_object() ? settings : Json::object());
        QList<TimetrackingClosedMonthDto> months;
        const Json &closed = field(answer, "closed_months");
        if (closed.is_array())
            for (const Json &month : closed)
                if (month.is_object())
                    months.append(TimetrackingClosedMonthDto::fromJson(month));
        // Assigned only after everything has been parsed: a malformed answer throws earlier and
        // leaves the old settings and months together.
        _settings = std::move(loaded);
        _closedMonths = std::move(months);
        _busy = false;
        notifyListeners();
    } catch (...) { // shown as the error text below
        failure = std::current_exception();
    }
    if (failure && self)
        fail(failure);
}

QCoro::Task<> TimetrackingClosingViewModel::changeMonth(QCoro::Task<Json> call, QString companyId)
{
    Mounted self(this);
    std::exception_ptr failure;
    try {
        co_await call;
    } catch (...) { // shown as the error text below
        failure = std::current_exception();
    }
    // Checked for success and failure alike, since both paths below use members.
    if (!self)
        co_return;
    if (failure) {
        fail(failure);
        co_return;
    }
    // The busy flag is still set here and refresh() clears it. If the reload fails, its error is
    // shown although the month itself was changed.
    co_await refresh(companyId);
}

QCoro::Task<> TimetrackingClosingViewModel::closeMonth(QString companyId, qint64 year, qint64 month,
                                                       std::optional<QString> note)
{
    // This is a plain function, so the screen turns busy before the service call is even created.
    begin();
    return changeMonth(_service.closeMonth(companyId, year, month, std::move(note)), companyId);
}

QCoro::Task<> TimetrackingClosingViewModel::reopenMonth(QString companyId, qint64 year, qint64 month)
{
    begin();
    return changeMonth(_service.reopenMonth(companyId, year, month), companyId);
}

QCoro::Task<> TimetrackingClosingViewModel::saveSettings(QString companyId, QString mode, std::optional<qint64> autoDay,
                                                         std::optional<qint64> autoHour, std::optional<qint64> autoMinute)
{
    Mounted self(this);
    begin();
    std::exception_ptr failure;
    try {
        const Json answer = co_await _service.setSettings(companyId, mode, autoDay, autoHour, autoMinute);
        if (!self)
            co_return;
        const Json &settings = field(answer, "settings");
        // Unlike in refresh(), an answer without settings keeps the held ones and still counts as
        // success.
        if (settings.is_object())
            _settings = TimetrackingClosingSettingsDto::fromJson(settings);
        _busy = false;
        notifyListeners();
    } catch (...) { // shown as the error text below
        failure = std::current_exception();
    }
    if (failure && self)
        fail(failure);
}

void TimetrackingClosingViewModel::clear()
{
    _busy = false;
    _errorText.reset();
    _settings.reset();
    _closedMonths.clear();
    notifyListeners();
}

} // namespace palvero
