/*
 * Reads and writes suppliers and picks the name to show for one. The whole read runs inside
 * readStrictly, so a value that a strict reader rejects costs the entire record, not just its
 * field. Writing leaves out whatever is unset.
 */
#include "mervane_shared/models/supplier.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

#include <QtCore/QStringList>

namespace mervane_shared {

namespace {

// Null gives none and 7.9 gives 7. A number too large for 64 bits also gives none, so only a wrong
// type fails the record.
std::optional<qint64> strictTruncated(const Json &value)
{
    const auto number = strictNumOrNull(value);
    return number ? detail::truncateNumber(*number) : std::nullopt;
}

} // namespace

std::optional<Supplier> Supplier::fromJson(const Json &json)
{
    return readStrictly([&] {
        Supplier supplier;
        supplier.id = readText(field(json, "id"));
        supplier.companyId = readText(field(json, "company_id"));
        supplier.supplierNo = strictTruncated(field(json, "supplier_no"));
        supplier.companyName = readText(field(json, "company_name"));
        supplier.firstName = readText(field(json, "first_name"));
        supplier.lastName = readText(field(json, "last_name"));
        supplier.vatId = readText(field(json, "vat_id"));
        supplier.taxNumber = readText(field(json, "tax_number"));
        supplier.phone = readText(field(json, "phone"));
        supplier.email = readText(field(json, "email"));
        supplier.note = readText(field(json, "note"));
        // Narrowed in a second step: 3000000000 fits 64 bits but not an int, so the term is left
        // unset while the supplier is still read.
        supplier.paymentTermsDays = detail::narrowToInt(strictTruncated(field(json, "payment_terms_days")));
        supplier.active = isTrueOrNull(field(json, "active"));
        return supplier;
    });
}

Json Supplier::toJson() const
{
    using detail::putValueIfSet;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    putValueIfSet(out, "supplier_no", supplierNo);
    putIfSet(out, "company_name", companyName);
    putIfSet(out, "first_name", firstName);
    putIfSet(out, "last_name", lastName);
    putIfSet(out, "vat_id", vatId);
    putIfSet(out, "tax_number", taxNumber);
    putIfSet(out, "phone", phone);
    putIfSet(out, "email", email);
    putIfSet(out, "note", note);
    putValueIfSet(out, "payment_terms_days", paymentTermsDays);
    // The optional is tested, not the flag, so an explicit false is written.
    putValueIfSet(out, "active", active);
    return out;
}

QString Supplier::displayName() const
{
    const QString company = companyName.value_or(QString()).trimmed();
    if (!company.isEmpty())
        return company;
    // Blank parts are skipped before joining, which avoids stray spaces: " Ada " with a blank last
    // name gives "Ada".
    QStringList parts;
    for (const auto &part : {firstName, lastName}) {
        const QString trimmed = part.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.isEmpty() ? QStringLiteral("(Supplier)") : parts.join(QLatin1Char(' '));
}

} // namespace mervane_shared
