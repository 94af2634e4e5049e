#pragma once

// The invoice with its lines. Unlike the other sales documents it keeps its status as an enum
// value, has defaults for currency, language and terms, and writes its dates as plain days.

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_document.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// One invoice line; amounts are carried as computed elsewhere.
struct InvoiceItem final {
    std::optional<QString> id{};
    qint64 position = 0;
    QString name{};
    std::optional<QString> description{};
    double quantity = 1;
    std::optional<QString> unit{};
    double unitPriceNet = 0;
    double discountPercent = 0;
    double vatRate = 19;
    double lineNet = 0;
    double lineTax = 0;
    double lineGross = 0;
    std::optional<QString> projectId{};
    std::optional<QString> taskId{};

    /// Never empty.
    static std::optional<InvoiceItem> fromJson(const Json &json);
    Json toJson() const;
};

struct Invoice final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    std::optional<QString> customerId{};
    /// Name and address of the buyer, one line each.
    std::optional<QString> buyerName{};
    std::optional<QString> number{};
    std::optional<QString> series{};
    std::optional<qint64> year{};
    std::optional<qint64> no{};
    AccountingDocumentStatus status = AccountingDocumentStatus::draft;
    bool locked = false;
    bool hasStorno = false;
    std::optional<QString> stornoDocumentId{};
    QString currency = QStringLiteral("EUR");
    QString language = QStringLiteral("de-DE");
    qint64 paymentTermsDays = 14;
    std::optional<QDate> issuedDate{};
    std::optional<QDate> dueDate{};
    std::optional<QDate> serviceFrom{};
    std::optional<QDate> serviceTo{};
    std::optional<QString> title{};
    std::optional<QString> subject{};
    std::optional<QString> headerText{};
    std::optional<QString> footerText{};
    std::optional<QString> externalNote{};
    std::optional<QString> internalNote{};
    std::optional<QString> paymentAccountId{};
    /// The template the user chose for the invoice; none for the automatic choice.
    std::optional<QString> documentTemplateId{};
    double totalNet = 0;
    double totalTax = 0;
    double totalGross = 0;
    Json taxBreakdown = Json::object();
    QList<InvoiceItem> items{};

    /// Empty when "items" holds something other than a list or null; every other bad value
    /// takes its default.
    static std::optional<Invoice> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
