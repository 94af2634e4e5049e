#pragma once

// Price lists, their items and their assignment to customers. Validity dates are calendar days
// and always travel as the local midnight of their day.

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A named price list in one currency.
struct AccountingPriceList final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    QString name{};
    QString currency = QStringLiteral("EUR");
    std::optional<QString> note{};
    bool active = true;
    std::optional<Timestamp> createdAt{};

    /// Never empty.
    static std::optional<AccountingPriceList> fromJson(const Json &json);
    Json toJson() const;
};

/// One price of a product or a free item, from a minimum quantity, within an optional period.
struct AccountingPriceListItem final {
    std::optional<QString> id{};
    std::optional<QString> priceListId{};
    std::optional<QString> productId{};
    std::optional<QString> sku{};
    std::optional<QString> name{};
    std::optional<QString> unitCode{};
    double unitPriceNet = 0;
    /// None: the item names no rate of its own.
    std::optional<double> vatRate{};
    double minQuantity = 1;
    std::optional<QDate> validFrom{};
    std::optional<QDate> validTo{};
    std::optional<Timestamp> createdAt{};

    /// Never empty.
    static std::optional<AccountingPriceListItem> fromJson(const Json &json);
    Json toJson() const;
};

/// A price list assigned to a customer, optionally as its default, within an optional period.
struct AccountingCustomerPriceList final {
    std::optional<QString> id{};
    QString customerId{};
    QString priceListId{};
    bool isDefault = false;
    std::optional<QDate> validFrom{};
    std::optional<QDate> validTo{};
    std::optional<Timestamp> createdAt{};

    /// Never empty.
    static std::optional<AccountingCustomerPriceList> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
