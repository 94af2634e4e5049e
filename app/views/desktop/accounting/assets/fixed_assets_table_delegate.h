#pragma once

#include "toolkit/row_actions.h"

#include <QtWidgets/QStyledItemDelegate>

namespace palvero {

/// Paints the fixed asset table's "Active" mark (a check or a cross) and its three row actions
/// (Edit, Dispose, Delete), and turns clicks on the actions into signals. Dispose and Delete stay
/// dimmed and deaf for an asset without an id; all three while the page is busy.
class FixedAssetsTableDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 30;
    enum class Hit { none, edit, dispose, remove };

    explicit FixedAssetsTableDelegate(QObject *parent = nullptr);

    void setControlsEnabled(bool enabled) { _enabled = enabled; }

    /// Where the action `hit` lies in an "Actions" cell.
    static QRect actionRect(const QRect &cell, Hit hit);
    /// The action a click at `pos` would run, as far as it is enabled.
    Hit hitAt(const QModelIndex &index, const QRect &cell, const QPoint &pos) const;
    /// The row's buttons for the keyboard's menu: the same texts, and enabled as the buttons are.
    QList<RowAction> rowActions(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void editRequested(int row);
    void disposeRequested(int row);
    void deleteRequested(int row);

private:
    bool _enabled = true;
};

} // namespace palvero
