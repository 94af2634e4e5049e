#pragma once

#include "views/desktop/accounting/records/record_icons.h"

#include "toolkit/row_actions.h"

#include <QtWidgets/QStyledItemDelegate>

namespace palvero {

/// Paints the cells of a ledger table by their `LedgerTableModel::KindRole` (text, star,
/// set-default star, active switch, edit and delete) and turns clicks on them into requests.
/// A switch paints the stored value only: a click asks for the other one and changes nothing.
class LedgerTableDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 30;
    static constexpr int kSwitchWidth = 40;
    static constexpr int kSwitchHeight = 22;
    enum class Hit { none, activeSwitch, setDefault, edit, remove };

    explicit LedgerTableDelegate(QObject *parent = nullptr);

    /// Off while the page is busy: every cell control is drawn dimmed and ignores clicks.
    void setControlsEnabled(bool enabled) { _enabled = enabled; }
    void setToolTips(const QString &edit, const QString &remove, const QString &setDefault);
    /// The bin of "Delete" (filled unless a page draws it outlined).
    void setDeleteIcon(LineIcon icon) { _deleteIcon = icon; }

    /// What a click at `pos` in `cell` of `index` would hit.
    static Hit hitAt(const QModelIndex &index, const QRect &cell, const QPoint &pos);
    static QRect controlRect(const QRect &cell, Hit hit);
    /// The row's buttons for the keyboard's menu: the same texts, and enabled as the buttons are.
    /// The active switch is a checkable entry named after its column.
    QList<RowAction> rowActions(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void activeToggled(int row, bool active);
    void defaultRequested(int row);
    void editRequested(int row);
    void deleteRequested(int row);

private:
    bool _enabled = true;
    LineIcon _deleteIcon = LineIcon::deleteBin;
    QString _editTip;
    QString _deleteTip;
    QString _defaultTip;
};

} // namespace palvero
