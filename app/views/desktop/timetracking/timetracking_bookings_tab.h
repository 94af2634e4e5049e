#pragma once

#include "viewmodels/timetracking/time_entry.h"
#include "views/desktop/timetracking/timetracking_tab_pages.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace palvero {

class SessionLog;
class TimetrackingBookingsTabViewModel;
class TimetrackingClosingViewModel;
struct TimetrackingClockInDraft;
class TimetrackingMonthCalendar;
class TimetrackingRangeBar;
class TimetrackingWeekCalendar;
class ToggleSwitch;

/// The bookings tab: its toolbar (range, total, weekend switch, new entry, punch clock) above
/// the calendar of the viewed user's bookings, and the dialogs it opens.
class TimetrackingBookingsTab final : public TimetrackingTabPage {
    Q_OBJECT
public:
    TimetrackingBookingsTab(TimetrackingBookingsTabViewModel &model, TimetrackingClosingViewModel &closing,
                            SessionLog &log, QWidget *parent = nullptr);

    void syncFrom(const TimetrackingTabContext &context) override;

    /// Opens the entry dialog; completes when it has closed.
    QCoro::Task<> openEntryDialog(std::optional<TimeEntry> existing = std::nullopt,
                                  std::optional<QDateTime> initialStart = std::nullopt,
                                  std::optional<QDateTime> initialEnd = std::nullopt);
    /// Opens the clock-in dialog; completes when it has closed (the clock-in runs on after).
    QCoro::Task<> openClockInDialog();
    /// Clocks out under the waiting dialog; a failure is shown.
    QCoro::Task<> clockOut();

    /// What the calendars call: a long press on a month day proposes 09:00 of that day; a
    /// free slot or range proposes its times. The bookings reload from the queue afterwards.
    QCoro::Task<> createEntryOnDay(QDate day);
    QCoro::Task<> createEntryAt(QDateTime start, std::optional<QDateTime> end = std::nullopt);

    TimetrackingMonthCalendar *monthCalendar() const { return _month; }
    TimetrackingWeekCalendar *weekCalendar() const { return _week; }

private:
    void sync();
    /// The month, week or day view of the shown rows; closed months are read-only.
    void syncCalendar();
    void applyTheme();
    QCoro::Task<> newEntryFromToolbar();
    QCoro::Task<> runClockIn(TimetrackingClockInDraft draft);
    void punch();

    TimetrackingBookingsTabViewModel &_model;
    TimetrackingClosingViewModel &_closing;
    SessionLog &_log;
    QWidget *_row;
    TimetrackingRangeBar *_range;
    QLabel *_total;
    QLabel *_listFailure;
    ToggleSwitch *_weekend;
    QPushButton *_newEntry;
    QPushButton *_punch;
    QStackedWidget *_calendars;
    TimetrackingMonthCalendar *_month;
    TimetrackingWeekCalendar *_week;
};

} // namespace palvero
