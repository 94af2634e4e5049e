#pragma once

#include "toolkit/row_actions.h"

#include <QtWidgets/QStyledItemDelegate>

namespace palvero {

/// The row buttons of a record table: edit and delete in the actions column; other columns are
/// drawn as plain text.
class RecordActionsDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 30;
    enum class Button { none, edit, remove };

    RecordActionsDelegate(int actionsColumn, QObject *parent = nullptr);

    void setButtonsEnabled(bool enabled) { _enabled = enabled; }
    void setToolTips(const QString &edit, const QString &remove);
    /// The button under `pos` in the cell `cell`.
    static Button buttonAt(const QRect &cell, const QPoint &pos);
    static QRect buttonRect(const QRect &cell, Button button);
    /// The row's buttons for the keyboard's menu: the same texts, and enabled as the buttons are.
    QList<RowAction> rowActions(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void editClicked(const QModelIndex &index);
    void deleteClicked(const QModelIndex &index);

private:
    int _actionsColumn;
    bool _enabled = true;
    QString _editTip;
    QString _deleteTip;
};

} // namespace palvero
