/*
 * Builds the task fields that the dialogs share and the frame around them, with title, message,
 * history pane and button row. The form keeps assignee, priority and both dates in members beside
 * their widgets, so a value survives even when its list has no row for it; the status lives in its
 * list alone. Setters change value and widget together, while choices by the user arrive through
 * `activated` or, for the dates, through an event filter that starts a picker. The owner supplies
 * columns and assignees and may do so again at any time, as the current choice is restored after
 * each rebuild.
 */
#include "views/desktop/plantrail/plantrail_task_form.h"

#include "global/engine_context.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/plantrail/plantrail_board_rules.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace task_form_parts {

using plantrail_ui::text;

// Stacks a label above the field in a new box. Adding the field to the box's layout also moves it
// there from its former parent. The box is returned so that a caller can append to it, as the tags
// row does with its hint.
QWidget *labelled(const QString &label, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(plantrail_ui::fieldLabel(label, box));
    layout->addWidget(field);
    return box;
}

// Finds the first row whose data equals `value`, or -1, which as a current index shows a blank
// list. The validity check matters for an empty `value`: a row without data also converts to an
// empty string, so "" would otherwise match the "Unassigned" row of the assignees.
int indexOfData(const QComboBox *combo, const QString &value)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == value && combo->itemData(i).isValid())
            return i;
    }
    return -1;
}

} // namespace task_form_parts

using namespace task_form_parts;

// Lays the rows out from top to bottom. Status and assignee start without rows until `setColumns`
// and `setAssignees` are called, and the owner adds its own rows at the end through `_tail`.
PlantrailTaskForm::PlantrailTaskForm(EngineContext &context, PlantrailViewModel &viewModel,
                                     QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _status(new QComboBox(this)),
      _title(new QLineEdit(this)), _description(new QPlainTextEdit(this)),
      _priority(new QComboBox(this)), _assignee(new QComboBox(this)),
      _startText(new QLineEdit(this)), _dueText(new QLineEdit(this)),
      _clearStart(new QPushButton(text(context, "plantrail.screen.taskForm.clearStart"), this)),
      _clearDue(new QPushButton(text(context, "plantrail.screen.taskForm.clearDue"), this)),
      _estimate(new QLineEdit(this)), _tags(new QLineEdit(this)), _tail(new QVBoxLayout)
{
    setObjectName(QStringLiteral("plantrailTaskForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(12);
    _status->setObjectName(QStringLiteral("plantrailTaskStatus"));
    // `activated` fires for choices by the user and not for `setCurrentIndex`. With
    // `currentIndexChanged`, each rebuild of the list would be reported as a new status.
    connect(_status, &QComboBox::activated, this, [this] { Q_EMIT statusChanged(); });
    layout->addWidget(labelled(text(context, "plantrail.screen.taskForm.status"), _status, this));
    _title->setObjectName(QStringLiteral("plantrailTaskTitle"));
    layout->addWidget(labelled(text(context, "plantrail.screen.taskForm.title"), _title, this));
    _description->setObjectName(QStringLiteral("plantrailTaskDescription"));
    plantrail_ui::setVisibleLines(_description, 3, 8);
    layout->addWidget(
        labelled(text(context, "plantrail.screen.taskForm.description"), _description, this));

    auto *people = new QHBoxLayout;
    people->setSpacing(12);
    _priority->setObjectName(QStringLiteral("plantrailTaskPriority"));
    for (const QString &priority : plantrail_tasks::kPriorities)
        _priority->addItem(priority, priority);
    // A combo box selects the first row it is given; this takes that back, so a new form has no
    // priority.
    _priority->setCurrentIndex(-1);
    connect(_priority, &QComboBox::activated, this,
            [this](int index) { _priorityValue = _priority->itemData(index).toString(); });
    people->addWidget(labelled(text(context, "plantrail.screen.taskForm.priority"), _priority, this), 1);
    _assignee->setObjectName(QStringLiteral("plantrailTaskAssignee"));
    _assignee->setItemDelegate(plantrail_ui::memberDelegate(_assignee));
    connect(_assignee, &QComboBox::activated, this, [this](int index) {
        // The "Unassigned" row carries no data, so choosing it yields an invalid variant and thus
        // no assignee.
        const QVariant value = _assignee->itemData(index);
        _assigneeId = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    });
    people->addWidget(labelled(text(context, "plantrail.screen.taskForm.assignee"), _assignee, this), 1);
    layout->addLayout(people);

    auto *dates = new QHBoxLayout;
    dates->setSpacing(12);
    const QIcon calendar =
        plantrail_icons::icon(LineIcon::calendarToday, themeColorsOf(this).onSurfaceVariant);
    for (auto [field, name, label] :
         {std::tuple{_startText, "plantrailTaskStart", "plantrail.screen.taskForm.start"},
          std::tuple{_dueText, "plantrailTaskDue", "plantrail.screen.taskForm.due"}}) {
        field->setObjectName(QString::fromLatin1(name));
        // The date fields act as buttons: they take no typing, and the event filter installed
        // below opens the picker on a click.
        field->setReadOnly(true);
        field->addAction(calendar, QLineEdit::TrailingPosition);
        field->setCursor(Qt::PointingHandCursor);
        field->installEventFilter(this);
        dates->addWidget(labelled(text(context, label), field, this), 1);
    }
    layout->addLayout(dates);
    auto *clears = new QHBoxLayout;
    _clearStart->setObjectName(QStringLiteral("plantrailTaskClearStart"));
    _clearDue->setObjectName(QStringLiteral("plantrailTaskClearDue"));
    for (QPushButton *button : {_clearStart, _clearDue}) {
        button->setFlat(true);
        plantrail_icons::setIcon(button, LineIcon::close, plantrail_icons::Ink::primary);
        clears->addWidget(button);
    }
    clears->addStretch(1);
    // Goes through the setter so that the stored date and the shown text are emptied together.
    connect(_clearStart, &QPushButton::clicked, this, [this] { setStart(std::nullopt); });
    connect(_clearDue, &QPushButton::clicked, this, [this] { setDue(std::nullopt); });
    layout->addLayout(clears);

    _estimate->setObjectName(QStringLiteral("plantrailTaskEstimate"));
    // Only advises on-screen keyboards. Other text can still be entered, so whoever reads the
    // field has to parse it.
    _estimate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(labelled(text(context, "plantrail.screen.taskForm.estimate"), _estimate, this));
    _tags->setObjectName(QStringLiteral("plantrailTaskTags"));
    QWidget *tags = labelled(text(context, "plantrail.screen.taskForm.tags"), _tags, this);
    auto *hint = new QLabel(text(context, "plantrail.screen.taskForm.tagsHint"), tags);
    plantrail_ui::setMuted(hint);
    tags->layout()->addWidget(hint);
    layout->addWidget(tags);
    layout->addWidget(plantrail_ui::divider(this));
    _tail->setContentsMargins(0, 0, 0, 0);
    // Placed before the stretch, so rows added later follow the divider directly and the spare
    // height stays below them.
    layout->addLayout(_tail);
    layout->addStretch(1);
}

// Rebuilds the list and keeps the choice by id, not by row. With "c2" chosen and columns c1, c2
// and c3, row 2 is selected again, as row 0 is "Unassigned"; without c2 the list goes blank.
void PlantrailTaskForm::setColumns(const PlantrailMaps &columns)
{
    const QString chosen = status();
    // Asked separately because an empty `status()` may also come from a column with an empty id.
    // When nothing was chosen, -1 must be set again, or the first row added would stay selected.
    const bool wasChosen = _status->currentIndex() >= 0;
    _status->clear();
    _status->addItem(text(_context, "plantrail.unassigned"), plantrail_board::kUnassignedId);
    for (const PlantrailMap &column : columns)
        _status->addItem(column.text("name"), column.text("id"));
    _status->setCurrentIndex(wasChosen ? indexOfData(_status, chosen) : -1);
}

// Needs the columns to be set first; an id without a row leaves the list blank.
void PlantrailTaskForm::setStatus(const QString &id)
{
    _status->setCurrentIndex(indexOfData(_status, id));
}

// Empty when no row is selected, which the create dialog takes as a cue to fall back on its own
// column.
QString PlantrailTaskForm::status() const
{
    return _status->currentIndex() >= 0 ? _status->currentData().toString() : QString();
}

// Replaces the rows and selects the stored assignee again, so members that load late do not undo
// an earlier choice.
void PlantrailTaskForm::setAssignees(const PlantrailMaps &entries)
{
    _assignee->clear();
    // Has to stay row 0 and without data: `setAssignee` selects it by index, and the `activated`
    // handler knows it by the missing data.
    _assignee->addItem(text(_context, "plantrail.unassigned"));
    for (const PlantrailMap &entry : entries) {
        const QString label = plantrail_tasks::userPrimaryLabel(entry);
        const QString email = entry.text("email").trimmed();
        _assignee->addItem(label, entry.trimmedId());
        // The address is stored for the row only if the label is not already that address, so it
        // does not appear twice.
        if (!email.isEmpty() && label != email)
            _assignee->setItemData(_assignee->count() - 1, email, plantrail_ui::kMemberEmailRole);
    }
    setAssignee(_assigneeId);
}

// An id without a row shows a blank list but is still returned by `assignee()`, and it is selected
// once `setAssignees` brings its row.
void PlantrailTaskForm::setAssignee(const std::optional<QString> &id)
{
    _assigneeId = id;
    _assignee->setCurrentIndex(id ? indexOfData(_assignee, *id) : 0);
}

std::optional<QString> PlantrailTaskForm::assignee() const
{
    return _assigneeId;
}

// A priority that is not in the list shows as blank, yet `priority()` still returns it, so an
// unknown value is not dropped merely by being displayed.
void PlantrailTaskForm::setPriority(const std::optional<QString> &priority)
{
    _priorityValue = priority;
    _priority->setCurrentIndex(priority ? indexOfData(_priority, *priority) : -1);
}

std::optional<QString> PlantrailTaskForm::priority() const
{
    return _priorityValue;
}

// `_start` is the value; the field only displays it and is not parsed back, so whatever the format
// leaves out is not lost.
void PlantrailTaskForm::setStart(const std::optional<QDateTime> &value)
{
    _start = value;
    _startText->setText(plantrail_tasks::formatDateTime(value));
}

void PlantrailTaskForm::setDue(const std::optional<QDateTime> &value)
{
    _due = value;
    _dueText->setText(plantrail_tasks::formatDateTime(value));
}

void PlantrailTaskForm::setDatesEnabled(bool enabled)
{
    for (QWidget *widget : {static_cast<QWidget *>(_startText), static_cast<QWidget *>(_dueText),
                            static_cast<QWidget *>(_clearStart), static_cast<QWidget *>(_clearDue)})
        widget->setEnabled(enabled);
}

bool PlantrailTaskForm::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees mouse events before the widget discards them for being disabled, so the
    // enabled state has to be checked here, or the dates could be changed while
    // `setDatesEnabled(false)` holds.
    if ((watched == _startText || watched == _dueText) &&
        event->type() == QEvent::MouseButtonRelease && static_cast<QWidget *>(watched)->isEnabled()) {
        fireAndForget(pick(watched == _startText), _context.log(),
                      QStringLiteral("Plantrail date not picked"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> PlantrailTaskForm::pick(bool start)
{
    // One picker at a time for both dates; further clicks are ignored while it is open.
    if (_picking)
        co_return;
    Mounted mounted(this);
    _picking = true;
    auto picking = plantrail_tasks::pickDateTime(this, _context, start ? _start : _due);
    const std::optional<QDateTime> picked = co_await picking;
    // Checked before `_picking` is written, since the form may have been destroyed while the
    // picker was open.
    if (!mounted)
        co_return;
    // Reset ahead of the check for a cancelled pick, or one cancelled picker would block all later
    // ones.
    _picking = false;
    // Cancelling keeps the old date; removing it is left to the clear buttons.
    if (!picked)
        co_return;
    if (start)
        setStart(picked);
    else
        setDue(picked);
}

// Builds the rows title, message, form area and actions, in this order. The create dialog inserts
// its progress bar by index, so the order is part of what users of the frame rely on.
PlantrailTaskDialogFrame::PlantrailTaskDialogFrame(EngineContext &context, const QString &title,
                                                   QWidget *parent)
    : QWidget(parent), _context(context), _toggle(new QToolButton(this)), _chip(new QLabel(this)),
      _message(new QLabel(this)), _formArea(new QWidget(this)), _scroll(new QScrollArea(_formArea)),
      _history(new QFrame(_formArea)), _historyBox(new QVBoxLayout), _actions(new QHBoxLayout)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("plantrailDialogTitle"));
    plantrail_ui::setBold(heading);
    QFont font = heading->font();
    // Scales the current font instead of setting a fixed size: 10 pt becomes 12 pt. The font is
    // read after `setBold`, so what that changed in it is kept.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    titleRow->addWidget(heading);
    titleRow->addStretch(1);
    _toggle->setObjectName(QStringLiteral("plantrailHistoryToggle"));
    _toggle->setCheckable(true);
    _toggle->setAutoRaise(true);
    plantrail_icons::setIcon(_toggle, PlantrailScreenIcon::history, plantrail_icons::Ink::muted, 20);
    // `toggled` also fires when the button is checked from code, so pane and tooltip follow its
    // state either way.
    connect(_toggle, &QToolButton::toggled, this, [this](bool shown) {
        _history->setVisible(shown);
        syncToggle();
    });
    titleRow->addWidget(_toggle);
    _chip->setObjectName(QStringLiteral("plantrailStatusChip"));
    // Column names are entered by users; as plain text, a name containing markup is shown
    // literally.
    _chip->setTextFormat(Qt::PlainText);
    _chip->setProperty("styleRole", QStringLiteral("chip"));
    _chip->setStyleSheet(QStringLiteral("padding: 4px 12px; border-radius: 12px; border: 1px solid palette(mid);"));
    titleRow->addWidget(_chip);
    layout->addLayout(titleRow);
    _message->setObjectName(QStringLiteral("plantrailDialogError"));
    _message->setWordWrap(true);
    _message->hide();
    layout->addWidget(_message);

    auto *area = new QHBoxLayout(_formArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(16);
    _scroll->setObjectName(QStringLiteral("plantrailTaskFormScroll"));
    // Lets the form follow the width of the view, which shrinks when the history opens.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    area->addWidget(_scroll, 1);
    _history->setObjectName(QStringLiteral("plantrailTaskHistory"));
    // The history has a fixed width and the form gets the rest. In a frame 860 px wide, the
    // margins leave 812, and an open history leaves the form 812 - 16 - 360 = 436.
    _history->setFixedWidth(360);
    auto *historyLayout = new QVBoxLayout(_history);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    auto *historyTitle = new QLabel(text(context, "plantrail.screen.taskForm.history"), _history);
    plantrail_ui::setBold(historyTitle);
    historyLayout->addWidget(historyTitle);
    QFrame *box = plantrail_ui::card(_history);
    box->setObjectName(QStringLiteral("plantrailTaskHistoryBox"));
    auto *boxScroll = new QScrollArea(_history);
    boxScroll->setWidgetResizable(true);
    boxScroll->setFrameShape(QFrame::NoFrame);
    _historyBox->setContentsMargins(12, 12, 12, 12);
    _historyBox->setSpacing(8);
    // `_historyBox` has no parent until now; from here on, rows the owner adds to it land inside
    // the scrolled card.
    box->setLayout(_historyBox);
    boxScroll->setWidget(box);
    historyLayout->addWidget(boxScroll, 1);
    // Matches the unchecked toggle; `toggled` has not fired yet, so the pane must be hidden by
    // hand.
    _history->hide();
    area->addWidget(_history);
    layout->addWidget(_formArea, 1);
    // Comes first, so buttons the owner adds later line up at the right edge.
    _actions->addStretch(1);
    layout->addLayout(_actions);
    // Sets the first tooltip, which otherwise would be missing until the first toggle.
    syncToggle();
}

// An empty text hides the label, so it takes no room in the layout; this is how an old error is
// cleared.
void PlantrailTaskDialogFrame::setMessage(const QString &text)
{
    _message->setText(text);
    _message->setVisible(!text.isEmpty());
    plantrail_ui::setErrorColor(_message);
}

// The tooltip names what the next click does, not the present state.
void PlantrailTaskDialogFrame::syncToggle()
{
    _toggle->setToolTip(text(_context, _toggle->isChecked() ? "plantrail.screen.taskForm.hideHistory"
                                                            : "plantrail.screen.taskForm.showHistory"));
}

} // namespace palvero
