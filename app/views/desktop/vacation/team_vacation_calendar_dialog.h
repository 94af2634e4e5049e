#pragma once

#include "mervane_shared/models/vacation_request.h"
#include "viewmodels/vacation/team_calendar_rules.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

class QGridLayout;
class QLabel;
class QToolButton;

namespace palvero {

class SessionLog;
class TimetrackingVacationViewModel;

/// Month by month, the days on which colleagues of the examined request's user (sharing a
/// department) have approved (green) or open (hatched) vacation; the examined range has a
/// strong border, and a click on a day lists the people. Reads the view model at each build.
class TeamVacationCalendarDialog final : public QDialog {
    Q_OBJECT
public:
    TeamVacationCalendarDialog(const TimetrackingVacationViewModel &vm, mervane_shared::VacationRequest examined,
                               SessionLog *log, QWidget *parent = nullptr);

    /// The first of the displayed month.
    const QDate &month() const { return _month; }
    void showMonth(const QDate &anyDayOfMonth);
    void previousMonth();
    void nextMonth();
    /// The day dialog for `day`; nothing when nobody is away then.
    QCoro::Task<> showDayDetails(QDate day);
    const team_calendar::DayMaps &dayMaps() const { return _maps; }
    const team_calendar::MonthGrid &grid() const { return _grid; }

private:
    void rebuild();

    const TimetrackingVacationViewModel &_vm;
    mervane_shared::VacationRequest _examined;
    SessionLog *_log;
    QDate _month;
    team_calendar::MonthGrid _grid;
    team_calendar::DayMaps _maps;
    QLabel *_monthLabel;
    QLabel *_others;
    QWidget *_cells = nullptr;
    QGridLayout *_gridLayout;
};

} // namespace palvero
