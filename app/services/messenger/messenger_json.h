#pragma once

// Small readers the messenger's files share for ids and event payloads.

#include "mervane_shared/json.h"
#include "mervane_shared/models/json_readers.h"

#include <QtCore/QString>

#include <optional>

namespace palvero::messenger {

/// The trimmed id; none for a blank one.
inline std::optional<QString> trimmedId(const QString &value)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

inline std::optional<QString> trimmedId(const std::optional<QString> &value)
{
    return value ? trimmedId(*value) : std::nullopt;
}

/// The event's "payload" when it is an object, else the event itself.
inline const Json &payloadOrEvent(const Json &event)
{
    const Json &payload = mervane_shared::field(event, "payload");
    return payload.is_object() ? payload : event;
}

/// The event's "payload" when it is an object, else an empty object.
inline const Json &payloadOrEmpty(const Json &event)
{
    static const Json empty = Json::object();
    const Json &payload = mervane_shared::field(event, "payload");
    return payload.is_object() ? payload : empty;
}

/// The value under `key` as trimmed text ("" when absent).
inline QString trimmedText(const Json &object, const char *key)
{
    return mervane_shared::textForm(mervane_shared::field(object, key)).trimmed();
}

} // namespace palvero::messenger
