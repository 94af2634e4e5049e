// A reply body through the readers of the API layer (the reply's JSON, the project module's
// maps, presence words) and through the update manifest
// reader with the signed bytes it computes. Documented refusals are fine; anything else that
// escapes, crashes or trips a sanitizer is a finding.

#include "api/api_reply.h"
#include "api/messenger/presence_types.h"
#include "api/plantrail/plantrail_map.h"
#include "fuzz_tree_compare.h"
#include "mervane_shared/json_text.h"
#include "update/canonical_json.h"
#include "update/update_error.h"
#include "update/update_manifest.h"

#include <cstdint>

namespace {

using palvero_fuzz::require;

constexpr std::size_t kMaxValues = 64;

// Keys the project module reads from its maps, with their alternates.
void readPlantrailMap(const Json &object)
{
    const palvero::PlantrailMap map(object);
    (void)map.trimmedId();
    for (const char *key : {"id", "name", "title", "status", "column_id", "due_date", "position"})
        (void)map.text(key);
    (void)map.value("project_id", "projectId");
    (void)map.value("assignee_id", "assigneeId");
}

void readManifest(const QByteArray &body)
{
    try {
        const palvero::UpdateManifest manifest = palvero::UpdateManifest::parse(body);
        const QByteArray signedBytes = palvero::canonicalJsonBytes(manifest.payload.signedObject());
        require(!signedBytes.isEmpty(), "no signed bytes for an accepted manifest");
    } catch (const palvero::UpdateError &) { // the manifest's documented refusal
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    palvero::ApiReply reply;
    reply.statusCode = 200;
    reply.body = QString::fromUtf8(body);
    reply.bytes = body;

    const Json json = reply.json();
    if (!json.is_discarded()) {
        for (const Json *value : palvero_fuzz::allValues(json, kMaxValues)) {
            if (value->is_object())
                readPlantrailMap(*value);
            if (value->is_string()) {
                const QString word = QString::fromStdString(value->get<std::string>());
                (void)palvero::readUiStatus(word);
                (void)palvero::readVisibilityScope(word);
            }
            // The signed bytes of any value, not only of a manifest's payload.
            (void)palvero::canonicalJsonBytes(*value);
        }
    }
    readManifest(body);
    return 0;
}
