/*
 * Makes rows usable from the keyboard: Enter opens a row, the Menu key or Shift+F10 pops up its
 * actions. ItemViewRowActions does this for the current index of an item view and outlines that
 * row where the view shows no selection. KeyboardRows does it for separate row widgets, which take
 * the focus themselves, and adds Up, Down and the left click. Both are event filters: returning
 * true keeps an event from the widget, false lets it go on. The menus are opened with popup(),
 * which returns at once, so an action runs later, when it is picked.
 */
#include "toolkit/row_actions.h"

#include <QtCore/QItemSelectionModel>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

namespace palvero {

namespace {

bool isEnterKey(const QKeyEvent &event)
{
    // The Enter key of the keypad carries KeypadModifier, so that one is masked out; with Shift,
    // Ctrl or Alt held the key is not taken.
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

/// Outlines the current row of a view that selects nothing, where nothing else would show it.
class CurrentRowOutline final : public QWidget {
public:
    explicit CurrentRowOutline(QAbstractItemView *view) : QWidget(view->viewport()), _view(view)
    {
        // The outline covers the whole viewport, so the mouse must pass through it to the rows.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(view->viewport()->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QModelIndex current = _view->currentIndex();
        // A view that can select already marks its row, and without the focus the keys would not
        // act on it.
        if (!current.isValid() || !_view->hasFocus() ||
            _view->selectionMode() != QAbstractItemView::NoSelection)
            return;
        QRect row;
        const int columns = current.model()->columnCount(current.parent());
        // The current index names a single cell; uniting the cells of all columns gives the full
        // row. Cells without a rectangle add nothing.
        for (int column = 0; column < columns; ++column)
            row = row.united(_view->visualRect(current.siblingAtColumn(column)));
        if (row.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps it inside: for a row
        // from x 0 to 200 the path runs from 1 to 199 and the ink from 0 to 200.
        painter.drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 3, 3);
    }

private:
    QAbstractItemView *_view;
};

} // namespace

bool isRowMenuKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

QMenu *popupRowActions(QWidget *parent, const QList<RowAction> &actions, const QPoint &globalAt)
{
    // No actions, no empty menu: callers must expect null. Otherwise the menu deletes itself on
    // closing, so the returned pointer must not be kept beyond that.
    if (actions.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("rowActionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *first = nullptr;
    for (const RowAction &entry : actions) {
        QAction *action = menu->addAction(entry.text);
        action->setObjectName(entry.objectName);
        action->setEnabled(entry.enabled);
        // Three cases: unset gives a plain entry, true a ticked one and false one that can be
        // ticked but is not.
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(*entry.checked);
        }
        if (entry.enabled && !first)
            first = action;
        // The function is copied, because the list of actions may be gone by the time the user
        // picks one.
        QObject::connect(action, &QAction::triggered, menu, [run = entry.run] {
            if (run)
                run();
        });
    }
    menu->popup(globalAt);
    // Highlights the first enabled entry, so that Enter works without an arrow key first.
    if (first)
        menu->setActiveAction(first);
    return menu;
}

void popupButtonMenu(QToolButton *button)
{
    QMenu *menu = button ? button->menu() : nullptr;
    // A menu has no place to open at when its button is hidden, and a disabled button must not
    // offer it through the keyboard.
    if (!menu || !button->isVisible() || !button->isEnabled())
        return;
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    for (QAction *action : menu->actions()) {
        if (action->isEnabled() && !action->isSeparator() && action->isVisible()) {
            menu->setActiveAction(action);
            break;
        }
    }
}

ItemViewRowActions::ItemViewRowActions(QAbstractItemView *view, Open open, Actions actions)
    : QObject(view), _view(view), _open(std::move(open)), _actions(std::move(actions)),
      _outline(new CurrentRowOutline(view))
{
    // Keys and focus changes reach the view itself, while resizes that matter to the outline reach
    // its viewport; both are watched.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    _outline->show();
    // The view may be handed its model later; the outline follows whichever it shows.
    const auto follow = [this] {
        // A pointer to a member function, not a lambda: Qt can recognise only the former as a
        // duplicate for UniqueConnection. This matters because the function runs again on focus
        // changes and would otherwise add up connections.
        const auto repaint = qOverload<>(&QWidget::update);
        if (QItemSelectionModel *selection = _view->selectionModel())
            connect(selection, &QItemSelectionModel::currentChanged, _outline, repaint, Qt::UniqueConnection);
        if (QAbstractItemModel *model = _view->model()) {
            connect(model, &QAbstractItemModel::modelReset, _outline, repaint, Qt::UniqueConnection);
            connect(model, &QAbstractItemModel::layoutChanged, _outline, repaint, Qt::UniqueConnection);
        }
    };
    follow();
    _followModel = follow;
    // Scrolling moves the viewport's children with its contents; the outline stays put.
    for (QScrollBar *bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, _outline, [this] {
            _outline->setGeometry(_view->viewport()->rect());
            _outline->update();
        });
    }
}

QMenu *ItemViewRowActions::showMenu()
{
    const QModelIndex current = _view->currentIndex();
    if (!current.isValid() || !_actions)
        return nullptr;
    // Scrolled first, since the cell's rectangle is read next and the menu opens at its lower left
    // corner.
    _view->scrollTo(current);
    const QRect cell = _view->visualRect(current);
    return popupRowActions(_view, _actions(current),
                           _view->viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom())));
}

bool ItemViewRowActions::eventFilter(QObject *watched, QEvent *event)
{
    // A view being destroyed still sends events (its focus going, its viewport leaving) while it
    // is an item view no more: nothing of it may be read then.
    if (!qobject_cast<QAbstractItemView *>(static_cast<QObject *>(_view)))
        return false;
    if (watched == _view->viewport()) {
        if (event->type() == QEvent::Resize)
            _outline->setGeometry(_view->viewport()->rect());
        return false;
    }
    if (watched != _view)
        return false;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // A model set since the last focus change is picked up here. The event itself goes on to
        // the view.
        _followModel();
        _outline->update();
    }
    if (event->type() == QEvent::KeyPress) {
        // Keys an open editor passed on are not the row's.
        const QWidget *focus = QApplication::focusWidget();
        if (focus && focus != _view && _view->isAncestorOf(focus))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = _view->currentIndex();
        // Without an open function or a current row, Enter is left to the view.
        if (isEnterKey(*key) && _open && current.isValid()) {
            _open(current);
            return true;
        }
        if (isRowMenuKey(*key) && current.isValid()) {
            showMenu();
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        // The platform's own menu key event, where it sends one: the same menu, once.
        if (static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard &&
            _view->currentIndex().isValid()) {
            showMenu();
            return true;
        }
    }
    return false;
}

KeyboardRows::KeyboardRows(std::function<QList<QWidget *>()> shownRows, QObject *parent)
    : QObject(parent), _shownRows(std::move(shownRows))
{
}

void KeyboardRows::addRow(QWidget *row, std::function<void()> open, std::function<void()> showMenu)
{
    row->setFocusPolicy(Qt::StrongFocus);
    row->installEventFilter(this);
    _rows.insert(row, {std::move(open), std::move(showMenu)});
    // By the time of this signal the row is only a bare QObject, so the pointer serves as a key
    // and nothing more. Without the removal, a later object at the same address would be taken for
    // this row.
    connect(row, &QObject::destroyed, this, [this](QObject *gone) { _rows.remove(gone); });
}

bool KeyboardRows::eventFilter(QObject *watched, QEvent *event)
{
    const auto found = _rows.constFind(watched);
    if (found == _rows.constEnd())
        return false;
    auto *row = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPress(row, *found, static_cast<QKeyEvent *>(event));
    case QEvent::ContextMenu:
        if (static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard &&
            found->showMenu) {
            found->showMenu();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        // Remembers where the click began; a release on another row or outside this one then opens
        // nothing.
        _pressed = row;
        return true;
    case QEvent::MouseButtonDblClick:
        // A double click arrives as press, release, double click, release. The first release opens
        // the row; clearing this makes the second one do nothing, so the row opens once.
        _pressed = nullptr;
        return true;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const bool click = _pressed == row && row->rect().contains(mouse->position().toPoint());
        _pressed = nullptr;
        if (click && found->open) {
            // The action may rebuild the list, this row with it.
            const std::function<void()> open = found->open;
            open();
        }
        return true;
    }
    case QEvent::FocusIn:
        // Moving by keys can focus a row outside the visible part, so the nearest scroll area
        // around it is scrolled to show it.
        for (QWidget *parent = row->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(parent)) {
                scroll->ensureWidgetVisible(row, 0, 0);
                break;
            }
        }
        row->update();
        return false;
    case QEvent::FocusOut:
        row->update();
        return false;
    case QEvent::Paint:
        // The filter runs before the row's own paintEvent, and false is returned below, so the row
        // draws its contents over this frame.
        if (row->hasFocus()) {
            QPainter painter(row);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor ink = row->palette().color(QPalette::Highlight);
            // The pen takes the colour before its alpha is lowered: the border stays solid and
            // only the fill, at 36 of 255, is faint.
            painter.setPen(QPen(ink, 1));
            ink.setAlpha(36);
            painter.setBrush(ink);
            painter.drawRoundedRect(QRectF(row->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        return false;
    default:
        return false;
    }
}

bool KeyboardRows::keyPress(QWidget *row, const Handlers &handlers, QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Taken even at the first or last row, where step() moves nowhere, so that the key does not
    // reach the widgets around the list.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && modifiers == Qt::NoModifier) {
        step(row, event->key() == Qt::Key_Up ? -1 : 1);
        return true;
    }
    if (isEnterKey(*event)) {
        if (handlers.open) {
            // The handlers sit in _rows and go with their row; the copy keeps the function alive
            // if it deletes the row it was called for.
            const std::function<void()> open = handlers.open;
            open();
        }
        return true;
    }
    if (isRowMenuKey(*event)) {
        if (handlers.showMenu) {
            const std::function<void()> show = handlers.showMenu;
            show();
        }
        return true;
    }
    return false;
}

void KeyboardRows::step(QWidget *row, int by)
{
    QList<QWidget *> shown;
    for (QWidget *candidate : _shownRows()) {
        // Hidden and disabled rows are passed over, but the starting row is kept in any case, as
        // its position is needed. With rows A, B, C and B hidden, Down on A goes to C.
        if (candidate == row || (candidate->isVisible() && candidate->isEnabled()))
            shown.append(candidate);
    }
    const qsizetype at = shown.indexOf(row);
    if (at < 0)
        return;
    const qsizetype next = at + by;
    // No wrapping: with three rows, Down on index 2 gives 3 and the focus stays.
    if (next >= 0 && next < shown.size())
        shown.at(next)->setFocus(Qt::OtherFocusReason);
}

} // namespace palvero
