// The company's GPS locations, as the appointment dialogs offer them.
#include "devserver/modules/appointments/gps_locations.h"

#include "devserver/store.h"

namespace devserver::appointments::gps {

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
        {"Werkstatt Lindenstraße", 52.5031, 13.3981, 150, true},
        {"Baustelle Kreuzberg", 52.4972, 13.4214, 300, true},
        {"Altes Lager", 52.5203, 13.3805, 100, false},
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

std::optional<QString> nameOf(Store &store, const QString &companyId, const std::optional<QString> &locationId)
{
    if (!locationId)
        return std::nullopt;
    auto row = store.db().prepare("SELECT name FROM gps_locations WHERE id = ? AND company_id = ?");
    row.bind(1, *locationId).bind(2, companyId);
    return row.step() ? std::optional(row.text(0)) : std::nullopt;
}

namespace {

Json listLocations(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    Json list = Json::array();
    auto rows = call.store.db().prepare(
        "SELECT id, company_id, name, latitude, longitude, radius_m, active FROM gps_locations "
        "WHERE company_id = ? ORDER BY name");
    rows.bind(1, companyId);
    while (rows.step())
        list.push_back({{"id", str(rows.text(0))},
                        {"company_id", str(rows.text(1))},
                        {"name", str(rows.text(2))},
                        {"latitude", rows.real(3)},
                        {"longitude", rows.real(4)},
                        {"radius_m", rows.integer(5)},
                        {"active", rows.integer(6) != 0}});
    return {{"locations", list}};
}

} // namespace

std::vector<DevRoute> routes()
{
    return {{"GET", "timetracking/gps_locations/list", &listLocations}};
}

} // namespace devserver::appointments::gps
