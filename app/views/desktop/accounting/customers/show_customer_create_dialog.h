#pragma once

#include "mervane_shared/models/customer.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class EngineContext;

/// Opens the dialog for a new customer of the company and completes with the saved customer,
/// or none when it was closed without saving. Until the customer dialog exists it answers none.
QCoro::Task<std::optional<mervane_shared::Customer>> showCustomerCreateDialog(EngineContext &context, QString companyId);

} // namespace palvero
