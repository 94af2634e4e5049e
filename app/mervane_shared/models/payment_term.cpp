/*
 * Converts payment terms to and from JSON with lenient readers. Name, net days and both flags are
 * written every time, with their defaults if the input had none, while the other fields go out
 * only when set.
 */
#include "mervane_shared/models/payment_term.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<PaymentTerm> PaymentTerm::fromJson(const Json &json)
{
    PaymentTerm term;
    term.id = readText(field(json, "id"));
    term.companyId = readText(field(json, "company_id", "id_companies"));
    term.name = readTrimmedTextOr(field(json, "name"));
    // A term without net days gets 14, the same default as the member; keep the two in step.
    term.daysNet = detail::readIntFieldOr(field(json, "days_net"), 14);
    // Percent and days of the discount are read independently, so one can be set while the other
    // is not.
    term.discountPercent = readDouble(field(json, "discount_percent"));
    term.discountDays = detail::readIntField(field(json, "discount_days"));
    term.textTemplate = readText(field(json, "text_template"));
    term.isDefault = isTrue(field(json, "is_default"));
    // A missing "active" means active, whereas a missing "is_default" means not the default.
    term.active = isTrueOrNone(field(json, "active"));
    term.createdAt = readTimestamp(field(json, "created_at"));
    return term;
}

Json PaymentTerm::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["name"] = jsonText(name);
    out["days_net"] = daysNet;
    putValueIfSet(out, "discount_percent", discountPercent);
    putValueIfSet(out, "discount_days", discountDays);
    putIfSet(out, "text_template", textTemplate);
    out["is_default"] = isDefault;
    out["active"] = active;
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
