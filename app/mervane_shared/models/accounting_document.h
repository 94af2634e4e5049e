#pragma once

// Sales documents other than the invoice: the whole document with its lines, the short list row,
// and the life-cycle status shared with `Invoice`.

#include "mervane_shared/json.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

enum class AccountingDocumentStatus { draft, finalized, sent, paid, overdue, canceled };

/// Trims and lower-cases the wire text; "final", "sent", "paid", "overdue" and "canceled" give
/// their values, anything else (none included) gives `draft`.
AccountingDocumentStatus accountingDocumentStatusFromDb(const std::optional<QString> &text);
/// The wire text: "final" for `finalized`, otherwise the value's name.
QString toDbString(AccountingDocumentStatus status);
/// The value's name ("draft", "finalized", ...).
QString valueName(AccountingDocumentStatus status);
/// "AccountingDocumentStatus." followed by the value's name.
QString textForm(AccountingDocumentStatus status);

/// One line of a sales document; amounts are carried as computed elsewhere.
struct AccountingDocumentItem final {
    std::optional<QString> id{};
    qint64 position = 1;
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
    std::optional<QString> revenueAccount{};
    std::optional<QString> costCenter{};
    std::optional<QString> costUnit{};

    /// Never empty.
    static std::optional<AccountingDocumentItem> fromJson(const Json &json);
    Json toJson() const;
};

/// A whole sales document. The status stays the wire text; dates are calendar days and travel
/// as the local midnight of that day.
struct AccountingDocument final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    QString docType{};
    QString status = QStringLiteral("draft");
    bool locked = false;
    std::optional<QString> customerId{};
    std::optional<QString> relatedDocumentId{};
    std::optional<QString> paymentAccountId{};
    std::optional<QString> currency{};
    std::optional<QString> language{};
    std::optional<qint64> paymentTermsDays{};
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
    std::optional<qint64> year{};
    std::optional<QString> series{};
    std::optional<qint64> no{};
    std::optional<QString> number{};
    double totalNet = 0;
    double totalTax = 0;
    double totalGross = 0;
    Json taxBreakdown = Json::object();
    QList<AccountingDocumentItem> items{};

    /// A status trimmed, a blank one replaced by "draft". `toJson` applies it too, so a document
    /// built field by field sends the same status it would have had when read.
    static QString normalizedStatus(const QString &status);

    /// Never empty.
    static std::optional<AccountingDocument> fromJson(const Json &json);
    Json toJson() const;
};

/// A sales document as the lists and pickers show it.
struct AccountingDocumentListRow final {
    QString id{};
    QString docType{};
    QString status{};
    bool locked = false;
    std::optional<QString> relatedDocumentId{};
    std::optional<QString> number{};
    std::optional<QDate> issuedDate{};
    std::optional<QString> customerId{};
    std::optional<QString> customerName{};
    std::optional<QString> currency{};
    double totalGross = 0;

    /// Never empty.
    static std::optional<AccountingDocumentListRow> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
