/*
 * Draws ledger table cells and turns clicks on them into requests, guided by two model roles:
 * KindRole picks the kind of cell and FlagRole its on/off state. Painting, click tests and
 * tooltips take their geometry from controlRect, so they agree on where a control sits. A
 * left-button release goes through editorEvent and hitAt to a signal carrying the row number, and
 * rowActions offers the same signals as menu entries. Nothing here writes to the model, so a
 * control changes its look once the model returns another flag.
 */
#include "views/desktop/accounting/ledger/ledger_table_delegate.h"

#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

namespace palvero {

namespace {

using Kind = LedgerColumn::Kind;

constexpr double kLedgerDimmed = 0.38;
const QColor kLedgerAmber(0xFF, 0xB3, 0x00);

// A cell without KindRole data counts as text and gets the standard drawing and size. The stored
// number is cast as it stands, so a model must keep values of LedgerColumn::Kind under that role.
Kind ledgerKindOf(const QModelIndex &index)
{
    const QVariant kind = index.data(LedgerTableModel::KindRole);
    return kind.isValid() ? Kind(kind.toInt()) : Kind::text;
}

} // namespace

LedgerTableDelegate::LedgerTableDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The texts serve both as hover tips and as labels of the rowActions entries. Until this is called
// they are empty: helpEvent then leaves the tip to the base class, and the edit, delete and
// default entries have no label.
void LedgerTableDelegate::setToolTips(const QString &edit, const QString &remove, const QString &setDefault)
{
    _editTip = edit;
    _deleteTip = remove;
    _defaultTip = setDefault;
}

// Controls start 6 px from the cell's left edge and are centred vertically, whatever the column
// width. In a cell at x = 100 the edit button covers 106 to 135 and the delete button starts at
// 100 + 10 + 30 = 140, which leaves a gap of 4 px. Hit::none gives a null rectangle, which
// contains no point.
QRect LedgerTableDelegate::controlRect(const QRect &cell, Hit hit)
{
    switch (hit) {
    case Hit::activeSwitch:
        return {cell.left() + 6, cell.center().y() - kSwitchHeight / 2, kSwitchWidth, kSwitchHeight};
    case Hit::setDefault:
    case Hit::edit:
        return {cell.left() + 6, cell.center().y() - kButtonSize / 2, kButtonSize, kButtonSize};
    case Hit::remove:
        return {cell.left() + 10 + kButtonSize, cell.center().y() - kButtonSize / 2, kButtonSize, kButtonSize};
    case Hit::none:
        break;
    }
    return {};
}

// The index may lie in any column, as the whole row is walked and the entries follow column order.
// The enabled state and the check mark are those at the moment the list is built. An index without
// a model gives an empty list.
QList<RowAction> LedgerTableDelegate::rowActions(const QModelIndex &index)
{
    QList<RowAction> entries;
    const QAbstractItemModel *model = index.model();
    if (!model)
        return entries;
    // Makes the callback for one signal. The persistent index follows its row when rows above it
    // come or go, so the number emitted is the row's place when the entry is triggered; a row
    // removed meanwhile emits nothing. The callbacks hold this, so the delegate must outlive them.
    const auto emitting = [this, row = QPersistentModelIndex(index)](void (LedgerTableDelegate::*signal)(int)) {
        return [this, row, signal] {
            if (row.isValid())
                (this->*signal)(row.row());
        };
    };
    for (int column = 0; column < model->columnCount(index.parent()); ++column) {
        const QPersistentModelIndex cell = index.siblingAtColumn(column);
        const bool flag = cell.data(LedgerTableModel::FlagRole).toBool();
        switch (ledgerKindOf(cell)) {
        case Kind::activeSwitch:
            entries.append({model->headerData(column, Qt::Horizontal).toString(), _enabled,
                            [this, cell] {
                                // The flag is read again here, so the request is for the opposite
                                // of what is stored now, not of what the menu showed when it was
                                // built.
                                if (cell.isValid())
                                    Q_EMIT activeToggled(cell.row(), !cell.data(LedgerTableModel::FlagRole).toBool());
                            },
                            QStringLiteral("action_active"), flag});
            break;
        case Kind::defaultButton:
            // A row that is already the default gets no entry, just as hitAt reports no hit on its
            // star.
            if (!flag)
                entries.append({_defaultTip, _enabled, emitting(&LedgerTableDelegate::defaultRequested),
                                QStringLiteral("action_default")});
            break;
        case Kind::actions:
            if (flag) {
                entries.append({_editTip, _enabled, emitting(&LedgerTableDelegate::editRequested),
                                QStringLiteral("action_edit")});
                entries.append({_deleteTip, _enabled, emitting(&LedgerTableDelegate::deleteRequested),
                                QStringLiteral("action_delete")});
            }
            break;
        case Kind::text:
        case Kind::star:
            break;
        }
    }
    return entries;
}

// The flag counts differently by kind: set, it blocks the set-default star; unset, it blocks edit
// and delete; the switch reacts either way. Being static, this cannot see _enabled, so the caller
// has to check it.
LedgerTableDelegate::Hit LedgerTableDelegate::hitAt(const QModelIndex &index, const QRect &cell, const QPoint &pos)
{
    const bool flag = index.data(LedgerTableModel::FlagRole).toBool();
    switch (ledgerKindOf(index)) {
    case Kind::activeSwitch:
        return controlRect(cell, Hit::activeSwitch).contains(pos) ? Hit::activeSwitch : Hit::none;
    case Kind::defaultButton:
        return !flag && controlRect(cell, Hit::setDefault).contains(pos) ? Hit::setDefault : Hit::none;
    case Kind::actions:
        if (!flag)
            return Hit::none;
        for (Hit hit : {Hit::edit, Hit::remove}) {
            if (controlRect(cell, hit).contains(pos))
                return hit;
        }
        return Hit::none;
    case Kind::text:
    case Kind::star:
        break;
    }
    return Hit::none;
}

void LedgerTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Kind kind = ledgerKindOf(index);
    if (kind == Kind::text) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
    const QColor iconColour = option.palette.color(QPalette::WindowText);
    const bool flag = index.data(LedgerTableModel::FlagRole).toBool();
    // Opacity and antialiasing belong to the saved state. Without the matching restore, one dimmed
    // cell would dim whatever the view paints next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const LineIcon star = flag ? LineIcon::star : LineIcon::starOutline;
    switch (kind) {
    // Uses the rectangle of the set-default button, so both kinds of star sit at the same place in
    // their cells.
    case Kind::star:
        paintLineIcon(*painter, star, recordIconBox(controlRect(option.rect, Hit::setDefault)), iconColour);
        break;
    case Kind::defaultButton:
        // A set star shows a state and offers no click, so it keeps full opacity while the
        // controls are off.
        if (!_enabled && !flag)
            painter->setOpacity(kLedgerDimmed);
        paintLineIcon(*painter, star, recordIconBox(controlRect(option.rect, Hit::setDefault)),
                        flag ? kLedgerAmber : iconColour);
        break;
    case Kind::activeSwitch: {
        if (!_enabled)
            painter->setOpacity(kLedgerDimmed);
        // Half of the 1.5 px outline falls outside the path, so pulling each side in by 0.75 keeps
        // it within the control. The track becomes 38.5 by 20.5.
        const QRectF track = QRectF(controlRect(option.rect, Hit::activeSwitch)).adjusted(0.75, 0.75, -0.75, -0.75);
        painter->setPen(flag ? Qt::NoPen : QPen(colours.outline, 1.5));
        painter->setBrush(flag ? colours.primary : colours.surfaceContainerHighest);
        painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
        // The knob keeps 3 px of space: 20.5 - 6 = 14.5 across. From the control's left edge it
        // starts at 0.75 + 3 = 3.75 when off and at 39.25 - 3 - 14.5 = 21.75 when on.
        const double diameter = track.height() - 6;
        const double x = flag ? track.right() - 3 - diameter : track.left() + 3;
        painter->setPen(Qt::NoPen);
        painter->setBrush(flag ? colours.onPrimary : colours.outline);
        painter->drawEllipse(QRectF(x, track.top() + 3, diameter, diameter));
        break;
    }
    case Kind::actions: {
        // With the flag unset the buttons are still drawn, but dimmed, whereas rowActions leaves
        // their entries out.
        if (!_enabled || !flag)
            painter->setOpacity(kLedgerDimmed);
        const QColor edit = colours.primary.isValid() ? colours.primary : option.palette.highlight().color();
        const QColor remove = colours.error.isValid() ? colours.error : option.palette.text().color();
        paintLineIcon(*painter, LineIcon::edit, recordIconBox(controlRect(option.rect, Hit::edit)), edit);
        paintLineIcon(*painter, _deleteIcon, recordIconBox(controlRect(option.rect, Hit::remove)), remove);
        break;
    }
    case Kind::text:
        break;
    }
    painter->restore();
}

// The widths must match controlRect, with 6 px of margin on both sides: the two buttons need 6 +
// 30 + 4 + 30 + 6 = 76. The switch asks for the button height too, so the control kinds agree on a
// row height of 42.
QSize LedgerTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (ledgerKindOf(index)) {
    case Kind::text:
        return QStyledItemDelegate::sizeHint(option, index);
    case Kind::activeSwitch:
        return {kSwitchWidth + 12, kButtonSize + 12};
    case Kind::star:
    case Kind::defaultButton:
        return {kButtonSize + 12, kButtonSize + 12};
    case Kind::actions:
        return {2 * kButtonSize + 16, kButtonSize + 12};
    }
    return {};
}

bool LedgerTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // While the controls are off, a release skips the hit test and goes to the base class like any
    // miss. Returning true after a signal keeps the base class from handling the same click.
    if (event->type() == QEvent::MouseButtonRelease && _enabled) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int row = index.row();
            switch (hitAt(index, option.rect, mouse->position().toPoint())) {
            case Hit::activeSwitch:
                Q_EMIT activeToggled(row, !index.data(LedgerTableModel::FlagRole).toBool());
                return true;
            case Hit::setDefault:
                Q_EMIT defaultRequested(row);
                return true;
            case Hit::edit:
                Q_EMIT editRequested(row);
                return true;
            case Hit::remove:
                Q_EMIT deleteRequested(row);
                return true;
            case Hit::none:
                break;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool LedgerTableDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const Kind kind = ledgerKindOf(index);
        QString tip;
        // The rectangles are tested directly because hitAt reports nothing on an actions cell
        // whose flag is unset. This way dimmed buttons still show their tip.
        if (kind == Kind::actions) {
            const QRect cell = option.rect;
            if (controlRect(cell, Hit::edit).contains(event->pos()))
                tip = _editTip;
            else if (controlRect(cell, Hit::remove).contains(event->pos()))
                tip = _deleteTip;
        } else if (kind == Kind::defaultButton && !index.data(LedgerTableModel::FlagRole).toBool() &&
                   controlRect(option.rect, Hit::setDefault).contains(event->pos())) {
            tip = _defaultTip;
        }
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace palvero
