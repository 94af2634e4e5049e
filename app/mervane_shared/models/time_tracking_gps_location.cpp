/*
 * Reads and writes a place with its coordinates and radius, and makes edited copies of it. The
 * whole read sits in `readStrictly`, so a field of the wrong kind drops the location instead of
 * leaving it partly filled. A copy from `copyWith` can go straight to `toJson`, which then sends
 * the new values under the old id and company.
 */
#include "mervane_shared/models/time_tracking_gps_location.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

std::optional<TimeTrackingGpsLocation> TimeTrackingGpsLocation::fromJson(const Json &json)
{
    return readStrictly([&] {
        TimeTrackingGpsLocation location;
        location.id = strictText(field(json, "id"));
        location.companyId = strictText(field(json, "company_id"));
        // An absent name becomes an empty text, and `toJson` then writes "name" as an empty text
        // rather than leaving the key out.
        location.name = strictTextOrNull(field(json, "name")).value_or(QString());
        location.latitude = numToDouble(strictNum(field(json, "latitude")));
        location.longitude = numToDouble(strictNum(field(json, "longitude")));
        // A received 49.9 is kept as 49, and `toJson` sends that 49, so the fraction does not
        // survive a round trip.
        location.radiusM = record_support::truncatedToInt(strictNum(field(json, "radius_m")));
        // An absent flag means active; a location is switched off only by an explicit false.
        location.active = strictBoolOrNull(field(json, "active")).value_or(true);
        location.createdAt = strictTimestampOrNull(field(json, "created_at"));
        location.updatedAt = strictTimestampOrNull(field(json, "updated_at"));
        return location;
    });
}

Json TimeTrackingGpsLocation::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["company_id"] = jsonText(companyId);
    out["name"] = jsonText(name);
    out["latitude"] = latitude;
    out["longitude"] = longitude;
    out["radius_m"] = radiusM;
    out["active"] = active;
    // Only the two timestamps may be missing from the output; the keys above are written whatever
    // their values are.
    putIfSet(out, "created_at", createdAt, record_support::timestampJson);
    putIfSet(out, "updated_at", updatedAt, record_support::timestampJson);
    return out;
}

// Starts from a full copy, so a field added to the record later is carried over without a change
// here. The new values are stored as given; bringing them into range is up to the caller.
TimeTrackingGpsLocation TimeTrackingGpsLocation::copyWith(const QString &newName,
                                                          double newLatitude,
                                                          double newLongitude, int newRadiusM,
                                                          bool newActive) const
{
    TimeTrackingGpsLocation copy = *this;
    copy.name = newName;
    copy.latitude = newLatitude;
    copy.longitude = newLongitude;
    copy.radiusM = newRadiusM;
    copy.active = newActive;
    return copy;
}

} // namespace mervane_shared
