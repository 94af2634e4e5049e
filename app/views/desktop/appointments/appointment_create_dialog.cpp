/*
 * Collects the data of a new appointment, optionally a repeating one, and sends it to the
 * appointments view model. The constructor sets the form's times and first invitee before it
 * builds the fields, since those start from the form. submit() takes title, notes and repeat
 * settings straight from the widgets and the rest from the form. After success the base's
 * closeAfterChange() finishes the work, whether or not the dialog still exists.
 */
#include "views/desktop/appointments/appointment_dialogs.h"

#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/appointments/timetracking_appointments_view_model.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

AppointmentCreateDialog::AppointmentCreateDialog(AppointmentDialogEnv env, const QDateTime &start,
                                                 const std::optional<QDateTime> &end, const QString &viewedUserId,
                                                 QWidget *parent)
    : AppointmentDialogBase(std::move(env), QStringLiteral("Termin anlegen"), parent)
{
    setObjectName(QStringLiteral("appointmentCreateDialog"));
    _form.setStart(start);
    // Without an end the appointment lasts an hour: a start of 10:00 gives 11:00. It reads
    // _form.start, so setStart() has to come first.
    _form.setEnd(end.value_or(_form.start.addSecs(3600)));
    if (!viewedUserId.trimmed().isEmpty())
        _form.invite(viewedUserId.trimmed());
    addInvitees(false);
    addTimes(QStringLiteral("Start"), QStringLiteral("Ende"));
    addTitle(QString());
    addProjectAndTask(QStringLiteral("Projekt (optional)"), QStringLiteral("Task (optional)"));
    addNotes(QStringLiteral("Notizen"), QString());
    addGps();
    _repeat = new QCheckBox(QStringLiteral("Wiederholend"));
    _repeat->setObjectName(QStringLiteral("appointmentRepeat"));
    _fields->addWidget(_repeat);
    _repeatRow = new QWidget;
    auto *repeat = new QHBoxLayout(_repeatRow);
    repeat->setContentsMargins(0, 0, 0, 0);
    repeat->addWidget(new QLabel(QStringLiteral("Intervall")));
    _interval = new QComboBox;
    _interval->setObjectName(QStringLiteral("appointmentInterval"));
    _interval->addItem(QStringLiteral("Täglich"), 1);
    _interval->addItem(QStringLiteral("Wöchentlich"), 7);
    _interval->addItem(QStringLiteral("Alle 2 Wochen"), 14);
    _interval->addItem(QStringLiteral("Alle 30 Tage"), 30);
    // Index 1 is the weekly entry with 7 days, the same value submit() falls back to.
    _interval->setCurrentIndex(1);
    repeat->addWidget(_interval, 1);
    repeat->addWidget(new QLabel(QStringLiteral("Anzahl")));
    _count = new QComboBox;
    _count->setObjectName(QStringLiteral("appointmentCount"));
    for (int i = 1; i <= 52; ++i)
        _count->addItem(QString::number(i), i);
    // Index i holds the count i + 1, so index 3 preselects 4, which is also the fallback in
    // submit().
    _count->setCurrentIndex(3);
    repeat->addWidget(_count, 1);
    _fields->addWidget(_repeatRow);
    _fields->addStretch(1);
    connect(_repeat, &QCheckBox::toggled, this, [this] { sync(); });

    auto *cancel = addAction(QStringLiteral("Abbrechen"), QStringLiteral("appointmentDialogCancel"), false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    _create = addAction(QStringLiteral("Anlegen"), QStringLiteral("appointmentCreate"), true);
    connect(_create, &QPushButton::clicked, this,
            [this] { fireAndForget(submit(), *_env.log, QStringLiteral("Create appointment")); });
    sync();
}

void AppointmentCreateDialog::sync()
{
    AppointmentDialogBase::sync();
    _repeatRow->setVisible(_repeat->isChecked());
    // submit() doesn't set _busy, so the button is locked when the view model reports busy; its
    // changed signal brings sync() here.
    _create->setEnabled(!busyNow());
}

QCoro::Task<> AppointmentCreateDialog::submit()
{
    // A refusal ends the call before any request is sent, and the dialog stays open with its
    // input.
    if (const auto refusal = _form.invitedAndTimesRefusal()) {
        _env.showError(*refusal);
        co_return;
    }
    AppointmentCreateOptions options;
    options.projectId = _form.projectId;
    options.taskId = _form.taskId;
    options.gpsLocationId = _form.gpsLocationId;
    // Count and interval are filled in even when repeating is off; this flag says whether they
    // were asked for.
    options.repeat = _repeat->isChecked();
    options.repeatCount = _count->currentData().isValid() ? _count->currentData().toInt() : 4;
    options.repeatEveryDays = _interval->currentData().isValid() ? _interval->currentData().toInt() : 7;
    // Everything the continuation needs once the dialog may be gone.
    const AppointmentDialogEnv env = _env;
    // The dialog can be dismissed while the request runs, so nothing after the wait may touch
    // members without asking self.
    Mounted self(this);
    try {
        auto creating = env.appointments->create(env.companyId, appointmentUtc(_form.end), _form.locationRequired,
                                                 _notes->toPlainText(), appointmentUtc(_form.start), _title->text(),
                                                 _form.invited(), options);
        co_await creating;
    } catch (...) {
        // The tab shows it while it is there, also when the dialog was dismissed meanwhile.
        env.showError(QStringLiteral("Termin konnte nicht angelegt werden: ") + exceptionReason(std::current_exception()));
        // Returning without closing keeps a dialog that is still open, with its input, for another
        // try.
        co_return;
    }
    // A created appointment must remind, also when the dialog was dismissed meanwhile.
    closeAfterChange(self.get(), env);
}

} // namespace palvero
