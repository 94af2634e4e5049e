/*
 * Completes each authentication request with NotAvailable, whatever the reason given.
 */
#include "host/plugins/linux_local_auth.h"

namespace palvero::host {

QCoro::Task<engine::LocalAuth::Result> LinuxLocalAuth::authenticate(QString reason)
{
    Q_UNUSED(reason)
    co_return Result::NotAvailable;
}

} // namespace palvero::host
