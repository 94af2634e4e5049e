/*
 * Pure geometry for a grid of equally wide tiles: the width gives the column count, tiles fill the
 * rows from left to right, and a row takes its stored height or else the tallest default among its
 * tiles. A list built by withRowHeight can go straight back into layoutGrid, which reads the zero
 * padding as "no stored height".
 */
#include "viewmodels/home/dashboard_grid.h"

#include <algorithm>
#include <cmath>

namespace palvero::dashboard {

int columnsForWidth(double width)
{
    if (std::isnan(width) || width <= 0)
        return 0;
    // N columns need only N - 1 gaps, so one gap is added before dividing: 656 gives 672 / 336 = 2
    // columns, 655 still gives 1.
    const double columns = std::floor((width + kGap) / kColumnStep);
    // Clamping before the cast keeps a huge or infinite width within the range of int.
    return static_cast<int>(std::clamp(columns, 1.0, double(kMaxColumns)));
}

GridLayout layoutGrid(double width, const QList<double> &tileDefaultHeights, const QList<double> &storedRowHeights)
{
    GridLayout layout;
    const int columns = columnsForWidth(width);
    const int count = static_cast<int>(tileDefaultHeights.size());
    if (columns == 0 || count == 0)
        return layout;
    layout.columns = columns;
    layout.tileWidth = (width - (columns - 1) * kGap) / columns;
    // Rounds up: 7 tiles in 3 columns make 3 rows, the last holding one tile.
    const int rows = (count + columns - 1) / columns;
    double top = 0;
    for (int row = 0; row < rows; ++row) {
        double height = 0;
        if (row < storedRowHeights.size() && storedRowHeights[row] > 0) {
            height = storedRowHeights[row];
        } else {
            for (int i = row * columns; i < std::min(count, (row + 1) * columns); ++i)
                height = std::max(height, tileDefaultHeights[i]);
        }
        layout.rowHeights.append(height);
        for (int i = row * columns; i < std::min(count, (row + 1) * columns); ++i) {
            const int column = i - row * columns;
            layout.tiles.append(QRectF(column * (layout.tileWidth + kGap), top, layout.tileWidth, height));
        }
        layout.handleTops.append(top + height - kHandleHeight / 2);
        top += height + kGap;
    }
    layout.height = top - kGap;
    return layout;
}

double clampRowHeight(double height)
{
    return std::clamp(height, kMinRowHeight, kMaxRowHeight);
}

QList<double> withRowHeight(QList<double> stored, int row, double height)
{
    while (stored.size() <= row)
        stored.append(0);
    stored[row] = clampRowHeight(height);
    return stored;
}

} // namespace palvero::dashboard
