#pragma once

#include "viewmodels/appointments/appointment_calendar_rules.h"
#include "viewmodels/timetracking/time_entry.h"
#include "views/desktop/timetracking/timetracking_tab_pages.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace palvero {

class AppointmentOptions;
class EngineContext;
class Spinner;
class TimetrackingMonthCalendar;
class TimetrackingWeekCalendar;
class ToggleSwitch;
struct AppointmentDialogEnv;

/// The "Kalender" tab: the viewed user's appointments and absences in the time-tracking day,
/// week or month calendar, with create, edit, book, cancel and delete, and the write-back of a
/// dragged or resized appointment.
class TimetrackingAppointmentsTab final : public TimetrackingTabPage {
    Q_OBJECT
public:
    struct Hooks {
        /// The reminder scheduler's `refreshNow`, not awaited; by default the main window's.
        std::function<void()> refreshReminders;
        /// A transient message on the screen; by default a snack bar.
        std::function<void(const QString &)> showMessage;
    };

    TimetrackingAppointmentsTab(EngineContext &context, TimetrackingScreenViewModel &screen,
                                TimetrackingScope &scope, QWidget *parent = nullptr);
    ~TimetrackingAppointmentsTab() override;

    void syncFrom(const TimetrackingTabContext &context) override;
    void setHooks(Hooks hooks);

    QCoro::Task<> openCreateAppointmentDialog(std::optional<QDateTime> initialStart = std::nullopt,
                                              std::optional<QDateTime> initialEnd = std::nullopt);
    QCoro::Task<> openEditAppointmentDialog(QString appointmentId);
    QCoro::Task<> openBookAppointmentDialog(QString appointmentId);
    /// `item` carries the new local start and end.
    QCoro::Task<> persistAppointmentTimeChange(TimeEntry item);
    QCoro::Task<> confirmAndCancelAppointment(QString appointmentId);
    QCoro::Task<bool> confirmAndDeleteAppointment(QString appointmentId);
    void openEntry(const TimeEntry &item);

private:
    appointments::Viewer viewer() const;
    AppointmentDialogEnv dialogEnv();
    QWidget *buildActions(const TimeEntry &item, QWidget *parent);
    /// Creates with the given times from the calendar, then reloads.
    void createFromCalendar(QDateTime from, std::optional<QDateTime> to);
    void reloadAppointments();
    void showMessage(const QString &text);
    void refreshReminders();
    void start(QCoro::Task<> task, const QString &what);
    void rebuildCalendar();
    void applyTheme();

    EngineContext &_context;
    TimetrackingScreenViewModel &_screen;
    TimetrackingScope &_scope;
    Hooks _hooks;
    AppointmentOptions *_options;
    std::optional<QString> _companyId;
    QString _ownUserId;
    bool _manager = false;
    QList<mervane_shared::User> _members;

    TimetrackingRangeBar *_range = nullptr;
    QLabel *_count = nullptr;
    Spinner *_spinner = nullptr;
    ToggleSwitch *_weekend = nullptr;
    ToggleSwitch *_cancelled = nullptr;
    QPushButton *_create = nullptr;
    QStackedWidget *_calendars = nullptr;
    TimetrackingWeekCalendar *_week = nullptr;
    TimetrackingMonthCalendar *_month = nullptr;
    bool _syncing = false;
};

} // namespace palvero
