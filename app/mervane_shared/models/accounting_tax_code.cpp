/*
 * Converts a tax code between its JSON record and the struct. Reading accepts alternative key
 * names for the company, the code and the tax rate; writing uses one name for each, so a record
 * read with the other names comes out with changed keys.
 */
#include "mervane_shared/models/accounting_tax_code.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingTaxCode> AccountingTaxCode::fromJson(const Json &json)
{
    AccountingTaxCode code;
    code.id = readText(field(json, "id"));
    code.companyId = readText(field(json, "company_id", "id_companies"));
    code.code = readTrimmedTextOr(field(json, "code", "tax_key"));
    code.name = readTrimmedTextOr(field(json, "name"));
    // A missing rate id leaves empty text and does not fail the read; toJson still writes the key.
    code.taxRateId = readTrimmedTextOr(field(json, "tax_rate_id", "id_tax_rate"));
    // Account numbers stay text, which keeps any leading zeros.
    code.outputTaxAccountNo = readText(field(json, "output_tax_account_no"));
    code.inputTaxAccountNo = readText(field(json, "input_tax_account_no"));
    code.active = isTrueOrNone(field(json, "active"));
    code.createdAt = readTimestamp(field(json, "created_at"));
    return code;
}

Json AccountingTaxCode::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["code"] = jsonText(code);
    out["name"] = jsonText(name);
    out["tax_rate_id"] = jsonText(taxRateId);
    putIfSet(out, "output_tax_account_no", outputTaxAccountNo);
    putIfSet(out, "input_tax_account_no", inputTaxAccountNo);
    out["active"] = active;
    detail::putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
