#pragma once

#include "mervane_shared/models/company_department.h"
#include "mervane_shared/models/company_location.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class Api;

/// The optional texts of a location, sent as JSON null when none.
struct CompanyLocationFields {
    QString name;
    std::optional<QString> address;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> note;
};

/// The departments and locations calls of the backend. A handle on the engine's `Api`, cheap to
/// copy; an `ApiError` of a request reaches the caller.
///
/// Only status 200 is success. A single-record reply is the decoded body itself: any JSON object
/// is a record, any other JSON none. A list reply that is not 200 or lacks its list gives the
/// empty list. A 200 whose body is no JSON at all raises `ReplyDecodeError`, as a transport
/// failure raised by `Api` does.
class CompanyOrganizationApi final {
public:
    explicit CompanyOrganizationApi(Api &api) : _api(&api) {}

    /// POST "company/departments/list" {"company_id"}.
    QCoro::Task<QList<mervane_shared::CompanyDepartment>> listDepartments(QString companyId) const;
    /// POST "company/locations/list" {"company_id"}.
    QCoro::Task<QList<mervane_shared::CompanyLocation>> listLocations(QString companyId) const;

    /// POST "company/departments/create" {"company_id", "name", "user_ids"[, "location_id"]}.
    QCoro::Task<std::optional<mervane_shared::CompanyDepartment>>
    createDepartment(QString companyId, std::optional<QString> locationId, QString name, QStringList userIds) const;
    /// PUT "company/departments/update" {"company_id", "department_id", "name", "location_id"
    /// (null for none)}.
    QCoro::Task<std::optional<mervane_shared::CompanyDepartment>>
    updateDepartment(QString companyId, QString departmentId, std::optional<QString> locationId, QString name) const;
    /// DELETE "company/departments/delete" {"company_id", "department_id"}.
    QCoro::Task<bool> deleteDepartment(QString companyId, QString departmentId) const;
    /// POST "company/departments/members/set" {"company_id", "department_id", "user_ids"}.
    QCoro::Task<std::optional<mervane_shared::CompanyDepartment>>
    setDepartmentMembers(QString companyId, QString departmentId, QStringList userIds) const;

    /// POST "company/locations/create" {"company_id", fields..., "active": true}.
    QCoro::Task<std::optional<mervane_shared::CompanyLocation>> createLocation(QString companyId,
                                                                               CompanyLocationFields fields) const;
    /// PUT "company/locations/update" {"company_id", "location_id", fields..., "active": null}.
    QCoro::Task<std::optional<mervane_shared::CompanyLocation>>
    updateLocation(QString companyId, CompanyLocationFields fields, QString locationId) const;
    /// DELETE "company/locations/delete" {"company_id", "location_id"}.
    QCoro::Task<bool> deleteLocation(QString companyId, QString locationId) const;

private:
    Api *_api;
};

} // namespace palvero
