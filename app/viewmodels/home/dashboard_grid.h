#pragma once

#include <QtCore/QList>
#include <QtCore/QRectF>

namespace palvero::dashboard {

inline constexpr double kGap = 16;
inline constexpr double kColumnStep = 336; ///< 320 px minimum tile width plus the gap
inline constexpr int kMaxColumns = 6;
inline constexpr double kMinRowHeight = 140;
inline constexpr double kMaxRowHeight = 1200;
inline constexpr double kHandleHeight = 12;

/// Columns for the available width: floor((W + 16) / 336) within 1 ... 6; 0 when W is not a
/// number or not positive (no grid).
int columnsForWidth(double width);

/// Where the tiles and the row resize handles lie.
struct GridLayout {
    int columns = 0;
    double tileWidth = 0;
    QList<double> rowHeights;
    /// One per shown tile, in display order.
    QList<QRectF> tiles;
    /// Top of the resize handle of each row, centred on the row's lower edge.
    QList<double> handleTops;
    double height = 0;
};

/// Lays out tiles with these default heights at the width; a stored height of row k counts
/// when it is positive, else the largest default of the row's tiles.
GridLayout layoutGrid(double width, const QList<double> &tileDefaultHeights, const QList<double> &storedRowHeights);

double clampRowHeight(double height);
/// The stored list padded with 0 up to `row`, with entry `row` set to the clamped height.
QList<double> withRowHeight(QList<double> stored, int row, double height);
/// Moves the entry at `from` to `to` (the end when `to` lies past the shortened list).
template <typename T>
QList<T> moved(QList<T> list, int from, int to)
{
    if (from == to || from < 0 || from >= list.size())
        return list;
    T item = list.takeAt(from);
    if (to < 0 || to > list.size())
        list.append(std::move(item));
    else
        list.insert(to, std::move(item));
    return list;
}

} // namespace palvero::dashboard
