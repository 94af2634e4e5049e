/*
 * Shows one task as a page: an editable form, subtasks, attachments and comments. Each change
 * notification of the view model runs sync(), which repaints everything from the view model and
 * the page's own fields. The first sync() that finds the task's details copies them into those
 * fields through hydrate(); later ones leave the user's edits alone and refresh the choices and
 * chips in syncForm(). Edits stay in the page until saveAllDetails() validates them, moves the
 * task to its new column, saves the remaining fields and reloads. Coroutines check after a wait
 * that the page still exists.
 */
#include "views/desktop/plantrail/plantrail_task_page.h"

#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/elided_label.h"
#include "toolkit/flow_layout.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/time_picker_dialog.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_attachments_section.h"
#include "views/desktop/plantrail/plantrail_line_icons.h"
#include "views/desktop/plantrail/plantrail_mention_highlighter.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_subtasks_section.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

using namespace plantrail_page;

// The same four values, in the same order, stand in the task helpers header; a change has to be
// made in both places. syncForm() uses them both as label and as stored value.
const QStringList kPriorities = {QStringLiteral("low"), QStringLiteral("normal"),
                                 QStringLiteral("high"), QStringLiteral("urgent")};

// A null value gives an empty string. Inside the page class the member text(), which looks up
// translations, hides this function, so the methods call it as palvero::text().
QString text(const PlantrailMap &map, std::string_view key, std::string_view fallback)
{
    const Json &value = map.value(key, fallback);
    return value.is_null() ? QString() : mervane_shared::textForm(value);
}

/// The tag names the chips in `layout` stand for, in order.
QStringList taskTagChipNames(const QLayout *layout)
{
    // Compares by the "tagName" property and not by the visible text, because a suggestion button
    // shows an altered label. Layout items without a widget are skipped.
    QStringList names;
    for (int i = 0; i < layout->count(); ++i)
        if (const QWidget *chip = layout->itemAt(i)->widget())
            names << chip->property("tagName").toString();
    return names;
}

// A card no wider than the page allows, centred in the scroll area.
class CardHost final : public QWidget {
public:
    CardHost(QWidget *card, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->addStretch(1);
        // With stretches of 1, 100 and 1 the card takes nearly the whole width of a narrow window.
        // Once it reaches its maximum width, the two outer stretches share the surplus equally and
        // keep it centred.
        layout->addWidget(card, 100);
        layout->addStretch(1);
        card->setMaximumWidth(PlantrailTaskPage::kMaxCardWidth);
    }
};

} // namespace

// The "plantrail." prefix is added here, so callers pass the rest: "task.name" looks up
// "plantrail.task.name".
QString PlantrailTaskPage::text(const char *key) const
{
    return _context.moduleText(QStringLiteral("plantrail.") + QLatin1String(key));
}

// Builds all widgets first, then the connections, then runs sync() once and schedules the load.
// sync() touches nearly every widget made here, so a new widget it uses must be created before
// that first call. The two delays are parameters: one holds back tag suggestion queries, the other
// is handed on to the subtasks section.
PlantrailTaskPage::PlantrailTaskPage(EngineContext &context, PlantrailViewModel &viewModel,
                                     QString taskId, QString taskName, QWidget *parent,
                                     std::chrono::milliseconds tagSuggestDelay,
                                     std::chrono::milliseconds renameDelay)
    : QWidget(parent), _context(context), _viewModel(viewModel), _taskId(std::move(taskId)),
      _taskName(std::move(taskName)), _tagSuggestDelay(tagSuggestDelay), _renameDelay(renameDelay)
{
    setObjectName(QStringLiteral("PlantrailTaskPage"));

    // Title bar.
    _back = new QToolButton(this);
    _back->setObjectName(QStringLiteral("plantrailTaskBack"));
    _back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    _title = new ElidedLabel(this);
    _title->setObjectName(QStringLiteral("plantrailTaskTitle"));
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    _title->setFont(titleFont);
    // Ignoring the size hint keeps a long task name from forcing a minimum width on the page.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *bar = new QHBoxLayout;
    bar->addWidget(_back);
    bar->addWidget(_title, 1);
    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("plantrailTaskProgress"));
    // An empty range makes the bar a busy indicator, since the load reports no percentage.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("plantrailTaskError"));
    _error->setWordWrap(true);

    // The card.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("plantrailTaskCard"));
    card->setProperty("styleRole", QStringLiteral("card"));
    auto *cardLayout = new QVBoxLayout(card);
    _detailsLabel = new QLabel(card);
    QFont bold = _detailsLabel->font();
    bold.setBold(true);
    _detailsLabel->setFont(bold);
    _statusPill = new QLabel(card);
    _statusPill->setObjectName(QStringLiteral("plantrailTaskStatusPill"));
    _save = new QPushButton(card);
    _save->setObjectName(QStringLiteral("plantrailTaskSave"));
    _save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    _saveSpinner = new Spinner(card, 16);
    auto *header = new QHBoxLayout;
    header->addWidget(_detailsLabel);
    header->addWidget(_statusPill, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(_saveSpinner);
    header->addWidget(_save);
    cardLayout->addLayout(header);
    _loadingLabel = new QLabel(card);
    _loadingLabel->setObjectName(QStringLiteral("plantrailTaskLoading"));
    cardLayout->addWidget(_loadingLabel);

    // The form.
    _form = new QWidget(card);
    _form->setObjectName(QStringLiteral("plantrailTaskForm"));
    auto *form = new QGridLayout(_form);
    form->setContentsMargins(0, 0, 0, 0);
    _status = new QComboBox(_form);
    _status->setObjectName(QStringLiteral("taskStatus"));
    _name = new QLineEdit(_form);
    _name->setObjectName(QStringLiteral("taskName"));
    _description = new QPlainTextEdit(_form);
    // Tab moves on to the next field instead of inserting a tab character; the comment composer
    // does the same.
    _description->setTabChangesFocus(true);
    _description->setObjectName(QStringLiteral("taskDescription"));
    plantrail_ui::setVisibleLines(_description, 3, 8);
    _priorityBox = new QComboBox(_form);
    _priorityBox->setObjectName(QStringLiteral("taskPriority"));
    _assignee = new QComboBox(_form);
    _assignee->setObjectName(QStringLiteral("taskAssignee"));
    _assignee->setItemDelegate(plantrail_ui::memberDelegate(_assignee));
    _start = new QLineEdit(_form);
    _start->setObjectName(QStringLiteral("taskStart"));
    _due = new QLineEdit(_form);
    _due->setObjectName(QStringLiteral("taskDue"));
    // Both date fields are read-only and change through the picker or the clear buttons, so their
    // text always stems from _startDate and _dueDate. A click in the field arrives through
    // eventFilter(), a click on the trailing icon through the action.
    for (QLineEdit *field : {_start, _due}) {
        field->setReadOnly(true);
        field->setCursor(Qt::PointingHandCursor);
        field->installEventFilter(this);
        // The icon stays empty here; sync() draws it in the current theme's colour.
        QAction *pick = field->addAction(QIcon(), QLineEdit::TrailingPosition);
        (field == _start ? _pickStart : _pickDue) = pick;
        // The lambda captures this flag by value, as the loop variable no longer exists when the
        // action fires.
        const bool start = field == _start;
        connect(pick, &QAction::triggered, this, [this, start] {
            fireAndForget(pickDateTime(start), _context.log(),
                          QStringLiteral("Plantrail date not picked"));
        });
    }
    _clearStart = new QPushButton(_form);
    _clearStart->setObjectName(QStringLiteral("taskClearStart"));
    _clearStart->setFlat(true);
    _clearStart->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    _clearDue = new QPushButton(_form);
    _clearDue->setObjectName(QStringLiteral("taskClearDue"));
    _clearDue->setFlat(true);
    _clearDue->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    _estimate = new QLineEdit(_form);
    _estimate->setObjectName(QStringLiteral("taskEstimate"));
    // This is a hint for on-screen keyboards and restricts nothing; the text is checked by
    // parseEstimate() when saving.
    _estimate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _tags = new QLineEdit(_form);
    _tags->setObjectName(QStringLiteral("taskTags"));
    _tags->setPlaceholderText(QStringLiteral("bug, backend, urgent"));
    _tagsSpinner = new Spinner(_form, 14);
    _tagsIcon = new QLabel(_form);
    _tagsIcon->setObjectName(QStringLiteral("taskTagsIcon"));

    _storedTags = new QWidget(_form);
    _storedTags->setObjectName(QStringLiteral("taskStoredTags"));
    new FlowLayout(_storedTags, 6, 6);
    _storedTags->layout()->setContentsMargins(0, 0, 0, 0);
    _suggestionsLabel = new QLabel(_form);
    _suggestions = new QWidget(_form);
    _suggestions->setObjectName(QStringLiteral("taskTagSuggestions"));
    new FlowLayout(_suggestions, 6, 6);
    _suggestions->layout()->setContentsMargins(0, 0, 0, 0);

    int row = 0;
    // Puts the label in the current row and the field in the row below, so each group is followed
    // by row += 2. Status takes rows 0 and 1, name 2 and 3, description 4 and 5. Priority and
    // assignee share rows 6 and 7 because row advances after the second call. Single-row items
    // further down use row++ instead.
    auto addField = [&](const char *key, QWidget *field, int column, int span) {
        auto *label = plantrail_ui::fieldLabel(text(key), _form);
        label->setObjectName(QStringLiteral("label_") + QLatin1String(key));
        form->addWidget(label, row, column, 1, span);
        form->addWidget(field, row + 1, column, 1, span);
    };
    addField("task.status", _status, 0, 2);
    row += 2;
    addField("task.name", _name, 0, 2);
    row += 2;
    addField("task.description", _description, 0, 2);
    row += 2;
    addField("task.priority", _priorityBox, 0, 1);
    addField("task.assignee", _assignee, 1, 1);
    row += 2;
    addField("task.start", _start, 0, 1);
    addField("task.due", _due, 1, 1);
    row += 2;
    auto *clears = new QHBoxLayout;
    clears->addWidget(_clearStart);
    clears->addWidget(_clearDue);
    clears->addStretch(1);
    form->addLayout(clears, row++, 0, 1, 2);
    addField("task.estimate", _estimate, 0, 2);
    row += 2;
    auto *tagsRow = new QHBoxLayout;
    tagsRow->addWidget(_tags, 1);
    tagsRow->addWidget(_tagsSpinner);
    tagsRow->addWidget(_tagsIcon);
    form->addWidget(plantrail_ui::fieldLabel(QStringLiteral("Tags"), _form), row++, 0, 1, 2);
    form->addLayout(tagsRow, row++, 0, 1, 2);
    auto *tagsHint = plantrail_ui::fieldLabel(text("task.tagsHint"), _form);
    tagsHint->setObjectName(QStringLiteral("taskTagsHint"));
    form->addWidget(tagsHint, row++, 0, 1, 2);
    form->addWidget(_storedTags, row++, 0, 1, 2);
    form->addWidget(_suggestionsLabel, row++, 0, 1, 2);
    form->addWidget(_suggestions, row++, 0, 1, 2);
    cardLayout->addWidget(_form);

    _sectionsHost = new QWidget(card);
    _sectionsHost->setObjectName(QStringLiteral("plantrailTaskSections"));
    auto *sections = new QVBoxLayout(_sectionsHost);
    sections->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(_sectionsHost);

    // Comments.
    auto *commentsDivider = new QFrame(card);
    commentsDivider->setFrameShape(QFrame::HLine);
    cardLayout->addWidget(commentsDivider);
    _commentsSpinnerLabel = new QLabel(card);
    _commentsSpinnerLabel->setFont(bold);
    _commentsSpinner = new Spinner(card, 14);
    auto *commentsHeader = new QHBoxLayout;
    commentsHeader->addWidget(_commentsSpinnerLabel);
    commentsHeader->addWidget(_commentsSpinner);
    commentsHeader->addStretch(1);
    cardLayout->addLayout(commentsHeader);
    _commentsError = new QLabel(card);
    _commentsError->setObjectName(QStringLiteral("commentsError"));
    _commentsError->setWordWrap(true);
    cardLayout->addWidget(_commentsError);
    _commentsList = new QWidget(card);
    _commentsList->setObjectName(QStringLiteral("commentsList"));
    new QVBoxLayout(_commentsList);
    _commentsList->layout()->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(_commentsList);
    _candidates = new QFrame(card);
    _candidates->setObjectName(QStringLiteral("mentionCandidates"));
    _candidates->setFrameShape(QFrame::StyledPanel);
    new QVBoxLayout(_candidates);
    _candidates->layout()->setContentsMargins(4, 4, 4, 4);
    _candidates->layout()->setSpacing(0);
    cardLayout->addWidget(_candidates);
    _comment = new QPlainTextEdit(card);
    _comment->setTabChangesFocus(true);
    _comment->setObjectName(QStringLiteral("commentComposer"));
    plantrail_ui::growWithLines(_comment, 1, 4);
    // The highlighter keeps the colour it is given, so changeEvent() has to pass it the new one
    // after a theme switch.
    _highlighter = new PlantrailMentionHighlighter(_comment->document(),
                                                   themeColorsOf(this).primary);
    _send = new QPushButton(card);
    _send->setObjectName(QStringLiteral("commentSend"));
    _send->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    _sendSpinner = new Spinner(card, 16);
    auto *composer = new QHBoxLayout;
    composer->addWidget(_comment, 1);
    composer->addWidget(_sendSpinner);
    composer->addWidget(_send, 0, Qt::AlignBottom);
    cardLayout->addLayout(composer);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("plantrailTaskScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new CardHost(card, scroll));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(_progress);
    layout->addWidget(_error);
    layout->addWidget(scroll, 1);

    _tagSuggestTimer = new QTimer(this);
    // Each keystroke restarts the single-shot timer, so a query goes out once typing pauses for
    // the delay. The timeout reads _pendingTagQuery at that moment and therefore asks for the
    // latest token.
    _tagSuggestTimer->setSingleShot(true);
    connect(_tagSuggestTimer, &QTimer::timeout, this, [this] {
        fireAndForget(_viewModel.loadTagSuggestions(_pendingTagQuery), _context.log(),
                      QStringLiteral("Plantrail tag suggestions not loaded"));
    });

    connect(_back, &QToolButton::clicked, this, &PlantrailTaskPage::backRequested);
    connect(_save, &QPushButton::clicked, this, [this] {
        fireAndForget(saveAllDetails(), _context.log(),
                      QStringLiteral("Plantrail task not saved"));
    });
    // activated fires for the user's choice and not for setCurrentIndex(), so refilling the boxes
    // in syncForm() does not write back into the page's fields. sync() is called here because the
    // status pill shows the chosen column.
    connect(_status, &QComboBox::activated, this, [this](int index) {
        _columnId = _status->itemData(index).toString();
        sync();
    });
    connect(_priorityBox, &QComboBox::activated, this, [this](int index) {
        // The first entry carries an empty string, which stands for no priority and is stored as
        // nullopt. The assignee box works the same way.
        const QString value = _priorityBox->itemData(index).toString();
        _priority = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    });
    connect(_assignee, &QComboBox::activated, this, [this](int index) {
        const QString value = _assignee->itemData(index).toString();
        _assignedTo = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    });
    // Clearing changes the page alone; the server learns of it with the next save, where _hadStart
    // tells that a value has to be removed.
    connect(_clearStart, &QPushButton::clicked, this, [this] {
        _startDate.reset();
        _start->clear();
    });
    connect(_clearDue, &QPushButton::clicked, this, [this] {
        _dueDate.reset();
        _due->clear();
    });
    // textEdited is raised by typing and not by setText(), so filling the field in hydrate() or
    // inserting a suggestion starts no query.
    connect(_tags, &QLineEdit::textEdited, this, &PlantrailTaskPage::onTagsChanged);
    // Typing a character changes both the text and the caret, so the handler can run twice for one
    // keystroke and has to give the same result each time.
    connect(_comment, &QPlainTextEdit::textChanged, this, &PlantrailTaskPage::onCommentChanged);
    connect(_comment, &QPlainTextEdit::cursorPositionChanged, this,
            &PlantrailTaskPage::onCommentChanged);
    connect(_send, &QPushButton::clicked, this, [this] {
        fireAndForget(sendComment(), _context.log(),
                      QStringLiteral("Plantrail comment not sent"));
    });
    // Notifications about anything in the view model end up here, also while the user is typing.
    // sync() must therefore stay repeatable and keep unsaved input.
    connect(&_viewModel, &ChangeNotifier::changed, this, &PlantrailTaskPage::sync);

    // A palette change can reach changeEvent() before the widgets exist; this flag holds back its
    // refresh until they do.
    _built = true;
    sync();
    // After the first frame: the page shows at once and fills when the details arrive.
    QTimer::singleShot(0, this, [this] {
        // The values are parameters and not captures, so they live in the coroutine frame after
        // the temporary lambda is gone. The QPointer notices a page closed during the load, and
        // the members are then not fetched. The timer itself is tied to the page and does not fire
        // once the page is destroyed.
        fireAndForget(
            [](QPointer<PlantrailTaskPage> page, PlantrailViewModel &model,
               QString taskId) -> QCoro::Task<> {
                co_await model.loadTaskDetails(taskId);
                if (page)
                    co_await model.refreshSpaceMembers(false);
            }(this, _viewModel, _taskId),
            _context.log(), QStringLiteral("Plantrail task not loaded"));
    });
}

// The child widgets are deleted later, by the QWidget destructor, when this class's own members
// are already gone. Disconnecting first keeps a notification raised in that phase from calling
// sync() on the remains.
PlantrailTaskPage::~PlantrailTaskPage()
{
    _tagSuggestTimer->stop();
    disconnect(&_viewModel, nullptr, this, nullptr);
}

// The view model's details may belong to another task. Those count as absent, so the page shows
// its loading state instead of foreign data. Code that dereferences taskDetails() relies on this
// check.
bool PlantrailTaskPage::detailsPresent() const
{
    return _viewModel.taskDetailsTaskId() == _taskId && _viewModel.taskDetails().has_value();
}

void PlantrailTaskPage::sync()
{
    const bool present = detailsPresent();
    // Happens once per page and before the rest, since the pill and syncForm() read the fields it
    // fills. Repeating it on each notification would overwrite what the user has typed.
    if (present && !_hydrated)
        hydrate(*_viewModel.taskDetails());

    // Until the details arrive, the name given to the constructor is shown. After that the loaded
    // name counts, and a blank one reads "Task".
    QString title = present ? _viewModel.taskDetails()->text("name").trimmed() : _taskName.trimmed();
    if (title.isEmpty())
        title = QStringLiteral("Task");
    _title->setFullText(title);
    _back->setToolTip(text("back"));
    _progress->setVisible(_viewModel.isTaskDetailsLoading());
    const QString error = _viewModel.taskDetailsError().value_or(QString());
    _error->setText(error);
    _error->setVisible(_viewModel.taskDetailsError().has_value());
    // Colours and icons are set on each pass, not once in the constructor, so that a sync() after
    // a theme switch is enough to renew them.
    plantrail_ui::setErrorColor(_error);
    plantrail_ui::setPill(_statusPill);
    const QColor muted = themeColorsOf(this).onSurfaceVariant;
    _pickStart->setIcon(plantrailLineIcon(PlantrailGlyph::calendar, muted));
    _pickDue->setIcon(plantrailLineIcon(PlantrailGlyph::calendar, muted));
    _tagsIcon->setPixmap(plantrailLineIcon(PlantrailGlyph::tag, muted, 16).pixmap(16, 16));

    _detailsLabel->setText(QStringLiteral("Details"));
    // Shows the column chosen in the form, which may not be saved yet.
    _statusPill->setText(QStringLiteral("Status: ") +
                         columnName(_columnId.value_or(QString()), _viewModel.columns(),
                                    text("unassigned")));
    _save->setText(text("save"));
    _save->setVisible(!_saving);
    _saveSpinner->setVisible(_saving);
    // Saving is blocked while the details are absent, while a save is running and while a comment
    // is being sent.
    _save->setEnabled(present && !_saving && !_sendingComment);
    _loadingLabel->setText(text("loading"));
    _loadingLabel->setVisible(!present);
    _form->setVisible(present);
    _sectionsHost->setVisible(present);
    if (present)
        syncForm(*_viewModel.taskDetails());
    // Locks the fields for the whole save. saveAllDetails() reads some of them again after its
    // first wait and relies on their not having changed.
    _form->setEnabled(!_saving);

    // The sections are built afresh each time the form comes back after a reload.
    if (present && !_sectionsShown)
        rebuildSections();
    // Turning false while the details are absent is what triggers the rebuild when they return.
    _sectionsShown = present;
    if (_subtasks)
        _subtasks->sync();
    if (_attachments)
        _attachments->sync();
    syncComments();
}

// Clearing the layout deletes the previous sections, so both pointers are set to new objects in
// the same call, before sync() uses them again.
void PlantrailTaskPage::rebuildSections()
{
    QLayout *layout = _sectionsHost->layout();
    plantrail_ui::clearLayout(layout);
    auto divider = [this] {
        auto *line = new QFrame(_sectionsHost);
        line->setFrameShape(QFrame::HLine);
        return line;
    };
    layout->addWidget(divider());
    _subtasks = new PlantrailSubtasksSection(_context, _viewModel, _taskId, false, _sectionsHost,
                                             _renameDelay);
    layout->addWidget(_subtasks);
    layout->addWidget(divider());
    _attachments = new PlantrailAttachmentsSection(_context, _viewModel, _taskId, _sectionsHost);
    layout->addWidget(_attachments);
}

// Copies the loaded details into the page's fields and input widgets and remembers which of them
// held a value. Keys are looked up in snake case with the camel case spelling as alternative.
void PlantrailTaskPage::hydrate(const PlantrailMap &details)
{
    _hydrated = true;
    _name->setText(details.text("name").trimmed());
    _description->setPlainText(palvero::text(details, "description", "description"));
    // Lower case makes a stored "High" match the entry "high" in the priority box.
    const QString priority = palvero::text(details, "priority", "priority").trimmed().toLower();
    _priority = priority.isEmpty() ? std::nullopt : std::optional<QString>(priority);
    const QString assignee = palvero::text(details, "assigned_to", "assignedTo").trimmed();
    _assignedTo = assignee.isEmpty() ? std::nullopt : std::optional<QString>(assignee);
    QString column = palvero::text(details, "column_id", "columnId").trimmed();
    // A task without a column gets the pseudo id, which is the data of the first entry in the
    // status box.
    if (column.isEmpty())
        column = kUnassignedColumn;
    _columnId = column;
    // Keeps the server's column apart from the chosen one; saveAllDetails() compares the two to
    // decide whether the task has to be moved.
    _savedColumnId = column;
    _startDate = tryParseDate(palvero::text(details, "start_date", "startDate"));
    _dueDate = tryParseDate(palvero::text(details, "due_date", "dueDate"));
    _start->setText(formatDateTime(_startDate));
    _due->setText(formatDateTime(_dueDate));
    _estimate->setText(palvero::text(details, "estimate_hours", "estimateHours").trimmed());
    // A value that is not an array gives no tags, and entries that are not objects or have a blank
    // name are skipped. Tags named bug and backend fill the field with "bug, backend".
    const Json &tags = details.value("tags");
    QStringList names;
    if (tags.is_array())
        for (const Json &tag : tags)
            if (tag.is_object()) {
                const QString name = PlantrailMap(tag).text("name").trimmed();
                if (!name.isEmpty())
                    names << name;
            }
    _tags->setText(names.join(QStringLiteral(", ")));
    // These flags let a save tell an emptied field from one that was empty all along. A stored
    // date that could not be parsed counts as not held, so saving the form untouched leaves it as
    // it is on the server.
    _hadPriority = _priority.has_value();
    _hadAssignee = _assignedTo.has_value();
    _hadStart = _startDate.has_value();
    _hadDue = _dueDate.has_value();
    _hadEstimate = !_estimate->text().isEmpty();
}

// Refills the boxes from the view model and selects again by the page's own fields. The text
// inputs for name, description, estimate and tags are left alone, so a notification in the middle
// of typing loses nothing.
void PlantrailTaskPage::syncForm(const PlantrailMap &details)
{
    {
        // Clearing and refilling moves the current index several times; the blocker keeps these
        // steps from being announced as changes.
        const QSignalBlocker blocker(_status);
        _status->clear();
        _status->addItem(text("unassigned"), kUnassignedColumn);
        for (const PlantrailMap &column : _viewModel.columns())
            _status->addItem(column.text("name"), column.trimmedId());
        const QString current = _columnId.value_or(kUnassignedColumn);
        int index = _status->findData(current);
        if (index < 0) {
            // A column the space no longer lists: shown by its id so the choice stays visible.
            _status->addItem(columnName(current, _viewModel.columns(), text("unassigned")), current);
            index = _status->count() - 1;
        }
        _status->setCurrentIndex(index);
    }
    {
        const QSignalBlocker blocker(_priorityBox);
        _priorityBox->clear();
        _priorityBox->addItem(QString(), QString());
        for (const QString &priority : kPriorities)
            _priorityBox->addItem(priority, priority);
        // No priority is looked up as an empty string and finds the first entry. A value outside
        // the known four, say "blocker", gets an entry of its own, so it stays visible and is not
        // lost on saving.
        const QString current = _priority.value_or(QString()).trimmed();
        int index = _priorityBox->findData(current);
        if (index < 0) {
            _priorityBox->addItem(current, current);
            index = _priorityBox->count() - 1;
        }
        _priorityBox->setCurrentIndex(index);
    }
    {
        const QSignalBlocker blocker(_assignee);
        _assignee->clear();
        _assignee->addItem(text("unassigned"), QString());
        for (const Member &member : assigneeList(_viewModel.spaceMembers(), details)) {
            const QString name = member.name();
            // A member without a name is listed by e-mail. With a name, the e-mail goes into a
            // separate role, so the item's own text stays the name.
            _assignee->addItem(name.isEmpty() ? member.email : name, member.id);
            if (!name.isEmpty() && !member.email.isEmpty())
                _assignee->setItemData(_assignee->count() - 1, member.email, plantrail_ui::kMemberEmailRole);
        }
        // An assignee who is not in the list shows as "Unassigned", but _assignedTo keeps the id.
        // Saving without touching the box therefore does not remove the assignment.
        const int index = _assignee->findData(_assignedTo.value_or(QString()).trimmed());
        _assignee->setCurrentIndex(index < 0 ? 0 : index);
    }
    _clearStart->setText(text("task.clearStart"));
    _clearDue->setText(text("task.clearDue"));
    _tagsSpinner->setVisible(_viewModel.isTagSuggestionsLoading());
    _tagsIcon->setVisible(!_viewModel.isTagSuggestionsLoading());

    // These chips show the tags in the loaded details, not the text being edited, so they follow
    // an edit after the save has reloaded the task.
    QStringList stored;
    const Json &tags = details.value("tags");
    if (tags.is_array())
        for (const Json &tag : tags)
            if (tag.is_object()) {
                const QString name = PlantrailMap(tag).text("name").trimmed();
                if (!name.isEmpty())
                    stored << name;
            }
    // Chips are built anew only when their names change: a notify about anything else, such as
    // a section's load landing, must not delete a chip under the pointer.
    if (taskTagChipNames(_storedTags->layout()) != stored) {
        plantrail_ui::clearLayout(_storedTags->layout());
        for (const QString &name : std::as_const(stored)) {
            auto *chip = new QLabel(name, _storedTags);
            chip->setObjectName(QStringLiteral("taskTagChip"));
            chip->setProperty("tagName", name);
            _storedTags->layout()->addWidget(chip);
        }
    }
    // Runs for kept chips as well as new ones, because their colours have to follow the theme even
    // when the names are unchanged.
    for (QLabel *chip : _storedTags->findChildren<QLabel *>(QStringLiteral("taskTagChip")))
        plantrail_ui::setPill(chip);
    _storedTags->setVisible(!stored.isEmpty());

    QStringList suggested;
    for (const PlantrailMap &suggestion : _viewModel.tagSuggestions()) {
        const QString name = suggestion.text("name").trimmed();
        if (!name.isEmpty())
            suggested << name;
        // Shows at most ten suggestions. Blank names are not counted: with two blanks among twelve
        // entries, all ten others appear.
        if (suggested.size() == 10)
            break;
    }
    if (taskTagChipNames(_suggestions->layout()) != suggested) {
        plantrail_ui::clearLayout(_suggestions->layout());
        for (const QString &name : std::as_const(suggested)) {
            // An ampersand in a button's text would be taken as a keyboard shortcut mark, so the
            // label is altered for a name like "R&D". The property and the click handler keep the
            // real name.
            auto *chip = new QPushButton(withoutMnemonic(name), _suggestions);
            chip->setObjectName(QStringLiteral("taskTagSuggestion"));
            chip->setProperty("styleRole", QStringLiteral("chip"));
            chip->setProperty("tagName", name);
            connect(chip, &QPushButton::clicked, this, [this, name] { insertTagSuggestion(name); });
            _suggestions->layout()->addWidget(chip);
        }
    }
    _suggestionsLabel->setText(text("task.suggestions"));
    _suggestionsLabel->setVisible(!suggested.isEmpty());
    _suggestions->setVisible(!suggested.isEmpty());
}

void PlantrailTaskPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons and text colours are the theme's: a switch of the theme draws them anew.
    if (event->type() == QEvent::PaletteChange && _built) {
        // After the theme's switch has gone through every widget: rebuilding while the
        // application re-polishes its widgets would delete some under its feet.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // As the queued call is bound to the page, it is dropped if the page is destroyed
                // first. The flag and the highlighter's colour are set before sync() so that this
                // one pass uses the new theme.
                _commentsBuilt = false;
                _highlighter->setPrimary(themeColorsOf(this).primary);
                sync();
            },
            Qt::QueuedConnection);
    }
}

bool PlantrailTaskPage::eventFilter(QObject *watched, QEvent *event)
{
    // A filter also sees mouse events sent to a disabled widget, so without the isEnabled() check
    // a click could open the picker while a save has the form locked. The handled release is
    // swallowed.
    if ((watched == _start || watched == _due) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QLineEdit *>(watched)->isEnabled()) {
        const bool start = watched == _start;
        fireAndForget(pickDateTime(start), _context.log(),
                      QStringLiteral("Plantrail date not picked"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Asks for a date, then a time, and writes the field after both are given, so cancelling either
// leaves the old value. The result stays in the page until the next save.
QCoro::Task<> PlantrailTaskPage::pickDateTime(bool start)
{
    const std::optional<QDateTime> current = start ? _startDate : _dueDate;
    // The calendar date and time of day as stored, without a conversion to local time.
    const QDateTime base = current.value_or(_context.clock().now());
    // The page can be closed while a picker is open; this is tested after each wait before any
    // member is touched.
    Mounted mounted(this);
    const QString ok = text("ok");
    const QString cancel = text("cancel");
    auto askingDate = plantrail_tasks::pickDate(this, base.date(), ok, cancel);
    const std::optional<QDate> date = co_await askingDate;
    if (!mounted || !date)
        co_return;
    // Seconds are cut off: a value of 09:15:40 starts the picker at 09:15, and the picked time has
    // zero seconds.
    const QTime baseTime(base.time().hour(), base.time().minute());
    auto askingTime = TimePickerDialog::pick(this, baseTime, ok, cancel);
    const std::optional<QTime> time = co_await askingTime;
    if (!mounted || !time)
        co_return;
    const QDateTime picked(*date, QTime(time->hour(), time->minute()), Qt::LocalTime);
    if (start) {
        _startDate = picked;
        _start->setText(formatDateTime(picked));
    } else {
        _dueDate = picked;
        _due->setText(formatDateTime(picked));
    }
}

void PlantrailTaskPage::onTagsChanged()
{
    const QString value = _tags->text();
    // With text selected, the start of the selection counts as the position and not the caret,
    // which may stand at either end.
    const int base = _tags->hasSelectedText() ? _tags->selectionStart() : _tags->cursorPosition();
    const QString token = tagToken(value, caretOf(base, int(value.size())));
    // Without a token there is nothing to look up: a query still waiting for its delay is
    // cancelled and the suggestions shown so far are removed.
    if (token.isEmpty()) {
        _tagSuggestTimer->stop();
        _viewModel.clearTagSuggestions();
        return;
    }
    _pendingTagQuery = token;
    _tagSuggestTimer->start(_tagSuggestDelay);
}

void PlantrailTaskPage::insertTagSuggestion(const QString &name)
{
    // The free function of the same name works out the new text and caret; the namespace is needed
    // because this method hides it. No result means the field stays as it is.
    const std::optional<TextEdit> edit =
        plantrail_page::insertTagSuggestion(_tags->text(), _tags->cursorPosition(), name);
    if (!edit)
        return;
    _tags->setText(edit->text);
    // setText() puts the caret at the end, so the position has to be set afterwards.
    _tags->setCursorPosition(edit->caret);
    // A query still pending from the typing before the click would otherwise bring suggestions
    // back right after the choice.
    _tagSuggestTimer->stop();
    _viewModel.clearTagSuggestions();
}

// Checks the input, moves the task if its column changed, saves the other fields and reloads.
// Invalid input ends it before _saving is set, so the form is never locked for it. A second call
// during a running save returns at once.
QCoro::Task<> PlantrailTaskPage::saveAllDetails()
{
    if (_saving)
        co_return;
    const QString name = _name->text().trimmed();
    const QString description = _description->toPlainText().trimmed();
    if (name.isEmpty()) {
        showSnack(this, text("task.nameEmpty"));
        co_return;
    }
    const EstimateInput estimate = parseEstimate(_estimate->text());
    if (!estimate.valid) {
        showSnack(this, text("task.estimateInvalid"));
        co_return;
    }
    const QStringList tags = parseTags(_tags->text());
    // No value, a blank id and the pseudo id all mean no column. Reducing them to nullopt keeps a
    // change between these forms from counting as a move.
    auto statusOf = [](const std::optional<QString> &column) -> std::optional<QString> {
        const QString id = column.value_or(QString()).trimmed();
        if (id.isEmpty() || id == kUnassignedColumn)
            return std::nullopt;
        return id;
    };
    const std::optional<QString> chosen = statusOf(_columnId);
    const std::optional<QString> saved = statusOf(_savedColumnId);

    Mounted mounted(this);
    _saving = true;
    sync();
    // Its destructor unlocks the form on each way out from here on, also when an awaited call
    // throws. It refers to mounted and must be declared after it, so that it is destroyed first. A
    // page that is gone by then is left alone.
    struct Clear {
        Mounted<PlantrailTaskPage> &page;
        ~Clear()
        {
            if (page) {
                page->_saving = false;
                page->sync();
            }
        }
    } clear{mounted};

    // The column has a call of its own and goes first. If the move fails, the remaining fields are
    // not sent and the user's input stays in the form.
    if (chosen != saved) {
        const bool moved = co_await _viewModel.moveTaskAndReloadDetails(chosen, _taskId);
        if (!mounted)
            co_return;
        if (!moved) {
            showSnack(this, text("task.moveFailed"));
            co_return;
        }
        // Recorded right after the move: should the save below fail, a retry does not move the
        // task a second time.
        _savedColumnId = _columnId;
    }

    // A field that held a value when the form was filled and is empty now is cleared on the
    // server; left out, the server would keep the old value.
    auto update = [](const std::optional<QString> &value, bool had) {
        const QString trimmed = value.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            return FieldUpdate<QString>(trimmed);
        return had ? FieldUpdate<QString>::clear() : FieldUpdate<QString>();
    };
    auto dateUpdate = [](const std::optional<QDateTime> &value, bool had) {
        if (value)
            return FieldUpdate<QDateTime>(*value);
        return had ? FieldUpdate<QDateTime>::clear() : FieldUpdate<QDateTime>();
    };
    // Tests whether hours are present, not their size, so a parsed estimate of 0 is sent as a
    // value and does not clear the field.
    const FieldUpdate<double> hours = estimate.hours ? FieldUpdate<double>(*estimate.hours)
                                      : _hadEstimate ? FieldUpdate<double>::clear()
                                                     : FieldUpdate<double>();
    const std::optional<QString> shownDescription =
        description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    auto saving = _viewModel.saveTaskDetails(
        update(_assignedTo, _hadAssignee), shownDescription, dateUpdate(_dueDate, _hadDue), hours,
        name, update(_priority, _hadPriority), dateUpdate(_startDate, _hadStart), tags, _taskId);
    const bool savedOk = co_await saving;
    if (!mounted)
        co_return;
    if (!savedOk) {
        // Returns before the flags below are renewed, so a retry still sends the clears that did
        // not get through.
        showSnack(this, _viewModel.taskDetailsError().value_or(text("task.saveFailed")));
        co_return;
    }
    // What is cleared now stays cleared; a second save need not clear it again.
    _hadPriority = _priority.has_value();
    // In the other direction, a value saved for the first time now counts as held, so emptying it
    // later sends a clear.
    _hadAssignee = _assignedTo.has_value();
    _hadStart = _startDate.has_value();
    _hadDue = _dueDate.has_value();
    _hadEstimate = estimate.hours.has_value();
    // Brings the title and the tag chips up to date with the server. The form is not filled again,
    // as hydrate() has already run, and it stays locked until this load has ended.
    co_await _viewModel.loadTaskDetails(_taskId);
}

} // namespace palvero
