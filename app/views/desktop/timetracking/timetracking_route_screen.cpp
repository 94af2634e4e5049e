#include "views/desktop/timetracking/timetracking_route_screen.h"

namespace palvero {

TimetrackingRouteScreen::TimetrackingRouteScreen(QString category, std::optional<QString> sub, QWidget *parent)
    : PlaceholderPanel(QStringLiteral("TimetrackingRouteScreen"), nullptr, parent), _category(std::move(category)), _sub(std::move(sub))
{
}

} // namespace palvero
