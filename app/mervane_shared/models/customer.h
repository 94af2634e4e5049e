#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A firm or a private person. `private` is a C++ keyword, hence `private_`; its name on the
/// wire stays "private".
enum class CustomerType { company, private_ };

/// None gives none; otherwise `normalizeEnumText` of the text must be "company" or "private".
std::optional<CustomerType> customerTypeFromString(const std::optional<QString> &text);
/// "company" or "private", as written to JSON.
QString valueName(CustomerType type);
/// "CustomerType." followed by the value's name; `customerTypeFromString` reads it back.
QString textForm(CustomerType type);

/// The template a customer chose for one document type.
struct CustomerDocumentTemplateAssignment final {
    QString docType{};
    std::optional<QString> documentTemplateId{};

    /// Never empty.
    static std::optional<CustomerDocumentTemplateAssignment> fromJson(const Json &json);
    Json toJson() const;
};

/// A customer of the company; every field may be none. Addresses are not part of it.
struct Customer final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    std::optional<qint64> customerNo{};
    std::optional<CustomerType> customerType{};
    std::optional<QString> companyName{};
    std::optional<QString> firstName{};
    std::optional<QString> lastName{};
    std::optional<QString> taxNumber{};
    std::optional<QString> vatId{};
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> invoiceLanguage{};
    std::optional<qint64> paymentTermsDays{};
    std::optional<QString> defaultDocumentTemplateId{};
    std::optional<QList<CustomerDocumentTemplateAssignment>> documentTemplateAssignments{};
    std::optional<QString> note{};
    std::optional<bool> active{};

    /// Empty when "customer_no" or "payment_terms_days" holds anything but a number or null.
    static std::optional<Customer> fromJson(const Json &json);
    Json toJson() const;

    /// The label in lists, pickers and documents: the trimmed company name, else "(Company)"
    /// for a firm, else the trimmed first and last name, else "(Private)".
    QString displayName() const;
};

} // namespace mervane_shared
