#pragma once

// The accounting dashboard's panel contents. Each only shows what it is given.

#include "mervane_shared/json.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_data.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_charts.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QColor;
class QPixmap;
class QWidget;

namespace palvero {

struct ThemeColors;

/// The five buckets as ring segments, in bucket order, amounts above 0 only; none when the
/// "total" is not above 0.
QList<DonutSegment> agingDonutSegments(const DashboardAgingTotals &totals, const QColor &errorColor, bool german);

/// Ring, centre total and legend; `emptyText` alone when the total is not above 0.
QWidget *buildAgingDonut(const DashboardAgingTotals &totals, const QString &emptyText, const ThemeColors &colors,
                         bool german, QWidget *parent);
QWidget *buildCashSparkline(const QList<DashboardCashFlowPoint> &points, const QColor &color, QWidget *parent);
/// The top five revenue and expense rows.
QWidget *buildTopCategories(const QList<Json> &plRows, bool german, QWidget *parent);
QWidget *buildVatSnapshotPanel(const std::optional<DashboardVatSnapshot> &vat, bool german, QWidget *parent);
QWidget *buildTopAgingRows(const QList<Json> &rows, const char *nameKey, const char *numberKey,
                           std::function<void(const Json &row)> onTapRow, bool german, QWidget *parent);
QWidget *buildCashAccounts(const QList<DashboardCashAccount> &accounts, bool german, QWidget *parent);

/// The drawn icon of an item's icon name, `size` pixels square in `color`.
QPixmap accountingDashboardPicture(const QString &icon, const QColor &color, int size = 18);

} // namespace palvero
