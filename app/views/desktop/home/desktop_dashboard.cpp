/*
 * Lays the dashboard's tiles out on a grid that depends on the width, and turns drags into a new
 * tile order or new row heights. The view model holds order and heights: relayout reads both,
 * while the drop handler and the row handles write to the view model instead of moving tiles
 * themselves. Its change signal runs DesktopDashboard::sync, which calls relayout once the data is
 * loaded; a new width gets there through resizeEvent. A row drag runs beginRowResize,
 * updateRowResize for each step and endRowResize, and a plain click runs beginRowResize and
 * cancelRowResize.
 */
#include "views/desktop/home/desktop_dashboard.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/line_icon_button.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/home/dashboard_view_model.h"
#include "views/desktop/home/dashboard_customize_dialog.h"
#include "views/desktop/home/dashboard_tiles.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <utility>

namespace palvero {

DashboardGrid::DashboardGrid(EngineContext &context, DashboardViewModel &viewModel, DashboardPresenceViewModel &presence,
                             QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _presence(presence)
{
    setObjectName(QStringLiteral("dashboardGrid"));
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Leaves out enabled ids that have no definition, so relayout can dereference definition(id) for
// each id it gets from here. Positions in this list can therefore differ from those in
// enabledIds().
QStringList DashboardGrid::shownIds() const
{
    QStringList ids;
    for (const QString &id : _viewModel.enabledIds()) {
        if (_viewModel.definition(id))
            ids.append(id);
    }
    return ids;
}

// Heights are kept per column count; a count with no entry gives an empty list.
QList<double> DashboardGrid::storedHeights(int columns) const
{
    return _viewModel.rowHeightsByColumns().value(columns);
}

// Brings the widgets in line with the view model and the current width. Tiles and handles that
// still fit are kept and moved, so a tile's own state survives a reorder or a resize.
void DashboardGrid::relayout()
{
    const QStringList ids = shownIds();
    QList<double> defaults;
    for (const QString &id : ids)
        defaults.append(_viewModel.definition(id)->defaultHeight);
    const int columns = dashboard::columnsForWidth(width());
    _layout = dashboard::layoutGrid(width(), defaults, storedHeights(columns));

    for (auto it = _tiles.begin(); it != _tiles.end();) {
        if (!ids.contains(it.key()) || _layout.tiles.isEmpty()) {
            // Deletion waits for the event loop, because a relayout may have been set off from
            // inside the tile's own event handler.
            if (it.value())
                it.value()->deleteLater();
            it = _tiles.erase(it);
        } else {
            ++it;
        }
    }
    const DashboardTileServices services{_context, _presence};
    for (int i = 0; i < _layout.tiles.size(); ++i) {
        const QString &id = ids[i];
        const QRectF &rect = _layout.tiles[i];
        QPointer<QWidget> &tile = _tiles[id];
        // The QPointer is null for a new id and also for a tile destroyed elsewhere; both are
        // built here. The builder sees the row height of this moment, and later heights reach the
        // tile through its geometry.
        if (!tile) {
            tile = _viewModel.definition(id)->builder(rect.height(), services);
            tile->setParent(this);
            tile->setProperty("dashboardTileId", id);
            // A child added to a visible parent stays hidden until shown, and showing it before
            // setParent would open it as a window of its own.
            tile->show();
        }
        tile->setProperty("reorderable", !_viewModel.isResizingRow());
        // Rounds outwards to whole pixels: left 10.4 with width 100.2 becomes 10 to 111, so no
        // part of the tile is cut off.
        tile->setGeometry(rect.toAlignedRect());
    }
    // Handles come and go at the end of the list, so the handle at index k keeps serving row k.
    while (_handles.size() > _layout.handleTops.size())
        delete _handles.takeLast();
    while (_handles.size() < _layout.handleTops.size()) {
        auto *handle = new RowResizeHandle(*this, int(_handles.size()), this);
        handle->show();
        _handles.append(handle);
    }
    for (int k = 0; k < _handles.size(); ++k) {
        _handles[k]->setGeometry(0, qRound(_layout.handleTops[k]), width(), int(dashboard::kHandleHeight));
        // Tiles built above are stacked over older handles and would take their presses where they
        // overlap.
        _handles[k]->raise();
    }
    // A child is clipped at its parent's edge, so half a handle's height is added as room for a
    // strip that reaches past the last row.
    setFixedHeight(qRound(_layout.height + dashboard::kHandleHeight / 2));
}

void DashboardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Records the column count and the height on screen, which exists even when the row has no stored
// height. Later steps use the recorded count, so a width change during the drag does not send the
// height to another column count's list.
void DashboardGrid::beginRowResize(int row)
{
    if (row >= _layout.rowHeights.size())
        return;
    _viewModel.setIsResizingRow(true);
    _resizeColumns = _layout.columns;
    _resizeStartHeight = _layout.rowHeights[row];
    _resizeCurrentHeight = _resizeStartHeight;
}

// The distance counts from the press, not from the previous move. With a start of 260, moves
// reporting 30 and then 35 give 290 and then 295, not 325.
void DashboardGrid::updateRowResize(int row, double dragged)
{
    _resizeCurrentHeight = _resizeStartHeight + dragged;
    _viewModel.previewRowHeightsForColumns(
        _resizeColumns, dashboard::withRowHeight(storedHeights(_resizeColumns), row, _resizeCurrentHeight));
}

// Saves the height left by the last updateRowResize, so that call has to come first.
void DashboardGrid::endRowResize(int row)
{
    fireAndForget(_viewModel.saveRowHeightsForColumns(
                      _resizeColumns, dashboard::withRowHeight(storedHeights(_resizeColumns), row, _resizeCurrentHeight)),
                  _context.log(), QStringLiteral("Dashboard row heights not saved"));
    _viewModel.setIsResizingRow(false);
}

void DashboardGrid::cancelRowResize()
{
    _viewModel.setIsResizingRow(false);
}

void DashboardGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(DashboardTile::kMimeType)) && !_viewModel.isResizingRow())
        event->acceptProposedAction();
}

void DashboardGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(DashboardTile::kMimeType)) && !_viewModel.isResizingRow())
        event->acceptProposedAction();
}

// Moves the dragged tile to the place of the tile under the pointer. An id that is not shown on
// this grid is ignored.
void DashboardGrid::dropEvent(QDropEvent *event)
{
    if (_viewModel.isResizingRow())
        return;
    const QString id = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(DashboardTile::kMimeType)));
    const QStringList ids = shownIds();
    const int from = int(ids.indexOf(id));
    if (from < 0)
        return;
    // A drop that hits no tile goes to the last place.
    int to = int(ids.size()) - 1;
    const QPointF at = event->position();
    for (int i = 0; i < _layout.tiles.size(); ++i) {
        // Each tile's area is extended by the gap to its right and below, so a drop in a gap
        // counts for the tile before it.
        if (_layout.tiles[i].adjusted(0, 0, dashboard::kGap, dashboard::kGap).contains(at)) {
            to = i;
            break;
        }
    }
    event->acceptProposedAction();
    // Shown positions are translated to positions in enabledIds(). With x, a, b enabled and x
    // lacking a definition, dropping b on a is 1 to 0 among the shown ids but 2 to 1 here.
    _viewModel.reorderEnabled(int(_viewModel.enabledIds().indexOf(id)), int(_viewModel.enabledIds().indexOf(ids[to])));
}

RowResizeHandle::RowResizeHandle(DashboardGrid &grid, int row, QWidget *parent)
    : QWidget(parent), _grid(grid), _row(row)
{
    setObjectName(QStringLiteral("rowResizeHandle:") + QString::number(row));
    setCursor(Qt::SizeVerCursor);
}

void RowResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).outlineVariant);
    // Centres an 84 by 3 bar in the strip; at a width of 1000 it starts at x = 458.
    painter.drawRoundedRect(QRectF((width() - 84) / 2.0, (height() - 3) / 2.0, 84, 3), 1.5, 1.5);
}

void RowResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _pressed = true;
    _dragging = false;
    // Global coordinates are needed because the handle itself moves as the row's height changes,
    // which would shift local ones.
    _pressY = event->globalPosition().y();
    _grid.beginRowResize(_row);
}

void RowResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    const double dragged = event->globalPosition().y() - _pressY;
    // Only a vertical drag resizes: a click, or a movement along the row, leaves the height alone.
    if (!_dragging && std::abs(dragged) < QApplication::startDragDistance())
        return;
    _dragging = true;
    _grid.updateRowResize(_row, dragged);
}

void RowResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed || event->button() != Qt::LeftButton)
        return;
    _pressed = false;
    // Reads and clears the drag flag in one step; false means the pointer never got past the drag
    // distance.
    if (!std::exchange(_dragging, false)) {
        _grid.cancelRowResize();
        return;
    }
    // The button may come up at a point that no move event reported, so the final position is
    // applied before saving.
    _grid.updateRowResize(_row, event->globalPosition().y() - _pressY);
    _grid.endRowResize(_row);
}

DesktopDashboard::DesktopDashboard(EngineContext &context, DashboardViewModel &viewModel,
                                   DashboardPresenceViewModel &presence, QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("DesktopDashboard"));
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new Spinner(loading), 0, Qt::AlignCenter);
    // The order of adding matters: sync picks index 0 for the spinner and index 1 for the scroll
    // page.
    _stack->addWidget(loading);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the column follow the viewport's width, which is how a window resize reaches the grid's
    // resizeEvent.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("dashboardColumn"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(24, 16, 24, 24);
    columnLayout->setSpacing(16);
    auto *header = new QHBoxLayout;
    _title = new QLabel(column);
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    auto *customize = new QToolButton(column);
    _customize = customize;
    customize->setObjectName(QStringLiteral("customizeDashboardButton"));
    customize->setAutoRaise(true);
    setLineIcon(customize, LineIcon::tune, LineIconTone::onSurface, 20);
    connect(customize, &QToolButton::clicked, this, [this, &context] {
        fireAndForget(showDesktopDashboardCustomizeDialog(context, this), context.log(),
                      QStringLiteral("Dashboard customise dialog failed"));
    });
    header->addWidget(_title);
    header->addStretch(1);
    header->addWidget(customize);
    columnLayout->addLayout(header);
    _grid = new DashboardGrid(context, viewModel, presence, column);
    columnLayout->addWidget(_grid);
    // Takes up spare height, so the header and the grid stay at the top of a tall window.
    columnLayout->addStretch(1);
    scroll->setWidget(column);
    _stack->addWidget(scroll);
    connect(&viewModel, &ChangeNotifier::changed, this, &DesktopDashboard::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopDashboard::applyTexts);
    applyTexts();
    sync();
}

void DesktopDashboard::applyTexts()
{
    const AppLocalizations &texts = _context.localizations();
    _title->setText(texts.dashboardTitle());
    _customize->setToolTip(texts.dashboardCustomize());
}

// Safe to repeat on each change signal, as relayout reuses the widgets it finds.
void DesktopDashboard::sync()
{
    _stack->setCurrentIndex(_viewModel.isLoaded() ? 1 : 0);
    if (_viewModel.isLoaded())
        _grid->relayout();
}

} // namespace palvero
