/*
 * Three dialogs for planning shifts: a user picker, a department filter, and a form that creates
 * or edits a shift. Each keeps its choices in plain members or a form value, and its handlers
 * change those first and then call a sync method that writes them to the widgets. The form opens
 * its pickers and saves through coroutines, which test after each wait whether the dialog still
 * exists. Checks and saving go through the `shift_planning` functions, and a failure comes back as
 * a text in the form, which then stays open.
 */
#include "views/desktop/timetracking/shift_planning_dialogs.h"

#include "services/timetracking/timetracking_failure.h"
#include "toolkit/clock.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/elided_label.h"
#include "toolkit/line_bounded_text.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/time_picker_dialog.h"
#include "utils/appointments/timetracking_shift_marker.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "views/desktop/timetracking/shift_planning_icons.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <exception>

namespace palvero {

using mervane_shared::TimetrackingDepartment;
using mervane_shared::User;
namespace sp = shift_planning;
using shift_icons::giveIcon;
using shift_icons::paintError;
using shift_icons::paintIcons;

namespace {

QLabel *styled(const QString &text, const char *role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("styleRole", QString::fromLatin1(role));
    return label;
}

QLabel *dialogTitle(const QString &text, QWidget *parent)
{
    auto *label = styled(text, "titleLarge", parent);
    label->setObjectName(QStringLiteral("shiftDialogTitle"));
    return label;
}

// The scroll area takes ownership of `body`, so callers may make it without a parent. The body is
// resized with the viewport, which lets its rows use the full width.
QScrollArea *scrolling(QWidget *body, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    return scroll;
}

} // namespace

// --- user picker --------------------------------------------------------------------------

ShiftUserPickerDialog::ShiftUserPickerDialog(QList<User> offered, QSet<QString> selection, QWidget *parent)
    : QDialog(parent), _offered(std::move(offered)), _selection(std::move(selection)), _count(new QLabel(this)),
      _search(new QLineEdit(this))
{
    setObjectName(QStringLiteral("shiftUserPickerDialog"));
    setFixedSize(460 + 48, 520 + 120);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialogTitle(QStringLiteral("Benutzer auswählen"), this));
    auto *header = new QHBoxLayout;
    _count->setObjectName(QStringLiteral("shiftPickerCount"));
    header->addWidget(_count, 1);
    auto *all = new QPushButton(QStringLiteral("Alle"), this);
    all->setObjectName(QStringLiteral("shiftPickerAll"));
    all->setFlat(true);
    auto *every = new QPushButton(QStringLiteral("Alle selektieren"), this);
    every->setObjectName(QStringLiteral("shiftPickerSelectAll"));
    every->setFlat(true);
    header->addWidget(all);
    header->addWidget(every);
    layout->addLayout(header);
    _search->setObjectName(QStringLiteral("shiftPickerSearch"));
    _search->setPlaceholderText(QStringLiteral("Suchen…"));
    _search->addAction(lineIcon(LineIcon::search, themeColorsOf(this).onSurfaceVariant), QLineEdit::LeadingPosition);
    layout->addWidget(_search);
    auto *body = new QWidget;
    _rows = new QVBoxLayout(body);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    // Dense rows from the top; the room left stays below them.
    _rows->addStretch(1);
    layout->addWidget(scrolling(body, this), 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("shiftPickerCancel"));
    cancel->setFlat(true);
    auto *apply = new QPushButton(QStringLiteral("Übernehmen"), this);
    apply->setObjectName(QStringLiteral("shiftPickerApply"));
    apply->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(apply);
    layout->addLayout(actions);

    // An empty selection stands for everyone, which is why "Alle" clears the set where one might
    // expect it to fill it. `syncHeader` words it the same way.
    connect(all, &QPushButton::clicked, this, [this] {
        _selection.clear();
        rebuildRows();
    });
    // Unlike "Alle", this puts each id into the set. It runs over all offered users, not just
    // those the search shows, and keeps ids that were selected before.
    connect(every, &QPushButton::clicked, this, [this] {
        for (const User &user : std::as_const(_offered))
            _selection.insert(user.id.value_or(QString()).trimmed());
        rebuildRows();
    });
    connect(_search, &QLineEdit::textChanged, this, [this] { rebuildRows(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    rebuildRows();
}

// An empty set reads "Alle ausgewählt", a set of three ids "3 ausgewählt".
void ShiftUserPickerDialog::syncHeader()
{
    _count->setText((_selection.isEmpty() ? QStringLiteral("Alle") : QString::number(_selection.size())) +
                    QStringLiteral(" ausgewählt"));
}

// Makes the check boxes anew for the current search text. The choice lives in `_selection`, not in
// the boxes, so a user who is filtered out stays selected and is checked again when the search
// brings the box back.
void ShiftUserPickerDialog::rebuildRows()
{
    // Deleting a widget also takes it out of its layout, so only the stretch is left in `_rows`
    // afterwards.
    qDeleteAll(_boxes);
    _boxes.clear();
    for (const User &user : sp::filterUsers(_offered, _search->text())) {
        const QString id = user.id.value_or(QString()).trimmed();
        auto *box = new QCheckBox(withoutMnemonic(sp::displayName(user)));
        box->setObjectName(QStringLiteral("shiftPickerUser:") + id);
        // Set before the signal is connected, so restoring a check does not run the handler.
        box->setChecked(_selection.contains(id));
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on)
                _selection.insert(id);
            else
                _selection.remove(id);
            syncHeader();
        });
        // The last item is the stretch and must stay last. With two boxes in place the count is 3,
        // so the next box goes in at index 2, right before it.
        _rows->insertWidget(_rows->count() - 1, box);
        _boxes << box;
    }
    syncHeader();
}

// Answers nothing when the user cancels and a set when they apply. The set may be empty, which is
// an answer of its own, so callers must test the optional and not the size.
QCoro::Task<std::optional<QSet<QString>>> ShiftUserPickerDialog::pick(QWidget *anchor, QList<User> offered,
                                                                     QSet<QString> selection)
{
    QPointer<ShiftUserPickerDialog> dialog = new ShiftUserPickerDialog(std::move(offered), std::move(selection));
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    const int result = co_await std::move(waiting);
    // The dialog can be gone by the time the wait ends. The `QPointer` is null then, and reading
    // the selection would touch a deleted object.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->selection();
}

// --- department filter --------------------------------------------------------------------

ShiftDepartmentFilterDialog::ShiftDepartmentFilterDialog(QString mode, const QStringList &selected,
                                                         const QList<TimetrackingDepartment> &departments,
                                                         QWidget *parent)
    : QDialog(parent), _mode(std::move(mode)), _selected(selected), _groups(sp::locationGroups(departments)),
      _selectedRadio(new QRadioButton(this)), _radios(new QButtonGroup(this)), _list(new QWidget)
{
    setObjectName(QStringLiteral("shiftDepartmentFilterDialog"));
    setFixedSize(620, 560);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialogTitle(QStringLiteral("Abteilungen filtern"), this));
    auto *all = new QRadioButton(QStringLiteral("Alle"), this);
    all->setObjectName(QStringLiteral("shiftFilterAll"));
    auto *none = new QRadioButton(QStringLiteral("Ohne Abteilung"), this);
    none->setObjectName(QStringLiteral("shiftFilterNone"));
    _selectedRadio->setObjectName(QStringLiteral("shiftFilterSelected"));
    // The order counts: `sync` reads the group's buttons by position, with "Alle" at 0 and "Ohne
    // Abteilung" at 1. A radio added before these two would shift them.
    _radios->addButton(all);
    _radios->addButton(none);
    _radios->addButton(_selectedRadio);
    layout->addWidget(all);
    layout->addWidget(none);
    layout->addWidget(_selectedRadio);
    // The keyboard starts on the first choice, not on "Übernehmen".
    all->setFocus();
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);

    auto *listLayout = new QVBoxLayout(_list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    for (const sp::LocationGroup &group : std::as_const(_groups)) {
        auto *header = new QHBoxLayout;
        auto *key = new QLabel(group.key, _list);
        QFont bold = key->font();
        bold.setBold(true);
        key->setFont(bold);
        header->addWidget(key, 1);
        auto *pickAll = new QPushButton(QStringLiteral("Alle"), _list);
        pickAll->setObjectName(QStringLiteral("shiftFilterGroupAll:") + group.key);
        pickAll->setToolTip(QStringLiteral("Alle Abteilungen auswählen"));
        pickAll->setFlat(true);
        auto *pickNone = new QPushButton(QStringLiteral("Keine"), _list);
        pickNone->setObjectName(QStringLiteral("shiftFilterGroupNone:") + group.key);
        pickNone->setToolTip(QStringLiteral("Alle Abteilungen abwählen"));
        pickNone->setFlat(true);
        pickAll->setEnabled(!group.departments.isEmpty());
        pickNone->setEnabled(!group.departments.isEmpty());
        header->addWidget(pickAll);
        header->addWidget(pickNone);
        listLayout->addLayout(header);
        // The group's ids, trimmed, without blanks or duplicates. The two buttons below each
        // capture a copy, so their handlers do not depend on `_groups`.
        QStringList ids;
        for (const TimetrackingDepartment &d : group.departments)
            if (const QString id = d.id.trimmed(); !id.isEmpty() && !ids.contains(id))
                ids << id;
        // Adds to what is chosen in other groups and skips ids already there, so the number shown
        // by `sync` counts no department twice.
        connect(pickAll, &QPushButton::clicked, this, [this, ids] {
            for (const QString &id : ids)
                if (!_selected.contains(id))
                    _selected << id;
            setMode(QStringLiteral("__selected__"));
        });
        // Takes out this group's ids only. The mode stays on selecting even when nothing is left,
        // so the list remains usable.
        connect(pickNone, &QPushButton::clicked, this, [this, ids] {
            for (const QString &id : ids)
                _selected.removeAll(id);
            setMode(QStringLiteral("__selected__"));
        });
        for (const TimetrackingDepartment &d : group.departments) {
            const QString id = d.id.trimmed();
            const QString name = d.name.trimmed().isEmpty() ? id : d.name.trimmed();
            auto *box = new QCheckBox(withoutMnemonic(name), _list);
            box->setObjectName(QStringLiteral("shiftFilterDepartment:") + id);
            listLayout->addWidget(box);
            // `sync` finds each box through this list and sets it by its id. Two boxes with the
            // same id would therefore always show the same state.
            _boxes.append({id, box});
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
                // Nothing to do when the selection already agrees with the box. This also keeps an
                // id from being appended a second time.
                if (_selected.contains(id) == on)
                    return;
                if (on)
                    _selected << id;
                else
                    _selected.removeAll(id);
                sync();
            });
        }
    }
    listLayout->addStretch(1);
    // Must be installed before the first `sync`, which fetches the effect from `_list` and casts
    // it without a null test. The widget owns the effect.
    auto *effect = new QGraphicsOpacityEffect(_list);
    _list->setGraphicsEffect(effect);
    _list->setObjectName(QStringLiteral("shiftFilterList"));
    layout->addWidget(scrolling(_list, this), 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("shiftFilterCancel"));
    cancel->setFlat(true);
    auto *apply = new QPushButton(QStringLiteral("Übernehmen"), this);
    apply->setObjectName(QStringLiteral("shiftFilterApply"));
    apply->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(apply);
    layout->addLayout(actions);

    // These handlers use `clicked` because it fires for the user only. The `setChecked` calls in
    // `sync` emit `toggled`, which would run the handlers again and clear the selection. "Alle"
    // and "Ohne Abteilung" both drop the chosen ids, so going back to "Abteilungen auswählen"
    // starts from an empty list.
    connect(all, &QRadioButton::clicked, this, [this] {
        _selected.clear();
        setMode(QStringLiteral("__all__"));
    });
    connect(none, &QRadioButton::clicked, this, [this] {
        _selected.clear();
        setMode(QStringLiteral("__none__"));
    });
    connect(_selectedRadio, &QRadioButton::clicked, this, [this] { setMode(QStringLiteral("__selected__")); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    sync();
}

void ShiftDepartmentFilterDialog::setMode(const QString &mode)
{
    _mode = mode;
    sync();
}

// Brings all widgets in line with `_mode` and `_selected`, and changes neither of them.
void ShiftDepartmentFilterDialog::sync()
{
    const bool selecting = _mode == QLatin1String("__selected__");
    const QList<QAbstractButton *> radios = _radios->buttons();
    // The group is exclusive: unchecking its checked radio has no effect, and checking one
    // unchecks the others. The call that passes true therefore settles the state, whichever of the
    // three it is.
    radios.at(0)->setChecked(_mode == QLatin1String("__all__"));
    radios.at(1)->setChecked(_mode == QLatin1String("__none__"));
    _selectedRadio->setChecked(selecting);
    _selectedRadio->setText(_selected.isEmpty() ? QStringLiteral("Abteilungen auswählen")
                                                : QStringLiteral("%1 Abteilungen ausgewählt").arg(_selected.size()));
    for (const auto &[id, box] : std::as_const(_boxes)) {
        // Without the blocker each changed box would emit `toggled` and lead back into this method
        // while the loop is still running.
        const QSignalBlocker quiet(box);
        box->setChecked(_selected.contains(id));
    }
    // Disabling the list disables the boxes and group buttons inside it, so they can be used only
    // in the selecting mode. The opacity makes that visible for the whole list.
    _list->setEnabled(selecting);
    static_cast<QGraphicsOpacityEffect *>(_list->graphicsEffect())->setOpacity(selecting ? 1.0 : 0.55);
}

// --- create and edit ----------------------------------------------------------------------

ShiftFormDialog::ShiftFormDialog(ShiftDialogEnv env, QSet<QString> effectiveUsers, QWidget *parent)
    : QDialog(parent), _env(std::move(env)), _edit(false)
{
    setObjectName(QStringLiteral("shiftCreateDialog"));
    // The users passed in hold only while no department is preset. If the model has a department
    // filter, the new shift starts with that department and all users allowed in it, replacing the
    // passed set.
    _form.selected = std::move(effectiveUsers);
    _form.day = _env.weekStart;
    if (_env.model)
        _form.departmentId = _env.model->departmentIdFilter();
    if (_form.departmentId)
        _form.selected = allowedFor(_form.departmentId);
    // Comes last because `build` creates the fields from the form's texts and ends with a `sync`.
    build();
}

ShiftFormDialog::ShiftFormDialog(ShiftDialogEnv env, sp::ShiftGroup group, QWidget *parent)
    : QDialog(parent), _env(std::move(env)), _edit(true)
{
    setObjectName(QStringLiteral("shiftEditDialog"));
    // The group must hold at least one appointment. Title, notes, department and series are read
    // from the first one and stand for the whole group, while the users are gathered from all of
    // them.
    const auto &first = group.appointments.first();
    _form.title = first.title ? first.title->trimmed() : QStringLiteral("Schicht");
    // The prefix comes off before the text reaches the field, so the user neither sees nor edits
    // it.
    _form.notes = stripTimetrackingShiftNotesPrefix(first.notes.value_or(QString()).trimmed());
    // Blank user ids are skipped, and a user with two appointments in the group appears once, as
    // the target is a set.
    for (const auto &a : group.appointments)
        if (const QString id = a.userId.trimmed(); !id.isEmpty())
            _form.selected.insert(id);
    _form.day = group.start.date();
    // Cut to the minute, the same precision `pickTime` stores: 08:00:30 becomes 08:00.
    _form.startTime = QTime(group.start.time().hour(), group.start.time().minute());
    _form.endTime = QTime(group.end.time().hour(), group.end.time().minute());
    const QString department = first.departmentId.value_or(QString()).trimmed();
    _form.departmentId = department.isEmpty() ? std::nullopt : std::optional(department);
    _target.companyId = _env.companyId;
    _target.seriesId = first.seriesId.value_or(QString()).trimmed();
    _target.appointments = group.appointments;
    // Copied before the narrowing below or the user's own choice can change `_form.selected`, so
    // the save receives both the users at opening and those wanted now.
    _target.initialUsers = _form.selected;
    // A series first has to be loaded, and `loadSeries` then passes `allowedFor` along for the
    // form to apply. A single shift has nothing to wait for and is narrowed to its department at
    // once.
    if (!_target.seriesId.isEmpty())
        _loading = true;
    else if (_form.departmentId)
        _form.narrowTo(allowedFor(_form.departmentId));
    build();
    // Only after `build`: the coroutine ends in `sync`, which uses the widgets, and it may get
    // there without ever suspending.
    if (_loading)
        start(loadSeries(), QStringLiteral("Load shift series"));
}

// The ids that may work in the department, looked up afresh on each call. Without a model the
// lookup runs on an empty department list.
QSet<QString> ShiftFormDialog::allowedFor(const std::optional<QString> &departmentId) const
{
    return sp::allowedUserIdsForDepartment(_env.members, _env.model ? _env.model->departments() : QList<TimetrackingDepartment>{},
                                           departmentId);
}

// False for a new shift, and also when there is no clock to compare with. It judges the start now
// in the form, not the one the shift was opened with: at 12:00 a shift starting at 08:00 today
// counts as past, but not once its day is moved to tomorrow. Each picker calls `sync`, which asks
// again.
bool ShiftFormDialog::isPast() const
{
    return _edit && _env.clock && _form.start() < _env.clock->now();
}

// Hands a coroutine over to run on its own, with the log and a name for it. QCoro starts a
// coroutine as soon as it is called, so the task has already run up to its first wait when it
// arrives here.
void ShiftFormDialog::start(QCoro::Task<> task, const QString &what)
{
    if (_env.log)
        fireAndForget(std::move(task), *_env.log, what);
}

// Makes the widgets for both modes; `_edit` picks the title and the submit button. All fields are
// created first, then connected, and the closing `sync` fills them and hides what does not apply.
void ShiftFormDialog::build()
{
    setMinimumWidth(520 + 48);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialogTitle(_edit ? QStringLiteral("Schicht bearbeiten") : QStringLiteral("Schicht anlegen"), this));
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("shiftFormError"));
    _error->setWordWrap(true);
    paintError(_error);
    layout->addWidget(_error);

    auto *titleLabel = styled(QStringLiteral("Titel"), "inputLabel", this);
    _title = new QLineEdit(_form.title, this);
    _title->setObjectName(QStringLiteral("shiftTitle"));
    titleLabel->setBuddy(_title);
    layout->addWidget(titleLabel);
    layout->addWidget(_title);
    auto *notesLabel = styled(QStringLiteral("Notizen (optional)"), "inputLabel", this);
    _notes = new QPlainTextEdit(_form.notes, this);
    _notes->setObjectName(QStringLiteral("shiftNotes"));
    _notes->setTabChangesFocus(true);
    boundTextLines(_notes, 1, 3);
    layout->addWidget(notesLabel);
    layout->addWidget(_notes);
    auto *departmentLabel = styled(QStringLiteral("Abteilung (optional)"), "inputLabel", this);
    _department = new QComboBox(this);
    _department->setObjectName(QStringLiteral("shiftDepartment"));
    // The empty id stands for no department. The change handler turns it into an empty optional,
    // and `sync` turns an empty optional back into it for the lookup.
    _department->addItem(QStringLiteral("Keine Abteilung"), QString());
    if (_env.model)
        for (const TimetrackingDepartment &d : _env.model->departments())
            _department->addItem(d.name, d.id);
    layout->addWidget(departmentLabel);
    layout->addWidget(_department);

    auto *times = new QHBoxLayout;
    _day = new QPushButton(this);
    _day->setObjectName(QStringLiteral("shiftDay"));
    _startTime = new QPushButton(this);
    _startTime->setObjectName(QStringLiteral("shiftStartTime"));
    _endTime = new QPushButton(this);
    _endTime->setObjectName(QStringLiteral("shiftEndTime"));
    giveIcon(_day, LineIcon::calendarToday);
    giveIcon(_startTime, LineIcon::schedule);
    giveIcon(_endTime, LineIcon::schedule);
    for (QPushButton *button : {_day, _startTime, _endTime}) {
        button->setProperty("styleRole", QStringLiteral("outlined"));
        // In a dialog a push button is auto-default and would take over Enter when it has the
        // focus. Turned off here, so Enter stays with the submit button.
        button->setAutoDefault(false);
    }
    times->addWidget(_day);
    times->addWidget(_startTime);
    times->addWidget(_endTime);
    layout->addLayout(times);
    auto *repeatRow = new QHBoxLayout;
    _endDay = new QPushButton(this);
    _endDay->setObjectName(QStringLiteral("shiftEndDay"));
    _endDay->setProperty("styleRole", QStringLiteral("outlined"));
    _endDay->setAutoDefault(false);
    giveIcon(_endDay, LineIcon::eventRepeat);
    auto *interval = new QWidget(this);
    interval->setFixedWidth(170);
    auto *intervalColumn = new QVBoxLayout(interval);
    intervalColumn->setContentsMargins(0, 0, 0, 0);
    intervalColumn->setSpacing(4);
    auto *intervalLabel = styled(QStringLiteral("Intervall"), "inputLabel", interval);
    intervalLabel->setObjectName(QStringLiteral("shiftIntervalLabel"));
    _interval = new QComboBox(interval);
    _interval->setObjectName(QStringLiteral("shiftInterval"));
    // The item data is the step in days. The handler passes it to the form, and `sync` finds the
    // entry again by it, so the two must use the same numbers.
    _interval->addItem(QStringLiteral("täglich"), 1);
    _interval->addItem(QStringLiteral("wöchentlich"), 7);
    _interval->addItem(QStringLiteral("14 Tage"), 14);
    intervalLabel->setBuddy(_interval);
    intervalColumn->addWidget(intervalLabel);
    intervalColumn->addWidget(_interval);
    repeatRow->addWidget(_endDay, 1, Qt::AlignBottom);
    repeatRow->addWidget(interval);
    layout->addLayout(repeatRow);
    _repeat = new QCheckBox(QStringLiteral("Wiederholen"), this);
    _repeat->setObjectName(QStringLiteral("shiftRepeat"));
    layout->addWidget(_repeat);
    // Label and field share this widget so that `sync` can hide them together while an end day
    // sets the number of shifts.
    _countField = new QWidget(this);
    auto *countColumn = new QVBoxLayout(_countField);
    countColumn->setContentsMargins(0, 0, 0, 0);
    countColumn->setSpacing(4);
    auto *countLabel = styled(QStringLiteral("Anzahl"), "inputLabel", _countField);
    _count = new QLineEdit(_countField);
    _count->setObjectName(QStringLiteral("shiftCount"));
    // Kept as typed: a dropped comma would turn "12,5" into 125 shifts. The save refuses what
    // is no whole number; the form's checks judge the rest.
    countLabel->setBuddy(_count);
    countColumn->addWidget(countLabel);
    countColumn->addWidget(_count);
    layout->addWidget(_countField);
    _countLine = new QLabel(this);
    _countLine->setObjectName(QStringLiteral("shiftCountLine"));
    QFont small = _countLine->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    _countLine->setFont(small);
    layout->addWidget(_countLine);
    auto *users = new QHBoxLayout;
    _usersSummary = new ElidedLabel(this);
    _usersSummary->setObjectName(QStringLiteral("shiftUsersSummary"));
    _pick = new QPushButton(QStringLiteral("Auswählen"), this);
    _pick->setObjectName(QStringLiteral("shiftPickUsers"));
    _pick->setFlat(true);
    _pick->setAutoDefault(false);
    giveIcon(_pick, LineIcon::group);
    users->addWidget(_usersSummary, 1);
    users->addWidget(_pick);
    layout->addLayout(users);
    _loadingSpinner = new Spinner(this, 20);
    _loadingSpinner->setObjectName(QStringLiteral("shiftSeriesLoading"));
    layout->addWidget(_loadingSpinner, 0, Qt::AlignHCenter);
    _pastNote = new QLabel(QStringLiteral("Schichten in der Vergangenheit können nicht bearbeitet werden."), this);
    _pastNote->setObjectName(QStringLiteral("shiftPastNote"));
    _pastNote->setWordWrap(true);
    paintError(_pastNote);
    layout->addWidget(_pastNote);
    _savingSpinner = new Spinner(this, 20);
    _savingSpinner->setObjectName(QStringLiteral("shiftSaving"));
    layout->addWidget(_savingSpinner, 0, Qt::AlignHCenter);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    _cancel->setObjectName(QStringLiteral("shiftFormCancel"));
    _cancel->setFlat(true);
    _submit = new QPushButton(_edit ? QStringLiteral("Speichern") : QStringLiteral("Anlegen"), this);
    _submit->setObjectName(_edit ? QStringLiteral("shiftSave") : QStringLiteral("shiftCreateSubmit"));
    _submit->setDefault(true);
    giveIcon(_submit, _edit ? LineIcon::save : LineIcon::add, true);
    actions->addWidget(_cancel);
    actions->addWidget(_submit);
    layout->addLayout(actions);

    // Title and notes go to the form without a `sync`, as no other widget depends on them.
    connect(_title, &QLineEdit::textChanged, this, [this](const QString &text) { _form.title = text; });
    connect(_notes, &QPlainTextEdit::textChanged, this, [this] { _form.notes = _notes->toPlainText(); });
    connect(_department, &QComboBox::currentIndexChanged, this, [this](int index) {
        // `sync` sets the index too, which emits the same signal. The flag keeps that from being
        // taken for a choice by the user; a negative index means that no entry is current.
        if (_syncing || index < 0)
            return;
        const QString id = _department->itemData(index).toString();
        const std::optional<QString> choice = id.isEmpty() ? std::nullopt : std::optional(id);
        // The form gets the department together with the ids allowed in it, and the following
        // `sync` shows the users it holds afterwards.
        _form.chooseDepartment(choice, allowedFor(choice));
        sync();
    });
    connect(_interval, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (_syncing || index < 0)
            return;
        _form.chooseInterval(_interval->itemData(index).toInt());
        sync();
    });
    connect(_repeat, &QCheckBox::toggled, this, [this](bool on) {
        if (_syncing)
            return;
        _form.repeat = on;
        sync();
    });
    // `textEdited` fires for typing but not for `setText`, so this handler needs no `_syncing`
    // test. Text that is no whole number leaves the last count in place: typing "12,5" sets 1,
    // then 12, and the comma and the 5 change nothing.
    connect(_count, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool whole = false;
        const int value = text.trimmed().toInt(&whole);
        if (!whole)
            return;
        _form.repeatCount = value;
        sync();
    });
    connect(_day, &QPushButton::clicked, this, [this] { start(pickDay(), QStringLiteral("Pick shift day")); });
    connect(_endDay, &QPushButton::clicked, this, [this] { start(pickEndDay(), QStringLiteral("Pick shift end day")); });
    connect(_startTime, &QPushButton::clicked, this, [this] { start(pickTime(true), QStringLiteral("Pick shift start")); });
    connect(_endTime, &QPushButton::clicked, this, [this] { start(pickTime(false), QStringLiteral("Pick shift end")); });
    connect(_pick, &QPushButton::clicked, this, [this] { start(pickUsers(), QStringLiteral("Pick shift users")); });
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_submit, &QPushButton::clicked, this, [this] { start(save(), QStringLiteral("Save shift")); });
    paintIcons(this);
    sync();
}

// "Abbrechen", Esc and the window's close button all come through here, so this one test covers
// them. Disabling the cancel button alone would leave the other two open.
void ShiftFormDialog::reject()
{
    // Nothing closes the dialog while it saves.
    if (!_saving)
        QDialog::reject();
}

// The error colour and the icons are applied in code, so they are applied again when the palette
// or style changes. The null test covers an event that arrives before `build` has made the labels.
void ShiftFormDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        for (QLabel *label : {_error, _pastNote})
            if (label)
                paintError(label);
        paintIcons(this);
    }
}

// Writes the form and the dialog's state to the widgets, never the other way round. `_syncing` is
// set throughout, so the combo boxes and the repeat box can be set without their handlers changing
// the form or calling back in here.
void ShiftFormDialog::sync()
{
    _syncing = true;
    const bool locked = _saving || _loading;
    _error->setVisible(_errorText.has_value());
    _error->setText(_errorText.value_or(QString()));
    // Written only when it differs. While the user types, the form already holds the same text,
    // and setting it again would move the cursor, and in the notes also drop the undo history.
    if (_title->text() != _form.title)
        _title->setText(_form.title);
    if (_notes->toPlainText() != _form.notes)
        _notes->setPlainText(_form.notes);
    // An id that is not in the list shows as "Keine Abteilung". The form keeps its own id in that
    // case, as the handler ignores changes made here.
    const int department = _department->findData(_form.departmentId.value_or(QString()));
    _department->setCurrentIndex(department < 0 ? 0 : department);
    _day->setText(_form.day.toString(QStringLiteral("dd.MM.yyyy")));
    const QLocale locale(QLocale::German, QLocale::Germany);
    _startTime->setText(locale.toString(_form.startTime, QLocale::ShortFormat));
    _endTime->setText(locale.toString(_form.endTime, QLocale::ShortFormat));
    _endDay->setText(_form.endDay ? _form.endDay->toString(QStringLiteral("dd.MM.yyyy"))
                                  : QStringLiteral("Enddatum (optional)"));
    // A step that matches none of the three entries gives -1, which leaves the box without a
    // current entry.
    const int interval = _interval->findData(_form.step());
    _interval->setCurrentIndex(interval);
    _repeat->setChecked(_form.repetitionOn());
    // The count is asked for only when the shift repeats without an end day. With an end day the
    // line below shows the resulting number instead.
    _countField->setVisible(_form.repetitionOn() && !_form.hasRange());
    bool whole = false;
    // A typed text that is no whole number stays as typed for the save to refuse.
    const QString typed = _count->text().trimmed();
    // An empty field gets the form's count, and so does a whole number that differs from it. "05"
    // stays when the count is 5, since the values are equal. An emptied field is filled by the
    // next `sync`, not while the user is still typing.
    if (const int shown = typed.toInt(&whole); typed.isEmpty() || (whole && shown != _form.repeatCount))
        _count->setText(QString::number(_form.repeatCount));
    _countLine->setVisible(_form.hasRange());
    if (_form.hasRange()) {
        const QString until = _form.endDay->toString(QStringLiteral("dd.MM.yyyy"));
        // When editing, the shift itself already exists, so only the additional ones are named. A
        // new shift is part of the count.
        if (_edit)
            _countLine->setText(_form.additional() == 0
                                    ? QStringLiteral("Keine zusätzlichen Schichten (Enddatum ist gleich Startdatum)")
                                    : QStringLiteral("Erstellt zusätzlich %1 Schichten (bis %2)").arg(_form.additional()).arg(until));
        else
            _countLine->setText(QStringLiteral("Erstellt %1 Schichten (bis %2)").arg(_form.count()).arg(until));
    }
    _usersSummary->setFullText(QStringLiteral("Benutzer: ") +
                               sp::userSummary(_form.selected, sp::nameByUserId(_env.members)));
    _loadingSpinner->setVisible(_loading);
    _pastNote->setVisible(isPast());
    _savingSpinner->setVisible(_saving);

    // The casts give the list a single element type, as the fields are of different classes. These
    // seven wait for a running series load as well as for a save, while the controls after them
    // wait for a save only.
    for (QWidget *field : {static_cast<QWidget *>(_title), static_cast<QWidget *>(_notes),
                           static_cast<QWidget *>(_department), static_cast<QWidget *>(_day),
                           static_cast<QWidget *>(_startTime), static_cast<QWidget *>(_endTime),
                           static_cast<QWidget *>(_endDay)})
        field->setEnabled(!locked);
    _interval->setEnabled(!_saving);
    _count->setEnabled(!_saving);
    _pick->setEnabled(!_saving);
    _cancel->setEnabled(!_saving);
    // With an end day the repetition follows from the range, so the box cannot be switched by
    // hand.
    _repeat->setEnabled(!_saving && !_form.hasRange());
    // A past start holds back only edits, as `isPast` is false for a new shift. The other fields
    // stay enabled, so moving the day or the start time can free the button again.
    _submit->setEnabled(!_saving && !isPast() && !(!_edit && _loading));
    _syncing = false;
}

// Fetches the series and applies it to the form. A failure leaves the form as it was opened and
// shows the message; in both cases loading ends and the fields are unlocked.
QCoro::Task<> ShiftFormDialog::loadSeries()
{
    Mounted self(this);
    try {
        auto loading = _env.model->getSeries(_env.companyId, _target.seriesId);
        const ShiftSeriesInfo info = co_await std::move(loading);
        // The dialog may have been closed and deleted during the wait. Nothing of it may be
        // touched before this test, and the catch branch needs the same one.
        if (!self)
            co_return;
        _form.applySeries(info, [this](const std::optional<QString> &id) { return allowedFor(id); });
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _errorText = QString::fromUtf8(error.what());
    }
    _loading = false;
    sync();
}

// Offers only users allowed in the form's department. The answer replaces the selection as a
// whole, and an empty one is accepted: for a new shift `save` then falls back to the default
// users.
QCoro::Task<> ShiftFormDialog::pickUsers()
{
    Mounted self(this);
    const QList<User> offered = sp::pickerUsers(_env.members, allowedFor(_form.departmentId));
    auto picking = ShiftUserPickerDialog::pick(this, offered, _form.selected);
    const std::optional<QSet<QString>> chosen = co_await std::move(picking);
    if (!self || !chosen)
        co_return;
    _form.selected = *chosen;
    sync();
}

QCoro::Task<> ShiftFormDialog::pickDay()
{
    Mounted self(this);
    // The bounds count from the start of the planned week, not from the day in the form: 365 days
    // back and 1095 ahead. Picking several times therefore cannot move the range.
    auto picking = DatePickerDialog::pick(this, _form.day, _env.weekStart.addDays(-365), _env.weekStart.addDays(1095),
                                          QStringLiteral("OK"), QStringLiteral("Abbrechen"));
    const std::optional<QDate> day = co_await std::move(picking);
    if (!self || !day)
        co_return;
    _form.day = *day;
    sync();
}

QCoro::Task<> ShiftFormDialog::pickEndDay()
{
    Mounted self(this);
    // Opens on the end day chosen before, or else on the shift's own day, which is also the
    // earliest day offered. The upper bound is the same as for the shift's day.
    auto picking = DatePickerDialog::pick(this, _form.endDay.value_or(_form.day), _form.day,
                                          _env.weekStart.addDays(1095), QStringLiteral("OK"), QStringLiteral("Abbrechen"));
    const std::optional<QDate> day = co_await std::move(picking);
    if (!self || !day)
        co_return;
    _form.chooseEndDay(*day);
    sync();
}

// Serves both time buttons; `isStart` decides which field is read and written. The seconds are
// dropped, and the two times are not compared here.
QCoro::Task<> ShiftFormDialog::pickTime(bool isStart)
{
    Mounted self(this);
    auto picking = TimePickerDialog::pick(this, isStart ? _form.startTime : _form.endTime, QStringLiteral("OK"),
                                          QStringLiteral("Abbrechen"));
    const std::optional<QTime> time = co_await std::move(picking);
    if (!self || !time)
        co_return;
    (isStart ? _form.startTime : _form.endTime) = QTime(time->hour(), time->minute());
    sync();
}

// Checks the form, saves it and closes the dialog. Each problem is thrown, whether it is found
// here or by the service, so all of them take the one path through the catch: the text is shown,
// the fields are unlocked and the user's input is kept for another try.
QCoro::Task<> ShiftFormDialog::save()
{
    // A second call during a running save ends here and cannot store the shift twice.
    if (_saving)
        co_return;
    Mounted self(this);
    // The old message is cleared before `sync`, so it is gone while the new attempt runs. The same
    // `sync` locks the fields and shows the spinner.
    _errorText.reset();
    _saving = true;
    sync();
    try {
        const QSet<QString> allowed = allowedFor(_form.departmentId);
        // The text is parsed again because the form holds only the last whole number: with "12,5"
        // typed it still says 12, and twelve shifts would be saved without a word. An emptied
        // field has been refilled by the `sync` above and passes. The test applies only while the
        // count is in use.
        bool whole = false;
        (void)_count->text().trimmed().toInt(&whole);
        if (_form.repetitionOn() && !_form.hasRange() && !whole)
            throw TimetrackingFailure(QStringLiteral("Anzahl muss eine ganze Zahl sein."));
        if (_edit) {
            if (const std::optional<QString> problem = sp::checkEdit(_form, allowed))
                throw TimetrackingFailure(*problem);
            auto saving = sp::saveEditedGroup(*_env.model, _target, _form);
            co_await std::move(saving);
        } else {
            // A set has no fixed order, so the ids are sorted to pass the users on in the same
            // order each time.
            QStringList users(_form.selected.cbegin(), _form.selected.cend());
            std::sort(users.begin(), users.end());
            // With nobody chosen the users come from the defaults for the department, which also
            // depend on whether the user is a manager and on their own id. The check follows
            // afterwards, so it covers these users too.
            if (users.isEmpty())
                users = sp::defaultUserIdsForDepartment(_env.manager, _env.ownUserId, _env.members,
                                                        _env.model->departments(), _form.departmentId);
            if (const std::optional<QString> problem = sp::checkCreate(_form, users, allowed))
                throw TimetrackingFailure(*problem);
            auto saving = sp::saveNewShifts(*_env.model, _env.companyId, _form, users);
            co_await std::move(saving);
        }
        // The shift is stored at this point, but the dialog may be gone. Then there is nothing
        // left to close, and no member may be touched.
        if (!self)
            co_return;
        _saving = false;
        accept();
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _errorText = QString::fromUtf8(error.what());
    }
    // Reached only after a failure, as success returns above. Without the reset the fields would
    // stay locked and `reject` would keep the dialog open for good.
    _saving = false;
    sync();
}

} // namespace palvero
