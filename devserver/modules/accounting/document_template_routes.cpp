// The document templates of the accounting module and their logos, kept as JSON documents
// (document_store.h). The list is served with the invoice editor's lookups.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/store.h"

#include <QtCore/QByteArray>

namespace devserver::accounting_templates {

using accounting::requireAnyAccountingKey;
using accounting_store::DocumentStore;

namespace {

// A small PNG for the seeded default template.
constexpr const char *kSeedLogoBase64 = "iVBORw0KGgoAAAANSUhEUgAAAGAAAAAoCAIAAACO8WhuAAAAZ0lEQVR42u3YMREAIAwEMJRgAwmM2MIoOsABEwOF/L2CDL22aco2CQEgQIAAhQLKfRwvIECAAAEC9B5Qqe2qAgIE6F8gQxoQIECAAAEC5BazKAICBMjDDBAgQIAARQQSQIAAAQIUJAuAltn9upUIuQAAAABJRU5ErkJggg==";

// Returns a store by value that holds only a reference to the database and the collection name, so
// making one per call is cheap. It must not outlive `store`.
DocumentStore templateStore(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("document-templates"));
}

// Logos sit in their own collection under the id of their template, so a template has at most one
// and listing templates never loads image data.
DocumentStore logoStore(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("document-template-logos"));
}

// Missing keys and values of another type, null included, both read as an empty string. Callers
// can therefore test for empty instead of checking types first.
QString templateTextOf(const Json &document, const char *key)
{
    // The `contains` test has to come first, because `[]` on a const JSON object must not be used
    // with a missing key.
    return document.contains(key) && document[key].is_string() ? QString::fromStdString(document[key].get<std::string>())
                                                                 : QString();
}

// Reading is open to holders of either invoice key, so somebody who may only write invoices can
// still load the logo.
void requireRead(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.read", "accounting.invoices.write"});
}

// Every handler that changes a template or logo calls this before it looks the template up, so a
// caller without the key is not told whether an id exists.
void requireWrite(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.write"});
}

// Another company's template is as unknown as a missing one.
Json existingTemplate(Store &store, const QString &companyId, const QString &templateId)
{
    // The lookup is keyed by company as well as id, which is what makes a foreign template come
    // back as none here.
    std::optional<Json> found = templateStore(store).get(companyId, templateId);
    if (!found)
        throw ApiFailure(404, "Document template not found");
    return *found;
}

// Both create and update expect the fields nested under "document_template", beside the ids at the
// top level of the body.
Json templateObject(const Json &body)
{
    if (!body.contains("document_template") || !body["document_template"].is_object())
        badRequest("document_template", "must be an object");
    return body["document_template"];
}

// The fields a client may set; id, company, logo and creation time stay the server's.
Json writableFields(const Json &source)
{
    static const char *const kKeys[] = {"name",        "doc_type",    "language",      "title",      "subject",
                                        "header_text", "footer_text", "intro_text",    "outro_text", "email_subject",
                                        "email_body",  "style_json",  "is_default",    "active"};
    // Only keys the client really sent are copied. Update relies on this: an omitted key stays out
    // of the changes and keeps its stored value, while a key sent as null is copied as null.
    Json out = Json::object();
    for (const char *key : kKeys) {
        if (source.contains(key))
            out[key] = source[key];
    }
    // A style that is no object is replaced by an empty one rather than refused, so a stored
    // style_json is always an object when it comes from here.
    if (out.contains("style_json") && !out["style_json"].is_object())
        out["style_json"] = Json::object();
    return out;
}

// Keeps one default per pair of document type and language within a company. With a German invoice
// template chosen, another default for "invoice" and "de-DE" loses its flag, while the defaults
// for "invoice" in "en-US" and "offer" in "de-DE" stay. `chosen` must be the full stored document,
// since its id, type and language are all read from it.
void unsetOtherDefaults(Store &store, const QString &companyId, const Json &chosen)
{
    const QString id = templateTextOf(chosen, "id");
    const QString docType = templateTextOf(chosen, "doc_type");
    const QString language = templateTextOf(chosen, "language");
    DocumentStore templates = templateStore(store);
    // `list` hands out its own copy of the documents, so updating the store inside the loop does
    // not disturb the iteration.
    for (const Json &other : templates.list(companyId)) {
        const QString otherId = templateTextOf(other, "id");
        if (otherId == id || !other.value("is_default", false))
            continue;
        // Missing texts compare as empty, so templates without a type or language form a group of
        // their own.
        if (templateTextOf(other, "doc_type") == docType && templateTextOf(other, "language") == language)
            templates.update(companyId, otherId, {{"is_default", false}});
    }
}

// Builds the document from the client's writable fields first and adds the server's own
// afterwards, so the id, company and creation time cannot be supplied by the body. The stored
// document is also the answer.
Json create(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireWrite(call, companyId);
    Json document = writableFields(templateObject(call.body));
    // A name that is missing, no text or only blanks ends up empty here, and one check refuses all
    // three.
    const QString name = templateTextOf(document, "name").trimmed();
    if (name.isEmpty())
        badRequest("document_template.name", "must not be empty");
    document["name"] = str(name);
    const QString id = newId();
    document["id"] = str(id);
    document["company_id"] = str(companyId);
    // Fills in what the client left out, so a new template has a style object, is active and is
    // not a default unless the body said otherwise.
    if (!document.contains("style_json"))
        document["style_json"] = Json::object();
    if (!document.contains("active"))
        document["active"] = true;
    if (!document.contains("is_default"))
        document["is_default"] = false;
    document["created_at"] = str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    templateStore(call.store).put(companyId, id, document);
    // Runs after the new template is stored; the helper skips it by id and clears the flag on its
    // rivals only.
    if (document["is_default"] == true)
        unsetOtherDefaults(call.store, companyId, document);
    return document;
}

// Partial update: the sent fields are merged into the stored document and the rest stay. The
// existence check comes before the body is examined, so an unknown id gives 404 even when the
// fields are invalid too.
Json update(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString templateId = requiredText(call.body, "document_template_id");
    requireWrite(call, companyId);
    existingTemplate(call.store, companyId, templateId);
    Json changes = writableFields(templateObject(call.body));
    // The name is checked only when it is sent. Leaving it out keeps the old one, but sending null
    // or blanks is refused.
    if (changes.contains("name")) {
        const QString name = templateTextOf(changes, "name").trimmed();
        if (name.isEmpty())
            badRequest("document_template.name", "must not be empty");
        changes["name"] = str(name);
    }
    const std::optional<Json> merged = templateStore(call.store).update(companyId, templateId, changes);
    // Looks at the merged document, not at the changes. If a default template is sent only a new
    // language, say from "de-DE" to "en-US", it now competes with the "en-US" default, and that
    // one must lose its flag.
    if (merged && merged->value("is_default", false))
        unsetOtherDefaults(call.store, companyId, *merged);
    return merged.value_or(Json::object());
}

// The ids come from the query here, as in the logo's GET and DELETE, while the POST and PUT
// handlers take them from the body.
Json removeTemplate(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString templateId = call.requiredQuery("document_template_id");
    requireWrite(call, companyId);
    existingTemplate(call.store, companyId, templateId);
    templateStore(call.store).remove(companyId, templateId);
    // The logo is a separate document and would stay behind without this. Its result is ignored
    // because a template need not have a logo.
    logoStore(call.store).remove(companyId, templateId);
    return {{"ok", true}};
}

// Switching a template off also takes its default flag, but switching it on again does not give
// the flag back; that takes `setDefault`.
Json setActive(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString templateId = requiredText(call.body, "document_template_id");
    requireWrite(call, companyId);
    existingTemplate(call.store, companyId, templateId);
    if (!call.body.contains("active") || !call.body["active"].is_boolean())
        badRequest("active", "must be a boolean");
    Json changes{{"active", call.body["active"]}};
    // An inactive template cannot stay the default.
    if (call.body["active"] == false)
        changes["is_default"] = false;
    // The empty object covers a template that is gone by the time of the update.
    return templateStore(call.store).update(companyId, templateId, changes).value_or(Json::object());
}

// Also activates the template, the counterpart to `setActive` dropping the flag. The merged
// document is passed on because the body holds no type or language to find the rivals by.
Json setDefault(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString templateId = requiredText(call.body, "document_template_id");
    requireWrite(call, companyId);
    existingTemplate(call.store, companyId, templateId);
    const std::optional<Json> merged =
        templateStore(call.store).update(companyId, templateId, {{"is_default", true}, {"active", true}});
    if (merged)
        unsetOtherDefaults(call.store, companyId, *merged);
    return merged.value_or(Json::object());
}

// Decides by the leading bytes alone: the eight-byte PNG signature or the three bytes that open a
// JPEG. The rest of the image is not examined.
bool isPngOrJpeg(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) || bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3));
}

// Answers with the image bytes instead of JSON. There are two different 404s: one for an unknown
// template, one for a template without a logo.
ApiAnswer logo(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString templateId = call.requiredQuery("document_template_id");
    requireRead(call, companyId);
    existingTemplate(call.store, companyId, templateId);
    const std::optional<Json> stored = logoStore(call.store).get(companyId, templateId);
    if (!stored)
        throw ApiFailure(404, "No logo");
    const QByteArray bytes = QByteArray::fromBase64(templateTextOf(*stored, "data_base64").toLatin1());
    QByteArray type = templateTextOf(*stored, "content_type").toLatin1();
    // Without a stored content type, the bytes decide, and whatever does not start like a JPEG is
    // sent as PNG.
    if (type.isEmpty())
        type = bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)) ? "image/jpeg" : "image/png";
    ApiAnswer answer;
    answer.raw = bytes;
    answer.headers = {{"Content-Type", type}};
    return answer;
}

// Checks the image before anything is written, then stores the logo and notes its key on the
// template. A second upload replaces the first, as both use the template's id.
Json uploadLogo(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString templateId = requiredText(call.body, "document_template_id");
    requireWrite(call, companyId);
    existingTemplate(call.store, companyId, templateId);
    const QString data = requiredText(call.body, "data_base64");
    // With this option decoding fails at the first illegal character; by default Qt would skip
    // such characters and return whatever bytes remain.
    const auto result = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray *decoded = result ? &result.decoded : nullptr;
    if (!decoded || decoded->isEmpty() || !isPngOrJpeg(*decoded))
        throw ApiFailure(400, "data_base64 must hold a PNG or JPEG image");
    // The type is taken from the bytes, not from the client or the filename. Since the check above
    // let only the two formats through, anything that is not JPEG is PNG.
    const QString contentType =
        decoded->startsWith(QByteArray("\xFF\xD8\xFF", 3)) ? QStringLiteral("image/jpeg") : QStringLiteral("image/png");
    logoStore(call.store).put(companyId, templateId,
                              {{"id", str(templateId)},
                               {"data_base64", str(QString::fromLatin1(decoded->toBase64()))},
                               {"filename", str(optionalText(call.body, "filename").value_or(QStringLiteral("logo")))},
                               {"content_type", str(contentType)}});
    const QString key = QStringLiteral("document-templates/%1/logo").arg(templateId);
    // Writes the key directly, since `writableFields` does not let clients set it. The image
    // itself is found by template id, not by this key.
    templateStore(call.store).update(companyId, templateId, {{"logo_storage_key", str(key)}});
    return {{"logo_storage_key", str(key)}};
}

// Succeeds even when there was no logo, so repeating the call does no harm as long as the template
// exists.
Json deleteLogo(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString templateId = call.requiredQuery("document_template_id");
    requireWrite(call, companyId);
    existingTemplate(call.store, companyId, templateId);
    logoStore(call.store).remove(companyId, templateId);
    // Sets the key to null rather than removing it, because an update can only set keys.
    templateStore(call.store).update(companyId, templateId, {{"logo_storage_key", nullptr}});
    return {{"ok", true}};
}

// Compares names exactly, including case, and returns the first match in stored order.
std::optional<Json> templateNamed(Store &store, const QString &companyId, const char *name)
{
    for (const Json &document : templateStore(store).list(companyId)) {
        if (templateTextOf(document, "name") == QLatin1String(name))
            return document;
    }
    return std::nullopt;
}

void seedTemplate(Store &store, const QString &companyId, const char *name, Json document)
{
    // The name identifies a seeded template, as its id is new each time. Seeding again therefore
    // leaves an existing one with its edits, but adds it anew if it was renamed or deleted.
    if (templateNamed(store, companyId, name))
        return;
    const QString id = newId();
    document["id"] = str(id);
    document["company_id"] = str(companyId);
    document["name"] = name;
    if (!document.contains("style_json"))
        document["style_json"] = Json::object();
    templateStore(store).put(companyId, id, document);
}

// Gives the demo company three active defaults, which do not clash because each has its own pair
// of type and language, and one inactive template with its own colours.
void seed(Store &store, const DemoCompany &demo)
{
    const QString companyId = demo.companyId;
    seedTemplate(store, companyId, "Standard Rechnung",
                 {{"doc_type", "invoice"}, {"language", "de-DE"}, {"title", "Rechnung"}, {"is_default", true},
                  {"active", true}});
    seedTemplate(store, companyId, "Standard Invoice",
                 {{"doc_type", "invoice"}, {"language", "en-US"}, {"title", "Invoice"}, {"is_default", true},
                  {"active", true}});
    seedTemplate(store, companyId, "Angebot",
                 {{"doc_type", "offer"}, {"language", "de-DE"}, {"title", "Angebot"}, {"is_default", true},
                  {"active", true}});
    seedTemplate(store, companyId, "Rechnung alt",
                 {{"doc_type", "invoice"}, {"language", "de-DE"}, {"title", "Rechnung"},
                  {"style_json", {{"primary_color", "#5D4037"}, {"accent_color", "#3E2723"}}}, {"is_default", false},
                  {"active", false}});
    if (std::optional<Json> standard = templateNamed(store, companyId, "Standard Rechnung")) {
        const QString id = templateTextOf(*standard, "id");
        // Adds the logo only when none is stored, so a logo uploaded later survives another
        // seeding.
        if (!logoStore(store).get(companyId, id)) {
            logoStore(store).put(companyId, id,
                                 {{"id", str(id)}, {"data_base64", kSeedLogoBase64}, {"filename", "logo.png"},
                                  {"content_type", "image/png"}});
            templateStore(store).update(companyId, id,
                                        {{"logo_storage_key", str(QStringLiteral("document-templates/%1/logo").arg(id))}});
        }
    }
}

// Initialising this constant registers the module at program start. It adds no schema of its own.
// The logo's GET route leaves the JSON handler null and uses the next slot, for handlers that
// return a whole `ApiAnswer`.
const bool registered = registerDevModule({
    "accounting_templates",
    [](Database &) {},
    &seed,
    {
        {"POST", "accounting/document-templates/create", &create},
        {"PUT", "accounting/document-templates/update", &update},
        {"DELETE", "accounting/document-templates/delete", &removeTemplate},
        {"POST", "accounting/document-templates/set-active", &setActive},
        {"POST", "accounting/document-templates/set-default", &setDefault},
        {"GET", "accounting/document-templates/logo", nullptr, &logo},
        {"POST", "accounting/document-templates/logo/upload", &uploadLogo},
        {"DELETE", "accounting/document-templates/logo/delete", &deleteLogo},
    },
});

} // namespace

} // namespace devserver::accounting_templates
