/*
 * Lets the user change or delete an existing appointment together with its invitation group. The
 * constructor fills the shared form from the appointment, builds the fields and then starts
 * loadGroup(), which replaces the provisional single invitee with the users of the group. save()
 * and remove() send the change through the appointments view model and end in closeAfterChange()
 * when it succeeds. The flags _invitationsLoading and _busy carry the state between these
 * coroutines, and sync() turns them into what is visible and enabled, so it has to run after a
 * change to either.
 */
#include "views/desktop/appointments/appointment_dialogs.h"

#include "toolkit/confirm_dialog.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/appointments/timetracking_appointments_view_model.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

AppointmentEditDialog::AppointmentEditDialog(AppointmentDialogEnv env,
                                             const mervane_shared::TimeTrackingAppointment &appointment,
                                             QWidget *parent)
    : AppointmentDialogBase(std::move(env), QStringLiteral("Termin bearbeiten"), parent), _appointment(appointment)
{
    setObjectName(QStringLiteral("appointmentEditDialog"));
    _form.setStart(appointment.start.dateTime());
    _form.setEnd(appointment.end.dateTime());
    // A provisional list holding just the appointment's own user, until loadGroup() puts the
    // group's users in its place.
    _form.invite(appointment.userId);
    // The options are held through a QPointer that can be null, in which case the project is
    // looked up in an empty list.
    _form.projectId = appointments::AppointmentFormModel::knownProject(
        appointment.projectId, _env.options ? _env.options->projects() : QList<ProjectInfo>{});
    _form.pendingTaskId = appointment.taskId;
    _form.gpsLocationId = appointment.gpsLocationId;
    _form.locationRequired = appointment.locationRequired;
    if (appointment.groupId) {
        auto *hint = smallText(QStringLiteral("Hinweis: Änderungen gelten für alle Einladungen dieser Termin-Gruppe."), false);
        hint->setObjectName(QStringLiteral("appointmentGroupHint"));
        _fields->addWidget(hint);
    }
    addInvitees(true);
    QLabel *loadingText = nullptr;
    _invitationsProgress = progressRow(QStringLiteral("appointmentInvitationsLoading"), &loadingText);
    loadingText->setText(QStringLiteral("Lade Einladungen..."));
    _fields->addWidget(_invitationsProgress);
    _invitationErrorLine = smallText(QString(), true);
    _invitationErrorLine->setObjectName(QStringLiteral("appointmentInvitationError"));
    _invitationErrorLine->hide();
    _fields->addWidget(_invitationErrorLine);
    addTimes(QStringLiteral("Start"), QStringLiteral("Ende"));
    addTitle(appointment.title.value_or(QString()).trimmed());
    addProjectAndTask(QStringLiteral("Projekt (optional)"), QStringLiteral("Task (optional)"));
    addNotes(QStringLiteral("Notizen"), appointment.notes.value_or(QString()).trimmed());
    addGps();
    auto *repeatHint = smallText(
        QStringLiteral("Wiederholungen können aktuell nicht bearbeitet werden.\n(Bei Bedarf: absagen und neu anlegen.)"), false);
    repeatHint->setObjectName(QStringLiteral("appointmentRepeatHint"));
    _fields->addWidget(repeatHint);
    _busyRow = progressRow(QStringLiteral("appointmentBusy"), &_busyLabel);
    _fields->addWidget(_busyRow);
    _fields->addStretch(1);

    _cancelButton = addAction(QStringLiteral("Abbrechen"), QStringLiteral("appointmentDialogCancel"), false);
    connect(_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    _delete = addAction(QStringLiteral("Löschen"), QStringLiteral("appointmentDelete"), false);
    _delete->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(this).error.name()));
    connect(_delete, &QPushButton::clicked, this,
            [this] { fireAndForget(remove(), *_env.log, QStringLiteral("Delete appointment")); });
    _save = addAction(QStringLiteral("Speichern"), QStringLiteral("appointmentSave"), true);
    connect(_save, &QPushButton::clicked, this,
            [this] { fireAndForget(save(), *_env.log, QStringLiteral("Save appointment")); });
    // sync() uses the progress rows, labels and buttons without null checks, so it comes after all
    // of them are built. loadGroup() follows last because a QCoro task runs at once up to its
    // first suspension and could reach its own sync() before returning here.
    sync();
    fireAndForget(loadGroup(), *_env.log, QStringLiteral("Appointment group"));
}

QCoro::Task<> AppointmentEditDialog::loadGroup()
{
    // The dialog can be destroyed while the request runs, so both the normal path and the catch
    // block ask self before they touch a member again.
    Mounted self(this);
    try {
        auto fetching = _env.appointments->fetchGroup(_appointment.id, _env.companyId);
        const QList<mervane_shared::TimeTrackingAppointment> group = co_await fetching;
        if (!self)
            co_return;
        QStringList ids;
        for (const auto &member : group)
            ids << member.userId;
        _form.setInvited(ids);
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        if (!self)
            co_return;
        _invitationError = reason;
        _form.setInvited({_appointment.userId});
    }
    // Reached after success and after failure alike. If a failure skipped this, the progress row
    // would stay and Save would remain disabled for good.
    _invitationsLoading = false;
    sync();
}

void AppointmentEditDialog::sync()
{
    AppointmentDialogBase::sync();
    _invitationsProgress->setVisible(_invitationsLoading);
    _invitationErrorLine->setText(QStringLiteral("Einladungen konnten nicht geladen werden: ") + _invitationError);
    _invitationErrorLine->setVisible(!_invitationsLoading && !_invitationError.isEmpty());
    _busyLabel->setText(_busyText);
    _busyRow->setVisible(_busy);
    // An entry id made of blanks counts as not booked. Delete disappears for a booked appointment
    // and during this dialog's own request, but is merely greyed out while the view model reports
    // itself busy.
    const bool booked = _appointment.bookedTimeEntryId && !_appointment.bookedTimeEntryId->trimmed().isEmpty();
    _delete->setVisible(!booked && !_busy);
    _delete->setEnabled(!(_env.appointments && _env.appointments->busy()));
    _cancelButton->setEnabled(!_busy);
    // Saving sends the whole invitee list, so not before the group has answered; after a failed
    // answer it sends the invitees shown, the appointment's own user at first.
    _save->setEnabled(!busyNow() && !_invitationsLoading);
}

QCoro::Task<> AppointmentEditDialog::save()
{
    // Repeats the condition of the Save button, since this method is public. Before the group has
    // answered, the form holds one invitee, and sending that as the whole list would leave out the
    // others.
    if (_invitationsLoading)
        co_return;
    if (const auto refusal = _form.invitedAndTimesRefusal()) {
        _env.showError(*refusal);
        co_return;
    }
    _busy = true;
    _busyText = QStringLiteral("Speichern...");
    sync();
    // A copy that lives in the coroutine frame: the callbacks are needed after the co_await, even
    // when the dialog and its _env are gone by then.
    const AppointmentDialogEnv env = _env;
    Mounted self(this);
    try {
        auto updating = env.appointments->updateDetails(
            _appointment.id, env.companyId, appointmentUtc(_form.end), _form.gpsLocationId, _form.locationRequired,
            _notes->toPlainText(), _form.projectId, appointmentUtc(_form.start), _form.taskId, _title->text(), _form.invited());
        co_await updating;
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        // Clearing _busy opens the dialog for another try with the input still in its fields. The
        // error is reported with or without the dialog, because env does not depend on it.
        if (self) {
            _busy = false;
            sync();
        }
        env.showError(QStringLiteral("Termin konnte nicht aktualisiert werden: ") + reason);
        co_return;
    }
    // A moved appointment must remind at its new time.
    closeAfterChange(self.get(), env);
}

QCoro::Task<> AppointmentEditDialog::remove()
{
    // Taken before the question is asked, as the dialog can vanish while the confirmation is open.
    // _busy is set only after a yes, so a refusal has no state to restore.
    Mounted self(this);
    auto asking = ConfirmDialog::ask(
        this, QStringLiteral("Termin löschen?"),
        QStringLiteral("Der Termin wird endgültig gelöscht.\nDas geht nur solange niemand darauf gebucht hat."),
        QStringLiteral("Löschen"), QStringLiteral("Abbrechen"));
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    _busy = true;
    _busyText = QStringLiteral("Löschen...");
    sync();
    const AppointmentDialogEnv env = _env;
    try {
        auto deleting = env.appointments->deleteAppointment(_appointment.id, env.companyId);
        co_await deleting;
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        if (self) {
            _busy = false;
            _busyText = QStringLiteral("Speichern...");
            sync();
        }
        env.showError(QStringLiteral("Löschen fehlgeschlagen: ") + reason);
        co_return;
    }
    closeAfterChange(self.get(), env);
}

} // namespace palvero
