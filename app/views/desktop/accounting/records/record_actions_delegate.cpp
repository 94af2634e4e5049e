/*
 * Draws an edit and a delete button into one column of an item view and turns clicks on them into
 * signals, without a widget per row. Painting, clicks and tooltips all take their geometry from
 * buttonRect(), so what is drawn and what reacts stay in step. rowActions() offers the same two
 * commands as a list and emits the same signals. The enabled flag governs painting, clicks and
 * that list, while tooltips ignore it.
 */
#include "views/desktop/accounting/records/record_actions_delegate.h"

#include "toolkit/theme_colors_of.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

namespace palvero {

RecordActionsDelegate::RecordActionsDelegate(int actionsColumn, QObject *parent)
    : QStyledItemDelegate(parent), _actionsColumn(actionsColumn)
{
}

// The texts serve both the tooltips and rowActions(), which copies them, so a list built earlier
// keeps the old wording.
void RecordActionsDelegate::setToolTips(const QString &edit, const QString &remove)
{
    _editTip = edit;
    _deleteTip = remove;
}

QList<RowAction> RecordActionsDelegate::rowActions(const QModelIndex &index)
{
    // Persistent, because rows may be inserted, moved or removed before the action runs. The index
    // follows its row and turns invalid when the row goes, and then the action does nothing.
    const QPersistentModelIndex cell = index.siblingAtColumn(_actionsColumn);
    return {{_editTip, _enabled,
             [this, cell] {
                 if (cell.isValid())
                     Q_EMIT editClicked(cell);
             },
             QStringLiteral("action_edit")},
            {_deleteTip, _enabled,
             [this, cell] {
                 if (cell.isValid())
                     Q_EMIT deleteClicked(cell);
             },
             QStringLiteral("action_delete")}};
}

// Both squares are centred vertically and placed from the cell's left edge. For a cell at x 100, y
// 0 and 40 px high, the centre is y 19, so the top is 19 - 15 = 4; edit starts at x 106 and remove
// at 100 + 6 + 34 = 140.
QRect RecordActionsDelegate::buttonRect(const QRect &cell, Button button)
{
    const int top = cell.center().y() - kButtonSize / 2;
    const int left = cell.left() + 6 + (button == Button::remove ? kButtonSize + 4 : 0);
    return {left, top, kButtonSize, kButtonSize};
}

// The squares do not overlap, so the order of the test does not matter. The 4 px gap between them
// and the rest of the cell give none.
RecordActionsDelegate::Button RecordActionsDelegate::buttonAt(const QRect &cell, const QPoint &pos)
{
    for (Button button : {Button::edit, Button::remove}) {
        if (buttonRect(cell, button).contains(pos))
            return button;
    }
    return Button::none;
}

void RecordActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != _actionsColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A theme without a valid colour falls back to the view's own palette.
    QColor edit = colours.primary.isValid() ? colours.primary : option.palette.highlight().color();
    QColor remove = colours.error.isValid() ? colours.error : option.palette.text().color();
    // On a selected row's highlight the primary ink would vanish.
    if (option.state & QStyle::State_Selected)
        edit = remove = option.palette.color(QPalette::Active, QPalette::HighlightedText);
    // Applied after the choice for selected rows, so disabled buttons fade there too, to 90 of
    // 255.
    if (!_enabled) {
        edit.setAlpha(90);
        remove.setAlpha(90);
    }
    // Small icon buttons: an 18 px pictogram centred in each button's square.
    const auto iconBox = [&option](Button button) { return QRectF(buttonRect(option.rect, button)).adjusted(7, 7, -7, -7); };
    paintLineIcon(*painter, LineIcon::edit, iconBox(Button::edit), edit);
    paintLineIcon(*painter, LineIcon::deleteOutline, iconBox(Button::remove), remove);
    painter->restore();
}

bool RecordActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // Acts on the release of the left button. A hit returns true to mark the event as handled; a
    // miss, another button or the disabled state goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && index.column() == _actionsColumn && _enabled) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            switch (buttonAt(option.rect, mouse->position().toPoint())) {
            case Button::edit:
                Q_EMIT editClicked(index);
                return true;
            case Button::remove:
                Q_EMIT deleteClicked(index);
                return true;
            case Button::none:
                break;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RecordActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // The enabled flag is not asked, so a disabled button still explains itself.
    if (event->type() == QEvent::ToolTip && index.column() == _actionsColumn) {
        const Button button = buttonAt(option.rect, event->pos());
        if (button != Button::none) {
            QToolTip::showText(event->globalPos(), button == Button::edit ? _editTip : _deleteTip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace palvero
