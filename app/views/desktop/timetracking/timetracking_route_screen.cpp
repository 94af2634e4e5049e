#include "views/desktop/timetracking/timetracking_route_screen.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

TimetrackingRouteScreen::TimetrackingRouteScreen(QString category, std::optional<QString> sub, QWidget *parent)
    : QWidget(parent), _label(new QLabel(this)), _category(std::move(category)), _sub(std::move(sub))
{
    setObjectName(QStringLiteral("TimetrackingRouteScreen"));
    _label->setObjectName(QStringLiteral("TimetrackingRouteScreenLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    sync();
}

void TimetrackingRouteScreen::sync()
{
    const QString details = QStringLiteral("category=") + _category + QStringLiteral(" ") + QStringLiteral("sub=") + _sub.value_or(QStringLiteral("-"));
    _label->setText(details.isEmpty() ? QStringLiteral("TimetrackingRouteScreen") : QStringLiteral("TimetrackingRouteScreen ") + details);
}

} // namespace palvero
