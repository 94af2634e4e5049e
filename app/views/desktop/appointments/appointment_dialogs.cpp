#include "views/desktop/appointments/appointment_dialogs.h"

#include "mervane_shared/models/timestamp.h"
#include "toolkit/chip_button.h"
#include "toolkit/clock.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toggle_switch.h"
#include "utils/appointments/timetracking_shift_marker.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/appointments/timetracking_appointments_view_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

using appointments::normalizeMinute;
using mervane_shared::Timestamp;

namespace {

constexpr int kApptDialogWidth = 520;

std::optional<QString> apptComboId(const QComboBox *box)
{
    const QString id = box->currentData().toString();
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

void apptSelectId(QComboBox *box, const std::optional<QString> &id)
{
    const int index = id ? box->findData(*id) : 0;
    box->setCurrentIndex(index < 0 ? 0 : index);
}

QLabel *apptSmallSpinner(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("…"), parent);
    label->setObjectName(QStringLiteral("smallProgress"));
    label->hide();
    return label;
}

Timestamp apptUtc(const QDateTime &local)
{
    return Timestamp(local.toUTC());
}

} // namespace

// ---- options -------------------------------------------------------------------------------

QCoro::Task<> AppointmentOptions::loadProjects(QString companyId)
{
    if (companyId == _companyId)
        co_return;
    Mounted self(this);
    _companyId = companyId;
    _projects.clear();
    _tasks.clear();
    try {
        auto listing = _service.listProjects(companyId);
        QList<ProjectInfo> projects = co_await listing;
        if (!self || _companyId != companyId)
            co_return;
        _projects = std::move(projects);
        notifyListeners();
    } catch (...) { // the drop-downs then offer "—" only
        if (self && _companyId == companyId)
            _companyId.clear();
    }
}

QCoro::Task<> AppointmentOptions::loadTasksForProject(QString projectId)
{
    if (_companyId.isEmpty())
        co_return;
    Mounted self(this);
    const QString companyId = _companyId;
    try {
        auto listing = _service.listTasks(companyId, projectId);
        const QList<TaskInfo> tasks = co_await listing;
        if (!self || _companyId != companyId)
            co_return;
        _tasks.erase(std::remove_if(_tasks.begin(), _tasks.end(),
                                    [&projectId](const TaskInfo &t) { return t.projectId == projectId; }),
                     _tasks.end());
        _tasks.append(tasks);
        notifyListeners();
    } catch (...) { // a failed task load leaves the list as it was
    }
}

// ---- shared fields -------------------------------------------------------------------------

AppointmentDialogBase::AppointmentDialogBase(AppointmentDialogEnv env, QString title, QWidget *parent)
    : QDialog(parent), _env(std::move(env))
{
    setWindowTitle(title);
    auto *outer = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("appointmentDialogTitle"));
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    heading->setFont(big);
    outer->addWidget(heading);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setFixedWidth(kApptDialogWidth);
    _fields = new QVBoxLayout(body);
    _fields->setContentsMargins(0, 0, 0, 0);
    _fields->setSpacing(10);
    scroll->setWidget(body);
    scroll->setMinimumWidth(kApptDialogWidth + 20);
    scroll->setMinimumHeight(420);
    outer->addWidget(scroll, 1);
    _actions = new QWidget(this);
    auto *actions = new QHBoxLayout(_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    outer->addWidget(_actions);
    if (_env.appointments)
        connect(_env.appointments, &ChangeNotifier::changed, this, [this] { sync(); });
    if (_env.gps)
        connect(_env.gps, &ChangeNotifier::changed, this, [this] { sync(); });
    if (_env.options)
        connect(_env.options, &ChangeNotifier::changed, this, [this] { sync(); });
}

bool AppointmentDialogBase::busyNow() const
{
    return _busy || (_env.appointments && _env.appointments->busy());
}

QPushButton *AppointmentDialogBase::addAction(const QString &text, const QString &objectName, bool filled)
{
    auto *button = new QPushButton(text, _actions);
    button->setObjectName(objectName);
    if (filled)
        button->setDefault(true);
    static_cast<QHBoxLayout *>(_actions->layout())->addWidget(button);
    return button;
}

void AppointmentDialogBase::addInvitees(bool withBusy)
{
    Q_UNUSED(withBusy)
    auto *header = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Eingeladene"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    header->addWidget(label);
    header->addStretch(1);
    _all = new QPushButton(QStringLiteral("Alle"));
    _all->setObjectName(QStringLiteral("inviteAll"));
    _all->setFlat(true);
    _none = new QPushButton(QStringLiteral("Keine"));
    _none->setObjectName(QStringLiteral("inviteNone"));
    _none->setFlat(true);
    header->addWidget(_all);
    header->addWidget(_none);
    _fields->addLayout(header);
    connect(_all, &QPushButton::clicked, this, [this] {
        QStringList ids;
        for (const auto &member : appointments::listedMembers(_env.members))
            ids << member.id->trimmed();
        _form.setInvited(ids);
        sync();
    });
    connect(_none, &QPushButton::clicked, this, [this] {
        _form.setInvited({});
        sync();
    });

    _memberPicker = new QComboBox;
    _memberPicker->setObjectName(QStringLiteral("inviteePicker"));
    _memberPicker->setEditable(true);
    _memberPicker->setInsertPolicy(QComboBox::NoInsert);
    _memberPicker->lineEdit()->setPlaceholderText(QStringLiteral("Benutzer hinzufügen"));
    _memberPicker->completer()->setFilterMode(Qt::MatchContains);
    _memberPicker->completer()->setCompletionMode(QCompleter::PopupCompletion);
    for (const auto &member : appointments::listedMembers(_env.members))
        _memberPicker->addItem(timetracking::displayUserName(member), member.id->trimmed());
    _memberPicker->setCurrentIndex(-1);
    _fields->addWidget(_memberPicker);
    connect(_memberPicker, &QComboBox::activated, this, [this](int index) {
        if (!_busy && index >= 0)
            _form.invite(_memberPicker->itemData(index).toString());
        _memberPicker->setCurrentIndex(-1);
        _memberPicker->clearEditText();
        sync();
    });

    _chips = new QWidget;
    _chips->setObjectName(QStringLiteral("inviteeChips"));
    auto *chips = new QHBoxLayout(_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    _fields->addWidget(_chips);
    _noInvitees = new QLabel(QStringLiteral("Keine Benutzer eingeladen"));
    _noInvitees->setObjectName(QStringLiteral("noInvitees"));
    _fields->addWidget(_noInvitees);
}

void AppointmentDialogBase::syncInvitees()
{
    if (!_chips)
        return;
    QLayout *layout = _chips->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int shown = 0;
    for (const auto &member : appointments::listedMembers(_env.members)) {
        const QString id = member.id->trimmed();
        if (!_form.invited().contains(id))
            continue;
        auto *chip = new ChipButton(timetracking::displayUserName(member) + QStringLiteral("  ✕"), _chips);
        chip->setObjectName(QStringLiteral("invitee:") + id);
        chip->setEnabled(!_busy);
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            _form.uninvite(id);
            QTimer::singleShot(0, this, [this] { sync(); });
        });
        layout->addWidget(chip);
        ++shown;
    }
    static_cast<QHBoxLayout *>(layout)->addStretch(1);
    _noInvitees->setVisible(shown == 0);
    _all->setEnabled(!_busy);
    _none->setEnabled(!_busy);
}

void AppointmentDialogBase::addTimes(const QString &startLabel, const QString &endLabel)
{
    const auto field = [this](const QString &label, const QString &name, const QDateTime &value) {
        auto *row = new QHBoxLayout;
        auto *caption = new QLabel(label);
        caption->setMinimumWidth(110);
        row->addWidget(caption);
        auto *edit = new QDateTimeEdit(value);
        edit->setObjectName(name);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        edit->setCalendarPopup(true);
        edit->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
        row->addWidget(edit, 1);
        _fields->addLayout(row);
        return edit;
    };
    _start = field(startLabel, QStringLiteral("appointmentStart"), _form.start);
    _end = field(endLabel, QStringLiteral("appointmentEnd"), _form.end);
    connect(_start, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!_syncing) {
            _form.setStart(value);
            sync();
        }
    });
    connect(_end, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!_syncing) {
            _form.setEnd(value);
            sync();
        }
    });
}

void AppointmentDialogBase::addTitle(const QString &text)
{
    _title = new QLineEdit(text);
    _title->setObjectName(QStringLiteral("appointmentTitle"));
    _title->setPlaceholderText(QStringLiteral("Titel"));
    _fields->addWidget(_title);
}

void AppointmentDialogBase::addProjectAndTask(const QString &projectLabel, const QString &taskLabel)
{
    _project = new QComboBox;
    _project->setObjectName(QStringLiteral("appointmentProject"));
    _project->setToolTip(projectLabel);
    _fields->addWidget(new QLabel(projectLabel));
    _fields->addWidget(_project);
    auto *taskRow = new QHBoxLayout;
    _task = new QComboBox;
    _task->setObjectName(QStringLiteral("appointmentTask"));
    _task->setToolTip(taskLabel);
    taskRow->addWidget(_task, 1);
    _taskSpinner = apptSmallSpinner(this);
    taskRow->addWidget(_taskSpinner);
    _fields->addWidget(new QLabel(taskLabel));
    _fields->addLayout(taskRow);
    connect(_project, &QComboBox::currentIndexChanged, this, [this] {
        if (_syncing)
            return;
        _form.setProject(apptComboId(_project));
        sync();
    });
    connect(_task, &QComboBox::currentIndexChanged, this, [this] {
        if (!_syncing)
            _form.taskId = apptComboId(_task);
    });
}

void AppointmentDialogBase::startTaskLoadIfNeeded()
{
    if (!_env.options || !_form.takeTaskLoad(_env.options->tasks()))
        return;
    QPointer<AppointmentDialogBase> self(this);
    QPointer<AppointmentOptions> options = _env.options;
    auto loading = [](QPointer<AppointmentOptions> options, QString projectId,
                      QPointer<AppointmentDialogBase> self) -> QCoro::Task<> {
        if (options)
            co_await options->loadTasksForProject(projectId);
        if (self) {
            self->_form.tasksLoaded();
            self->sync();
        }
    };
    fireAndForget(loading(options, *_form.projectId, self), *_env.log, QStringLiteral("Task load"));
}

void AppointmentDialogBase::syncTasks()
{
    if (!_project)
        return;
    const QList<ProjectInfo> projects = _env.options ? _env.options->projects() : QList<ProjectInfo>{};
    const QList<TaskInfo> cache = _env.options ? _env.options->tasks() : QList<TaskInfo>{};
    startTaskLoadIfNeeded();
    if (const auto chosen = _form.takePreselection(cache))
        _form.taskId = chosen;
    _project->clear();
    _project->addItem(QStringLiteral("—"), QString());
    for (const ProjectInfo &project : projects)
        _project->addItem(project.name, project.id);
    apptSelectId(_project, _form.projectId);
    _project->setEnabled(!_busy);
    _task->clear();
    _task->addItem(QStringLiteral("—"), QString());
    for (const TaskInfo &task : _form.tasksOfProject(cache))
        _task->addItem(task.name, task.id);
    apptSelectId(_task, _form.taskId);
    _task->setEnabled(!_busy && _form.projectId.has_value());
    _taskSpinner->setVisible(_form.tasksLoading());
}

void AppointmentDialogBase::addNotes(const QString &label, const QString &text)
{
    _fields->addWidget(new QLabel(label));
    _notes = new QPlainTextEdit(text);
    _notes->setTabChangesFocus(true);
    _notes->setObjectName(QStringLiteral("appointmentNotes"));
    const int line = _notes->fontMetrics().lineSpacing();
    _notes->setMinimumHeight(2 * line + 12);
    _notes->setMaximumHeight(4 * line + 12);
    _fields->addWidget(_notes);
}

void AppointmentDialogBase::addGps()
{
    _fields->addWidget(new QLabel(QStringLiteral("GPS-Standort (optional)")));
    _gpsBox = new QComboBox;
    _gpsBox->setObjectName(QStringLiteral("appointmentGps"));
    _fields->addWidget(_gpsBox);
    _gpsSpinner = apptSmallSpinner(this);
    _fields->addWidget(_gpsSpinner);
    _locationRequired = new QCheckBox(QStringLiteral("Standortpflicht"));
    _locationRequired->setObjectName(QStringLiteral("appointmentLocationRequired"));
    _fields->addWidget(_locationRequired);
    auto *subtitle = new QLabel(QStringLiteral("Einbuchen/Wahrnehmen später nur innerhalb des Radius (Handy)."));
    subtitle->setWordWrap(true);
    _fields->addWidget(subtitle);
    connect(_gpsBox, &QComboBox::currentIndexChanged, this, [this] {
        if (_syncing)
            return;
        _form.setGpsLocation(apptComboId(_gpsBox));
        sync();
    });
    connect(_locationRequired, &QCheckBox::toggled, this, [this](bool on) {
        if (!_syncing)
            _form.locationRequired = on;
    });
}

void AppointmentDialogBase::syncGps()
{
    if (!_gpsBox || !_env.gps)
        return;
    if (_form.takeGpsRefresh(_env.gps->locations().isEmpty(), _env.gps->busy()))
        fireAndForget(_env.gps->refresh(_env.companyId), *_env.log, QStringLiteral("GPS locations"));
    _gpsBox->clear();
    _gpsBox->addItem(QStringLiteral("—"), QString());
    for (const appointments::GpsEntry &entry : _form.gpsEntries(_env.gps->locations()))
        _gpsBox->addItem(entry.label, entry.id);
    // A stored location missing from the list shows "—" but is still sent.
    const int index = _form.gpsLocationId ? _gpsBox->findData(*_form.gpsLocationId) : 0;
    _gpsBox->setCurrentIndex(index < 0 ? 0 : index);
    _gpsBox->setEnabled(!_busy);
    _gpsSpinner->setVisible(_env.gps->busy());
    _locationRequired->setChecked(_form.locationRequired);
    _locationRequired->setEnabled(!_busy && _form.gpsLocationId.has_value());
}

void AppointmentDialogBase::sync()
{
    _syncing = true;
    syncInvitees();
    if (_start) {
        _start->setDateTime(_form.start);
        _end->setDateTime(_form.end);
    }
    syncTasks();
    syncGps();
    _syncing = false;
}

// ---- create --------------------------------------------------------------------------------

AppointmentCreateDialog::AppointmentCreateDialog(AppointmentDialogEnv env, const QDateTime &start,
                                                 const std::optional<QDateTime> &end, const QString &viewedUserId,
                                                 QWidget *parent)
    : AppointmentDialogBase(std::move(env), QStringLiteral("Termin anlegen"), parent)
{
    setObjectName(QStringLiteral("appointmentCreateDialog"));
    _form.setStart(start);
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
    _interval->setCurrentIndex(1);
    repeat->addWidget(_interval, 1);
    repeat->addWidget(new QLabel(QStringLiteral("Anzahl")));
    _count = new QComboBox;
    _count->setObjectName(QStringLiteral("appointmentCount"));
    for (int i = 1; i <= 52; ++i)
        _count->addItem(QString::number(i), i);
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
    _create->setEnabled(!busyNow());
}

QCoro::Task<> AppointmentCreateDialog::submit()
{
    if (const auto refusal = _form.invitedAndTimesRefusal()) {
        _env.showError(*refusal);
        co_return;
    }
    AppointmentCreateOptions options;
    options.projectId = _form.projectId;
    options.taskId = _form.taskId;
    options.gpsLocationId = _form.gpsLocationId;
    options.repeat = _repeat->isChecked();
    options.repeatCount = _count->currentData().isValid() ? _count->currentData().toInt() : 4;
    options.repeatEveryDays = _interval->currentData().isValid() ? _interval->currentData().toInt() : 7;
    // Everything the continuation needs once the dialog may be gone.
    const AppointmentDialogEnv env = _env;
    Mounted self(this);
    try {
        auto creating = env.appointments->create(env.companyId, apptUtc(_form.end), _form.locationRequired,
                                                 _notes->toPlainText(), apptUtc(_form.start), _title->text(),
                                                 _form.invited(), options);
        co_await creating;
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        if (self)
            env.showError(QStringLiteral("Termin konnte nicht angelegt werden: ") + reason);
        co_return;
    }
    // A created appointment must remind, also when the dialog was dismissed meanwhile.
    if (env.refreshReminders)
        env.refreshReminders();
    if (!self)
        co_return;
    accept();
    if (env.reloadAppointments)
        env.reloadAppointments();
}

// ---- edit ----------------------------------------------------------------------------------

AppointmentEditDialog::AppointmentEditDialog(AppointmentDialogEnv env,
                                             const mervane_shared::TimeTrackingAppointment &appointment,
                                             QWidget *parent)
    : AppointmentDialogBase(std::move(env), QStringLiteral("Termin bearbeiten"), parent), _appointment(appointment)
{
    setObjectName(QStringLiteral("appointmentEditDialog"));
    _form.setStart(appointment.start.dateTime());
    _form.setEnd(appointment.end.dateTime());
    _form.invite(appointment.userId);
    _form.projectId = appointments::AppointmentFormModel::knownProject(
        appointment.projectId, _env.options ? _env.options->projects() : QList<ProjectInfo>{});
    _form.pendingTaskId = appointment.taskId;
    _form.gpsLocationId = appointment.gpsLocationId;
    _form.locationRequired = appointment.locationRequired;
    if (appointment.groupId) {
        auto *hint = new QLabel(QStringLiteral("Hinweis: Änderungen gelten für alle Einladungen dieser Termin-Gruppe."));
        hint->setObjectName(QStringLiteral("appointmentGroupHint"));
        hint->setWordWrap(true);
        _fields->addWidget(hint);
    }
    addInvitees(true);
    _invitationState = new QLabel;
    _invitationState->setObjectName(QStringLiteral("appointmentInvitationState"));
    _invitationState->setWordWrap(true);
    _fields->addWidget(_invitationState);
    addTimes(QStringLiteral("Start"), QStringLiteral("Ende"));
    addTitle(appointment.title.value_or(QString()).trimmed());
    addProjectAndTask(QStringLiteral("Projekt (optional)"), QStringLiteral("Task (optional)"));
    addNotes(QStringLiteral("Notizen"), appointment.notes.value_or(QString()).trimmed());
    addGps();
    auto *repeatHint = new QLabel(
        QStringLiteral("Wiederholungen können aktuell nicht bearbeitet werden.\n(Bei Bedarf: absagen und neu anlegen.)"));
    repeatHint->setObjectName(QStringLiteral("appointmentRepeatHint"));
    repeatHint->setWordWrap(true);
    _fields->addWidget(repeatHint);
    _busyLabel = new QLabel;
    _busyLabel->setObjectName(QStringLiteral("appointmentBusy"));
    _fields->addWidget(_busyLabel);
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
    sync();
    fireAndForget(loadGroup(), *_env.log, QStringLiteral("Appointment group"));
}

QCoro::Task<> AppointmentEditDialog::loadGroup()
{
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
    _invitationsLoading = false;
    sync();
}

void AppointmentEditDialog::sync()
{
    AppointmentDialogBase::sync();
    if (_invitationsLoading)
        _invitationState->setText(QStringLiteral("Lade Einladungen..."));
    else if (!_invitationError.isEmpty())
        _invitationState->setText(QStringLiteral("Einladungen konnten nicht geladen werden: ") + _invitationError);
    _invitationState->setVisible(_invitationsLoading || !_invitationError.isEmpty());
    _invitationState->setStyleSheet(_invitationError.isEmpty()
                                        ? QString()
                                        : QStringLiteral("color: %1;").arg(themeColorsOf(this).error.name()));
    _busyLabel->setText(_busyText);
    _busyLabel->setVisible(_busy);
    const bool booked = _appointment.bookedTimeEntryId && !_appointment.bookedTimeEntryId->trimmed().isEmpty();
    _delete->setVisible(!booked && !_busy);
    _delete->setEnabled(!(_env.appointments && _env.appointments->busy()));
    _cancelButton->setEnabled(!_busy);
    // Saving sends the whole invitee list: only once the group is known.
    _save->setEnabled(!busyNow() && invitationsLoaded());
}

QCoro::Task<> AppointmentEditDialog::save()
{
    if (!invitationsLoaded())
        co_return;
    if (const auto refusal = _form.invitedAndTimesRefusal()) {
        _env.showError(*refusal);
        co_return;
    }
    _busy = true;
    _busyText = QStringLiteral("Speichern...");
    sync();
    const AppointmentDialogEnv env = _env;
    Mounted self(this);
    try {
        auto updating = env.appointments->updateDetails(
            _appointment.id, env.companyId, apptUtc(_form.end), _form.gpsLocationId, _form.locationRequired,
            _notes->toPlainText(), _form.projectId, apptUtc(_form.start), _form.taskId, _title->text(), _form.invited());
        co_await updating;
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        if (!self)
            co_return;
        _busy = false;
        sync();
        env.showError(QStringLiteral("Termin konnte nicht aktualisiert werden: ") + reason);
        co_return;
    }
    // A moved appointment must remind at its new time.
    if (env.refreshReminders)
        env.refreshReminders();
    if (!self)
        co_return;
    accept();
    if (env.reloadAppointments)
        env.reloadAppointments();
}

QCoro::Task<> AppointmentEditDialog::remove()
{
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
        if (!self)
            co_return;
        _busy = false;
        _busyText = QStringLiteral("Speichern...");
        sync();
        env.showError(QStringLiteral("Löschen fehlgeschlagen: ") + reason);
        co_return;
    }
    if (env.refreshReminders)
        env.refreshReminders();
    if (!self)
        co_return;
    accept();
    if (env.reloadAppointments)
        env.reloadAppointments();
}

// ---- book ----------------------------------------------------------------------------------

AppointmentBookDialog::AppointmentBookDialog(AppointmentDialogEnv env,
                                             const mervane_shared::TimeTrackingAppointment &appointment,
                                             QWidget *parent)
    : AppointmentDialogBase(std::move(env), QStringLiteral("Termin einbuchen"), parent), _appointment(appointment)
{
    setObjectName(QStringLiteral("appointmentBookDialog"));
    _form.setStart(appointment.start.dateTime());
    _form.setEnd(appointment.end.dateTime());
    _form.projectId = appointments::AppointmentFormModel::knownProject(
        appointment.projectId, _env.options ? _env.options->projects() : QList<ProjectInfo>{});
    _form.pendingTaskId = appointment.taskId;
    addTimes(QStringLiteral("Start (Ist)"), QStringLiteral("Ende (Ist)"));
    _futureWarning =
        new QLabel(QStringLiteral("Einbuchen ist nur möglich, wenn das Ende nicht in der Zukunft liegt."));
    _futureWarning->setObjectName(QStringLiteral("appointmentFutureWarning"));
    _futureWarning->setWordWrap(true);
    _futureWarning->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(this).error.name()));
    _fields->addWidget(_futureWarning);
    addProjectAndTask(QStringLiteral("Projekt"), QStringLiteral("Task"));
    // A shift's description starts with its own notes, not with the marker line.
    const QString notes = appointment.notes.value_or(QString());
    addNotes(QStringLiteral("Beschreibung (optional)"),
             isTimetrackingShiftNotes(notes) ? stripTimetrackingShiftNotesPrefix(notes) : notes.trimmed());
    auto *billableRow = new QHBoxLayout;
    billableRow->addWidget(new QLabel(QStringLiteral("Abrechenbar")));
    billableRow->addStretch(1);
    _billable = new ToggleSwitch;
    _billable->setObjectName(QStringLiteral("appointmentBillable"));
    _billable->setChecked(true);
    billableRow->addWidget(_billable);
    _fields->addLayout(billableRow);
    _busyLabel = new QLabel(QStringLiteral("Einbuchen..."));
    _busyLabel->setObjectName(QStringLiteral("appointmentBusy"));
    _fields->addWidget(_busyLabel);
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
    const bool future = _form.endInFuture(_env.clock->now());
    _futureWarning->setVisible(future);
    _busyLabel->setVisible(_busy);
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
    const AppointmentDialogEnv env = _env;
    Mounted self(this);
    try {
        auto booking = env.appointments->book(_appointment.id, _billable->isChecked(), env.companyId,
                                              _notes->toPlainText(), apptUtc(_form.end), apptUtc(_form.start),
                                              _form.projectId, _form.taskId);
        co_await booking;
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        if (!self)
            co_return;
        env.showError(QStringLiteral("Einbuchen fehlgeschlagen: ") + reason);
        _busy = false;
        sync();
        co_return;
    }
    if (env.refreshReminders)
        env.refreshReminders();
    if (!self)
        co_return;
    accept();
    if (env.reloadEntriesFromServer) {
        QCoro::Task<> entries = env.reloadEntriesFromServer();
        co_await std::move(entries);
    }
    if (env.reloadAppointments)
        env.reloadAppointments();
}

} // namespace palvero
