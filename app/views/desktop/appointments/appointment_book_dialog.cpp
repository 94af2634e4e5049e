/*
 * Lets the user turn an appointment into a booked time entry after adjusting times, project, task
 * and notes. The constructor fills the form from the appointment and then builds the fields, which
 * read their first values from it. sync() shows the warning and locks the buttons. book() checks
 * the form, sends the request and closes the dialog before the lists are reloaded.
 */
#include "views/desktop/appointments/appointment_dialogs.h"

#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/appointments/timetracking_appointments_view_model.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

AppointmentBookDialog::AppointmentBookDialog(AppointmentDialogEnv env,
                                             const mervane_shared::TimeTrackingAppointment &appointment,
                                             QWidget *parent)
    : AppointmentDialogBase(std::move(env), QStringLiteral("Termin einbuchen"), parent), _appointment(appointment)
{
    setObjectName(QStringLiteral("appointmentBookDialog"));
    // Leaves the project and task boxes usable while the booking runs; the base would otherwise
    // lock them on _busy.
    _lockFieldsWhileBusy = false;
    _form.setStart(appointment.start.dateTime());
    _form.setEnd(appointment.end.dateTime());
    _form.projectId = appointments::AppointmentFormModel::knownProject(
        appointment.projectId, _env.options ? _env.options->projects() : QList<ProjectInfo>{});
    // The task is only pending here: the base's syncTasks() moves it to taskId once
    // takePreselection() returns it from the loaded tasks.
    _form.pendingTaskId = appointment.taskId;
    addTimes(QStringLiteral("Start (Ist)"), QStringLiteral("Ende (Ist)"));
    _futureWarning = new QLabel(QStringLiteral("Einbuchen ist nur möglich, wenn das Ende nicht in der Zukunft liegt."));
    _futureWarning->setObjectName(QStringLiteral("appointmentFutureWarning"));
    _futureWarning->setWordWrap(true);
    _futureWarning->setProperty("appointmentTextRole", QStringLiteral("error"));
    _futureWarning->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(this).error.name()));
    _fields->addWidget(_futureWarning);
    addProjectAndTask(QStringLiteral("Projekt"), QStringLiteral("Task"));
    addNotes(QStringLiteral("Beschreibung (optional)"), appointment.notes.value_or(QString()).trimmed());
    auto *billableRow = new QHBoxLayout;
    billableRow->addWidget(new QLabel(QStringLiteral("Abrechenbar")));
    billableRow->addStretch(1);
    _billable = new ToggleSwitch;
    _billable->setObjectName(QStringLiteral("appointmentBillable"));
    _billable->setChecked(true);
    billableRow->addWidget(_billable);
    _fields->addLayout(billableRow);
    QLabel *busyText = nullptr;
    _busyRow = progressRow(QStringLiteral("appointmentBusy"), &busyText);
    busyText->setText(QStringLiteral("Einbuchen..."));
    _fields->addWidget(_busyRow);
    _fields->addStretch(1);
    _cancelButton = addAction(QStringLiteral("Abbrechen"), QStringLiteral("appointmentDialogCancel"), false);
    connect(_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    _book = addAction(QStringLiteral("Einbuchen"), QStringLiteral("appointmentBook"), true);
    connect(_book, &QPushButton::clicked, this,
            [this] { fireAndForget(book(), *_env.log, QStringLiteral("Book appointment")); });
    sync();
}

void AppointmentBookDialog::sync()
{
    AppointmentDialogBase::sync();
    // This is judged only when sync() runs, not as the clock moves on, so book() asks the form
    // again with the current time.
    const bool future = _form.endInFuture(_env.clock->now());
    _futureWarning->setVisible(future);
    _busyRow->setVisible(_busy);
    _cancelButton->setEnabled(!_busy);
    _book->setEnabled(!busyNow() && !future);
}

QCoro::Task<> AppointmentBookDialog::book()
{
    if (const auto refusal = _form.bookingRefusal(_env.clock->now())) {
        _env.showError(*refusal);
        co_return;
    }
    _busy = true;
    sync();
    // The dialog may be destroyed during the wait. The copy in the coroutine frame keeps the
    // callbacks usable, and self tells whether members may still be touched.
    const AppointmentDialogEnv env = _env;
    Mounted self(this);
    try {
        auto booking = env.appointments->book(_appointment.id, _billable->isChecked(), env.companyId,
                                              _notes->toPlainText(), appointmentUtc(_form.end), appointmentUtc(_form.start),
                                              _form.projectId, _form.taskId);
        co_await booking;
    } catch (...) {
        env.showError(QStringLiteral("Einbuchen fehlgeschlagen: ") + exceptionReason(std::current_exception()));
        if (self) {
            // Clearing the flag enables the buttons again, so the user can retry with the same
            // input.
            _busy = false;
            sync();
        }
        co_return;
    }
    if (!self)
        co_return;
    // The dialog closes before the reload, so a slow server doesn't hold it open. From here on
    // only env is used, because the dialog may go during the next wait.
    accept();
    if (env.reloadEntriesFromServer) {
        QCoro::Task<> entries = env.reloadEntriesFromServer();
        co_await std::move(entries);
    }
    if (env.reloadAppointments)
        env.reloadAppointments();
}

} // namespace palvero
