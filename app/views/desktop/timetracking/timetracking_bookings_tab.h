#pragma once

#include "viewmodels/timetracking/time_entry.h"
#include "views/desktop/timetracking/timetracking_tab_pages.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>

#include <optional>

class QLabel;
class QScrollArea;
class QPushButton;

namespace palvero {

class SessionLog;
class TimetrackingBookingsTabViewModel;
struct TimetrackingClockInDraft;
class TimetrackingRangeBar;
class ToggleSwitch;

/// The bookings tab: its toolbar (range, total, weekend switch, new entry, punch clock) above
/// the calendar of the viewed user's bookings, and the dialogs it opens.
class TimetrackingBookingsTab final : public TimetrackingTabPage {
    Q_OBJECT
public:
    TimetrackingBookingsTab(TimetrackingBookingsTabViewModel &model, SessionLog &log, QWidget *parent = nullptr);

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

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void fitToolbarHeight();
    void applyTheme();
    QCoro::Task<> newEntryFromToolbar();
    QCoro::Task<> runClockIn(TimetrackingClockInDraft draft);
    void punch();

    TimetrackingBookingsTabViewModel &_model;
    SessionLog &_log;
    QScrollArea *_toolbar;
    QWidget *_row;
    TimetrackingRangeBar *_range;
    QLabel *_total;
    ToggleSwitch *_weekend;
    QPushButton *_newEntry;
    QPushButton *_punch;
};

} // namespace palvero
