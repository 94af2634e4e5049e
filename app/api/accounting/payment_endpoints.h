#pragma once

#include "api/accounting/record_endpoints.h"

namespace palvero {

/// Payment accounts: listed, created and updated; never deleted.
RecordEndpoints paymentAccountEndpoints();
QString paymentAccountSetActivePath();
QString paymentAccountSetDefaultPath();

/// Payment terms, with their two direct changes.
RecordEndpoints paymentTermEndpoints();
QString paymentTermSetActivePath();
QString paymentTermSetDefaultPath();

/// Transfers between two payment accounts.
RecordEndpoints transferEndpoints();

} // namespace palvero
