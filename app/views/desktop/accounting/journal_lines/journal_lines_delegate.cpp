/*
 * Draws the one button of a journal line and turns a click, or a choice made by keyboard, into the
 * same viewEntryRequested signal. The button is no widget: painting, clicks and tooltips all take
 * its place from buttonRect(), so they agree on where it is. hasEntry() decides both how the
 * button looks and whether it reacts. Cells in other columns are left to the base class.
 */
#include "views/desktop/accounting/journal_lines/journal_lines_delegate.h"

#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/journal_lines/journal_lines_table_model.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

namespace palvero {

namespace journal_lines_delegate_local {

constexpr double kDimmed = 0.38;

bool hasEntry(const QModelIndex &index)
{
    return !index.data(JournalLinesTableModel::EntryIdRole).toString().isEmpty();
}

} // namespace journal_lines_delegate_local

JournalLinesDelegate::JournalLinesDelegate(int actionsColumn, QObject *parent)
    : QStyledItemDelegate(parent), _actionsColumn(actionsColumn)
{
}

QList<RowAction> JournalLinesDelegate::rowActions(const QModelIndex &index)
{
    // A persistent index follows its row when rows are inserted and turns invalid when the model
    // resets, so an action triggered later does not open a different line. The enabled flag, in
    // contrast, is fixed when the list is made.
    const QPersistentModelIndex cell = index.siblingAtColumn(_actionsColumn);
    return {{QStringLiteral("View entry"), journal_lines_delegate_local::hasEntry(cell),
             [this, cell] { viewEntry(cell); }, QStringLiteral("action_viewEntry")}};
}

void JournalLinesDelegate::viewEntry(const QModelIndex &index)
{
    // Any cell of the row will do, as the index is first moved to the actions column. The checks
    // are repeated here because the row may have gone since the menu was built, and because Enter
    // calls this directly.
    const QModelIndex cell = index.siblingAtColumn(_actionsColumn);
    if (cell.isValid() && journal_lines_delegate_local::hasEntry(cell))
        Q_EMIT viewEntryRequested(cell.row());
}

QRect JournalLinesDelegate::buttonRect(const QRect &cell)
{
    // In a cell 42 pixels high at (0, 0) the centre is y = 20, so the button covers y 5 to 34 and
    // x 6 to 35.
    return {cell.left() + 6, cell.center().y() - kButtonSize / 2, kButtonSize, kButtonSize};
}

void JournalLinesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != _actionsColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
    painter->save();
    // The opacity would carry over to the cells painted next, so it is set between save() and
    // restore().
    if (!journal_lines_delegate_local::hasEntry(index) || !(option.state & QStyle::State_Enabled))
        painter->setOpacity(journal_lines_delegate_local::kDimmed);
    painter->setRenderHint(QPainter::Antialiasing);
    paintLineIcon(*painter, LineIcon::openInNew, recordIconBox(buttonRect(option.rect)),
                    colours.primary.isValid() ? colours.primary : option.palette.highlight().color());
    painter->restore();
}

QSize JournalLinesDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // 30 + 12 = 42 pixels each way, which leaves the 6 pixels that buttonRect() puts on the left
    // free on the right as well.
    if (index.column() == _actionsColumn)
        return {kButtonSize + 12, kButtonSize + 12};
    return QStyledItemDelegate::sizeHint(option, index);
}

bool JournalLinesDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // Acts on the release of the left button inside the square. Returning true marks the event as
    // handled; everything else, including a release on a line without an entry, goes to the base
    // class.
    if (event->type() == QEvent::MouseButtonRelease && index.column() == _actionsColumn &&
        journal_lines_delegate_local::hasEntry(index)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT viewEntryRequested(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool JournalLinesDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Does not ask hasEntry(), so a dimmed button explains itself too.
    if (event->type() == QEvent::ToolTip && index.column() == _actionsColumn &&
        buttonRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("View entry"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace palvero
