// The company's GPS locations: listed for every member, changed by its owner and admins.
#include "devserver/modules/appointments/gps_locations.h"

#include "devserver/store.h"

namespace devserver::appointments::gps {

// Keeps GPS locations, each a named point with a radius, in one SQL table and answers the JSON
// routes that list, create, update and delete them. A request runs through a check of the caller's
// membership or manager role before the table is touched; create and update also take their fields
// from readInput and build their reply with stored. Statements on existing rows filter by
// company_id, so an id from another company behaves like an unknown one. createSchema has to run
// before seed and the handlers, which all use this table.
void createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS gps_locations (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  radius_m INTEGER NOT NULL,
  active INTEGER NOT NULL
);
)sql");
}

// Gives back the id of the first row inserted, so the order of the array decides which location
// the caller gets. Existing rows are not looked up: a second run for the same company would add
// the same names again under new ids.
QString seed(Store &store, const DemoCompany &demo)
{
    struct Seeded {
        const char *name;
        double latitude;
        double longitude;
        qint64 radius;
        bool active;
    };
    const Seeded locations[] = {
        {"Werkstatt Kreuzberg", 52.497200, 13.421400, 150, true},
        {"Baustelle Mitte", 52.520008, 13.404954, 100, true},
        {"Lager Tempelhof", 52.470000, 13.403000, 250, false},
    };
    QString first;
    for (const Seeded &location : locations) {
        const QString id = newId();
        if (first.isEmpty())
            first = id;
        store.db()
            .prepare("INSERT INTO gps_locations (id, company_id, name, latitude, longitude, radius_m, active) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)")
            .bind(1, id)
            .bind(2, demo.companyId)
            .bind(3, QString::fromUtf8(location.name))
            .bindReal(4, location.latitude)
            .bindReal(5, location.longitude)
            .bind(6, location.radius)
            .bind(7, qint64(location.active))
            .run();
    }
    return first;
}

// Gives none in two cases: no id was passed, which skips the query, or the id has no row under
// this company.
std::optional<QString> nameOf(Store &store, const QString &companyId, const std::optional<QString> &locationId)
{
    if (!locationId)
        return std::nullopt;
    auto row = store.db().prepare("SELECT name FROM gps_locations WHERE id = ? AND company_id = ?");
    row.bind(1, *locationId).bind(2, companyId);
    return row.step() ? std::optional(row.text(0)) : std::nullopt;
}

namespace {

// Reads by position, so a query passed here must select its columns in the order of kSelect, from
// 0 for id to 6 for active.
Json locationJson(Statement &row)
{
    return {{"id", str(row.text(0))},
            {"company_id", str(row.text(1))},
            {"name", str(row.text(2))},
            {"latitude", row.real(3)},
            {"longitude", row.real(4)},
            {"radius_m", row.integer(5)},
            {"active", row.integer(6) != 0}};
}

// The trailing space lets callers append their WHERE clause directly.
constexpr const char *kSelect = "SELECT id, company_id, name, latitude, longitude, radius_m, active FROM gps_locations ";

Json listLocations(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    Json list = Json::array();
    // The joined string is a temporary that lives until the end of this statement, so its pointer
    // is good for the prepare call only.
    auto rows = call.store.db().prepare((std::string(kSelect) + "WHERE company_id = ? ORDER BY name").c_str());
    rows.bind(1, companyId);
    while (rows.step())
        list.push_back(locationJson(rows));
    return {{"locations", list}};
}

struct LocationInput {
    QString name;
    double latitude = 0;
    double longitude = 0;
    qint64 radius = 0;
    bool active = true;
};

// Accepts a number from -limit to limit, both ends included: with a limit of 90, 90 passes and
// 90.5 is refused. The code relies on badRequest not returning, since the iterator is dereferenced
// right after the check.
double coordinate(const Json &location, const char *key, double limit)
{
    const auto it = location.find(key);
    if (it == location.end() || !it->is_number())
        badRequest(key, "must be a number");
    const double value = it->get<double>();
    // Negating the range test also refuses NaN, for which both comparisons are false.
    if (!(value >= -limit && value <= limit))
        badRequest(key, "is out of range");
    return value;
}

// Expects the fields in a nested "location" object, beside the company id at the top level. Update
// uses the same checks as create, so it needs name, coordinates and radius even when only one of
// them changes.
LocationInput readInput(const Json &body)
{
    const auto it = body.find("location");
    if (it == body.end() || !it->is_object())
        badRequest("location", "must be an object");
    const Json &location = *it;
    LocationInput input;
    input.name = requiredText(location, "name").trimmed();
    if (input.name.isEmpty())
        badRequest("name", "must not be blank");
    input.latitude = coordinate(location, "latitude", 90);
    input.longitude = coordinate(location, "longitude", 180);
    const auto radius = location.find("radius_m");
    if (radius == location.end() || !radius->is_number() || radius->get<double>() < 1)
        badRequest("radius_m", "must be a number of at least 1");
    // The conversion drops the fraction, so 12.9 is stored as 12. Testing for at least 1
    // beforehand keeps 0.9 from ending up as 0.
    input.radius = qint64(radius->get<double>());
    const auto active = location.find("active");
    // A missing or null flag means active, so an update that omits it switches an inactive
    // location on.
    input.active = active == location.end() || active->is_null() || (active->is_boolean() && active->get<bool>());
    return input;
}

// Used before a change for its 404, and after one to build the reply from what the table now
// holds.
Json stored(Store &store, const QString &companyId, const QString &id)
{
    auto row = store.db().prepare((std::string(kSelect) + "WHERE id = ? AND company_id = ?").c_str());
    row.bind(1, id).bind(2, companyId);
    if (!row.step())
        throw ApiFailure(404, "GPS location not found");
    return locationJson(row);
}

Json createLocation(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const LocationInput input = readInput(call.body);
    requireManager(call.store, call.callerId, companyId);
    const QString id = newId();
    call.store.db()
        .prepare("INSERT INTO gps_locations (id, company_id, name, latitude, longitude, radius_m, active) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, companyId)
        .bind(3, input.name)
        .bindReal(4, input.latitude)
        .bindReal(5, input.longitude)
        .bind(6, input.radius)
        .bind(7, qint64(input.active))
        .run();
    return stored(call.store, companyId, id);
}

Json updateLocation(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const LocationInput input = readInput(call.body);
    // Must follow readInput, which has made sure that "location" is an object; at would throw on a
    // body without that key.
    const QString id = requiredText(call.body.at("location"), "id");
    requireManager(call.store, call.callerId, companyId);
    // Called only for its 404: an UPDATE that matches no row is not an error in SQL.
    stored(call.store, companyId, id);
    call.store.db()
        .prepare("UPDATE gps_locations SET name = ?, latitude = ?, longitude = ?, radius_m = ?, active = ? "
                 "WHERE id = ? AND company_id = ?")
        .bind(1, input.name)
        .bindReal(2, input.latitude)
        .bindReal(3, input.longitude)
        .bind(4, input.radius)
        .bind(5, qint64(input.active))
        .bind(6, id)
        .bind(7, companyId)
        .run();
    return stored(call.store, companyId, id);
}

Json deleteLocation(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    // Here the id sits at the top level of the body, not inside "location" as for an update.
    const QString id = requiredText(call.body, "id");
    requireManager(call.store, call.callerId, companyId);
    stored(call.store, companyId, id);
    call.store.db().prepare("DELETE FROM gps_locations WHERE id = ? AND company_id = ?").bind(1, id).bind(2, companyId).run();
    return {{"ok", true}};
}

} // namespace

std::vector<DevRoute> routes()
{
    return {{"GET", "timetracking/gps_locations/list", &listLocations},
            {"POST", "timetracking/gps_locations/create", &createLocation},
            {"POST", "timetracking/gps_locations/update", &updateLocation},
            {"POST", "timetracking/gps_locations/delete", &deleteLocation}};
}

} // namespace devserver::appointments::gps
