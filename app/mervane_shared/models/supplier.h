#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A supplier. Every key is written only when set. `fromJson` fails when "supplier_no" or
/// "payment_terms_days" holds anything but a JSON number or null.
struct Supplier final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    /// Assigned by the backend.
    std::optional<qint64> supplierNo;
    std::optional<QString> companyName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> vatId;
    std::optional<QString> taxNumber;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> note;
    std::optional<int> paymentTermsDays;
    std::optional<bool> active;

    static std::optional<Supplier> fromJson(const Json &json);
    Json toJson() const;

    /// The trimmed company name; else the trimmed first and last name joined by a blank;
    /// else "(Supplier)".
    QString displayName() const;
};

} // namespace mervane_shared
