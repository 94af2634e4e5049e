#pragma once

#include "toolkit/line_icon.h"

#include <QtCore/QString>
#include "toolkit/row_actions.h"

#include <QtWidgets/QStyledItemDelegate>

#include <optional>

namespace palvero {

/// An entry of a list-layout page: its title, its subtitle below and an edit button at its end
/// (a click elsewhere on the entry does nothing). Separated from the next entry by a divider.
class RecordListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 32;
    static constexpr int kRowHeight = 60;

    explicit RecordListDelegate(QObject *parent = nullptr);

    void setButtonsEnabled(bool enabled) { _enabled = enabled; }
    void setEditToolTip(const QString &text) { _toolTip = text; }
    /// The icon drawn at the entry's end in place of the edit icon.
    void setIcon(LineIcon icon) { _icon = icon; }
    /// Where the edit button of an entry lies.
    static QRect editButtonRect(const QRect &entry);
    /// The row's buttons for the keyboard's menu: the same texts, and enabled as the buttons are.
    QList<RowAction> rowActions(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    /// The edit button of the entry at `index` (of the model the view shows) was clicked.
    void editClicked(const QModelIndex &index);

private:
    bool _enabled = true;
    QString _toolTip;
    std::optional<LineIcon> _icon;
};

} // namespace palvero
