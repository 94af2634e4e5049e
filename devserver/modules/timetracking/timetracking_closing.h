#pragma once

#include "devserver/dev_module.h"

#include <vector>

namespace devserver::timetracking::closing {

void createSchema(Database &db);
/// Closes the month before last of the demo company.
void seed(Store &store, const DemoCompany &demo);
std::vector<DevRoute> routes();

/// 409 when a booking from `start` to `end` (UTC texts) touches a closed month of the company.
void refuseClosedMonths(Store &store, const QString &companyId, const QString &start, const QString &end);

} // namespace devserver::timetracking::closing
