/*
 * Converts customers, their type and their template assignments between JSON and structs, and
 * builds the label shown for a customer. Two numeric fields are read strictly and can fail the
 * whole customer. The assignments are read leniently: unusable entries are dropped and the rest
 * kept. The label is worked out from the current fields on each call and is not stored.
 */
#include "mervane_shared/models/customer.h"

#include "mervane_shared/json_text.h"
#include "mervane_shared/models/json_readers.h"

#include <QtCore/QStringList>

namespace mervane_shared {

namespace {

// A JSON number, truncated toward zero; anything else but none fails the read.
std::optional<qint64> strictTruncatedInt(const Json &value)
{
    // A wrong kind is reported from here to the readStrictly around Customer::fromJson, so this
    // helper must be called inside such a wrapper. Null gives none, and 30.9 gives 30.
    const std::optional<Json> number = strictNumOrNull(value);
    if (!number)
        return std::nullopt;
    return readInt(*number);
}

// A list, or a text that decodes to one; anything else gives none.
std::optional<QList<CustomerDocumentTemplateAssignment>> readAssignments(const Json &value)
{
    // Declared outside the if because `list` may point to it throughout the loop below. When the
    // value is already a list, the pointer avoids copying it.
    Json decoded;
    const Json *list = &value;
    // A blank text is not parsed; `list` then still points at the text, fails the array test and
    // gives none.
    if (value.is_string() && !qtext(value).trimmed().isEmpty()) {
        decoded = parseJson(value.get_ref<const std::string &>());
        list = &decoded;
    }
    if (!list->is_array())
        return std::nullopt;
    QList<CustomerDocumentTemplateAssignment> assignments;
    for (const Json &element : *list) {
        // An entry of the wrong kind is skipped and does not fail the customer: [5, {"doc_type":
        // "invoice"}] gives one assignment.
        if (!element.is_object())
            continue;
        // The dereference needs no check because this fromJson returns a value for any input. If
        // it ever gains a failure path, a check is needed here. The document type arrives trimmed,
        // so a blank one is dropped below.
        auto assignment = *CustomerDocumentTemplateAssignment::fromJson(element);
        if (!assignment.docType.isEmpty())
            assignments.append(std::move(assignment));
    }
    return assignments;
}

} // namespace

std::optional<CustomerType> customerTypeFromString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Normalising first lets the dotted text of textForm and the plain name reach the same
    // comparisons.
    const QString key = normalizeEnumText(*text);
    if (key == QLatin1String("company"))
        return CustomerType::company;
    if (key == QLatin1String("private"))
        return CustomerType::private_;
    return std::nullopt;
}

QString valueName(CustomerType type)
{
    // With only two values, anything other than company is written as "private"; a third type
    // would need its own branch here.
    return type == CustomerType::company ? QStringLiteral("company") : QStringLiteral("private");
}

QString textForm(CustomerType type)
{
    return QStringLiteral("CustomerType.") + valueName(type);
}

std::optional<CustomerDocumentTemplateAssignment>
CustomerDocumentTemplateAssignment::fromJson(const Json &json)
{
    CustomerDocumentTemplateAssignment assignment;
    assignment.docType = readTrimmedTextOr(field(json, "doc_type"));
    assignment.documentTemplateId = readText(field(json, "document_template_id"));
    return assignment;
}

Json CustomerDocumentTemplateAssignment::toJson() const
{
    Json out = Json::object();
    out["doc_type"] = jsonText(docType);
    putIfSet(out, "document_template_id", documentTemplateId);
    return out;
}

std::optional<Customer> Customer::fromJson(const Json &json)
{
    return readStrictly([&] {
        Customer customer;
        customer.id = readText(field(json, "id"));
        customer.companyId = readText(field(json, "company_id"));
        customer.customerNo = strictTruncatedInt(field(json, "customer_no"));
        // An unknown type only leaves the field unset; it does not fail the read as a wrong
        // "customer_no" does.
        customer.customerType = customerTypeFromString(readText(field(json, "customer_type")));
        customer.companyName = readText(field(json, "company_name"));
        customer.firstName = readText(field(json, "first_name"));
        customer.lastName = readText(field(json, "last_name"));
        customer.taxNumber = readText(field(json, "tax_number"));
        customer.vatId = readText(field(json, "vat_id"));
        customer.phone = readText(field(json, "phone"));
        customer.email = readText(field(json, "email"));
        customer.invoiceLanguage = readText(field(json, "invoice_language"));
        customer.paymentTermsDays = strictTruncatedInt(field(json, "payment_terms_days"));
        customer.defaultDocumentTemplateId = readText(field(json, "default_document_template_id"));
        customer.documentTemplateAssignments =
            readAssignments(field(json, "document_template_assignments"));
        customer.note = readText(field(json, "note"));
        customer.active = isTrueOrNull(field(json, "active"));
        return customer;
    });
}

Json Customer::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    putIfSet(out, "customer_no", customerNo, jsonInteger);
    putIfSet(out, "customer_type", customerType,
             [](CustomerType type) { return jsonText(valueName(type)); });
    putIfSet(out, "company_name", companyName);
    putIfSet(out, "first_name", firstName);
    putIfSet(out, "last_name", lastName);
    putIfSet(out, "tax_number", taxNumber);
    putIfSet(out, "vat_id", vatId);
    putIfSet(out, "phone", phone);
    putIfSet(out, "email", email);
    putIfSet(out, "invoice_language", invoiceLanguage);
    putIfSet(out, "payment_terms_days", paymentTermsDays, jsonInteger);
    putIfSet(out, "default_document_template_id", defaultDocumentTemplateId);
    // Unset writes no key, but an empty list writes []. A list that was received as encoded text
    // goes out as a real JSON array.
    putIfSet(out, "document_template_assignments", documentTemplateAssignments,
             [](const QList<CustomerDocumentTemplateAssignment> &assignments) {
                 Json list = Json::array();
                 for (const auto &assignment : assignments)
                     list.push_back(assignment.toJson());
                 return list;
             });
    putIfSet(out, "note", note);
    putIfSet(out, "active", active, [](bool flag) { return Json(flag); });
    return out;
}

QString Customer::displayName() const
{
    // The company name is used whatever the type is, so a private customer with one is listed
    // under it.
    const QString company = companyName.value_or(QString()).trimmed();
    if (!company.isEmpty())
        return company;
    // An unset type does not equal company, so such a customer goes on to the personal names. For
    // a firm the personal names are not used, even when present.
    if (customerType == CustomerType::company)
        return QStringLiteral("(Company)");
    QStringList names;
    // Each part is trimmed and dropped when blank, so the join adds no stray space: " Ana " with a
    // blank last name gives "Ana".
    for (const auto &part : {firstName, lastName}) {
        const QString trimmed = part.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            names.append(trimmed);
    }
    return names.isEmpty() ? QStringLiteral("(Private)") : names.join(QLatin1Char(' '));
}

} // namespace mervane_shared
