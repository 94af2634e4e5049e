/*
 * Turns a document template into JSON and back. Reading never rejects a record: a missing or odd
 * value leaves its field unset or at a fallback. Both directions use the same keys, so a new field
 * has to be added to both methods or it is lost on a round trip.
 */
#include "mervane_shared/models/document_template.h"

#include "mervane_shared/models/json_readers.h"

namespace mervane_shared {

std::optional<DocumentTemplate> DocumentTemplate::fromJson(const Json &json)
{
    DocumentTemplate tpl;
    // An empty string stays a set, empty text here; just null or a missing key leaves the field
    // unset.
    tpl.id = readText(field(json, "id"));
    tpl.companyId = readText(field(json, "company_id"));
    tpl.name = readTrimmedTextOr(field(json, "name"));
    tpl.docType = readText(field(json, "doc_type"));
    tpl.language = readText(field(json, "language"));
    tpl.title = readText(field(json, "title"));
    tpl.subject = readText(field(json, "subject"));
    tpl.headerText = readText(field(json, "header_text"));
    tpl.footerText = readText(field(json, "footer_text"));
    tpl.introText = readText(field(json, "intro_text"));
    tpl.outroText = readText(field(json, "outro_text"));
    tpl.emailSubject = readText(field(json, "email_subject"));
    tpl.emailBody = readText(field(json, "email_body"));
    // Accepts the style as an object or as JSON text holding one; anything else becomes an empty
    // object.
    tpl.styleJson = readObject(field(json, "style_json"));
    tpl.logoStorageKey = readText(field(json, "logo_storage_key"));
    tpl.isDefault = isTrue(field(json, "is_default"));
    // A missing flag counts as active, but a present one must be a real true: the text "true" or
    // the number 1 reads as inactive.
    tpl.active = isTrueOrNone(field(json, "active"));
    tpl.createdAt = readTimestamp(field(json, "created_at"));
    return tpl;
}

Json DocumentTemplate::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["name"] = jsonText(name);
    putIfSet(out, "doc_type", docType);
    putIfSet(out, "language", language);
    putIfSet(out, "title", title);
    putIfSet(out, "subject", subject);
    putIfSet(out, "header_text", headerText);
    putIfSet(out, "footer_text", footerText);
    putIfSet(out, "intro_text", introText);
    putIfSet(out, "outro_text", outroText);
    putIfSet(out, "email_subject", emailSubject);
    putIfSet(out, "email_body", emailBody);
    // The style always travels as an object, never as the text some backends store it as.
    out["style_json"] = styleJson.is_object() ? styleJson : Json::object();
    putIfSet(out, "logo_storage_key", logoStorageKey);
    out["is_default"] = isDefault;
    out["active"] = active;
    putIfSet(out, "created_at", createdAt,
             [](const Timestamp &at) { return jsonText(formatTimestamp(at)); });
    return out;
}

} // namespace mervane_shared
