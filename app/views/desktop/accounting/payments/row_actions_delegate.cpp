#include "views/desktop/accounting/payments/row_actions_delegate.h"

#include "toolkit/theme_colors_of.h"
#include "views/desktop/accounting/records/record_glyphs.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>

namespace palvero {

namespace row_actions_local {

const QString &glyphOf(RowActionsDelegate::Action action)
{
    // Two arrows between the payment and its documents: a glyph every desktop font has.
    static const QString link = QStringLiteral("\u21C4");
    switch (action) {
    case RowActionsDelegate::Action::allocations:
        return link;
    case RowActionsDelegate::Action::edit:
        return record_glyphs::pencil;
    case RowActionsDelegate::Action::remove:
    case RowActionsDelegate::Action::lock:
        break;
    }
    return record_glyphs::bin;
}

// Drawn rather than a glyph: few desktop fonts carry a padlock.
void drawLock(QPainter *painter, const QRect &button, const QColor &colour)
{
    const QRectF box(button.center().x() - 5.5, button.center().y() - 1.0, 11.0, 8.0);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, 1.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box, 1.5, 1.5);
    const QRectF shackle(box.left() + 2.0, box.top() - 6.0, box.width() - 4.0, 10.0);
    painter->drawArc(shackle, 0, 180 * 16);
    painter->drawLine(QPointF(shackle.left(), box.top() - 1.0), QPointF(shackle.left(), box.top()));
    painter->drawLine(QPointF(shackle.right(), box.top() - 1.0), QPointF(shackle.right(), box.top()));
}

} // namespace row_actions_local

RowActionsDelegate::RowActionsDelegate(int actionsColumn, std::function<QList<Action>(int)> actions,
                                       std::function<bool()> enabled, QObject *parent)
    : QStyledItemDelegate(parent), _actionsColumn(actionsColumn), _actions(std::move(actions)), _enabled(std::move(enabled))
{
}

void RowActionsDelegate::setToolTip(Action action, const QString &text)
{
    _tips[int(action)] = text;
}

bool RowActionsDelegate::buttonEnabled(int row, Action action) const
{
    return _enabled() && (!_buttonEnabled || _buttonEnabled(row, action));
}

QRect RowActionsDelegate::buttonRect(const QRect &cell, int place)
{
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
    if (index.column() != _actionsColumn)
        return QStyledItemDelegate::sizeHint(option, index);
    // Every row of the column keeps room for the most buttons a row can have.
    return {12 + 3 * (kButtonSize + 4), kButtonSize + 12};
}

void RowActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    using namespace row_actions_local;
    if (index.column() != _actionsColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
    const bool enabled = _enabled();
    painter->save();
    QFont glyphFont = option.font;
    glyphFont.setPointSizeF(glyphFont.pointSizeF() * 1.25);
    painter->setFont(glyphFont);
    const QList<Action> actions = _actions(index.row());
    for (int place = 0; place < actions.size(); ++place) {
        const Action action = actions.at(place);
        QColor colour = action == Action::remove
                            ? (colours.error.isValid() ? colours.error : option.palette.text().color())
                            : (colours.primary.isValid() ? colours.primary : option.palette.highlight().color());
        if (!enabled || (_buttonEnabled && !_buttonEnabled(index.row(), action)))
            colour.setAlpha(90);
        painter->setPen(colour);
        if (action == Action::lock)
            drawLock(painter, buttonRect(option.rect, place), colour);
        else
            painter->drawText(buttonRect(option.rect, place), Qt::AlignCenter, glyphOf(action));
    }
    painter->restore();
}

bool RowActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && index.column() == _actionsColumn && _enabled()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (const std::optional<Action> action = actionAt(index.row(), option.rect, mouse->position().toPoint())) {
                if (buttonEnabled(index.row(), *action))
                    Q_EMIT clicked(*action, index.row());
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RowActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.column() == _actionsColumn) {
        if (const std::optional<Action> action = actionAt(index.row(), option.rect, event->pos())) {
            QToolTip::showText(event->globalPos(), _tips[int(*action)], view);
            return true;
        }
    }
    // A text cut short by its column is shown whole beside the pointer.
    if (event->type() == QEvent::ToolTip && index.column() != _actionsColumn) {
        const QString text = index.data().toString();
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view) + 1);
        if (option.fontMetrics.horizontalAdvance(text) > option.rect.width() - margins) {
            QToolTip::showText(event->globalPos(), text, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace palvero
