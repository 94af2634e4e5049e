/*
 * Draws and operates a strip of icon buttons in one column of an item view; a callback says which
 * buttons each row has. Painting, clicks and button tooltips share one placement rule, so a button
 * is hit exactly where it is drawn. A left click or a chosen menu entry ends in the clicked signal
 * once the enabling callbacks agree. Only callbacks and tip texts are stored, so nothing here
 * repaints the view when a callback's answer changes. Cells of other columns go to the base class,
 * without the focus mark and with a tooltip for clipped text.
 */
#include "views/desktop/accounting/payments/row_actions_delegate.h"

#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>

namespace palvero {

namespace row_actions_local {

constexpr int kIconSize = 18;

/// Two rounded chain links, slanted: the payment tied to its documents.
LineDrawing linkDrawing()
{
    // Both links are 11 by 7 with a radius of half their height, so their ends are half circles.
    // They span x 2.5 to 13.5 and 10.5 to 21.5, overlapping by 3 around the middle at 12.
    LineDrawing drawing;
    QPainterPath left;
    left.addRoundedRect(QRectF(2.5, 8.5, 11, 7), 3.5, 3.5);
    QPainterPath right;
    right.addRoundedRect(QRectF(10.5, 8.5, 11, 7), 3.5, 3.5);
    QTransform slant;
    // QTransform applies the last call to a point first: shift by -12, turn, shift back. The pair
    // turns about (12, 12) and stays centred; with y pointing down, -45 degrees lifts the right
    // end.
    slant.translate(12, 12);
    slant.rotate(-45);
    slant.translate(-12, -12);
    drawing.lines.addPath(slant.map(left));
    drawing.lines.addPath(slant.map(right));
    return drawing;
}

void paintAction(QPainter *painter, RowActionsDelegate::Action action, const QRect &button, const QColor &colour)
{
    // QRect::center() rounds down for an even width: a button over x 6 to 35 gives 20, so the icon
    // starts at 20 - 9 + 0.5 = 11.5.
    const QRectF box(button.center().x() - kIconSize / 2.0 + 0.5, button.center().y() - kIconSize / 2.0 + 0.5, kIconSize,
                     kIconSize);
    switch (action) {
    case RowActionsDelegate::Action::allocations:
        paintLineDrawing(*painter, linkDrawing(), box, colour);
        return;
    case RowActionsDelegate::Action::edit:
        paintLineIcon(*painter, LineIcon::edit, box, colour);
        return;
    case RowActionsDelegate::Action::remove:
        paintLineIcon(*painter, LineIcon::deleteOutline, box, colour);
        return;
    case RowActionsDelegate::Action::lock:
        paintLineIcon(*painter, LineIcon::lock, box, colour);
        return;
    }
}

} // namespace row_actions_local

// Both callbacks are called without a check, so neither may be empty; only the one from
// setButtonEnabled may be missing.
RowActionsDelegate::RowActionsDelegate(int actionsColumn, std::function<QList<Action>(int)> actions,
                                       std::function<bool()> enabled, QObject *parent)
    : QStyledItemDelegate(parent), _actionsColumn(actionsColumn), _actions(std::move(actions)), _enabled(std::move(enabled))
{
}

void RowActionsDelegate::setToolTip(Action action, const QString &text)
{
    // The enum value is the array index: a new action needs a larger _tips as well. The text also
    // names the action's entry in rowActions.
    _tips[int(action)] = text;
}

bool RowActionsDelegate::buttonEnabled(int row, Action action) const
{
    return _enabled() && (!_buttonEnabled || _buttonEnabled(row, action));
}

QList<RowAction> RowActionsDelegate::rowActions(const QModelIndex &index)
{
    // A persistent index follows its row when the model inserts, removes or sorts, so an entry
    // kept open still means the same record.
    const QPersistentModelIndex row = index;
    QList<RowAction> entries;
    for (const Action action : _actions(index.row())) {
        entries.append({_tips[int(action)], buttonEnabled(index.row(), action),
                        [this, row, action] {
                            // Asked again at the time of the choice, since the row may have gone
                            // or the button been disabled after the list was built.
                            if (row.isValid() && buttonEnabled(row.row(), action))
                                Q_EMIT clicked(action, row.row());
                        }});
    }
    return entries;
}

QRect RowActionsDelegate::buttonRect(const QRect &cell, int place)
{
    // In a cell at (0, 0) that is 42 high the top is 20 - 15 = 5; place 0 covers x 6 to 35 and
    // place 1 x 40 to 69. The 4 pixels between belong to no button.
    const int top = cell.center().y() - kButtonSize / 2;
    return {cell.left() + 6 + place * (kButtonSize + 4), top, kButtonSize, kButtonSize};
}

std::optional<RowActionsDelegate::Action> RowActionsDelegate::actionAt(int row, const QRect &cell, const QPoint &pos) const
{
    const QList<Action> actions = _actions(row);
    for (int place = 0; place < actions.size(); ++place) {
        if (buttonRect(cell, place).contains(pos))
            return actions.at(place);
    }
    return std::nullopt;
}

QSize RowActionsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The size does not depend on the row's own buttons: 30-pixel buttons give 12 + 3 * 34 = 114
    // by 42.
    if (index.column() != _actionsColumn)
        return QStyledItemDelegate::sizeHint(option, index);
    // Every row of the column keeps room for the most buttons a row can have.
    return {12 + 3 * (kButtonSize + 4), kButtonSize + 12};
}

void RowActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    using namespace row_actions_local;
    if (index.column() != _actionsColumn) {
        // Rows are chosen whole by a click: a cell of its own with the focus would read as a
        // second selection (and loses its text against a light selection colour).
        QStyleOptionViewItem cell(option);
        cell.state &= ~QStyle::State_HasFocus;
        if (index.data(Qt::CheckStateRole).isValid()) {
            // The style outlines a check box in a shade of the window colour, which vanishes on
            // a dark surface; the theme's outline colour stands out on both.
            const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
            // Only the copied option's palette changes, so the other cells keep their window
            // colour.
            if (colours.outline.isValid())
                cell.palette.setColor(QPalette::Window, colours.outline.lighter(150));
        }
        QStyledItemDelegate::paint(painter, cell, index);
        return;
    }
    const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
    const bool enabled = _enabled();
    // On a selected row the buttons take the selection's ink: in the accent they would vanish
    // on the accent-coloured row, a faint one first.
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    const QList<Action> actions = _actions(index.row());
    for (int place = 0; place < actions.size(); ++place) {
        const Action action = actions.at(place);
        // Selection wins over the action's own colour, so a selected row's delete icon is not red
        // either. A theme colour that is not valid falls back to the option's palette.
        QColor colour = selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                        : action == Action::remove
                            ? (colours.error.isValid() ? colours.error : option.palette.text().color())
                            : (colours.primary.isValid() ? colours.primary : option.palette.highlight().color());
        // Same rule as buttonEnabled, but with _enabled asked once per cell instead of once per
        // button.
        if (!enabled || (_buttonEnabled && !_buttonEnabled(index.row(), action)))
            colour.setAlpha(90);
        paintAction(painter, action, buttonRect(option.rect, place), colour);
    }
    painter->restore();
}

bool RowActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Acts on the release. While _enabled answers false, the event goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && index.column() == _actionsColumn && _enabled()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (const std::optional<Action> action = actionAt(index.row(), option.rect, mouse->position().toPoint())) {
                if (buttonEnabled(index.row(), *action))
                    Q_EMIT clicked(*action, index.row());
                // A disabled button swallows the click too, so the base class never handles a
                // click on a button as one on the cell.
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RowActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // Enabled or not is not asked here: a faint button still explains itself.
    if (event->type() == QEvent::ToolTip && index.column() == _actionsColumn) {
        if (const std::optional<Action> action = actionAt(index.row(), option.rect, event->pos())) {
            QToolTip::showText(event->globalPos(), _tips[int(*action)], view);
            return true;
        }
    }
    // A text cut short by its column is shown whole beside the pointer.
    if (event->type() == QEvent::ToolTip && index.column() != _actionsColumn) {
        const QString text = index.data().toString();
        // The style keeps this margin plus one pixel free on each side of the text. With a margin
        // of 2 that makes 6, so a cell 100 wide shows the tooltip for texts wider than 94.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view) + 1);
        if (option.fontMetrics.horizontalAdvance(text) > option.rect.width() - margins) {
            QToolTip::showText(event->globalPos(), text, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace palvero
