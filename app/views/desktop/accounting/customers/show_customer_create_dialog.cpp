/*
 * Completes at once without a customer; it opens nothing and ignores both arguments.
 */
#include "views/desktop/accounting/customers/show_customer_create_dialog.h"

namespace palvero {

QCoro::Task<std::optional<mervane_shared::Customer>> showCustomerCreateDialog(EngineContext &, QString)
{
    co_return std::nullopt;
}

} // namespace palvero
