#pragma once

#include "toolkit/row_actions.h"

#include <QtWidgets/QStyledItemDelegate>

#include <functional>

namespace palvero {

/// The icon buttons of a record table row, which differ by row: allocations, edit and delete,
/// each only where the page says so. Other columns are drawn as plain text.
class RowActionsDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 30;
    enum class Action { allocations, edit, remove, lock };

    /// `actions` gives a row's buttons from the left; `enabled` whether they take clicks now.
    RowActionsDelegate(int actionsColumn, std::function<QList<Action>(int row)> actions,
                       std::function<bool()> enabled, QObject *parent = nullptr);

    void setToolTip(Action action, const QString &text);
    /// Narrows `enabled` to single buttons: one that answers false is drawn faint and takes no click.
    void setButtonEnabled(std::function<bool(int row, Action action)> enabled) { _buttonEnabled = std::move(enabled); }
    bool buttonEnabled(int row, Action action) const;
    /// The button under `pos` of row `row` whose cell is `cell`, if any.
    std::optional<Action> actionAt(int row, const QRect &cell, const QPoint &pos) const;
    static QRect buttonRect(const QRect &cell, int place);
    /// The row's buttons for the keyboard's menu: the same texts, and enabled as the buttons are.
    QList<RowAction> rowActions(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void clicked(palvero::RowActionsDelegate::Action action, int row);

private:
    int _actionsColumn;
    std::function<QList<Action>(int)> _actions;
    std::function<bool()> _enabled;
    std::function<bool(int, Action)> _buttonEnabled;
    QString _tips[4];
};

} // namespace palvero
