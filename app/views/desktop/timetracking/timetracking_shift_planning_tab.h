/*
 * Keeps little state of its own, namely a focused day, a set of chosen users and an error text,
 * and derives the week's bounds and the effective users anew on each call. Everything else comes
 * in through setInputs as one struct, which can be replaced later. The coroutines that open
 * dialogs check their own preconditions, so they can be called from outside as well as from the
 * tab's buttons.
 */
#pragma once

#include "mervane_shared/models/user.h"
#include "viewmodels/timetracking/shift_planning_rules.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class Clock;
class SessionLog;
class Spinner;
class TimetrackingShiftPlanningViewModel;

/// The "Schichtplanung" tab: the shifts of one Monday-to-Sunday week, grouped into boxes and
/// series, with week navigation, the department filter and, for managers, the user choice,
/// creating, editing and deleting shifts.
class TimetrackingShiftPlanningTab final : public QWidget {
    Q_OBJECT
public:
    // The raw pointers are not owned, so the objects behind them must stay alive as long as the
    // tab uses them. The three callbacks may be empty.
    struct Inputs {
        QString companyId;
        QString ownUserId;
        bool manager = false;
        QList<mervane_shared::User> members;
        TimetrackingShiftPlanningViewModel *viewModel = nullptr;
        const Clock *clock = nullptr;
        SessionLog *log = nullptr;
        std::function<void(const QSet<QString> &)> onSelectedUsersChanged;
        std::function<void(const QDate &)> onFocusedDayChanged;
        std::function<void(const QString &mode, const QSet<QString> &departmentIds)> onDepartmentFilterChanged;
    };

    explicit TimetrackingShiftPlanningTab(QWidget *parent = nullptr);
    ~TimetrackingShiftPlanningTab() override;

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return _inputs; }
    // The view model alone decides; clock and log may still be null.
    bool hasInputs() const { return _inputs.viewModel != nullptr; }

    QDate focusedDay() const { return _focusedDay; }
    QDate weekStart() const { return shift_planning::mondayOf(_focusedDay); }
    QDateTime weekStartTime() const { return weekStart().startOfDay(); }
    // The seven days are added to the date before it becomes a time, so changes of daylight saving
    // are respected. A week in which the clocks go forward spans 167 hours, not 168.
    QDateTime weekEndExclusive() const { return weekStart().addDays(7).startOfDay(); }
    QStringList effectiveSelectedUserIds() const;
    const QSet<QString> &selectedUserIds() const { return _selectedUserIds; }

    /// The week's shifts of the effective users.
    QCoro::Task<> reload();
    void setFocusedDay(const QDate &day);
    QCoro::Task<> openDepartmentFilterDialog();
    QCoro::Task<> openUserSelectionDialog();
    QCoro::Task<> openCreateShiftDialog();
    QCoro::Task<> openEditShiftGroupDialog(shift_planning::ShiftGroup group);
    QCoro::Task<> confirmRemoveUserFromShift(mervane_shared::TimeTrackingAppointment appointment);
    QCoro::Task<> confirmDeleteShiftGroup(shift_planning::ShiftGroup group);
    /// Rebuilds the week from the view model.
    void sync();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> firstLoad();
    void start(QCoro::Task<> task, const QString &what);
    void showActionError(const std::exception &error);
    QDateTime now() const;
    bool isPast(const QDateTime &localStart) const;
    QWidget *buildGroupBox(const shift_planning::ShiftGroup &group, std::optional<QDate> dayLabel,
                           const QHash<QString, QString> &names);
    QWidget *buildSeriesRow(const shift_planning::SeriesRow &row, const QHash<QString, QString> &names);
    void rebuildList();

    Inputs _inputs;
    // Any day of the shown week, not necessarily its Monday.
    QDate _focusedDay;
    // The raw choice from the picker; requests use effectiveSelectedUserIds instead.
    QSet<QString> _selectedUserIds;
    std::optional<QString> _actionError;
    // Never set back, so later changes of the inputs do not load by themselves.
    bool _firstLoadStarted = false;

    QLabel *_range = nullptr;
    QPushButton *_filter = nullptr;
    QPushButton *_users = nullptr;
    QPushButton *_create = nullptr;
    QToolButton *_reload = nullptr;
    QLabel *_error = nullptr;
    QStackedWidget *_content = nullptr;
    Spinner *_spinner = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
};

} // namespace palvero
