/*
 * Draws a kanban board in which tasks are dragged between columns and columns are dragged along a
 * row. The tab pulls columns and tasks from the view model and pushes them through the board into
 * each column, which lays out slots for its tasks but builds card widgets just for those near the
 * visible range. Drops travel the other way: a strip between cards or the column itself checks the
 * dragged JSON and asks the view model to move the task. Dialogs and moves run as coroutines, so
 * they must not rely on a column still existing after a wait.
 */
#include "views/desktop/plantrail/plantrail_board_tab.h"

#include "global/engine_context.h"
#include "mervane_shared/json_text.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "toolkit/flat_scroll_bar.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_lazy_slots.h"
#include "views/desktop/plantrail/plantrail_board_rules.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_card.h"

#include <QtCore/QMimeData>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace board_tab_parts {

using plantrail_board::kUnassignedId;
using plantrail_ui::text;

// The owner is both the animation's parent and the connection's context, so the callback, which
// usually captures the owner, cannot run after the owner is destroyed.
QVariantAnimation *glowAnimation(QObject *owner, int milliseconds, std::function<void(qreal)> apply)
{
    auto *animation = new QVariantAnimation(owner);
    animation->setDuration(milliseconds);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply = std::move(apply)](const QVariant &value) { apply(value.toReal()); });
    return animation;
}

// Stopping comes first because start() does nothing on an animation that is already running; a
// reversed hover would otherwise not restart from the current value.
void animateTo(QVariantAnimation *animation, qreal current, qreal target)
{
    animation->stop();
    animation->setStartValue(current);
    animation->setEndValue(target);
    animation->start();
}

// Blends each channel, alpha included, linearly: t = 0 gives a and t = 1 gives b. A channel going
// from 0.2 to 0.6 at t = 0.5 comes out as 0.4.
QColor mixed(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

/// "Column umbenennen": name, done flag and description, saved after the dialog closed.
class RenameColumnDialog final : public QDialog {
public:
    // The fields start from the column as it is now and are read back through the accessors once
    // the dialog has been accepted. The dialog itself changes nothing in the view model.
    RenameColumnDialog(EngineContext &context, const PlantrailMap &column, const QString &title)
        : _name(new QLineEdit(title, this)),
          _done(new QCheckBox(text(context, "plantrail.screen.doneColumn"), this)),
          _description(new QPlainTextEdit(column.text("description"), this))
    {
        setObjectName(QStringLiteral("plantrailRenameColumnDialog"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 16);
        auto *heading = new QLabel(text(context, "plantrail.screen.kanban.renameTitle"), this);
        plantrail_ui::setBold(heading);
        layout->addWidget(heading);
        auto *content = new QWidget(this);
        content->setFixedWidth(520);
        auto *fields = new QVBoxLayout(content);
        fields->setContentsMargins(0, 8, 0, 0);
        _name->setObjectName(QStringLiteral("plantrailNameField"));
        fields->addWidget(plantrail_ui::fieldLabel(text(context, "plantrail.screen.name"), content));
        // The fields were created with the dialog as parent; adding them to this layout moves them
        // under the fixed-width content widget.
        fields->addWidget(_name);
        _done->setObjectName(QStringLiteral("plantrailDoneField"));
        const Json &flag = column.value("is_done", "isDone");
        // A value that is not a JSON boolean leaves the box unchecked; the type test also keeps
        // get<bool>() from throwing on such a value.
        _done->setChecked(flag.is_boolean() && flag.get<bool>());
        fields->addWidget(_done);
        _description->setObjectName(QStringLiteral("plantrailDescriptionField"));
        plantrail_ui::setVisibleLines(_description, 2, 5);
        fields->addWidget(
            plantrail_ui::fieldLabel(text(context, "plantrail.screen.descriptionOptional"), content));
        fields->addWidget(_description);
        layout->addWidget(content);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *cancel = new QPushButton(text(context, "plantrail.screen.cancel"), this);
        cancel->setObjectName(QStringLiteral("plantrailDialogCancel"));
        cancel->setFlat(true);
        auto *save = new QPushButton(text(context, "plantrail.screen.save"), this);
        save->setObjectName(QStringLiteral("plantrailDialogConfirm"));
        // As the default button, this one is triggered by Enter in the single-line name field.
        save->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(save, &QPushButton::clicked, this, &QDialog::accept);
        _name->setFocus();
    }

    // Trimmed, so a name of blanks comes back empty; renameDialog() then gives up without saving.
    QString name() const { return _name->text().trimmed(); }
    bool isDone() const { return _done->isChecked(); }
    std::optional<QString> description() const
    {
        return plantrail_ui::noneWhenEmpty(_description->toPlainText().trimmed());
    }

private:
    QLineEdit *_name;
    QCheckBox *_done;
    QPlainTextEdit *_description;
};

/// "Column löschen": the question, the hint about its tasks, and a red "Löschen".
class DeleteColumnDialog final : public QDialog {
public:
    // Only the result code matters to the caller, so unlike the rename dialog this one has no
    // accessors.
    DeleteColumnDialog(EngineContext &context, const QString &name)
    {
        setObjectName(QStringLiteral("plantrailDeleteColumnDialog"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 16);
        auto *heading = new QLabel(text(context, "plantrail.screen.kanban.deleteTitle"), this);
        plantrail_ui::setBold(heading);
        layout->addWidget(heading);
        auto *body = new QLabel(text(context, "plantrail.screen.kanban.deleteAsk") + u'"' + name +
                                    u'"' + text(context, "plantrail.screen.kanban.deleteAskEnd") +
                                    QStringLiteral("\n\n") +
                                    text(context, "plantrail.screen.kanban.deleteHint"),
                                this);
        body->setObjectName(QStringLiteral("plantrailDeleteQuestion"));
        // The column name is user text placed inside the question. Plain text keeps a name such as
        // <b>x</b> from being rendered as markup, and the line breaks still work.
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setMinimumWidth(420);
        layout->addWidget(body);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *cancel = new QPushButton(text(context, "plantrail.screen.cancel"), this);
        cancel->setObjectName(QStringLiteral("plantrailDialogCancel"));
        cancel->setFlat(true);
        auto *remove = new QPushButton(text(context, "plantrail.screen.delete"), this);
        remove->setObjectName(QStringLiteral("plantrailDialogConfirm"));
        // A text button in the error colour, as the filled one would read as the safe choice.
        remove->setFlat(true);
        plantrail_ui::setErrorColor(remove);
        buttons->addWidget(cancel);
        buttons->addWidget(remove);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(remove, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace board_tab_parts

using namespace board_tab_parts;

// --- drop zone ---------------------------------------------------------------------------------

PlantrailTaskDropZone::PlantrailTaskDropZone(PlantrailKanbanColumn &column, QWidget *parent)
    : QWidget(parent), _column(column), _glow(glowAnimation(this, 120, [this](qreal) { update(); }))
{
    setAcceptDrops(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Zones are recycled for other gaps while the column scrolls, so the object name has to follow the
// number. The empty-name test lets the first call through even when the gap equals the initial
// value.
void PlantrailTaskDropZone::setGap(int gap)
{
    if (gap == _gap && !objectName().isEmpty())
        return;
    _gap = gap;
    setObjectName(QStringLiteral("kanbanDropZone-") + QString::number(gap));
}

// A reversal in the middle of a fade continues from the value on screen. At rest it starts from
// the opposite end, so entering runs from 0 to 1 and leaving from 1 to 0.
void PlantrailTaskDropZone::setHovered(bool hovered)
{
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    const qreal now = _glow->state() == QAbstractAnimation::Running ? _glow->currentValue().toReal()
                                                                      : (hovered ? 0.0 : 1.0);
    animateTo(_glow, now, hovered ? 1.0 : 0.0);
}

// The animation's own callback only asks for a repaint; the strength is worked out here, from the
// running animation or, at rest, from the hover flag.
void PlantrailTaskDropZone::paintEvent(QPaintEvent *)
{
    const qreal t = _glow->state() == QAbstractAnimation::Running ? _glow->currentValue().toReal()
                                                                    : (_hovered ? 1.0 : 0.0);
    if (t <= 0)
        return;
    const ThemeColors c = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = c.primary;
    tint.setAlphaF(0.12 * t);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
    QColor line = c.primary;
    line.setAlphaF(t);
    painter.setBrush(line);
    // Half of the 3 pixel thickness is taken off the middle, which centres the line vertically in
    // the strip.
    painter.drawRoundedRect(QRectF(4, height() / 2.0 - 1.5, width() - 8, 3), 1.5, 1.5);
}

// Accepting the enter event is what makes Qt go on sending move and drop events here. The payload
// check belongs to the column, so strips and column agree on what can be dropped.
void PlantrailTaskDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (!_column.acceptedTask(event->mimeData()))
        return event->ignore();
    event->acceptProposedAction();
    setHovered(true);
}

void PlantrailTaskDropZone::dragMoveEvent(QDragMoveEvent *event)
{
    if (!_column.acceptedTask(event->mimeData()))
        return event->ignore();
    event->acceptProposedAction();
}

void PlantrailTaskDropZone::dragLeaveEvent(QDragLeaveEvent *)
{
    setHovered(false);
}

// The payload is checked again because the selected project may have changed since the drag
// entered.
void PlantrailTaskDropZone::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to be taken back here, also when
    // the drop is then refused.
    setHovered(false);
    const auto task = _column.acceptedTask(event->mimeData());
    if (!task)
        return event->ignore();
    event->acceptProposedAction();
    _column.dropTask(*task, _gap);
}

// --- column ------------------------------------------------------------------------------------

PlantrailKanbanColumn::PlantrailKanbanColumn(EngineContext &context, PlantrailViewModel &viewModel,
                                             QWidget *parent)
    : QFrame(parent), _context(context), _viewModel(viewModel),
      _glowAnimation(glowAnimation(this, 130,
                                   [this](qreal value) {
                                       _glow = value;
                                       update();
                                   })),
      _handle(new QLabel(this)), _title(new ElidedLabel(this)),
      _menu(new QToolButton(this)), _scroll(new QScrollArea(this)), _body(new QWidget),
      _empty(new QLabel(text(context, "plantrail.screen.kanban.noTasks"), _body))
{
    // Makes the whole column a target as well: a drop that misses the strips still lands in the
    // column, without a position.
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 6);
    layout->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    _handle->setObjectName(QStringLiteral("kanbanColumnHandle"));
    _handle->setCursor(Qt::OpenHandCursor);
    plantrail_icons::setPicture(_handle, PlantrailScreenIcon::dragIndicator);
    // The handle is a plain label, so its mouse events are picked up in eventFilter() to drag the
    // column.
    _handle->installEventFilter(this);
    header->addWidget(_handle);
    _title->setObjectName(QStringLiteral("kanbanColumnTitle"));
    plantrail_ui::setBold(_title);
    header->addWidget(_title, 1);
    _menu->setObjectName(QStringLiteral("kanbanColumnMenu"));
    _menu->setToolTip(text(context, "plantrail.screen.kanban.editColumn"));
    plantrail_icons::setIcon(_menu, LineIcon::moreVertical);
    _menu->setAutoRaise(true);
    _menu->setPopupMode(QToolButton::InstantPopup);
    _menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto *menu = new QMenu(_menu);
    QAction *rename = menu->addAction(text(context, "plantrail.screen.kanban.rename"));
    rename->setObjectName(QStringLiteral("action_rename"));
    QAction *remove = menu->addAction(text(context, "plantrail.screen.delete"));
    remove->setObjectName(QStringLiteral("action_delete"));
    _menu->setMenu(menu);
    // Both actions start a coroutine that nobody waits for; fireAndForget gets the log and a
    // message for the failure case.
    connect(rename, &QAction::triggered, this, [this] {
        fireAndForget(renameDialog(), _context.log(), QStringLiteral("Plantrail column not renamed"));
    });
    connect(remove, &QAction::triggered, this, [this] {
        fireAndForget(deleteDialog(), _context.log(), QStringLiteral("Plantrail column not deleted"));
    });
    header->addWidget(_menu);
    layout->addLayout(header);
    _scroll->setObjectName(QStringLiteral("kanbanColumnScroll"));
    _bar = new FlatScrollBar(Qt::Vertical);
    _scroll->setVerticalScrollBar(_bar);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The body is sized here from the cards' heights: no layout holds hundreds of them.
    _scroll->setWidgetResizable(false);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    // The body does not follow the viewport's size by itself, so eventFilter() watches for resizes
    // and calls relayout().
    _scroll->viewport()->installEventFilter(this);
    _body->setAutoFillBackground(false);
    _empty->setObjectName(QStringLiteral("kanbanColumnEmpty"));
    plantrail_ui::setMuted(_empty);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->hide();
    // The scroll area takes ownership of the body, which was created without a parent, and with it
    // of the cards, strips and empty label inside.
    _scroll->setWidget(_body);
    // Scrolling moves no slot; it only changes which slots need widgets, so realize() is enough
    // here and relayout() is not called.
    connect(_bar, &QScrollBar::valueChanged, this, &PlantrailKanbanColumn::realize);
    layout->addWidget(_scroll, 1);
}

QString PlantrailKanbanColumn::columnId() const
{
    return _column.text("id");
}

QWidget *PlantrailKanbanColumn::handle() const
{
    return _handle;
}

// Replaces the column's data while saving work: slots of unchanged tasks are carried over whole,
// measured heights survive where the card content is equal, and existing cards are updated in
// place. The index is the column's position among those shown and is sent back with
// reorderDropped.
void PlantrailKanbanColumn::sync(const PlantrailMap &column, const PlantrailMaps &tasks, int index,
                                 bool draggable)
{
    _column = column;
    _index = index;
    _draggable = draggable;
    setObjectName(QStringLiteral("kanban-column-") + column.text("id"));
    _handle->setVisible(draggable);
    _title->setFullText(column.text("name"));
    // The unassigned column cannot be renamed or deleted, so its menu is hidden; both dialog
    // methods test for it again.
    _menu->setVisible(column.text("id").trimmed() != kUnassignedId);

    _sorted = plantrail_board::sortedBySortOrder(tasks);
    const QDate today = _context.clock().today();
    QList<Slot> slots;
    QHash<QString, int> slotOf;
    slots.reserve(_sorted.size());
    for (const PlantrailMap &task : std::as_const(_sorted)) {
        const QString id = task.trimmedId();
        // The first task with an id wins. Skipping repeats also protects the move below: a second
        // pass for the same id would read an old slot that has already been emptied.
        if (slotOf.contains(id))
            continue;
        Slot slot;
        const int known = _slotOf.value(id, -1);
        // _slotOf and _slots still describe the previous state during this loop and are replaced
        // together afterwards, since the indexes in one are valid only for the other.
        if (known >= 0 && _slots[known].task == task) {
            slot = std::move(_slots[known]);
        } else {
            slot.id = id;
            slot.task = task;
            slot.content = PlantrailCardContent::of(task, today);
            // The task differs but would look the same on its card, for example after a change
            // that the card content does not include, so the measured height and its width remain
            // valid.
            if (known >= 0 && _slots[known].content == slot.content) {
                slot.height = _slots[known].height;
                slot.heightWidth = _slots[known].heightWidth;
            }
        }
        slotOf.insert(id, int(slots.size()));
        slots.append(std::move(slot));
    }
    // From here on the index and the slots are the new ones, which the card loop and relayout()
    // depend on.
    _slots = std::move(slots);
    _slotOf = std::move(slotOf);
    // Cards of vanished tasks go; the others receive their task again even when it is equal,
    // because the pending state of a move comes from the view model and not from the task.
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (!_slotOf.contains(it.key())) {
            delete *it;
            it = _cards.erase(it);
        } else {
            (*it)->setTask(_slots[_slotOf.value(it.key())].task, _viewModel.isTaskMovePending(it.key()));
            ++it;
        }
    }
    relayout();
}

// Gap n lies directly above slot n, and the gap after the last slot equals the slot count. With
// slot 0 at top 10 and 40 high, gap 1 starts at 50. The gap must not exceed the slot count, and
// the tops must be up to date from relayout().
int PlantrailKanbanColumn::zoneTop(int gap) const
{
    if (gap <= 0)
        return 0;
    const Slot &above = _slots[gap - 1];
    return above.top + above.height;
}

// Assigns each slot its top, leaving one strip before the first card and one after each card. With
// strip height H and cards of 50 and 70, the tops are H and 2H + 50 and the content ends at 3H +
// 120.
void PlantrailKanbanColumn::relayout()
{
    const int width = _scroll->viewport()->width();
    const QFont font = _body->font();
    int y = PlantrailTaskDropZone::kHeight;
    _empty->setVisible(_slots.isEmpty());
    if (_slots.isEmpty()) {
        _empty->setGeometry(0, y, width, _empty->sizeHint().height());
        y += _empty->height();
    }
    for (Slot &slot : _slots) {
        // Heights are cached per width, so a sync that leaves the width alone measures just the
        // slots that are new or changed. A slot without a widget is measured from its content and
        // the body's font.
        if (slot.heightWidth != width) {
            const PlantrailTaskCard *card = _cards.value(slot.id);
            slot.height = card ? card->heightForWidth(width)
                               : PlantrailTaskCard::heightFor(font, width, slot.content);
            slot.heightWidth = width;
        }
        slot.top = y;
        y += slot.height + PlantrailTaskDropZone::kHeight;
    }
    _contentHeight = y;
    // The body is at least as tall as the viewport, so a short column still fills its area.
    _body->resize(width, std::max(y, _scroll->viewport()->height()));
    realize();
}

// Makes the widgets match the scroll position: reuses, creates or deletes cards, recycles strips,
// then places them. It relies on the slot tops and heights that relayout() has set, and a card
// pointer held elsewhere may be gone after it runs.
void PlantrailKanbanColumn::realize()
{
    const int width = _body->width();
    const int seen = _scroll->viewport()->height();
    // A margin of a view's height on either side: a wheel step finds its cards already there.
    const int from = _bar->value() - seen;
    // With the bar at 900 and a viewport 600 high, the range is 300 to 2100: one view above, the
    // visible one, and one below.
    const int to = _bar->value() + 2 * seen;
    const auto [first, last] = plantrail_lazy::slotsWithin(_slots, from, to);
    const int begin = int(first - _slots.cbegin());
    const int end = int(last - _slots.cbegin());

    QHash<QString, PlantrailTaskCard *> cards;
    for (int i = begin; i < end; ++i) {
        const Slot &slot = _slots[i];
        // take() removes the card from the old map, so what remains in _cards after this loop is
        // exactly the set that has left the range.
        PlantrailTaskCard *card = _cards.take(slot.id);
        if (!card) {
            card = new PlantrailTaskCard(_context, _viewModel, _body);
            card->setObjectName(QStringLiteral("kanban-task-") + slot.id);
            card->setTask(slot.task, _viewModel.isTaskMovePending(slot.id));
        }
        cards.insert(slot.id, card);
    }
    // A card under a drag or holding the focus stays, wherever the column has scrolled to.
    for (auto it = _cards.begin(); it != _cards.end(); ++it) {
        if ((*it)->isDragging() || (*it)->isAncestorOf(QApplication::focusWidget()))
            cards.insert(it.key(), *it);
        else
            delete *it;
    }
    _cards = std::move(cards);

    QList<PlantrailTaskDropZone *> spare;
    QHash<int, PlantrailTaskDropZone *> zones;
    // Strips enclose the cards, so there is one more than cards in range: slots 3 to 6 have end =
    // 7 and need gaps 3 to 7. An empty column keeps the single gap 0 and can still take a drop at
    // a position.
    const int lastGap = _slots.isEmpty() ? 0 : end;
    const int firstGap = _slots.isEmpty() ? 0 : begin;
    for (auto it = _zones.begin(); it != _zones.end(); ++it) {
        if (it.key() >= firstGap && it.key() <= lastGap && it.key() <= _slots.size())
            zones.insert(it.key(), *it);
        else
            spare.append(*it);
    }
    for (int gap = firstGap; gap <= lastGap; ++gap) {
        PlantrailTaskDropZone *zone = zones.value(gap);
        if (!zone) {
            // A strip that has left the range is renumbered for a gap that came into it; a new one
            // is created only when no spare is left.
            zone = spare.isEmpty() ? new PlantrailTaskDropZone(*this, _body) : spare.takeLast();
            zone->setGap(gap);
            zones.insert(gap, zone);
        }
        zone->setGeometry(0, zoneTop(gap), width, PlantrailTaskDropZone::kHeight);
        zone->show();
    }
    qDeleteAll(spare);
    _zones = std::move(zones);

    // Places, and the keyboard's order from the column's menu down its cards as they are shown.
    QWidget *previous = _menu;
    // Runs over all slots and not just the range, because a card kept for its drag or focus can
    // lie outside it and still needs its place and its turn in the tab order.
    for (int i = 0; i < _slots.size(); ++i) {
        PlantrailTaskCard *card = _cards.value(_slots[i].id);
        if (!card)
            continue;
        const Slot &slot = _slots[i];
        card->setGeometry(0, slot.top, width, slot.height);
        card->show();
        QWidget::setTabOrder(previous, card->menuButton());
        previous = card->menuButton();
    }
}

// Returns the card of the task, or null when the column has no such task. The pointer is good for
// immediate use only, as later scrolling or syncing may delete the card.
PlantrailTaskCard *PlantrailKanbanColumn::scrollToTask(const QString &taskId)
{
    const int at = _slotOf.value(taskId.trimmed(), -1);
    if (at < 0)
        return nullptr;
    const Slot &slot = _slots[at];
    _bar->setValue(plantrail_lazy::scrolledToShow(_bar->value(), _scroll->viewport()->height(), slot.top, slot.height));
    // Called explicitly because setValue() emits no signal when the bar already stands at that
    // value.
    realize();
    return _cards.value(slot.id);
}

// The single gate for drops on the column and its strips. It yields a task only if the mime format
// matches, a project is selected, and the data parses to a JSON object with a non-blank id.
std::optional<PlantrailMap> PlantrailKanbanColumn::acceptedTask(const QMimeData *mime) const
{
    const QString format = QString::fromLatin1(PlantrailTaskCard::kMimeType);
    if (!mime || !mime->hasFormat(format) || !_viewModel.selectedProjectId())
        return std::nullopt;
    Json parsed = mervane_shared::parseJson(mime->data(format));
    if (!parsed.is_object())
        return std::nullopt;
    PlantrailMap task(std::move(parsed));
    if (task.trimmedId().isEmpty())
        return std::nullopt;
    return task;
}

// No value stands for the unassigned column: its id exists for the board and is not passed on to
// the view model as a column.
std::optional<QString> PlantrailKanbanColumn::targetColumn() const
{
    const QString id = columnId().trimmed();
    return id == kUnassignedId || id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// A gap, given by a strip, leads to an exact position; without one the task is sent to the column
// with no sort order.
void PlantrailKanbanColumn::dropTask(const PlantrailMap &task, std::optional<int> gap)
{
    fireAndForget(gap ? moveTaskToIndex(task, *gap) : moveTaskToColumn(task), _context.log(),
                  QStringLiteral("Plantrail task not moved"));
}

// The task is taken by value because the coroutine can outlive the drop event that supplied it.
// Nothing after the wait touches the column, which a sync may have deleted by then.
QCoro::Task<> PlantrailKanbanColumn::moveTaskToIndex(PlantrailMap task, int gap)
{
    const QString taskId = task.trimmedId();
    if (taskId.isEmpty())
        co_return;
    // Computed from the order shown at the time of the drop, before the wait; the task's own id is
    // passed along because it may already be in this column.
    const double sortOrder = plantrail_board::gapSortOrder(_sorted, gap, taskId);
    co_await _viewModel.moveTask(targetColumn(), taskId, sortOrder);
}

QCoro::Task<> PlantrailKanbanColumn::moveTaskToColumn(PlantrailMap task)
{
    const QString taskId = task.trimmedId();
    if (taskId.isEmpty())
        co_return;
    co_await _viewModel.moveTask(targetColumn(), taskId);
}

// Starts from _glow, which the animation callback keeps current, so a reversal in mid-fade does
// not jump.
void PlantrailKanbanColumn::setHovered(bool hovered)
{
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    animateTo(_glowAnimation, _glow, hovered ? 1.0 : 0.0);
}

void PlantrailKanbanColumn::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptedTask(event->mimeData()))
        return event->ignore();
    event->acceptProposedAction();
    setHovered(true);
}

void PlantrailKanbanColumn::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptedTask(event->mimeData()))
        return event->ignore();
    event->acceptProposedAction();
    setHovered(true);
}

void PlantrailKanbanColumn::dragLeaveEvent(QDragLeaveEvent *)
{
    setHovered(false);
}

// Reached when the drop is not taken by one of the strips, hence no gap.
void PlantrailKanbanColumn::dropEvent(QDropEvent *event)
{
    setHovered(false);
    const auto task = acceptedTask(event->mimeData());
    if (!task)
        return event->ignore();
    event->acceptProposedAction();
    dropTask(*task, std::nullopt);
}

void PlantrailKanbanColumn::paintEvent(QPaintEvent *event)
{
    const ThemeColors c = themeColorsOf(this);
    const QColor background = mixed(c.surfaceContainer, c.surfaceContainerHighest, _glow);
    // The scroll bar paints its own track, so it is given the blended colour to keep up with the
    // column during the glow.
    _bar->setTrackColor(background);
    QPainter painter(this);
    QRegion rounded = event->region();
    if (background.alpha() == 255) {
        // A scroll step repaints the body's area inside the border and the corners: fill that
        // with plain rectangles, and draw the rounded shape (a tall antialiased fill, which
        // the raster engine hands to worker threads and waits for) only where it shows.
        const QRect plain = rect().adjusted(3, 15, -3, -15);
        for (const QRect &part : event->region() & plain)
            painter.fillRect(part, background);
        rounded -= plain;
        if (rounded.isEmpty())
            return;
        // Keeps the rounded fill off the part that was just painted, leaving it the rim alone.
        painter.setClipRegion(rounded);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = 1 + _glow;
    painter.setPen(QPen(mixed(c.outlineVariant, c.primary, _glow), width));
    painter.setBrush(background);
    // The pen is centred on the outline, so the shape is inset by half its width; at full glow the
    // border is 2 wide and the inset 1, which keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 14, 14);
}

void PlantrailKanbanColumn::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The cards' heights were measured in the old font.
        for (Slot &slot : _slots)
            slot.heightWidth = -1;
        // No real width equals -1, so relayout() measures each slot again.
        relayout();
    }
}

// Serves two watched objects: a resized viewport triggers a new layout, and the handle's mouse
// events drag the column. Handled mouse events return true and do not reach the label; a column
// that is not draggable passes them on.
bool PlantrailKanbanColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport()) {
        if (event->type() == QEvent::Resize)
            relayout();
        return QFrame::eventFilter(watched, event);
    }
    if (watched != _handle || !_draggable)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Global coordinates are used because the handle moves along with the column, which would
        // shift positions measured relative to it.
        _handlePressAt = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        _handleDragging = true;
        _handle->setCursor(Qt::ClosedHandCursor);
        // Lifts the column above its neighbours, which it overlaps while being dragged.
        raise();
        return true;
    case QEvent::MouseMove:
        if (_handleDragging) {
            // The column follows the pointer along the row until it is let go.
            const QPoint now = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            // Moves by the distance since the last event: a pointer going from 400 to 412 shifts
            // the column by 12. The y position stays, so the column slides only sideways.
            move(x() + now.x() - _handlePressAt.x(), y());
            _handlePressAt = now;
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (_handleDragging) {
            _handleDragging = false;
            _handle->setCursor(Qt::OpenHandCursor);
    plantrail_icons::setPicture(_handle, PlantrailScreenIcon::dragIndicator);
            // The column only reports where it was let go; the board decides on the new order and
            // restores the layout. This is sent even if the pointer never moved.
            Q_EMIT reorderDropped(_index,
                                  static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        }
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

QCoro::Task<> PlantrailKanbanColumn::renameDialog()
{
    // Copied before the wait, since the column may show other data or be gone by the time the
    // dialog closes.
    const QString columnId = this->columnId().trimmed();
    if (columnId.isEmpty() || columnId == kUnassignedId)
        co_return;
    Mounted mounted(this);
    auto *dialog = new RenameColumnDialog(_context, _column, _column.text("name"));
    QPointer<RenameColumnDialog> shown(dialog);
    const int result = co_await DialogHost::openAndWait(this, dialog);
    // Both guards are needed: the column must still exist for _viewModel to be read, and the
    // dialog must still exist for its fields to be read.
    if (!mounted || !shown || result != QDialog::Accepted)
        co_return;
    const QString name = shown->name();
    if (name.isEmpty())
        co_return;
    co_await _viewModel.updateColumn(columnId, shown->description(), shown->isDone(), name);
}

QCoro::Task<> PlantrailKanbanColumn::deleteDialog()
{
    const QString columnId = this->columnId().trimmed();
    if (columnId.isEmpty() || columnId == kUnassignedId)
        co_return;
    const QString title = _column.text("name");
    Mounted mounted(this);
    // Only the result is used afterwards, so the dialog needs no guarding pointer. A column with a
    // blank name is shown by its id, so the question still names something.
    const int result = co_await DialogHost::openAndWait(
        this, new DeleteColumnDialog(_context, title.trimmed().isEmpty() ? columnId : title));
    if (!mounted || result != QDialog::Accepted)
        co_return;
    co_await _viewModel.deleteColumn(columnId);
}

// --- board -------------------------------------------------------------------------------------

PlantrailKanbanBoard::PlantrailKanbanBoard(EngineContext &context, PlantrailViewModel &viewModel,
                                           QWidget *parent)
    : QScrollArea(parent), _context(context), _viewModel(viewModel), _row(new QWidget),
      _rowLayout(new QHBoxLayout(_row))
{
    setObjectName(QStringLiteral("plantrailKanbanBoard"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBar(new FlatScrollBar(Qt::Horizontal));
    // Shown permanently, so the columns' height does not change when the row begins or ceases to
    // overflow.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    _row->setAutoFillBackground(false);
    _rowLayout->setContentsMargins(0, 0, 0, 0);
    _rowLayout->setSpacing(plantrail_board::kColumnGap);
    // The trailing stretch takes up spare width and keeps the columns together at the left.
    _rowLayout->addStretch(1);
    setWidget(_row);
}

// Merges new data with the local column order and reuses widgets by id. If the view model sent A,
// B, C and the user dragged the row to B, A, C, a further sync with A, B, C keeps B, A, C; a
// change in the ids adopts the incoming order.
void PlantrailKanbanBoard::sync(const PlantrailMaps &columns, const PlantrailMaps &tasks)
{
    if (!_incoming || !plantrail_board::sameIds(*_incoming, columns)) {
        _realColumns = columns;
    } else {
        // Same ids: keep the local order, but take names, descriptions and done flags by id so
        // a rename shows at once.
        QHash<QString, PlantrailMap> byId;
        for (const PlantrailMap &column : columns)
            byId.insert(column.text("id"), column);
        PlantrailMaps updated;
        for (const PlantrailMap &column : std::as_const(_realColumns))
            updated.append(byId.value(column.text("id"), column));
        _realColumns = updated;
    }
    _incoming = columns;
    _tasks = tasks;
    const plantrail_board::BoardLayout layout = plantrail_board::boardLayout(_realColumns, tasks);
    _unassignedShown = layout.unassignedShown;

    QHash<QString, PlantrailKanbanColumn *> columnsById;
    QList<PlantrailKanbanColumn *> shown;
    for (int i = 0; i < layout.columns.size(); ++i) {
        const PlantrailMap &column = layout.columns[i];
        const QString id = column.text("id");
        if (columnsById.contains(id))
            continue;
        // Widgets still in use are taken out of the old map, so those left in it after the loop
        // belong to columns that are no longer shown.
        PlantrailKanbanColumn *widget = _columns.take(id);
        if (!widget) {
            widget = new PlantrailKanbanColumn(_context, _viewModel, _row);
            connect(widget, &PlantrailKanbanColumn::reorderDropped, this,
                    &PlantrailKanbanBoard::onReorderDropped);
        }
        // The index is the number of columns shown so far and not i, because repeated ids are
        // skipped; it has to match the position in _shown that onReorderDropped() works with.
        widget->sync(column, layout.tasksByColumn.value(id), int(shown.size()),
                     !plantrail_board::isFixedColumn(column));
        columnsById.insert(id, widget);
        shown.append(widget);
    }
    for (PlantrailKanbanColumn *gone : std::as_const(_columns))
        delete gone;
    _columns = std::move(columnsById);
    // The row is rebuilt only if the widgets or their order changed, so a plain data update leaves
    // the layout alone. Deleting a layout item does not delete its widget.
    if (shown != _shown) {
        while (_rowLayout->count() > 0)
            delete _rowLayout->takeAt(0);
        for (PlantrailKanbanColumn *column : std::as_const(shown))
            _rowLayout->addWidget(column);
        _rowLayout->addStretch(1);
    }
    _shown = shown;
    applyWidths();
}

// The width depends on the viewport and the number of columns, so it is set again after each sync
// and each resize.
void PlantrailKanbanBoard::applyWidths()
{
    const int width = plantrail_board::columnWidth(viewport()->width(), int(_shown.size()));
    for (PlantrailKanbanColumn *column : std::as_const(_shown))
        column->setFixedWidth(width);
}

void PlantrailKanbanBoard::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    applyWidths();
}

void PlantrailKanbanBoard::onReorderDropped(int index, QPoint globalPos)
{
    // The other columns still stand at their places; the dragged one stands under the pointer.
    QList<int> centres;
    centres.reserve(_shown.size());
    for (const PlantrailKanbanColumn *column : std::as_const(_shown))
        centres.append(column->geometry().center().x());
    // The pointer is mapped into the row's coordinates, the same ones the column centres are
    // measured in, so horizontal scrolling does not distort the comparison.
    const int x = _row->mapFromGlobal(globalPos).x();
    // The layout is invalidated afterwards even when the order stays as it was, since the drag
    // moved the column by hand.
    reorderColumn(index, plantrail_board::columnDropGap(centres, index, x));
    // Puts the dragged column back into its (possibly new) place.
    _rowLayout->invalidate();
}

// Shows the new order at once and then sends it to the view model. It needs an earlier sync(),
// because the last incoming columns are passed in again.
void PlantrailKanbanBoard::reorderColumn(int oldIndex, int newIndex)
{
    // The indexes count the columns on screen, while the result indexes _realColumns; the flag
    // tells the rule whether an unassigned column is among those shown. No result means there is
    // nothing to move.
    const auto move = plantrail_board::columnReorder(oldIndex, newIndex, _unassignedShown,
                                                     int(_realColumns.size()));
    if (!move)
        return;
    PlantrailMaps reordered = _realColumns;
    reordered.move(move->from, move->to);
    // Stored before sync(), which sees the same incoming ids and therefore keeps this order.
    _realColumns = reordered;
    sync(*_incoming, _tasks);
    QStringList ids;
    for (const PlantrailMap &column : std::as_const(_realColumns)) {
        const QString id = column.text("id");
        if (!id.trimmed().isEmpty())
            ids << id;
    }
    // The model and ids are parameters and not captures: parameters live in the coroutine's frame,
    // whereas the lambda object is destroyed at the end of this statement, possibly while the
    // coroutine is still waiting. The model is held by reference and must outlive the call.
    fireAndForget(
        [](PlantrailViewModel &model, QStringList order) -> QCoro::Task<> {
            co_await model.reorderColumns(order);
        }(_viewModel, ids),
        _context.log(), QStringLiteral("Plantrail columns not reordered"));
}

// --- tab ---------------------------------------------------------------------------------------

PlantrailBoardTab::PlantrailBoardTab(EngineContext &context, PlantrailViewModel &viewModel,
                                     Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _newColumn(new QToolButton(this)),
      _newTask(new QToolButton(this)), _refresh(new QToolButton(this)),
      _board(new PlantrailKanbanBoard(context, viewModel, this))
{
    setObjectName(QStringLiteral("plantrailBoardTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *toolbar = new QHBoxLayout;
    toolbar->addStretch(1);
    const std::tuple<QToolButton *, const char *, const char *, plantrail_icons::Shape,
                     std::function<void()>>
        buttons[] = {
            {_newColumn, "plantrailBoardNewColumn", "plantrail.screen.kanban.newColumn",
             LineIcon::viewWeek, std::move(callbacks.onCreateColumn)},
            {_newTask, "plantrailBoardNewTask", "plantrail.screen.kanban.newTask",
             PlantrailScreenIcon::addTask, std::move(callbacks.onCreateTask)},
            {_refresh, "plantrailBoardRefresh", "plantrail.screen.kanban.refresh",
             LineIcon::refresh, std::move(callbacks.onRefresh)},
        };
    for (const auto &[button, name, tip, icon, action] : buttons) {
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(text(context, tip));
        plantrail_icons::setIcon(button, icon, plantrail_icons::Ink::muted, 20);
        button->setAutoRaise(true);
        // The action is captured by copy, as the table it comes from ends with the constructor. A
        // callback that was not supplied is empty and its button does nothing.
        connect(button, &QToolButton::clicked, this, [action] {
            if (action)
                action();
        });
        toolbar->addWidget(button);
    }
    layout->addLayout(toolbar);
    layout->addWidget(_board, 1);
    // Sets the button states and fills the board straight away, without waiting for a first
    // change.
    sync();
}

// To be called whenever the view model's selection, columns or tasks change. Creating a column
// needs a selected space, while creating a task and refreshing need a project; a blank id counts
// as no selection.
void PlantrailBoardTab::sync()
{
    _newColumn->setEnabled(!_viewModel.selectedSpaceId().value_or(QString()).trimmed().isEmpty());
    const bool project = !_viewModel.selectedProjectId().value_or(QString()).trimmed().isEmpty();
    _newTask->setEnabled(project);
    _refresh->setEnabled(project);
    _board->sync(_viewModel.columns(), _viewModel.tasks());
}

} // namespace palvero
