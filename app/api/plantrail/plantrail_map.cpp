/*
 * Reads single values out of a map's shared JSON object; text goes through the one-key value, so
 * an absent key reaches textForm as null.
 */
#include "api/plantrail/plantrail_map.h"

#include "mervane_shared/models/json_readers.h"

namespace palvero {

const Json &PlantrailMap::value(std::string_view key) const
{
    return mervane_shared::field(*_json, key);
}

const Json &PlantrailMap::value(std::string_view key, std::string_view fallback) const
{
    return mervane_shared::field(*_json, key, fallback);
}

QString PlantrailMap::text(std::string_view key) const
{
    return mervane_shared::textForm(value(key));
}

} // namespace palvero
