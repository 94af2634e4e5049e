#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// One line of a purchase document; amounts are carried as the backend or editor computed them.
struct PurchaseDocumentItem final {
    std::optional<QString> id;
    int position = 1;
    QString name;
    std::optional<QString> description;
    double quantity = 1;
    std::optional<QString> unit;
    double unitPriceNet = 0;
    double discountPercent = 0;
    /// Percent.
    double vatRate = 19;
    double lineNet = 0;
    double lineTax = 0;
    double lineGross = 0;
    std::optional<QString> productId;
    std::optional<QString> expenseAccount;
    std::optional<QString> costCenter;
    std::optional<QString> costUnit;

    static std::optional<PurchaseDocumentItem> fromJson(const Json &json);
    Json toJson() const;
};

/// A purchase document of any type ("purchase_order", "supplier_invoice", ...) with its lines.
struct PurchaseDocument final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    QString docType;
    /// "draft" until finalized; `toJson` writes it trimmed, a blank one as "draft".
    QString status = QStringLiteral("draft");
    bool locked = false;
    std::optional<QString> supplierId;
    std::optional<QString> currency;
    std::optional<QString> language;
    std::optional<int> paymentTermsDays;
    std::optional<Timestamp> issuedDate;
    std::optional<Timestamp> dueDate;
    std::optional<Timestamp> serviceFrom;
    std::optional<Timestamp> serviceTo;
    std::optional<QString> title;
    std::optional<QString> subject;
    std::optional<QString> headerText;
    std::optional<QString> footerText;
    std::optional<QString> externalNote;
    std::optional<QString> internalNote;
    std::optional<int> year;
    std::optional<QString> series;
    std::optional<int> no;
    std::optional<QString> number;
    double totalNet = 0;
    double totalTax = 0;
    double totalGross = 0;
    Json taxBreakdown = Json::object();
    QList<PurchaseDocumentItem> items;

    static std::optional<PurchaseDocument> fromJson(const Json &json);
    Json toJson() const;
};

/// One row of the purchase document list; the issue date stays the backend's text.
struct PurchaseDocumentListRow final {
    QString id;
    QString docType;
    QString status;
    bool locked = false;
    std::optional<QString> number;
    std::optional<QString> issuedDate;
    std::optional<QString> currency;
    double totalGross = 0;
    std::optional<QString> supplierId;
    std::optional<QString> supplierName;

    static std::optional<PurchaseDocumentListRow> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
