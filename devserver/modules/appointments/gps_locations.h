#pragma once

#include "devserver/dev_module.h"

namespace devserver::appointments::gps {

void createSchema(Database &db);
/// The company's three demo locations; answers the id of "Werkstatt Kreuzberg".
QString seed(Store &store, const DemoCompany &demo);
/// The name of the company's location; none for an unknown id.
std::optional<QString> nameOf(Store &store, const QString &companyId, const std::optional<QString> &locationId);
std::vector<DevRoute> routes();

} // namespace devserver::appointments::gps
