/*
 * Lets the user edit one task in a dialog and go on from there to the full task page. The
 * constructor fills in what the given map holds, the first show starts load(), and fill() then
 * puts the loaded details into the form once. After that sync() is the one place that redraws:
 * view model changes, errors and the steps of each coroutine all lead to it, and it works from the
 * members and the view model alone. save() and revert() hold _saving while they write, which locks
 * the form and is tested by the button handlers. quickEdit() opens the dialog and reads the shared
 * Outcome once it has closed.
 */
#include "views/desktop/plantrail/plantrail_task_dialogs.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_board_rules.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_subtasks_section.h"
#include "views/desktop/plantrail/plantrail_task_form.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace quick_edit_parts {

using mervane_shared::textForm;
using plantrail_board::kUnassignedId;
using plantrail_ui::text;

// Takes the first key whose value is present and stops there, even if that value then trims to
// nothing. Callers list both spellings of a key, such as start_date and startDate, and the earlier
// one wins when both are set. No match gives an empty string.
QString firstText(const Json &map, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        const Json &value = mervane_shared::field(map, key);
        if (!mervane_shared::isNone(value))
            return textForm(value).trimmed();
    }
    return {};
}

// Folds the ways to say "no column" (none, blank text and kUnassignedId) into none, so that save()
// can compare two columns without taking a change of spelling for a move. Any other id comes back
// trimmed: " 7 " gives "7".
std::optional<QString> noneForUnassigned(const std::optional<QString> &id)
{
    const QString trimmed = id.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || trimmed == kUnassignedId)
        return std::nullopt;
    return trimmed;
}

/// The surface at 65 % with a 44 px spinner; it takes every click meant for the form below.
class BusyLayer final : public QWidget {
public:
    explicit BusyLayer(QWidget *parent) : QWidget(parent), _spinner(new Spinner(this, 44))
    {
        setObjectName(QStringLiteral("plantrailQuickEditBusy"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor veil = themeColorsOf(this).surface;
        veil.setAlphaF(0.65f);
        painter.fillRect(rect(), veil);
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The spinner sits in no layout, so it is centred by hand on each resize: at a width of
        // 300 its left edge is (300 - 44) / 2 = 128.
        _spinner->move((width() - 44) / 2, (height() - 44) / 2);
    }
    // An empty handler leaves the event accepted, while the QWidget default would ignore it and
    // pass it on to the parent, here the scroll area. That is why these four overrides must stay
    // although they do nothing.
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}
    void wheelEvent(QWheelEvent *) override {}

private:
    Spinner *_spinner;
};

} // namespace quick_edit_parts

using namespace quick_edit_parts;

// Members are initialised in the order of their declaration, not of this list. _subtasks is built
// from _taskId and _form, and _busyLayer from _frame, so the class has to declare those three
// before the members that use them.
PlantrailTaskQuickEditDialog::PlantrailTaskQuickEditDialog(EngineContext &context,
                                                           PlantrailViewModel &viewModel,
                                                           PlantrailMap task,
                                                           std::shared_ptr<Outcome> outcome,
                                                           QWidget *parent)
    : QDialog(parent), _context(context), _viewModel(viewModel), _task(task),
      _taskId(task.trimmedId()), _outcome(std::move(outcome)),
      _frame(new PlantrailTaskDialogFrame(context, text(context, "plantrail.screen.taskForm.quickEdit"), this)),
      _form(new PlantrailTaskForm(context, viewModel, nullptr)),
      _subtasks(new PlantrailSubtasksSection(context, viewModel, _taskId, true, _form)),
      _busyLayer(new BusyLayer(_frame->formScroll())),
      _close(new QPushButton(text(context, "plantrail.screen.taskForm.close"), this)),
      _openPage(new QPushButton(text(context, "plantrail.screen.taskForm.openFullPage"), this)),
      _save(new QPushButton(text(context, "plantrail.screen.save"), this))
{
    setObjectName(QStringLiteral("plantrailTaskQuickEditDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    // The form was created without a parent; the scroll area takes ownership of it here.
    _frame->formScroll()->setWidget(_form);
    _form->tail()->addWidget(_subtasks);
    // Title and description are the only fields taken from the given map. fill() leaves both
    // alone, so what stands here stays until the user edits it.
    _form->titleField()->setText(task.text("name"));
    _form->descriptionField()->setPlainText(task.text("description"));

    _close->setObjectName(QStringLiteral("plantrailDialogCancel"));
    _close->setFlat(true);
    _openPage->setObjectName(QStringLiteral("plantrailQuickEditOpenPage"));
    _openPage->setFlat(true);
    plantrail_icons::setIcon(_openPage, PlantrailGlyph::openInNew, plantrail_icons::Ink::primary);
    _save->setObjectName(QStringLiteral("plantrailDialogConfirm"));
    plantrail_icons::setIcon(_save, LineIcon::save, plantrail_icons::Ink::onPrimary);
    _frame->actions()->addWidget(_close);
    _frame->actions()->addWidget(_openPage);
    _frame->actions()->addWidget(_save);
    connect(_close, &QPushButton::clicked, this, &QDialog::reject);
    // The flag is set before reject(), because quickEdit() looks at it as soon as the dialog has
    // closed. It lives in the shared Outcome, which does not depend on the dialog still existing.
    connect(_openPage, &QPushButton::clicked, this, [this] {
        _outcome->openFullPage = true;
        reject();
    });
    // save() raises _saving before its first wait, so a second click during a running save ends at
    // this test.
    connect(_save, &QPushButton::clicked, this, [this] {
        if (!_saving)
            fireAndForget(save(), _context.log(), QStringLiteral("Plantrail task not saved"));
    });
    // The pick has to be stored before sync() runs, since sync() writes _targetColumn back into
    // the form and would otherwise put the old status there again.
    connect(_form, &PlantrailTaskForm::statusChanged, this, [this] {
        _targetColumn = _form->status();
        sync();
    });
    // A change in the view model can arrive while the user is typing. sync() does not write the
    // title, description, tags or estimate, so that input survives the redraw.
    connect(&_viewModel, &ChangeNotifier::changed, this, [this] { sync(); });
    _busyLayer->raise();
    sync();
    _form->titleField()->setFocus();
}

void PlantrailTaskQuickEditDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The layer belongs to no layout, so its size has to follow the scroll area by hand, here and
    // in resizeEvent().
    _busyLayer->setGeometry(_frame->formScroll()->rect());
    // A dialog can be shown more than once, for instance after being hidden. The flag keeps the
    // details to one load per dialog.
    if (!_loadStarted) {
        _loadStarted = true;
        fireAndForget(load(), _context.log(), QStringLiteral("Plantrail task details not loaded"));
    }
}

void PlantrailTaskQuickEditDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    _busyLayer->setGeometry(_frame->formScroll()->rect());
}

// A failed load is logged and the flow goes on: _loaded is set in both cases, because sync() would
// otherwise keep the form locked for good. fill() can then still take the column from the task
// map.
QCoro::Task<> PlantrailTaskQuickEditDialog::load()
{
    Mounted mounted(this);
    try {
        co_await _viewModel.loadTaskDetails(_taskId);
    } catch (...) {
        _context.log().warn(QStringLiteral("Plantrail task details not loaded: ") +
                            exceptionReason(std::current_exception()));
    }
    // The dialog may have been destroyed during the wait, and then no member may be touched. The
    // same test follows each wait in save() and revert().
    if (!mounted)
        co_return;
    _loaded = true;
    fill();
    sync();
}

// The view model's details may belong to another task, so the id has to match and a value has to
// be there. A missing id reads as empty and cannot match, since quickEdit() turns away tasks
// without an id.
bool PlantrailTaskQuickEditDialog::detailsHeld() const
{
    return _viewModel.taskDetailsTaskId().value_or(QString()).trimmed() == _taskId &&
           _viewModel.taskDetails().has_value();
}

// The first part copies the details into the form at most once, so it cannot overwrite later
// input. It also notes in the _had members which fields held a value, which save() needs to tell a
// cleared field from one that was never set. The last part runs with or without details and makes
// sure that both column members have a value.
void PlantrailTaskQuickEditDialog::fill()
{
    // Only this opening's own answer fills the form: details held from an earlier opening may
    // be older than the board.
    if (!_filled && detailsHeld()) {
        _filled = true;
        const Json &details = _viewModel.taskDetails()->json();
        const QString priority = firstText(details, {"priority"}).toLower();
        _form->setPriority(priority.isEmpty() ? std::nullopt : std::optional<QString>(priority));
        const QString assignee = firstText(details, {"assigned_to", "assignedTo"});
        _hadAssignee = !assignee.isEmpty();
        _form->setAssignee(_hadAssignee ? std::optional<QString>(assignee) : std::nullopt);
        const QString column = firstText(details, {"column_id", "columnId"});
        // A task without a column gets kUnassignedId rather than none. None is left to mean that
        // the column is not known yet, which the fallback below tests for.
        _targetColumn = column.isEmpty() ? kUnassignedId : column;
        const auto start = plantrail_tasks::parseDate(firstText(details, {"start_date", "startDate"}));
        const auto due = plantrail_tasks::parseDate(firstText(details, {"due_date", "dueDate"}));
        _hadStart = start.has_value();
        _hadDue = due.has_value();
        _form->setStart(start);
        _form->setDue(due);
        const QString estimate = firstText(details, {"estimate_hours", "estimateHours"});
        _hadEstimate = !estimate.isEmpty();
        _form->estimateField()->setText(estimate);
        const Json &tags = mervane_shared::field(details, "tags");
        // Entries that are not objects or have a blank name are skipped, so tags named "a", "" and
        // " b " show as "a, b". save() reads the same text back through parseTags().
        if (tags.is_array()) {
            QStringList names;
            for (const Json &tag : tags) {
                if (!tag.is_object())
                    continue;
                const QString name = textForm(mervane_shared::field(tag, "name")).trimmed();
                if (!name.isEmpty())
                    names << name;
            }
            _form->tagsField()->setText(names.join(QStringLiteral(", ")));
        }
    }
    // Still empty when no details were held, for instance after a failed load. The column then
    // comes from the task map that the dialog was opened with.
    if (!_targetColumn) {
        const QString column = firstText(_task.json(), {"column_id", "columnId"});
        _targetColumn = column.isEmpty() ? kUnassignedId : column;
    }
    // This is the column that save() compares the target with. It is set once here and later
    // follows only a move that succeeded.
    if (!_openingColumn)
        _openingColumn = _targetColumn;
}

// Gives something to show in every case: a blank id becomes the "unassigned" label, and a column
// that is not in the list or has a blank name is shown by its id.
QString PlantrailTaskQuickEditDialog::columnName(const QString &id) const
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return text(_context, "plantrail.unassigned");
    for (const PlantrailMap &column : _viewModel.columns()) {
        if (column.text("id") == trimmed) {
            const QString name = column.text("name");
            return name.trimmed().isEmpty() ? trimmed : name;
        }
    }
    return trimmed;
}

// First and last name with an email give "First Last <email>", and without an email just the name.
// With no name the email stands alone. If all are empty the result is empty, and syncHistory()
// falls back to the user id.
QString PlantrailTaskQuickEditDialog::displayUserFromMap(const PlantrailMap &user)
{
    const QString first = textForm(user.value("firstname", "user_firstname"));
    const QString last = textForm(user.value("lastname", "user_lastname"));
    QStringList parts;
    for (const QString &part : {first, last}) {
        if (!part.trimmed().isEmpty())
            parts << part;
    }
    const QString name = parts.join(u' ');
    const QString email = textForm(user.value("email", "user_email"));
    if (name.isEmpty())
        return email;
    if (!email.isEmpty())
        return name + QStringLiteral(" <") + email + u'>';
    return name;
}

// One known column is enough for the arrow form, as columnName() turns the blank side into the
// "unassigned" label: an empty "from" and a "to" named Doing end in "→ Doing" with that label in
// front. Other events show their raw type, or "event" if they have none. A payload that is not an
// object counts as an empty one, so both ids are blank.
QString PlantrailTaskQuickEditDialog::eventTitle(const PlantrailMap &event) const
{
    const QString type = firstText(event.json(), {"event_type", "type"});
    const Json &payloadValue = event.value("payload");
    const Json payload = payloadValue.is_object() ? payloadValue : Json::object();
    const QString from = textForm(mervane_shared::field(payload, "from_column_id", "fromColumnId"));
    const QString to = textForm(mervane_shared::field(payload, "to_column_id", "toColumnId"));
    if ((type == u"status_changed" || type == u"status_reverted") &&
        (!from.isEmpty() || !to.isEmpty()))
        return text(_context, type == u"status_changed" ? "plantrail.screen.taskForm.statusChip"
                                                        : "plantrail.screen.taskForm.revertChip") +
               columnName(from) + QStringLiteral(" → ") + columnName(to);
    return type.isEmpty() ? QStringLiteral("event") : type;
}

// The message stays through later redraws and hides the view model's own error until save() or
// revert() clears it.
void PlantrailTaskQuickEditDialog::setError(const QString &text)
{
    _error = text;
    sync();
}

// Redraws everything that depends on state and can run at any time, also before the details have
// arrived or in the middle of a save. It must therefore cope with an empty _targetColumn and with
// details of another task.
void PlantrailTaskQuickEditDialog::sync()
{
    // The view model may be loading some other task, which is no reason to lock this dialog, hence
    // the comparison of ids.
    const bool detailsLoading = _viewModel.isTaskDetailsLoading() &&
                                _viewModel.taskDetailsTaskId().value_or(QString()).trimmed() == _taskId;
    // !_loaded covers the time from construction to the first answer, including the moment before
    // load() has begun.
    const bool busy = _saving || detailsLoading || !_loaded;
    _busyLayer->setVisible(busy);
    if (busy)
        _busyLayer->raise();
    _form->priorityField()->setEnabled(!busy);
    _form->assigneeField()->setEnabled(!busy);
    _close->setEnabled(!busy);
    _openPage->setEnabled(!busy);
    _save->setEnabled(!busy);
    // Status and dates are disabled only while saving. During a load the busy layer above them
    // catches the clicks.
    _form->statusField()->setEnabled(!_saving);
    _form->setDatesEnabled(!_saving);

    // The column list may have changed, so the status is set again from _targetColumn after each
    // refill.
    _form->setColumns(_viewModel.columns());
    if (_targetColumn)
        _form->setStatus(*_targetColumn);
    // The assigned user need not be among the space members. With members 3 and 5 and a task
    // assigned to 9, entry 9 is appended from the details so that the field can show it. The list
    // is built anew on each pass, so such an entry is never added twice.
    PlantrailMaps entries = plantrail_tasks::assigneeEntries(_viewModel.spaceMembers());
    if (detailsHeld()) {
        const Json &user = mervane_shared::field(_viewModel.taskDetails()->json(), "assigned_to_user");
        if (user.is_object()) {
            const QString id = textForm(mervane_shared::field(user, "id")).trimmed();
            const bool listed = std::any_of(entries.begin(), entries.end(), [&id](const PlantrailMap &entry) {
                return entry.trimmedId() == id;
            });
            if (!id.isEmpty() && !listed)
                entries.append(PlantrailMap(Json{
                    {"id", id.toStdString()},
                    {"email", textForm(mervane_shared::field(user, "email")).toStdString()},
                    {"firstname", textForm(mervane_shared::field(user, "firstname")).toStdString()},
                    {"lastname", textForm(mervane_shared::field(user, "lastname")).toStdString()}}));
        }
    }
    _form->setAssignees(entries);
    // Before fill() the target is empty, and columnName() then gives the "unassigned" label too.
    const QString target = _targetColumn.value_or(QString());
    _frame->chip()->setText(text(_context, "plantrail.screen.taskForm.statusChip") +
                            (target == kUnassignedId ? text(_context, "plantrail.unassigned")
                                                     : columnName(target)));
    const auto detailsError = _viewModel.taskDetailsError();
    _frame->setMessage(!_error.isEmpty() ? _error : detailsError.value_or(QString()));
    _subtasks->sync();
    syncHistory();
}

// Each sync() ends here, so the cards are rebuilt only when the events differ from those shown.
// The buttons are updated before that test, because _saving can change while the events stay the
// same.
void PlantrailTaskQuickEditDialog::syncHistory()
{
    // A matching id is enough here, so events are shown even if no details value is held.
    const PlantrailMaps events = detailsHeld() || _viewModel.taskDetailsTaskId().value_or(QString()).trimmed() == _taskId
                                     ? _viewModel.taskEvents()
                                     : PlantrailMaps();
    for (QPushButton *button : std::as_const(_revertButtons))
        button->setEnabled(!_saving);
    // With no events the list equals the empty _shownEvents from the start. The count lets that
    // first pass through; it adds the closing stretch, the count becomes 1, and the next pass
    // returns here.
    if (events == _shownEvents && !(_shownEvents.isEmpty() && _frame->historyBox()->count() == 0))
        return;
    _shownEvents = events;
    // These pointers belong to the cards deleted below and must not outlive them, as the next pass
    // would use them.
    _revertButtons.clear();
    QVBoxLayout *box = _frame->historyBox();
    // takeAt() hands over the item but does not delete its widget, so both are deleted. The
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PlantrailMap &event : events) {
        QFrame *card = plantrail_ui::card();
        card->setObjectName(QStringLiteral("plantrailHistoryEvent"));
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(10, 8, 10, 8);
        auto *title = new QLabel(eventTitle(event), card);
        title->setObjectName(QStringLiteral("plantrailHistoryEventTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        plantrail_ui::setBold(title);
        layout->addWidget(title);
        const Json &json = event.json();
        QString actor;
        // The first key with a value ends the search, even if that value is not an object. The
        // actor then stays empty and the user id is used instead.
        for (const char *key : {"actor_user", "actor", "user", "actor_user_details"}) {
            const Json &value = mervane_shared::field(json, key);
            if (!mervane_shared::isNone(value)) {
                if (value.is_object())
                    actor = displayUserFromMap(PlantrailMap(value));
                break;
            }
        }
        if (actor.trimmed().isEmpty())
            actor = textForm(mervane_shared::field(json, "actor_user_id", "user_id"));
        QStringList meta;
        for (const QString &part : {actor, firstText(json, {"created_at", "createdAt"})}) {
            if (!part.trimmed().isEmpty())
                meta << part;
        }
        auto *second = new ElidedLabel(card);
        second->setObjectName(QStringLiteral("plantrailHistoryEventMeta"));
        second->setMaximumLines(2);
        second->setFont(plantrail_ui::smallerFont(second->font()));
        second->setFullText(meta.join(QStringLiteral(" • ")));
        plantrail_ui::setMuted(second);
        layout->addWidget(second);
        const QString type = firstText(json, {"event_type", "type"});
        // revert() passes on the id of the event, so a status change without one gets no button.
        if (type == u"status_changed" && !event.trimmedId().isEmpty()) {
            auto *row = new QHBoxLayout;
            row->addStretch(1);
            auto *revertButton = new QPushButton(text(_context, "plantrail.screen.taskForm.revert"), card);
            revertButton->setObjectName(QStringLiteral("plantrailHistoryRevert"));
            revertButton->setProperty("styleRole", QStringLiteral("outlined"));
            plantrail_icons::setIcon(revertButton, PlantrailScreenIcon::history,
                                     plantrail_icons::Ink::primary);
            revertButton->setEnabled(!_saving);
            // The event is captured as a copy, since the list it comes from is gone by the time of
            // the click.
            connect(revertButton, &QPushButton::clicked, this, [this, event] {
                if (!_saving)
                    fireAndForget(revert(event), _context.log(),
                                  QStringLiteral("Plantrail status not reverted"));
            });
            _revertButtons << revertButton;
            row->addWidget(revertButton);
            layout->addLayout(row);
        }
        box->addWidget(card);
    }
    // Keeps the cards at the top and also makes count() non-zero, which the early return above
    // relies on.
    box->addStretch(1);
}

// Checks the input before anything is sent, then moves the task if its column changed, then saves
// the fields. These are two separate writes: if the second fails, the move stands.
QCoro::Task<> PlantrailTaskQuickEditDialog::save()
{
    const QString title = _form->titleField()->text().trimmed();
    const QString description = _form->descriptionField()->toPlainText().trimmed();
    if (title.isEmpty()) {
        setError(text(_context, "plantrail.screen.taskForm.titleEmpty"));
        co_return;
    }
    // There are two levels: an outer none means that the text cannot be read and stops the save,
    // while the inner optional is the value itself and goes to update() below.
    const auto estimate = plantrail_board::parseEstimate(_form->estimateField()->text());
    if (!estimate) {
        setError(text(_context, "plantrail.screen.taskForm.estimateInvalid"));
        co_return;
    }
    // Without a fill the tags field never received the task's tags, so its text must not be passed
    // on as the tag list. After a fill, empty text becomes an empty list rather than none.
    std::optional<QStringList> tags;
    if (_filled)
        tags = plantrail_board::parseTags(_form->tagsField()->text()).value_or(QStringList());
    const std::optional<QString> target = noneForUnassigned(_targetColumn);
    const std::optional<QString> opening = noneForUnassigned(_openingColumn);
    Mounted mounted(this);
    _saving = true;
    _error.clear();
    sync();
    if (target != opening) {
        bool moved = false;
        try {
            auto moving = _viewModel.moveTaskAndReloadDetails(target, _taskId);
            moved = co_await moving;
        } catch (...) {
            // A transport failure is this dialog's message like a refusal.
            _context.log().warn(QStringLiteral("Plantrail task not moved: ") +
                                exceptionReason(std::current_exception()));
        }
        if (!mounted)
            co_return;
        // A refusal and an exception both arrive here. _saving has to drop before setError(),
        // because the sync() inside it is what unlocks the form.
        if (!moved) {
            _saving = false;
            setError(text(_context, "plantrail.screen.taskForm.moveFailed"));
            co_return;
        }
        // The move is done, so a retry after a failed field save does not send it again.
        _openingColumn = _targetColumn;
    }
    // A field emptied since the fill is cleared on the server; one never set stays out.
    const auto update = [](const auto &value, bool had) {
        using Value = typename std::decay_t<decltype(value)>::value_type;
        if (value)
            return FieldUpdate<Value>(*value);
        return had ? FieldUpdate<Value>::clear() : FieldUpdate<Value>();
    };
    const FieldUpdate<QString> assignee = update(_form->assignee(), _hadAssignee);
    const FieldUpdate<QDateTime> due = update(_form->due(), _hadDue);
    const FieldUpdate<QDateTime> start = update(_form->start(), _hadStart);
    const FieldUpdate<double> hours = update(*estimate, _hadEstimate);
    const FieldUpdate<QString> priority = FieldUpdate<QString>::fromOptional(_form->priority());
    auto saving = _viewModel.saveTaskDetails(assignee, plantrail_ui::noneWhenEmpty(description), due,
                                             hours, title, priority, start, tags, _taskId);
    const bool saved = co_await saving;
    if (!mounted)
        co_return;
    // The reload runs with _saving still raised, so the form stays locked until the view model has
    // the saved state. fill() is not called again, and the text fields keep what the user entered.
    if (saved) {
        co_await _viewModel.loadTaskDetails(_taskId);
        if (!mounted)
            co_return;
        _saving = false;
        sync();
        co_return;
    }
    _saving = false;
    // The view model's own reason comes first; the general text is used only when it gives none.
    setError(_viewModel.taskDetailsError().value_or(text(_context, "plantrail.screen.saveFailed")));
}

// The event is taken by value so that it lives in the coroutine across the waits. A redraw of the
// history may delete the card and the button handler it came from.
QCoro::Task<> PlantrailTaskQuickEditDialog::revert(PlantrailMap event)
{
    Mounted mounted(this);
    auto asking = ConfirmDialog::ask(this, text(_context, "plantrail.screen.taskForm.revertTitle"),
                                     eventTitle(event), text(_context, "plantrail.screen.taskForm.revert"),
                                     text(_context, "plantrail.screen.cancel"));
    const bool confirmed = co_await asking;
    if (!mounted || !confirmed)
        co_return;
    // Set only after the confirmation, so a cancelled question leaves the dialog as it was.
    _saving = true;
    _error.clear();
    sync();
    auto reverting = _viewModel.revertTaskStatusToEvent(event.trimmedId(), _taskId);
    const bool reverted = co_await reverting;
    if (!mounted)
        co_return;
    _saving = false;
    if (!reverted)
        setError(text(_context, "plantrail.screen.taskForm.revertFailed"));
    else
        sync();
}

namespace plantrail_task_dialogs {

// The height is 78 % of the window but at least 420, the width 908 or the window's width less 48.
// A window of 1200 x 900 gives 908 x 702, one of 700 x 500 gives 652 x 420, and no anchor gives
// 908 x 624.
QSize dialogSize(QWidget *anchor)
{
    QWidget *window = anchor ? anchor->window() : nullptr;
    const int height = window ? window->height() : 800;
    // A window narrower than the dialog keeps its margins.
    const int width = window ? std::min(860 + 48, window->width() - 48) : 860 + 48;
    return {width, std::max(420, int(height * 0.78))};
}

// The coroutine keeps its own copy of the task but only references to the context and the view
// model. The anchor and the view model may both go while the dialog is open, so both are tested
// before the full page is opened with them.
QCoro::Task<> quickEdit(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel,
                        PlantrailMap task)
{
    if (task.trimmedId().isEmpty())
        co_return;
    Mounted shown(anchor);
    Mounted<PlantrailViewModel> model(&viewModel);
    auto outcome = std::make_shared<PlantrailTaskQuickEditDialog::Outcome>();
    auto *dialog = new PlantrailTaskQuickEditDialog(context, viewModel, task, outcome);
    dialog->setFixedSize(dialogSize(anchor));
    co_await DialogHost::openAndWait(anchor, dialog);
    if (shown && model && outcome->openFullPage)
        plantrail_tasks::openFullTaskPage(anchor, context, viewModel, task);
}

} // namespace plantrail_task_dialogs
} // namespace palvero
