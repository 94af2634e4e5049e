/*
 * Draws and operates two special columns of the asset table and leaves the others to
 * `QStyledItemDelegate`. `actionRect` supplies the button geometry to painting, clicks and
 * tooltips alike, so a button reacts where it is drawn. Mouse clicks and the entries from
 * `rowActions` end in the same three signals, which carry a row number; the delegate itself
 * changes no data. Whether an action is enabled depends on the page-wide `_enabled` flag and, for
 * some actions, on the model's `HasIdRole`. After changing the flag, the owner has to repaint the
 * view.
 */
#include "views/desktop/accounting/assets/fixed_assets_table_delegate.h"

#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/assets/fixed_assets_table_model.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

namespace palvero {

namespace {

constexpr double kAssetActionDimmed = 0.38;
constexpr int kAssetIconSize = 20;
const QColor kAssetActiveGreen(0x2E, 0x7D, 0x32);

using AssetHit = FixedAssetsTableDelegate::Hit;

// The one place that decides which actions depend on an id. Painting, hit testing and the row menu
// all ask it, so they agree; Edit works without one.
bool assetActionNeedsId(AssetHit hit)
{
    return hit == AssetHit::dispose || hit == AssetHit::remove;
}

LineDrawing assetCheckMark()
{
    LineDrawing mark;
    mark.lines = linePolyline({{5, 12.5}, {9.5, 17}, {19, 7.5}});
    return mark;
}

} // namespace

namespace {

// Shared by the row menu and the tooltips, so both show the same words. The order here is the
// order of the menu entries.
const std::pair<AssetHit, const char *> kAssetTips[] = {
    {AssetHit::edit, "Edit"}, {AssetHit::dispose, "Dispose"}, {AssetHit::remove, "Delete"}};

} // namespace

FixedAssetsTableDelegate::FixedAssetsTableDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Slots are 34 px apart: in a cell at (0, 0) that is 42 px high, the buttons start at x = 6, 40
// and 74, and at y = 20 - 15 = 5. `none` gives an empty rectangle, which contains no point.
QRect FixedAssetsTableDelegate::actionRect(const QRect &cell, Hit hit)
{
    int slot = 0;
    switch (hit) {
    case Hit::edit:
        slot = 0;
        break;
    case Hit::dispose:
        slot = 1;
        break;
    case Hit::remove:
        slot = 2;
        break;
    case Hit::none:
        return {};
    }
    return {cell.left() + 6 + slot * (kButtonSize + 4), cell.center().y() - kButtonSize / 2, kButtonSize, kButtonSize};
}

FixedAssetsTableDelegate::Hit FixedAssetsTableDelegate::hitAt(const QModelIndex &index, const QRect &cell,
                                                              const QPoint &pos) const
{
    if (!_enabled || index.column() != FixedAssetsTableModel::actions)
        return Hit::none;
    const bool hasId = index.data(FixedAssetsTableModel::HasIdRole).toBool();
    for (Hit hit : {Hit::edit, Hit::dispose, Hit::remove}) {
        // The rectangles do not overlap, so the first match decides. A button that lacks its id
        // returns `none` here, as does a click in the 4 px gap between two buttons.
        if (actionRect(cell, hit).contains(pos))
            return assetActionNeedsId(hit) && !hasId ? Hit::none : hit;
    }
    return Hit::none;
}

QList<RowAction> FixedAssetsTableDelegate::rowActions(const QModelIndex &index)
{
    // The index may lie in any column, so it is moved to the actions cell. The persistent index
    // follows its row when the model reports inserted or removed rows, which a plain row number
    // would not.
    const QPersistentModelIndex cell = index.siblingAtColumn(FixedAssetsTableModel::actions);
    const bool hasId = cell.data(FixedAssetsTableModel::HasIdRole).toBool();
    QList<RowAction> entries;
    for (const auto &[hit, tip] : kAssetTips) {
        // Enabled is worked out once, when the list is built; an entry does not follow a later
        // change of the flag or the id.
        entries.append({QString::fromLatin1(tip), _enabled && (!assetActionNeedsId(hit) || hasId),
                        [this, cell, hit = hit] {
                            // The row may have been removed between building the list and running
                            // the entry. The signal carries the row's number at the moment of the
                            // call.
                            if (!cell.isValid())
                                return;
                            if (hit == Hit::edit)
                                Q_EMIT editRequested(cell.row());
                            else if (hit == Hit::dispose)
                                Q_EMIT disposeRequested(cell.row());
                            else
                                Q_EMIT deleteRequested(cell.row());
                        }});
    }
    return entries;
}

void FixedAssetsTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const int column = index.column();
    if (column != FixedAssetsTableModel::active && column != FixedAssetsTableModel::actions) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
    // The view uses one painter for many cells. Without the matching `restore` on both ways out,
    // the opacity and antialiasing set here would carry over into the cells drawn next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (column == FixedAssetsTableModel::active) {
        const bool active = index.data(FixedAssetsTableModel::ActiveRole).toBool();
        // A theme may leave a colour unset, which shows as an invalid `QColor`; the palette then
        // supplies the ink.
        const QColor off = colours.error.isValid() ? colours.error : option.palette.text().color();
        const QColor on = colours.dark ? kAssetActiveGreen.lighter(160) : kAssetActiveGreen;
        const QRect box(option.rect.left() + 6, option.rect.center().y() - kAssetIconSize / 2, kAssetIconSize,
                        kAssetIconSize);
        if (active)
            paintLineDrawing(*painter, assetCheckMark(), box, on);
        else
            paintLineIcon(*painter, LineIcon::close, box, off);
        painter->restore();
        return;
    }
    const bool hasId = index.data(FixedAssetsTableModel::HasIdRole).toBool();
    const QColor primary = colours.primary.isValid() ? colours.primary : option.palette.highlight().color();
    const QColor danger = colours.error.isValid() ? colours.error : option.palette.text().color();
    for (Hit hit : {Hit::edit, Hit::dispose, Hit::remove}) {
        // The same condition as in `hitAt`: a button drawn at full strength is one that answers a
        // click. Change both together.
        const bool enabled = _enabled && (hasId || !assetActionNeedsId(hit));
        painter->setOpacity(enabled ? 1.0 : kAssetActionDimmed);
        // The inset is (30 - 20) / 2 = 5 px on each side, which centres the 20 px icon in the 30
        // px button that takes the click.
        const int inset = (kButtonSize - kAssetIconSize) / 2;
        const QRect box = actionRect(option.rect, hit).adjusted(inset, inset, -inset, -inset);
        switch (hit) {
        case Hit::edit:
            paintLineIcon(*painter, LineIcon::edit, box, primary);
            break;
        case Hit::dispose:
            paintLineIcon(*painter, LineIcon::eventBusy, box, primary);
            break;
        case Hit::remove:
            paintLineIcon(*painter, LineIcon::deleteBin, box, danger);
            break;
        case Hit::none:
            break;
        }
    }
    painter->restore();
}

QSize FixedAssetsTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Three buttons need 3 * 30 + 20 = 110 px, enough for the 104 px that `actionRect` reaches,
    // and the height comes to 42 px.
    if (index.column() == FixedAssetsTableModel::actions)
        return {3 * kButtonSize + 20, kButtonSize + 12};
    if (index.column() == FixedAssetsTableModel::active)
        return {kButtonSize + 12, kButtonSize + 12};
    return QStyledItemDelegate::sizeHint(option, index);
}

bool FixedAssetsTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // An action runs on the release of the left button. Returning true tells the view that the
    // event is used up; a release that hits no enabled button goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            switch (hitAt(index, option.rect, mouse->position().toPoint())) {
            case Hit::edit:
                Q_EMIT editRequested(index.row());
                return true;
            case Hit::dispose:
                Q_EMIT disposeRequested(index.row());
                return true;
            case Hit::remove:
                Q_EMIT deleteRequested(index.row());
                return true;
            case Hit::none:
                break;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool FixedAssetsTableDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                         const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.column() == FixedAssetsTableModel::actions) {
        for (const auto &[hit, tip] : kAssetTips) {
            // Tests the rectangle alone and not `hitAt`, so a dimmed button still tells what it
            // is.
            if (actionRect(option.rect, hit).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), QString::fromLatin1(tip), view);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace palvero
