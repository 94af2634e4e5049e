#include "services/desktop/autostart_service.h"

#include "update/update_paths.h"

#include <QtCore/QCoreApplication>

namespace palvero {

QCoro::Task<> AutostartService::ensureMatchesSetting(bool enabled)
{
    // No sign-in entry is written on this desktop yet, so there is nothing to bring in line.
    Q_UNUSED(enabled);
    Q_UNUSED(_context);
    co_return;
}

QString AutostartService::launchPath()
{
    return stableLaunchPath(QCoreApplication::applicationFilePath());
}

} // namespace palvero
