/*
 * Builds the dialogs for recording, editing and deleting a time booking and for clocking in, from
 * two reusable fields: a date-and-time button and a linked pair of project and task boxes. Clicks
 * start coroutines through fireAndForget, and those that touch widgets after a wait first check
 * through Mounted that they still exist. The fields hold the choices and each dialog gathers them
 * in draft(). The entry dialog saves and deletes through the view model itself and closes when
 * that succeeds, while the clock-in dialog merely accepts and leaves its draft to the caller.
 */
#include "views/desktop/timetracking/timetracking_booking_dialogs.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/time_picker_dialog.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_bookings_merge.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

const QString kBookingGuard = QStringLiteral("Uncaught zone error");

QLabel *bookingDialogTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("bookingDialogTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    return title;
}

QLabel *bookingFieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    return label;
}

/// The labelled description box; the label is named after the box with "Label" appended.
QPlainTextEdit *bookingDescriptionBox(const QString &objectName, const QString &text, QWidget *parent,
                                      QVBoxLayout *layout)
{
    QLabel *label = bookingFieldLabel(QStringLiteral("Beschreibung / Notizen"), parent);
    label->setObjectName(objectName + QStringLiteral("Label"));
    auto *box = new QPlainTextEdit(text, parent);
    box->setObjectName(objectName);
    label->setBuddy(box);
    // Tab moves on to the next control instead of putting a tab character into the text.
    box->setTabChangesFocus(true);
    // Two to four lines high.
    const int line = box->fontMetrics().lineSpacing();
    // With a line spacing of 16 px the box may be between 48 and 80 px high.
    box->setMinimumHeight(2 * line + 16);
    box->setMaximumHeight(4 * line + 16);
    auto *field = new QVBoxLayout;
    field->setSpacing(4);
    field->addWidget(label);
    field->addWidget(box);
    layout->addLayout(field);
    return box;
}

/// Index of the item whose data is `id` (none: the first item).
int bookingItemIndex(const QComboBox *box, const std::optional<QString> &id)
{
    // Index 0 is the "none" entry that sync() puts first, so a missing id and an id that is not
    // listed both end up there.
    if (!id)
        return 0;
    const int found = box->findData(*id);
    return found < 0 ? 0 : found;
}

std::optional<QString> bookingItemId(const QComboBox *box, int index)
{
    // The "none" entry is added without data, so its QVariant is invalid and becomes nullopt; an
    // index outside the box gives the same result.
    const QVariant data = box->itemData(index);
    if (!data.isValid())
        return std::nullopt;
    return data.toString();
}

} // namespace

// ---- date and time ----------------------------------------------------------------------

TimetrackingDateTimeField::TimetrackingDateTimeField(const QString &objectName, const QString &label,
                                                     const QDateTime &value, SessionLog &log, QWidget *parent)
    : QWidget(parent), _log(log), _value(value), _box(new QPushButton(this))
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(bookingFieldLabel(label, this));
    _box->setObjectName(objectName + QStringLiteral("Box"));
    _box->setProperty("styleRole", QStringLiteral("outlined"));
    _box->setMinimumHeight(44);
    // Push buttons in a QDialog are auto-default, so without this Enter could press the box and
    // open the picker.
    _box->setAutoDefault(false);
    layout->addWidget(_box);
    // A slot cannot await, so the coroutine is handed off together with the log and the guard
    // text.
    connect(_box, &QPushButton::clicked, this, [this] { fireAndForget(pick(), _log, kBookingGuard); });
    showValue();
}

void TimetrackingDateTimeField::showValue()
{
    _box->setText(_value.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

// Asks for the date and then the time, applying and announcing each on its own. Cancelling the
// date still opens the time picker, and cancelling the time keeps a date already chosen. One click
// can therefore emit changed() twice, once or not at all.
QCoro::Task<> TimetrackingDateTimeField::pick()
{
    Mounted self(this);
    QCoro::Task<std::optional<QDate>> picking =
        DatePickerDialog::pick(this, _value.date(), QDate(2000, 1, 1), QDate(2100, 1, 1), QStringLiteral("OK"),
                               QStringLiteral("Abbrechen"));
    const std::optional<QDate> date = co_await std::move(picking);
    // The field may have been destroyed while the picker was open; its members must not be touched
    // then.
    if (!self)
        co_return;
    if (date) {
        // Takes over hour and minute only: 14:30:45 becomes 14:30:00 on the new day.
        _value = QDateTime(*date, QTime(_value.time().hour(), _value.time().minute()));
        showValue();
        Q_EMIT changed(_value);
    }
    QCoro::Task<std::optional<QTime>> timing =
        TimePickerDialog::pick(this, _value.time(), QStringLiteral("OK"), QStringLiteral("Abbrechen"));
    const std::optional<QTime> time = co_await std::move(timing);
    if (!self || !time)
        co_return;
    _value = QDateTime(_value.date(), *time);
    showValue();
    Q_EMIT changed(_value);
}

// ---- project and task -------------------------------------------------------------------

TimetrackingProjectTaskFields::TimetrackingProjectTaskFields(TimetrackingBookingsTabViewModel &model,
                                                             SessionLog &log, const QString &prefix, std::optional<QString> projectId,
                                                             std::optional<QString> taskId, QString projectName,
                                                             QString taskName, QWidget *parent)
    : QWidget(parent), _model(model), _log(log), _projectId(std::move(projectId)), _taskId(std::move(taskId)),
      _projectName(std::move(projectName)), _taskName(std::move(taskName)), _project(new QComboBox(this)),
      _task(new QComboBox(this)), _spinner(new Spinner(this, 16))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _project->setObjectName(prefix + QStringLiteral("Project"));
    _task->setObjectName(prefix + QStringLiteral("Task"));
    _spinner->setObjectName(prefix + QStringLiteral("TaskSpinner"));
    layout->addWidget(bookingFieldLabel(QStringLiteral("Projekt"), this));
    layout->addWidget(_project);
    layout->addSpacing(8);
    layout->addWidget(bookingFieldLabel(QStringLiteral("Task"), this));
    auto *taskRow = new QHBoxLayout;
    taskRow->setSpacing(8);
    taskRow->addWidget(_task, 1);
    taskRow->addWidget(_spinner);
    layout->addLayout(taskRow);
    // activated fires only when the user picks an item, so the index changes made by sync() do not
    // come back as choices.
    connect(_project, &QComboBox::activated, this, &TimetrackingProjectTaskFields::chooseProject);
    connect(_task, &QComboBox::activated, this, &TimetrackingProjectTaskFields::chooseTask);
    // Loaded projects and tasks arrive in the model, so its change signal is what refills the
    // boxes.
    connect(&_model, &ChangeNotifier::changed, this, &TimetrackingProjectTaskFields::sync);
    sync();
}

// Loads the preset project's tasks at most once. A call without a project leaves the flag unset,
// so a later call can still load; with a project the flag is set even if the model already has the
// tasks.
void TimetrackingProjectTaskFields::requestTasksIfNeeded()
{
    if (_tasksRequested || !_projectId)
        return;
    _tasksRequested = true;
    if (!_model.hasTasksOf(*_projectId))
        fireAndForget(loadTasks(*_projectId), _log, kBookingGuard);
}

// Rebuilds both boxes from the stored ids and the model's lists. The ids are the truth and the
// boxes only show them, so a rebuild at any moment keeps the choice as long as its id is listed.
void TimetrackingProjectTaskFields::sync()
{
    // Clearing and refilling moves the current index several times; the blockers keep these steps
    // from going out as signals.
    const QSignalBlocker projectBlocker(_project);
    const QSignalBlocker taskBlocker(_task);
    _project->clear();
    _project->addItem(QStringLiteral("— Kein Projekt —"));
    const QList<TimetrackingProjectOption> &projects = _model.projects();
    const bool projectKnown = _projectId && std::any_of(projects.cbegin(), projects.cend(), [&](const auto &option) {
                                  return option.id == *_projectId;
                              });
    // The project may be absent from the model's list, for instance while that is still empty. An
    // extra entry under the stored name keeps it selected instead of letting the box drop to
    // "none".
    if (_projectId && !projectKnown)
        _project->addItem(_projectName.isEmpty() ? QStringLiteral("Aktuelles Projekt") : _projectName, *_projectId);
    for (const TimetrackingProjectOption &option : projects)
        _project->addItem(option.name, option.id);
    _project->setCurrentIndex(bookingItemIndex(_project, _projectId));

    _task->clear();
    _task->addItem(QStringLiteral("— Kein Task —"));
    const QList<TimetrackingTaskOption> &tasks = _model.tasks();
    const bool taskKnown =
        _taskId && std::any_of(tasks.cbegin(), tasks.cend(), [&](const auto &option) { return option.id == *_taskId; });
    // Same rule for the task: an id the model does not know gets its own entry, under the stored
    // name or a generic one.
    if (_taskId && !taskKnown)
        _task->addItem(_taskName.isEmpty() ? QStringLiteral("Aktueller Task") : _taskName, *_taskId);
    if (_projectId) {
        for (const TimetrackingTaskOption &option : tasks) {
            // The model's list can hold tasks of several projects, so only those of the chosen one
            // are offered.
            if (option.projectId == *_projectId)
                _task->addItem(option.name, option.id);
        }
    }
    _task->setCurrentIndex(bookingItemIndex(_task, _taskId));
    _task->setEnabled(_projectId.has_value());
    _spinner->setVisible(_tasksLoading);
}

// Switching the project drops the task, which belonged to the previous one. sync() runs before the
// load so that tasks already in the model show at once; the load is started even then, unlike in
// requestTasksIfNeeded().
void TimetrackingProjectTaskFields::chooseProject(int index)
{
    // The id has to be read before sync() clears the box, because the index is meaningless
    // afterwards.
    _projectId = bookingItemId(_project, index);
    _taskId.reset();
    sync();
    if (_projectId)
        fireAndForget(loadTasks(*_projectId), _log, kBookingGuard);
}

void TimetrackingProjectTaskFields::chooseTask(int index)
{
    // No sync() is needed: the box already shows the choice, and nothing else depends on the task.
    _taskId = bookingItemId(_task, index);
}

// The id is taken by value because the coroutine outlives the call; a reference to the member's
// content could change or vanish during the wait.
QCoro::Task<> TimetrackingProjectTaskFields::loadTasks(QString projectId)
{
    Mounted self(this);
    _tasksLoading = true;
    // Shows the spinner before the wait begins; the second sync() hides it again and lists what
    // has arrived.
    sync();
    QCoro::Task<> loading = _model.loadTasksForProject(projectId);
    co_await std::move(loading);
    if (!self)
        co_return;
    _tasksLoading = false;
    sync();
}

// ---- entry dialog -----------------------------------------------------------------------

TimetrackingEntryDialog::TimetrackingEntryDialog(TimetrackingBookingsTabViewModel &model, SessionLog &log,
                                                 std::optional<TimeEntry> existing,
                                                 std::optional<QDateTime> initialStart,
                                                 std::optional<QDateTime> initialEnd, QWidget *parent)
    : QDialog(parent), _model(model), _log(log), _existing(std::move(existing))
{
    setObjectName(QStringLiteral("timetrackingEntryDialog"));
    if (_existing) {
        // An existing booking keeps its exact times; only the defaults for a new one are aligned
        // to the quarter hour.
        _start = _existing->start;
        _end = _existing->end;
        _userId = _existing->userId.value_or(QString());
    } else {
        _start = timetracking::alignToQuarterHour(initialStart.value_or(model.now()));
        // Counts from the start that is already aligned: a start of 10:15 gives an end of 11:15
        // unless the caller supplied one.
        _end = timetracking::alignToQuarterHour(initialEnd.value_or(_start.addSecs(3600)));
        _userId = model.viewedUserId();
        // A new booking never carries an empty user id; "current" takes its place. An existing
        // booking without a user keeps the empty string.
        if (_userId.isEmpty())
            _userId = QStringLiteral("current");
    }
    setFixedWidth(400);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(bookingDialogTitle(_existing ? QStringLiteral("Zeit bearbeiten") : QStringLiteral("Zeit erfassen"), this));

    auto *times = new QHBoxLayout;
    times->setSpacing(12);
    _startField = new TimetrackingDateTimeField(QStringLiteral("entryStart"), QStringLiteral("Start"), _start, log, this);
    _endField = new TimetrackingDateTimeField(QStringLiteral("entryEnd"), QStringLiteral("Ende"), _end, log, this);
    // The fields keep their own value, so each change is copied into the members that draft()
    // reads.
    connect(_startField, &TimetrackingDateTimeField::changed, this, [this](const QDateTime &value) { _start = value; });
    connect(_endField, &TimetrackingDateTimeField::changed, this, [this](const QDateTime &value) { _end = value; });
    times->addWidget(_startField, 1);
    times->addWidget(_endField, 1);
    layout->addLayout(times);

    // The booking's names go along with its ids so that the boxes can label a project or task
    // missing from the model's lists.
    _choices = new TimetrackingProjectTaskFields(
        model, log, QStringLiteral("entry"), _existing ? _existing->projectId : std::nullopt,
        _existing ? _existing->taskId : std::nullopt, _existing ? _existing->projectName : QString(),
        _existing ? _existing->taskName : QString(), this);
    layout->addWidget(_choices);

    _description = bookingDescriptionBox(QStringLiteral("entryDescription"),
                                         _existing ? _existing->description : QString(), this, layout);
    _billable = new QCheckBox(QStringLiteral("Abrechenbar"), this);
    _billable->setObjectName(QStringLiteral("entryBillable"));
    _billable->setChecked(_existing ? _existing->billable : true);
    layout->addWidget(_billable);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Only an existing booking can be deleted. remove() relies on this, since it dereferences
    // _existing without a test.
    if (_existing) {
        _delete = new QPushButton(QStringLiteral("Löschen"), this);
        _delete->setObjectName(QStringLiteral("entryDelete"));
        _delete->setFlat(true);
        _delete->setAutoDefault(false);
        buttons->addWidget(_delete);
        connect(_delete, &QPushButton::clicked, this, [this] { fireAndForget(remove(), _log, kBookingGuard); });
    }
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("entryCancel"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    _save = new QPushButton(QStringLiteral("Speichern"), this);
    _save->setObjectName(QStringLiteral("entrySave"));
    _save->setAutoDefault(false);
    buttons->addWidget(_save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_save, &QPushButton::clicked, this, [this] { fireAndForget(save(), _log, kBookingGuard); });

    // Has an effect only for an edited booking with a project; a new one starts without a project
    // and returns at once.
    _choices->requestTasksIfNeeded();
}

TimetrackingBookingDraft TimetrackingEntryDialog::draft() const
{
    // Text, billable state and choices are read at the moment of the call, so a draft does not
    // follow later edits.
    return {_start, _end, _choices->projectId(), _choices->taskId(), _description->toPlainText(),
            _billable->isChecked(), _userId};
}

void TimetrackingEntryDialog::setWorking(bool working)
{
    // One save or delete at a time: a second click would stage the booking twice.
    _save->setEnabled(!working);
    if (_delete)
        _delete->setEnabled(!working);
}

// Not a coroutine itself: the draft is taken and saveEntry() called right at the click, then
// stage() waits for the result. What is typed during the wait does not get into the booking.
QCoro::Task<> TimetrackingEntryDialog::save()
{
    return stage(_model.saveEntry(_existing, draft()));
}

QCoro::Task<> TimetrackingEntryDialog::remove()
{
    return stage(_model.deleteEntry(*_existing));
}

// Shared ending of save and delete: locks the buttons, waits, and closes the dialog on success.
// Cancel stays usable in the meantime, so the dialog may be gone on resuming, which is why both
// outcomes check `self` first.
QCoro::Task<> TimetrackingEntryDialog::stage(QCoro::Task<> staging)
{
    Mounted self(this);
    setWorking(true);
    try {
        co_await std::move(staging);
    } catch (...) { // the dialog stays open for another try; the failure goes on to the guard
        if (self)
            setWorking(false);
        throw;
    }
    if (self)
        accept();
}

// Completes when the dialog is answered. The answer is dropped because the dialog has done the
// saving or deleting itself. The model and log are passed on by reference and must outlive the
// dialog.
QCoro::Task<> TimetrackingEntryDialog::open(QWidget *anchor, TimetrackingBookingsTabViewModel &model, SessionLog &log,
                                            std::optional<TimeEntry> existing, std::optional<QDateTime> initialStart,
                                            std::optional<QDateTime> initialEnd)
{
    auto *dialog = new TimetrackingEntryDialog(model, log, std::move(existing), initialStart, initialEnd);
    QCoro::Task<int> answering = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(answering);
}

// ---- clock-in dialog --------------------------------------------------------------------

TimetrackingClockInDialog::TimetrackingClockInDialog(TimetrackingBookingsTabViewModel &model, SessionLog &log,
                                                     QString companyId, QString userId, QWidget *parent)
    : QDialog(parent), _companyId(std::move(companyId)), _userId(std::move(userId))
{
    setObjectName(QStringLiteral("timetrackingClockInDialog"));
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(bookingDialogTitle(QStringLiteral("Einstempeln"), this));
    // Starts without project and task, so both boxes show their "none" entry and tasks are loaded
    // once a project is chosen.
    _choices = new TimetrackingProjectTaskFields(model, log, QStringLiteral("clockIn"), std::nullopt, std::nullopt,
                                                 QString(), QString(), this);
    layout->addWidget(_choices);
    _description = bookingDescriptionBox(QStringLiteral("clockInDescription"), QString(), this, layout);
    _billable = new QCheckBox(QStringLiteral("Abrechenbar"), this);
    _billable->setObjectName(QStringLiteral("clockInBillable"));
    _billable->setChecked(true);
    layout->addWidget(_billable);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("clockInCancel"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    auto *start = new QPushButton(QStringLiteral("Jetzt starten"), this);
    start->setObjectName(QStringLiteral("clockInStart"));
    start->setAutoDefault(false);
    // The colour is read once, here in the constructor, and is fixed in the icon.
    start->setIcon(lineIcon(LineIcon::play, themeColorsOf(this).onPrimary));
    buttons->addWidget(start);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepting does not book anything; whoever opened the dialog has to read draft() while it
    // still exists.
    connect(start, &QPushButton::clicked, this, &QDialog::accept);

    _choices->requestTasksIfNeeded();
}

TimetrackingClockInDraft TimetrackingClockInDialog::draft() const
{
    // Company and user come back exactly as given to the constructor; the remaining values are
    // read from the controls at the time of the call.
    return {_companyId, _userId, _choices->projectId(), _choices->taskId(), _description->toPlainText(),
            _billable->isChecked()};
}

} // namespace palvero
