/*
 * Converts checklist items to and from JSON. Reading looks for the snake_case key first and then
 * its camelCase twin, and writing uses snake_case only. Timestamps pass through a local helper
 * that tidies the text before the shared reader parses it.
 */
#include "mervane_shared/models/plantrail_task_subtask.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

namespace {

// Unlike the shared timestamp reader, this one forgives blanks around the text.
std::optional<Timestamp> tryParseDateTime(const Json &value)
{
    // Settled first because `textForm` would turn none into an empty text and send that on to the
    // parser.
    if (isNone(value))
        return std::nullopt;
    // Wrapped as JSON again since `readTimestamp` takes a JSON value, and its grammar allows no
    // outer blanks: " 2024-05-01 " goes in as "2024-05-01".
    return readTimestamp(jsonText(textForm(value).trimmed()));
}

} // namespace

std::optional<PlantrailTaskSubtask> PlantrailTaskSubtask::fromJson(const Json &json)
{
    PlantrailTaskSubtask subtask;
    subtask.id = readTrimmedTextOr(field(json, "id"), QString());
    // A null "task_id" also gives way to "taskId".
    subtask.taskId = readTrimmedTextOr(field(json, "task_id", "taskId"), QString());
    subtask.name = readTextOr(field(json, "name"), QString());
    subtask.isDone = isTrueOrTrueText(field(json, "is_done", "isDone"));
    subtask.position = int(readWholeIntOr(field(json, "position"), 0));
    subtask.createdAt = tryParseDateTime(field(json, "created_at", "createdAt"));
    subtask.updatedAt = tryParseDateTime(field(json, "updated_at", "updatedAt"));
    subtask.completedAt = tryParseDateTime(field(json, "completed_at", "completedAt"));
    // A version that cannot be read stays unset and is not written, unlike `position`, which falls
    // back to 0 and is sent.
    if (const std::optional<qint64> version = readWholeInt(field(json, "version")))
        subtask.version = int(*version);
    return subtask;
}

Json PlantrailTaskSubtask::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["task_id"] = jsonText(taskId);
    out["name"] = jsonText(name);
    out["is_done"] = isDone;
    out["position"] = position;
    putIfSet(out, "created_at", createdAt, record_support::timestampJson);
    putIfSet(out, "updated_at", updatedAt, record_support::timestampJson);
    putIfSet(out, "completed_at", completedAt, record_support::timestampJson);
    putIfSet(out, "version", version, [](int v) { return Json(v); });
    return out;
}

} // namespace mervane_shared
