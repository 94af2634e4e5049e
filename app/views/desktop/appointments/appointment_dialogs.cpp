/*
 * Provides the building blocks of the appointment dialogs and the cache of projects and tasks
 * behind their drop-downs. A derived dialog fills _form, calls the add functions for the fields it
 * wants and then sync(). User input goes into _form and mostly triggers sync(), which rebuilds
 * chips and drop-downs from the form. Changes in the view models and the cache arrive at the same
 * sync(). Sections that were never added keep null pointers, and their sync step returns at once.
 */
#include "views/desktop/appointments/appointment_dialogs.h"

#include "toolkit/flow_layout.h"
#include "toolkit/input_chip.h"
#include "toolkit/line_bounded_text.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/appointments/timetracking_appointments_view_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "views/desktop/timetracking/timetracking_booking_dialogs.h"

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace {

constexpr int kApptDialogWidth = 520;
constexpr int kApptSmallSpinner = 16;

// The "—" entry carries an empty string, so choosing it reads as no id, as does a box without a
// current item.
std::optional<QString> apptComboId(const QComboBox *box)
{
    const QString id = box->currentData().toString();
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

void apptSelectId(QComboBox *box, const std::optional<QString> &id)
{
    // No id selects entry 0, the "—". An id that isn't in the list gives -1 and also falls back to
    // "—", without changing the id the caller holds.
    const int index = id ? box->findData(*id) : 0;
    box->setCurrentIndex(index < 0 ? 0 : index);
}

Spinner *apptSmallSpinner(const QString &objectName, QWidget *parent)
{
    auto *spinner = new Spinner(parent, kApptSmallSpinner);
    spinner->setObjectName(objectName);
    spinner->hide();
    return spinner;
}

QLabel *apptFieldLabel(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    return label;
}

} // namespace

// Converts the time the user sees to the UTC instant that is sent: 10:00 at UTC+2 becomes 08:00.
mervane_shared::Timestamp appointmentUtc(const QDateTime &local)
{
    return mervane_shared::Timestamp(local.toUTC());
}

// ---- options -------------------------------------------------------------------------------

QCoro::Task<> AppointmentOptions::loadProjects(QString companyId)
{
    // The id is stored before the wait, so a second call for the same company returns here while
    // the first is still loading.
    if (companyId == _companyId)
        co_return;
    Mounted self(this);
    _companyId = companyId;
    _projects.clear();
    _tasks.clear();
    try {
        auto listing = _service.listProjects(companyId);
        QList<ProjectInfo> projects = co_await listing;
        // If the company changed from A to B during the wait, A's late answer is dropped here
        // instead of replacing B's projects.
        if (!self || _companyId != companyId)
            co_return;
        _projects = std::move(projects);
        notifyListeners();
    } catch (...) { // the drop-downs then offer "—" only
        // Forgetting the company lets a later call try again; the comparison keeps a failed old
        // load from clearing a newer one.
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
        // Only this project's tasks are replaced. With A1, A2 and B1 cached, an answer of A2 and
        // A3 for project A leaves B1, A2, A3.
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
    // The extra 20 pixels leave room for the vertical scroll bar, as the body can't shrink and
    // horizontal scrolling is off.
    scroll->setMinimumWidth(kApptDialogWidth + 20);
    scroll->setMinimumHeight(420);
    outer->addWidget(scroll, 1);
    _actions = new QWidget(this);
    auto *actions = new QHBoxLayout(_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    outer->addWidget(_actions);
    // Each model is optional. The lambda calls the virtual sync(), so a model change also runs the
    // derived dialog's part, which updates its own buttons.
    if (_env.appointments)
        connect(_env.appointments, &ChangeNotifier::changed, this, [this] { sync(); });
    if (_env.gps)
        connect(_env.gps, &ChangeNotifier::changed, this, [this] { sync(); });
    if (_env.options)
        connect(_env.options, &ChangeNotifier::changed, this, [this] { sync(); });
}

// Combines the dialog's own request with work the shared view model is doing, possibly for someone
// else. Chips and drop-downs are locked by _busy alone.
bool AppointmentDialogBase::busyNow() const
{
    return _busy || (_env.appointments && _env.appointments->busy());
}

QLabel *AppointmentDialogBase::smallText(const QString &text, bool error)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // The property records the role so that colourTexts() can find the label and colour it again
    // after a theme change.
    label->setProperty("appointmentTextRole", error ? QStringLiteral("error") : QStringLiteral("muted"));
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    label->setStyleSheet(QStringLiteral("color: %1;").arg((error ? themeColorsOf(this).error : themeColorsOf(this).onSurfaceVariant).name()));
    return label;
}

void AppointmentDialogBase::colourTexts()
{
    const ThemeColors colours = themeColorsOf(this);
    // The search covers nested children too; labels without the role property keep their style.
    for (QLabel *label : findChildren<QLabel *>()) {
        const QString role = label->property("appointmentTextRole").toString();
        if (!role.isEmpty())
            label->setStyleSheet(
                QStringLiteral("color: %1;").arg((role == u"error" ? colours.error : colours.onSurfaceVariant).name()));
    }
}

void AppointmentDialogBase::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        colourTexts();
}

void AppointmentDialogBase::closeAfterChange(QPointer<AppointmentDialogBase> self, const AppointmentDialogEnv &env)
{
    // Reminders are refreshed even if the dialog is gone. Closing and reloading the appointments
    // happen only while it still exists.
    if (env.refreshReminders)
        env.refreshReminders();
    if (!self)
        return;
    self->accept();
    if (env.reloadAppointments)
        env.reloadAppointments();
}

// Builds a hidden row with spinner and text. The label is handed back through text, which must not
// be null; the caller sets the wording and shows the row.
QWidget *AppointmentDialogBase::progressRow(const QString &objectName, QLabel **text)
{
    auto *row = new QWidget;
    row->setObjectName(objectName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new Spinner(row, kApptSmallSpinner));
    *text = new QLabel(row);
    (*text)->setObjectName(objectName + QStringLiteral("Text"));
    layout->addWidget(*text, 1);
    row->hide();
    return row;
}

QPushButton *AppointmentDialogBase::addAction(const QString &text, const QString &objectName, bool filled)
{
    auto *button = new QPushButton(text, _actions);
    button->setObjectName(objectName);
    if (filled) {
        // The default button reacts to Enter. Buttons in a dialog are auto-default unless told
        // otherwise, so the flat one turns that off to keep Enter from triggering it.
        button->setDefault(true);
    } else {
        button->setFlat(true);
        button->setAutoDefault(false);
    }
    // The cast relies on the constructor having given _actions a QHBoxLayout. Buttons appear from
    // left to right in the order of the calls.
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
        // Ids are trimmed here, in the picker and in syncInvitees() alike; otherwise contains()
        // there could miss an invited member.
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

    auto *pickerLabel = apptFieldLabel(QStringLiteral("Benutzer hinzufügen"));
    pickerLabel->setObjectName(QStringLiteral("inviteePickerLabel"));
    _fields->addWidget(pickerLabel);
    _memberPicker = new QComboBox;
    _memberPicker->setObjectName(QStringLiteral("inviteePicker"));
    _memberPicker->setEditable(true);
    // Typed text serves only to search and never becomes an entry of its own.
    _memberPicker->setInsertPolicy(QComboBox::NoInsert);
    pickerLabel->setBuddy(_memberPicker);
    _memberPicker->completer()->setFilterMode(Qt::MatchContains);
    _memberPicker->completer()->setCompletionMode(QCompleter::PopupCompletion);
    for (const auto &member : appointments::listedMembers(_env.members))
        _memberPicker->addItem(timetracking::displayUserName(member), member.id->trimmed());
    // Adding the first item selects it; -1 makes the picker start empty instead of suggesting that
    // someone was chosen.
    _memberPicker->setCurrentIndex(-1);
    _fields->addWidget(_memberPicker);
    // activated fires only on a user's choice, so resetting the index in the handler doesn't call
    // it again. The reset makes the picker ready for the next member.
    connect(_memberPicker, &QComboBox::activated, this, [this](int index) {
        if (!_busy && index >= 0)
            _form.invite(_memberPicker->itemData(index).toString());
        _memberPicker->setCurrentIndex(-1);
        _memberPicker->clearEditText();
        sync();
    });

    _chips = new QWidget;
    _chips->setObjectName(QStringLiteral("inviteeChips"));
    auto *chips = new FlowLayout(_chips, 8, 6);
    chips->setContentsMargins(0, 0, 0, 0);
    _fields->addWidget(_chips);
    _noInvitees = smallText(QStringLiteral("Keine Benutzer eingeladen"), false);
    _noInvitees->setObjectName(QStringLiteral("noInvitees"));
    _fields->addWidget(_noInvitees);
}

void AppointmentDialogBase::syncInvitees()
{
    if (!_chips)
        return;
    QLayout *layout = _chips->layout();
    // Taking an item out of a layout doesn't delete its widget, so chip and item are deleted
    // separately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int shown = 0;
    for (const auto &member : appointments::listedMembers(_env.members)) {
        const QString id = member.id->trimmed();
        // An invited id without a listed member gets no chip but stays in the form.
        if (!_form.invited().contains(id))
            continue;
        auto *chip = new InputChip(timetracking::displayUserName(member), _chips);
        chip->setObjectName(QStringLiteral("invitee:") + id);
        chip->setEnabled(!_busy);
        // The chip goes with the rebuild: it must not be deleted inside its own signal.
        connect(chip, &InputChip::deleteRequested, this, [this, id] {
            _form.uninvite(id);
            QTimer::singleShot(0, this, [this] { sync(); });
        });
        layout->addWidget(chip);
        ++shown;
    }
    _chips->setVisible(shown > 0);
    _noInvitees->setVisible(shown == 0);
    _all->setEnabled(!_busy);
    _none->setEnabled(!_busy);
}

// The fields start from the form's times, so these must be set before the call. Afterwards values
// flow from field to form only; sync() doesn't write them back.
void AppointmentDialogBase::addTimes(const QString &startLabel, const QString &endLabel)
{
    _start = new TimetrackingDateTimeField(QStringLiteral("appointmentStart"), startLabel, _form.start, *_env.log);
    _end = new TimetrackingDateTimeField(QStringLiteral("appointmentEnd"), endLabel, _form.end, *_env.log);
    _fields->addWidget(_start);
    _fields->addWidget(_end);
    connect(_start, &TimetrackingDateTimeField::changed, this, [this](const QDateTime &value) {
        _form.setStart(value);
        sync();
    });
    connect(_end, &TimetrackingDateTimeField::changed, this, [this](const QDateTime &value) {
        _form.setEnd(value);
        sync();
    });
}

void AppointmentDialogBase::addTitle(const QString &text)
{
    auto *label = apptFieldLabel(QStringLiteral("Titel"));
    _title = new QLineEdit(text);
    _title->setObjectName(QStringLiteral("appointmentTitle"));
    label->setBuddy(_title);
    _fields->addWidget(label);
    _fields->addWidget(_title);
}

void AppointmentDialogBase::addProjectAndTask(const QString &projectLabel, const QString &taskLabel)
{
    _project = new QComboBox;
    _project->setObjectName(QStringLiteral("appointmentProject"));
    _project->setToolTip(projectLabel);
    _fields->addWidget(apptFieldLabel(projectLabel));
    _fields->addWidget(_project);
    auto *taskRow = new QHBoxLayout;
    _task = new QComboBox;
    _task->setObjectName(QStringLiteral("appointmentTask"));
    _task->setToolTip(taskLabel);
    taskRow->addWidget(_task, 1);
    _taskSpinner = apptSmallSpinner(QStringLiteral("appointmentTaskSpinner"), this);
    taskRow->addWidget(_taskSpinner);
    _fields->addWidget(apptFieldLabel(taskLabel));
    _fields->addLayout(taskRow);
    connect(_project, &QComboBox::currentIndexChanged, this, [this] {
        // Refilling the box emits this signal too. Without the guard, clear() would report an
        // empty selection and wipe the project the form holds.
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
    // takeTaskLoad() decides whether a load is due, and the dereference of projectId below relies
    // on it agreeing only when a project is chosen.
    if (!_env.options || !_form.takeTaskLoad(_env.options->tasks()))
        return;
    QPointer<AppointmentDialogBase> self(this);
    QPointer<AppointmentOptions> options = _env.options;
    // The lambda captures nothing because the closure is gone once this function returns;
    // parameters are copied into the coroutine frame and outlast it. The guarded pointers notice
    // when dialog or cache disappears during the load.
    auto loading = [](QPointer<AppointmentOptions> options, QString projectId,
                      QPointer<AppointmentDialogBase> self) -> QCoro::Task<> {
        if (options)
            co_await options->loadTasksForProject(projectId);
        if (self) {
            // This is reached after a failed load too, since loadTasksForProject() swallows its
            // errors, so the form doesn't go on loading.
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
    // Starting the load before the widgets are filled lets the spinner at the end show it in the
    // same pass.
    startTaskLoadIfNeeded();
    // A pending task has to reach the form before the task box is rebuilt, or the box would show
    // "—" for this pass.
    if (const auto chosen = _form.takePreselection(cache))
        _form.taskId = chosen;
    _project->clear();
    _project->addItem(QStringLiteral("—"), QString());
    for (const ProjectInfo &project : projects)
        _project->addItem(project.name, project.id);
    // Rebuilding lost the selection, so it is restored from the form, which is the source of truth
    // for both boxes.
    apptSelectId(_project, _form.projectId);
    const bool locked = _busy && _lockFieldsWhileBusy;
    _project->setEnabled(!locked);
    _task->clear();
    _task->addItem(QStringLiteral("—"), QString());
    for (const TaskInfo &task : _form.tasksOfProject(cache))
        _task->addItem(task.name, task.id);
    apptSelectId(_task, _form.taskId);
    // Without a project there are no tasks to choose from, so the box stays disabled.
    _task->setEnabled(!locked && _form.projectId.has_value());
    _taskSpinner->setVisible(_form.tasksLoading());
}

void AppointmentDialogBase::addNotes(const QString &label, const QString &text)
{
    _fields->addWidget(apptFieldLabel(label));
    _notes = new QPlainTextEdit(text);
    // Tab moves on to the next field instead of inserting a tab character.
    _notes->setTabChangesFocus(true);
    _notes->setObjectName(QStringLiteral("appointmentNotes"));
    boundTextLines(_notes, 2, 4);
    _fields->addWidget(_notes);
}

void AppointmentDialogBase::addGps()
{
    _fields->addWidget(apptFieldLabel(QStringLiteral("GPS-Standort (optional)")));
    _gpsBox = new QComboBox;
    _gpsBox->setObjectName(QStringLiteral("appointmentGps"));
    _fields->addWidget(_gpsBox);
    _gpsSpinner = apptSmallSpinner(QStringLiteral("appointmentGpsSpinner"), this);
    _fields->addWidget(_gpsSpinner);
    _locationRequired = new QCheckBox(QStringLiteral("Standortpflicht"));
    _locationRequired->setObjectName(QStringLiteral("appointmentLocationRequired"));
    _fields->addWidget(_locationRequired);
    auto *subtitle = smallText(QStringLiteral("Einbuchen/Wahrnehmen später nur innerhalb des Radius (Handy)."), false);
    subtitle->setObjectName(QStringLiteral("appointmentLocationRequiredSubtitle"));
    _fields->addWidget(subtitle);
    connect(_gpsBox, &QComboBox::currentIndexChanged, this, [this] {
        if (_syncing)
            return;
        // The sync() that follows enables or disables the location checkbox to match the new
        // choice.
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
    // The form decides from an empty list and the busy state whether to fetch. When the model
    // reports a change, sync() runs again and fills the box.
    if (_form.takeGpsRefresh(_env.gps->locations().isEmpty(), _env.gps->busy()))
        fireAndForget(_env.gps->refresh(_env.companyId), *_env.log, QStringLiteral("GPS locations"));
    _gpsBox->clear();
    _gpsBox->addItem(QStringLiteral("—"), QString());
    for (const appointments::GpsEntry &entry : _form.gpsEntries(_env.gps->locations()))
        _gpsBox->addItem(entry.label, entry.id);
    // A stored location missing from the list shows "—" but is still sent.
    const int index = _form.gpsLocationId ? _gpsBox->findData(*_form.gpsLocationId) : 0;
    _gpsBox->setCurrentIndex(index < 0 ? 0 : index);
    _gpsBox->setEnabled(!(_busy && _lockFieldsWhileBusy));
    _gpsSpinner->setVisible(_env.gps->busy());
    _locationRequired->setChecked(_form.locationRequired);
    // Requiring the location makes sense only with one chosen, so the checkbox is disabled without
    // it.
    _locationRequired->setEnabled(!(_busy && _lockFieldsWhileBusy) && _form.gpsLocationId.has_value());
}

void AppointmentDialogBase::sync()
{
    // While this is set, the handlers of the drop-downs and the location checkbox ignore signals
    // caused by refilling, which would otherwise overwrite the form or start sync() again.
    _syncing = true;
    syncInvitees();
    syncTasks();
    syncGps();
    _syncing = false;
}

} // namespace palvero
