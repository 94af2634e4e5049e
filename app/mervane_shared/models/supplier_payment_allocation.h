#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// The part of a supplier payment that settles one purchase document. `fromJson` fails when
/// "amount" holds anything but a JSON number or null.
struct SupplierPaymentAllocation final {
    std::optional<QString> id;
    QString paymentId;
    QString purchaseDocumentId;
    double amount = 0;

    static std::optional<SupplierPaymentAllocation> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
