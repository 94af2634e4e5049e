/*
 * Keeps a company's GPS locations in step with the server: refresh reads the whole list, while
 * create, update and remove send one change and then apply it to the local list without reading it
 * all again. A change runs as a private call task under _runBusy and goes out through post, which
 * yields a JSON object or raises. New lists are built aside and enter through assign, which sorts
 * and notifies. Coroutines that touch members after a wait test a Mounted guard first, since the
 * view model may be gone by then.
 */
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"

#include "api/api.h"
#include "mervane_shared/json_text.h"
#include "services/timetracking/timetracking_failure.h"
#include "toolkit/mounted.h"
#include "utils/query_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace palvero {

namespace gps_view_model_detail {

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// The status only goes into the message and is not judged here, so callers test it themselves.
Json objectOf(const Json &json, int status)
{
    // Text that did not parse is tested first, so that it gets its own message and not the one for
    // a wrong type.
    if (json.is_discarded())
        throw std::runtime_error(QStringLiteral("Reply is not JSON (status %1)").arg(status).toStdString());
    if (!json.is_object())
        throw std::runtime_error(QStringLiteral("Reply is not a JSON object (status %1)").arg(status).toStdString());
    return json;
}

mervane_shared::TimeTrackingGpsLocation readLocation(const Json &object)
{
    auto location = mervane_shared::TimeTrackingGpsLocation::fromJson(object);
    if (!location)
        throw std::runtime_error("Unreadable GPS location in reply");
    return std::move(*location);
}

} // namespace gps_view_model_detail

namespace gvm = gps_view_model_detail;

void TimetrackingGpsLocationsViewModel::sortByName(QList<GpsLocation> &list)
{
    // QString's operator< compares UTF-16 code units: no locale, capitals before small letters.
    std::stable_sort(list.begin(), list.end(), [](const GpsLocation &a, const GpsLocation &b) { return a.name < b.name; });
}

void TimetrackingGpsLocationsViewModel::assign(QList<GpsLocation> list)
{
    // The sort is stable, so equal names keep their order: a created location, appended last,
    // lands behind those that share its name.
    sortByName(list);
    _locations = std::move(list);
    notifyListeners();
}

QCoro::Task<> TimetrackingGpsLocationsViewModel::refresh(QString companyId)
{
    if (!_api)
        co_return;
    Mounted self(this);
    const QueryEncoder::Params query{{QStringLiteral("company_id"), companyId}};
    const QString path = QueryEncoder::withQuery(QStringLiteral("timetracking/gps_locations/list"), query);
    auto request = _api->get(path);
    const std::optional<ApiReply> reply = co_await request;
    if (!self || !reply || !gvm::isSuccess(reply->statusCode))
        co_return;
    const Json body = gvm::objectOf(reply->json(), reply->statusCode);
    QList<GpsLocation> loaded;
    // A missing or null "locations" counts as an empty list and so clears the old one.
    if (const auto list = body.find("locations"); list != body.end() && !list->is_null()) {
        if (!list->is_array())
            throw std::runtime_error("\"locations\" is not a list");
        // Elements that are no objects are skipped, but an unreadable object raises before assign
        // is reached, so a half-read list does not replace the old one.
        for (const Json &item : *list)
            if (item.is_object())
                loaded.append(gvm::readLocation(item));
    }
    assign(std::move(loaded));
}

// QCoro tasks start when they are created, so the action has already run up to its first
// suspension when it arrives here. An exception raised that early is kept in the task and comes
// out at the co_await below.
template <typename T>
QCoro::Task<T> TimetrackingGpsLocationsViewModel::_runBusy(QCoro::Task<T> action)
{
    Mounted self(this);
    _busy = true;
    notifyListeners();
    try {
        // A void task has no value to hold while the flag is reset, so it needs a branch of its
        // own.
        if constexpr (std::is_void_v<T>) {
            co_await std::move(action);
            if (self) {
                _busy = false;
                notifyListeners();
            }
            co_return;
        } else {
            T value = co_await std::move(action);
            if (self) {
                _busy = false;
                notifyListeners();
            }
            co_return value;
        }
    } catch (...) {
        if (self) {
            _busy = false;
            notifyListeners();
        }
        throw;
    }
}

// The parameters are values because they must outlive the suspension. After the wait only they and
// the reply are used, no member, so no Mounted guard is needed.
QCoro::Task<Json> TimetrackingGpsLocationsViewModel::post(QString path, Json body, QString fallback)
{
    if (!_api)
        throw TimetrackingFailure(QStringLiteral("No response"));
    auto request = _api->post(path, std::move(body));
    const std::optional<ApiReply> reply = co_await request;
    if (!reply)
        throw TimetrackingFailure(QStringLiteral("No response"));
    // Decoded before the status is looked at, as the refusals carry their text in it.
    Json object = gvm::objectOf(reply->json(), reply->statusCode);
    if (!gvm::isSuccess(reply->statusCode)) {
        // A 409 with {"error": "Name taken"} raises "Name taken"; with {"error": 5} or no "error"
        // it raises the fallback.
        const auto error = object.find("error");
        const bool hasText = error != object.end() && error->is_string();
        throw TimetrackingFailure(hasText ? QString::fromStdString(error->get<std::string>()) : fallback);
    }
    co_return object;
}

QCoro::Task<mervane_shared::TimeTrackingGpsLocation>
TimetrackingGpsLocationsViewModel::create(QString companyId, QString name, double latitude, double longitude, int radiusM,
                                          bool active)
{
    return _runBusy(createCall(std::move(companyId), std::move(name), latitude, longitude, radiusM, active));
}

QCoro::Task<mervane_shared::TimeTrackingGpsLocation> TimetrackingGpsLocationsViewModel::update(QString companyId,
                                                                                               GpsLocation location)
{
    return _runBusy(updateCall(std::move(companyId), std::move(location)));
}

QCoro::Task<> TimetrackingGpsLocationsViewModel::remove(QString companyId, QString locationId)
{
    return _runBusy(removeCall(std::move(companyId), std::move(locationId)));
}

QCoro::Task<mervane_shared::TimeTrackingGpsLocation>
TimetrackingGpsLocationsViewModel::createCall(QString companyId, QString name, double latitude, double longitude,
                                              int radiusM, bool active)
{
    Mounted self(this);
    Json location = Json::object();
    location["name"] = name.toStdString();
    location["latitude"] = latitude;
    location["longitude"] = longitude;
    location["radius_m"] = radiusM;
    location["active"] = active;
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["location"] = std::move(location);
    QCoro::Task<Json> call = post(QStringLiteral("timetracking/gps_locations/create"), std::move(body),
                                  QStringLiteral("Create failed"));
    const Json answer = co_await std::move(call);
    // The answer is the location itself, not wrapped under "location" as in the request.
    GpsLocation created = gvm::readLocation(answer);
    if (self) {
        // Copied after the wait, not before it, so a refresh that finished meanwhile is not
        // overwritten by an older list.
        QList<GpsLocation> list = _locations;
        list.append(created);
        assign(std::move(list));
    }
    co_return created;
}

QCoro::Task<mervane_shared::TimeTrackingGpsLocation> TimetrackingGpsLocationsViewModel::updateCall(QString companyId,
                                                                                                   GpsLocation location)
{
    Mounted self(this);
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["location"] = location.toJson();
    QCoro::Task<Json> call = post(QStringLiteral("timetracking/gps_locations/update"), std::move(body),
                                  QStringLiteral("Update failed"));
    const Json answer = co_await std::move(call);
    GpsLocation updated = gvm::readLocation(answer);
    if (self) {
        QList<GpsLocation> list = _locations;
        // Matched by the id in the reply. Without such an entry nothing is added, though assign
        // still notifies; a changed name moves the entry through the sort there.
        for (GpsLocation &entry : list)
            if (entry.id == updated.id)
                entry = updated;
        assign(std::move(list));
    }
    co_return updated;
}

QCoro::Task<> TimetrackingGpsLocationsViewModel::removeCall(QString companyId, QString locationId)
{
    Mounted self(this);
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["id"] = locationId.toStdString();
    QCoro::Task<Json> call = post(QStringLiteral("timetracking/gps_locations/delete"), std::move(body),
                                  QStringLiteral("Delete failed"));
    // The answer's content is not used, but post still demands a JSON object: a 2xx reply with
    // another body raises and the entry stays in the list.
    co_await std::move(call);
    if (self) {
        QList<GpsLocation> list = _locations;
        list.removeIf([&](const GpsLocation &entry) { return entry.id == locationId; });
        assign(std::move(list));
    }
}

} // namespace palvero
