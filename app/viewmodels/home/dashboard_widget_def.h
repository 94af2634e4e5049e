#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "toolkit/line_icon_kind.h"

#include <functional>
#include <optional>

class QWidget;

namespace palvero {

struct DashboardTileServices;

/// One tile the home dashboard can show. The builder makes the tile for a row height.
struct DashboardWidgetDef {
    using Builder = std::function<QWidget *(double height, const DashboardTileServices &services)>;

    QString id;
    QString title;
    LineIcon icon = LineIcon::circle;
    double defaultHeight = 0;
    Builder builder;
};

/// The tiles shown when nothing is stored: "members", "company_info", "welcome".
QStringList defaultDashboardWidgetIds();

} // namespace palvero

namespace palvero {

/// The order the customise dialog saves: the ids of the base order (the stored list, else the
/// defaults) that are selected, in that order, then the other selected registry ids in registry
/// order. Selected ids the registry does not know stay only through the base order.
QStringList applyDashboardOrder(const QStringList &selection, const std::optional<QStringList> &stored,
                                const QStringList &registryIds);

} // namespace palvero
