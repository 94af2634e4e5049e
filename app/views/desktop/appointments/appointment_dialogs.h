#pragma once

#include "mervane_shared/models/time_tracking_appointment.h"
#include "mervane_shared/models/user.h"
#include "services/timetracking/projects_tasks_service.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/appointments/appointment_form_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace palvero {

class Clock;
class SessionLog;
class Spinner;
class TimetrackingDateTimeField;
class ToggleSwitch;
class TimetrackingAppointmentsViewModel;
class TimetrackingGpsLocationsViewModel;

/// A local date-time as the UTC instant the requests carry.
mervane_shared::Timestamp appointmentUtc(const QDateTime &local);

/// The project options and the task cache the appointment dialogs share with their tab.
class AppointmentOptions final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit AppointmentOptions(ProjectsTasksService &service, QObject *parent = nullptr)
        : ChangeNotifier(parent), _service(service)
    {
    }
    const QList<ProjectInfo> &projects() const { return _projects; }
    const QList<TaskInfo> &tasks() const { return _tasks; }
    /// The company's projects, once per company; failures leave the list as it was.
    QCoro::Task<> loadProjects(QString companyId);
    /// Replaces the project's cached tasks; failures are swallowed, it always completes.
    QCoro::Task<> loadTasksForProject(QString projectId);

private:
    ProjectsTasksService &_service;
    QString _companyId;
    QList<ProjectInfo> _projects;
    QList<TaskInfo> _tasks;
};

/// What the dialogs work with; the callbacks check themselves that the tab is still there.
struct AppointmentDialogEnv {
    TimetrackingAppointmentsViewModel *appointments = nullptr;
    TimetrackingGpsLocationsViewModel *gps = nullptr;
    QPointer<AppointmentOptions> options;
    const Clock *clock = nullptr;
    SessionLog *log = nullptr;
    QString companyId;
    QString ownUserId;
    QList<mervane_shared::User> members;
    std::function<void(const QString &)> showError;
    std::function<void()> reloadAppointments;
    /// The reminder scheduler's `refreshNow`, not awaited.
    std::function<void()> refreshReminders;
    /// The bookings of the visible range from the server, awaited.
    std::function<QCoro::Task<>()> reloadEntriesFromServer;
};

/// The fields the three dialogs share, built in their order on request.
class AppointmentDialogBase : public QDialog {
    Q_OBJECT
public:
    const appointments::AppointmentFormModel &form() const { return _form; }

protected:
    AppointmentDialogBase(AppointmentDialogEnv env, QString title, QWidget *parent);

    void addInvitees(bool withBusy);
    void addTimes(const QString &startLabel, const QString &endLabel);
    void addTitle(const QString &text);
    void addProjectAndTask(const QString &projectLabel, const QString &taskLabel);
    void addNotes(const QString &label, const QString &text);
    void addGps();
    QPushButton *addAction(const QString &text, const QString &objectName, bool filled);
    /// Rebuilds the lists from the form and the view models; the dialogs add their own.
    virtual void sync();
    bool busyNow() const;
    /// A small line of text, muted or (`error`) in the error colour, recoloured with the theme.
    QLabel *smallText(const QString &text, bool error);
    /// A spinner and its text in one row, hidden at first.
    QWidget *progressRow(const QString &objectName, QLabel **text);
    void changeEvent(QEvent *event) override;
    /// After a change the server took: the reminders are refreshed (also when the dialog was
    /// dismissed meanwhile, or they would ring at the old time), the dialog, while still there,
    /// closes, and the appointments reload.
    static void closeAfterChange(QPointer<AppointmentDialogBase> self, const AppointmentDialogEnv &env);

    AppointmentDialogEnv _env;
    appointments::AppointmentFormModel _form;
    QVBoxLayout *_fields = nullptr;
    QWidget *_actions = nullptr;
    bool _busy = false;
    /// The booking dialog keeps its fields usable while it books.
    bool _lockFieldsWhileBusy = true;
    bool _syncing = false;

    QComboBox *_memberPicker = nullptr;
    QWidget *_chips = nullptr;
    QLabel *_noInvitees = nullptr;
    QPushButton *_all = nullptr;
    QPushButton *_none = nullptr;
    TimetrackingDateTimeField *_start = nullptr;
    TimetrackingDateTimeField *_end = nullptr;
    QLineEdit *_title = nullptr;
    QComboBox *_project = nullptr;
    QComboBox *_task = nullptr;
    Spinner *_taskSpinner = nullptr;
    QPlainTextEdit *_notes = nullptr;
    QComboBox *_gpsBox = nullptr;
    Spinner *_gpsSpinner = nullptr;
    QCheckBox *_locationRequired = nullptr;

private:
    void colourTexts();
    void syncInvitees();
    void syncTasks();
    void syncGps();
    void startTaskLoadIfNeeded();
};

/// "Termin anlegen".
class AppointmentCreateDialog final : public AppointmentDialogBase {
    Q_OBJECT
public:
    AppointmentCreateDialog(AppointmentDialogEnv env, const QDateTime &start, const std::optional<QDateTime> &end,
                            const QString &viewedUserId, QWidget *parent = nullptr);
    QCoro::Task<> submit();

private:
    void sync() override;
    QCheckBox *_repeat = nullptr;
    QWidget *_repeatRow = nullptr;
    QComboBox *_interval = nullptr;
    QComboBox *_count = nullptr;
    QPushButton *_create = nullptr;
};

/// "Termin bearbeiten": the whole group of invitations.
class AppointmentEditDialog final : public AppointmentDialogBase {
    Q_OBJECT
public:
    AppointmentEditDialog(AppointmentDialogEnv env, const mervane_shared::TimeTrackingAppointment &appointment,
                          QWidget *parent = nullptr);
    QCoro::Task<> save();
    QCoro::Task<> remove();
    bool invitationsLoading() const { return _invitationsLoading; }

private:
    QCoro::Task<> loadGroup();
    void sync() override;
    mervane_shared::TimeTrackingAppointment _appointment;
    bool _invitationsLoading = true;
    QString _invitationError;
    QString _busyText = QStringLiteral("Speichern...");
    QWidget *_invitationsProgress = nullptr;
    QLabel *_invitationErrorLine = nullptr;
    QWidget *_busyRow = nullptr;
    QLabel *_busyLabel = nullptr;
    QPushButton *_delete = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_cancelButton = nullptr;
};

/// "Termin einbuchen": the user's own appointment into a time entry.
class AppointmentBookDialog final : public AppointmentDialogBase {
    Q_OBJECT
public:
    AppointmentBookDialog(AppointmentDialogEnv env, const mervane_shared::TimeTrackingAppointment &appointment,
                          QWidget *parent = nullptr);
    QCoro::Task<> book();

private:
    void sync() override;
    mervane_shared::TimeTrackingAppointment _appointment;
    QLabel *_futureWarning = nullptr;
    QWidget *_busyRow = nullptr;
    ToggleSwitch *_billable = nullptr;
    QPushButton *_book = nullptr;
    QPushButton *_cancelButton = nullptr;
};

} // namespace palvero
