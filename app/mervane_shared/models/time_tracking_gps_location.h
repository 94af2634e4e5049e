#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A place where punching is allowed within a radius.
///
/// Read strictly: "id" and "company_id" must be texts, "latitude", "longitude" and "radius_m"
/// JSON numbers (not numeric texts); a present "name", "active" or timestamp of the wrong kind
/// also gives none.
struct TimeTrackingGpsLocation final {
    QString id;
    QString companyId;
    QString name;
    double latitude = 0;
    double longitude = 0;
    /// Metres, cut toward zero from the number received.
    int radiusM = 0;
    bool active = true;
    std::optional<Timestamp> createdAt;
    std::optional<Timestamp> updatedAt;

    static std::optional<TimeTrackingGpsLocation> fromJson(const Json &json);
    /// The object the GPS locations view model sends when it updates a location.
    Json toJson() const;

    /// The same location with new editable values; id, company and timestamps are kept.
    TimeTrackingGpsLocation copyWith(const QString &newName, double newLatitude,
                                     double newLongitude, int newRadiusM, bool newActive) const;
};

} // namespace mervane_shared
