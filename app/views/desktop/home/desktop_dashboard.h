#pragma once

#include "viewmodels/home/dashboard_grid.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QStackedLayout;

namespace palvero {

class DashboardPresenceViewModel;
class DashboardViewModel;
class EngineContext;
class RowResizeHandle;

/// The tiles on a grid whose columns follow the width, reordered by dragging a tile's handle,
/// with one height handle on the lower edge of every row.
class DashboardGrid final : public QWidget {
    Q_OBJECT
public:
    DashboardGrid(EngineContext &context, DashboardViewModel &viewModel, DashboardPresenceViewModel &presence,
                  QWidget *parent = nullptr);

    const dashboard::GridLayout &gridLayout() const { return _layout; }
    /// The tile of the id on the grid; null when it is not shown.
    QWidget *tile(const QString &id) const { return _tiles.value(id); }
    QList<RowResizeHandle *> handles() const { return _handles; }
    void relayout();

    // The row resize, as the handles drive it.
    void beginRowResize(int row);
    void updateRowResize(int row, double dragged);
    void endRowResize(int row);
    /// Ends a press that never became a drag: nothing is changed or saved.
    void cancelRowResize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QList<double> storedHeights(int columns) const;
    QStringList shownIds() const;

    EngineContext &_context;
    DashboardViewModel &_viewModel;
    DashboardPresenceViewModel &_presence;
    dashboard::GridLayout _layout;
    QHash<QString, QPointer<QWidget>> _tiles;
    QList<RowResizeHandle *> _handles;
    int _resizeColumns = 0;
    double _resizeStartHeight = 0;
    double _resizeCurrentHeight = 0;
};

/// The home dashboard: a progress indicator until the first load, then the header with the
/// customise button above the grid, in one scrolling column.
class DesktopDashboard final : public QWidget {
    Q_OBJECT
public:
    DesktopDashboard(EngineContext &context, DashboardViewModel &viewModel, DashboardPresenceViewModel &presence,
                     QWidget *parent = nullptr);

    DashboardGrid *grid() const { return _grid; }

private:
    void sync();
    void applyTexts();

    EngineContext &_context;
    DashboardViewModel &_viewModel;
    QStackedLayout *_stack;
    QLabel *_title;
    QWidget *_customize;
    DashboardGrid *_grid;
};

/// The 12 px strip on a row's lower edge that drags the row's height. A press holds the tiles
/// still; only a vertical drag (beyond the platform's drag distance) changes and saves the
/// height, so a click saves nothing.
class RowResizeHandle final : public QWidget {
    Q_OBJECT
public:
    RowResizeHandle(DashboardGrid &grid, int row, QWidget *parent);

    int row() const { return _row; }
    void setRow(int row) { _row = row; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DashboardGrid &_grid;
    int _row;
    double _pressY = 0;
    bool _pressed = false;
    bool _dragging = false;
};

} // namespace palvero
