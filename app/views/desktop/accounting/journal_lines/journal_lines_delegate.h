#pragma once

#include "toolkit/row_actions.h"

#include <QtWidgets/QStyledItemDelegate>

namespace palvero {

/// Paints the journal lines table: the text cells as the view does, and in the "Actions"
/// column the "View entry" button, enabled only for a line with an entry id
/// (`JournalLinesTableModel::EntryIdRole`). A click on an enabled button asks for the entry.
class JournalLinesDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 30;

    explicit JournalLinesDelegate(int actionsColumn, QObject *parent = nullptr);

    /// The button's place in a cell of the "Actions" column.
    static QRect buttonRect(const QRect &cell);
    /// The row's buttons for the keyboard's menu: the same texts, and enabled as the buttons are.
    QList<RowAction> rowActions(const QModelIndex &index);
    /// "View entry" for the row, where it has an entry.
    void viewEntry(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void viewEntryRequested(int row);

private:
    int _actionsColumn;
};

} // namespace palvero
