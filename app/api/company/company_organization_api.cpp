/*
 * Turns each department and location call into one request with a JSON body and reduces the reply
 * to a list of records, an optional record or a bool. The public methods are no coroutines: they
 * start a free one, which awaits `Api` and passes the reply to `orgListOf` or `orgRecordOf`, or
 * for a delete looks at the status alone. What a request needs is moved into that coroutine, so
 * its task borrows nothing but the `Api`.
 */
#include "api/company/company_organization_api.h"

#include "api/api.h"

namespace palvero {

using mervane_shared::CompanyDepartment;
using mervane_shared::CompanyLocation;

namespace organization_api_detail {

// Keeps the key in the body with the value null when there is no text. A text that is present but
// empty goes out as "", which is not the same as null.
Json orgTextOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

// Starts from an explicit array, so that no ids give [], where a default `Json` would give null.
// Order and duplicates stay as they came.
Json orgIdList(const QStringList &ids)
{
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return list;
}

// Adds to a body that already holds the ids. `active` is a `Json` and not a bool because creating
// sends true and updating sends null.
void putLocationFields(Json &body, const CompanyLocationFields &fields, Json active)
{
    body["name"] = fields.name.toStdString();
    body["address"] = orgTextOrNull(fields.address);
    body["postal_code"] = orgTextOrNull(fields.postalCode);
    body["city"] = orgTextOrNull(fields.city);
    body["phone"] = orgTextOrNull(fields.phone);
    body["email"] = orgTextOrNull(fields.email);
    body["note"] = orgTextOrNull(fields.note);
    body["active"] = std::move(active);
}

/// The entries of a list reply; empty unless the reply is a 200 object holding that list. A 200
/// whose text is no JSON raises `ReplyDecodeError`: that is no company without entries.
Json orgListOf(const std::optional<ApiReply> &reply, const char *key)
{
    if (!reply || reply->statusCode != 200)
        return Json::array();
    const Json &json = reply->decodedJson();
    const auto it = json.is_object() ? json.find(key) : json.end();
    // The order of the tests matters: `it` may be dereferenced only once it is known to point at a
    // member.
    if (!json.is_object() || it == json.end() || !it->is_array())
        return Json::array();
    // The list is copied out, so the result does not depend on the reply staying alive.
    return *it;
}

// `Record` needs a static `fromJson` that takes the object. A failed status and JSON of another
// kind, such as [] or null, both end as none.
template <typename Record>
std::optional<Record> orgRecordOf(const std::optional<ApiReply> &reply)
{
    if (!reply || reply->statusCode != 200)
        return std::nullopt;
    const Json &json = reply->decodedJson();
    if (!json.is_object())
        return std::nullopt;
    return Record::fromJson(json);
}

// Free coroutines: the handle may go while a request runs, the `Api` outlives it.
QCoro::Task<QList<CompanyDepartment>> fetchDepartments(Api &api, QString companyId)
{
    // The doubled braces make this an object with one member; a single pair would make an array of
    // two texts.
    Json body = {{"company_id", companyId.toStdString()}};
    const auto reply = co_await api.post(QStringLiteral("company/departments/list"), std::move(body));
    QList<CompanyDepartment> out;
    // The returned list lives as long as the loop, so `entry` may refer into it.
    for (const Json &entry : orgListOf(reply, "departments")) {
        if (!entry.is_object())
            continue;
        // An object from which `fromJson` makes no record is left out, and the rest of the list is
        // still read.
        if (auto department = CompanyDepartment::fromJson(entry))
            out.append(std::move(*department));
    }
    co_return out;
}

// Works like `fetchDepartments`, on the "locations" list, and likewise keeps the order of the
// reply.
QCoro::Task<QList<CompanyLocation>> fetchLocations(Api &api, QString companyId)
{
    Json body = {{"company_id", companyId.toStdString()}};
    const auto reply = co_await api.post(QStringLiteral("company/locations/list"), std::move(body));
    QList<CompanyLocation> out;
    for (const Json &entry : orgListOf(reply, "locations")) {
        if (!entry.is_object())
            continue;
        if (auto location = CompanyLocation::fromJson(entry))
            out.append(std::move(*location));
    }
    co_return out;
}

// No argument names the record type, so the caller has to spell it out.
template <typename Record>
QCoro::Task<std::optional<Record>> sendForRecord(Api &api, HttpVerb verb, QString path, Json body)
{
    const auto reply = co_await api.send(verb, std::move(path), std::move(body));
    co_return orgRecordOf<Record>(reply);
}

// The body is not decoded here, so a 200 counts as done whatever text came with it, unlike in
// `sendForRecord`.
QCoro::Task<bool> sendDelete(Api &api, QString path, Json body)
{
    const auto reply = co_await api.del(std::move(path), std::move(body));
    co_return reply && reply->statusCode == 200;
}

} // namespace organization_api_detail

using namespace organization_api_detail;

// This method may return while the request still runs; the id is therefore moved into the
// coroutine's own parameter.
QCoro::Task<QList<CompanyDepartment>> CompanyOrganizationApi::listDepartments(QString companyId) const
{
    return fetchDepartments(*_api, std::move(companyId));
}

QCoro::Task<QList<CompanyLocation>> CompanyOrganizationApi::listLocations(QString companyId) const
{
    return fetchLocations(*_api, std::move(companyId));
}

QCoro::Task<std::optional<CompanyDepartment>>
CompanyOrganizationApi::createDepartment(QString companyId, std::optional<QString> locationId, QString name,
                                         QStringList userIds) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["name"] = name.toStdString();
    body["user_ids"] = orgIdList(userIds);
    // Without a location the key is left out, whereas `updateDepartment` sends it as null.
    if (locationId)
        body["location_id"] = locationId->toStdString();
    return sendForRecord<CompanyDepartment>(*_api, HttpVerb::Post, QStringLiteral("company/departments/create"),
                                            std::move(body));
}

QCoro::Task<std::optional<CompanyDepartment>>
CompanyOrganizationApi::updateDepartment(QString companyId, QString departmentId, std::optional<QString> locationId,
                                         QString name) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["department_id"] = departmentId.toStdString();
    body["name"] = name.toStdString();
    // The key is written in either case, so the request states "no location" outright.
    body["location_id"] = orgTextOrNull(locationId);
    return sendForRecord<CompanyDepartment>(*_api, HttpVerb::Put, QStringLiteral("company/departments/update"),
                                            std::move(body));
}

QCoro::Task<bool> CompanyOrganizationApi::deleteDepartment(QString companyId, QString departmentId) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["department_id"] = departmentId.toStdString();
    return sendDelete(*_api, QStringLiteral("company/departments/delete"), std::move(body));
}

QCoro::Task<std::optional<CompanyDepartment>>
CompanyOrganizationApi::setDepartmentMembers(QString companyId, QString departmentId, QStringList userIds) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["department_id"] = departmentId.toStdString();
    // An empty member list is sent as [], not left out.
    body["user_ids"] = orgIdList(userIds);
    return sendForRecord<CompanyDepartment>(*_api, HttpVerb::Post,
                                            QStringLiteral("company/departments/members/set"), std::move(body));
}

QCoro::Task<std::optional<CompanyLocation>> CompanyOrganizationApi::createLocation(QString companyId,
                                                                                   CompanyLocationFields fields) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    putLocationFields(body, fields, Json(true));
    return sendForRecord<CompanyLocation>(*_api, HttpVerb::Post, QStringLiteral("company/locations/create"),
                                          std::move(body));
}

// Both ids are plain `QString`s on either side of the fields, so a caller who swaps them gets no
// compile error: company first, location last.
QCoro::Task<std::optional<CompanyLocation>>
CompanyOrganizationApi::updateLocation(QString companyId, CompanyLocationFields fields, QString locationId) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["location_id"] = locationId.toStdString();
    // "active" goes out as null here, with the key present, where `createLocation` sends true.
    putLocationFields(body, fields, Json(nullptr));
    return sendForRecord<CompanyLocation>(*_api, HttpVerb::Put, QStringLiteral("company/locations/update"),
                                          std::move(body));
}

QCoro::Task<bool> CompanyOrganizationApi::deleteLocation(QString companyId, QString locationId) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["location_id"] = locationId.toStdString();
    return sendDelete(*_api, QStringLiteral("company/locations/delete"), std::move(body));
}

} // namespace palvero
