#pragma once

#include "api/company/company_organization_api.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/company_department.h"
#include "mervane_shared/models/company_location.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class CompanyOrganizationService;
class SessionState;

/// The locations and departments of the session's selected company and their changes.
///
/// Every operation works on the company selected when it starts. The lists follow the selected
/// company: another company reloads them, the old ones stay shown meanwhile. A list the backend
/// refuses comes back empty; a load that raises (a transport failure) keeps the lists and sets
/// `error`. A reload asked for while one runs is run once more after it, so a
/// change never ends on lists from before it.
///
/// Change operations answer true on success and never raise: a refusal answers false and leaves
/// `error` none, a raised error answers false and sets `error`. A success reloads both lists.
class CompanyOrganizationViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    /// Selects `companyId` in the session when it differs from the selected company (or selects
    /// the selected one again when it is not in the list), then queues the first load.
    CompanyOrganizationViewModel(QString companyId, CompanyOrganizationService &service, SessionState &session,
                                 QObject *parent = nullptr);
    ~CompanyOrganizationViewModel() override;

    const QList<mervane_shared::CompanyLocation> &locations() const { return _locations; }
    const QList<mervane_shared::CompanyDepartment> &departments() const { return _departments; }
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &loadedCompanyId() const { return _loadedCompanyId; }
    std::optional<mervane_shared::Company> selectedCompany() const;

    /// Completes when the lists are loaded (a running load included); never raises.
    QCoro::Task<> refresh();

    QCoro::Task<bool> createDepartment(std::optional<QString> locationId, QString name, QStringList userIds);
    /// Name and location only.
    QCoro::Task<bool> updateDepartment(QString departmentId, std::optional<QString> locationId, QString name);
    QCoro::Task<bool> deleteDepartment(QString departmentId);
    QCoro::Task<bool> setDepartmentMembers(QString departmentId, QStringList userIds);
    /// Adds the user to the chosen departments and removes them from the others, one request per
    /// department that changes, in list order; stops at the first refusal without a reload.
    QCoro::Task<bool> setUserDepartments(QSet<QString> departmentIds, QString userId);
    QCoro::Task<bool> createLocation(CompanyLocationFields fields);
    QCoro::Task<bool> updateLocation(QString locationId, CompanyLocationFields fields);
    QCoro::Task<bool> deleteLocation(QString locationId);

Q_SIGNALS:
    /// A load (with any rerun) has ended.
    void loadSettled();

private:
    enum class Change { CreateDepartment, UpdateDepartment, DeleteDepartment, SetMembers, CreateLocation,
                        UpdateLocation, DeleteLocation };
    struct ChangeArgs {
        QString id;
        std::optional<QString> locationId;
        QString name;
        QStringList userIds;
        CompanyLocationFields fields;
    };

    QString currentCompanyId() const;
    void onSessionChanged();
    QCoro::Task<bool> runChange(Change change, ChangeArgs args);
    QCoro::Task<bool> sendChange(Change change, QString companyId, ChangeArgs args);

    CompanyOrganizationService &_service;
    SessionState &_session;
    QList<mervane_shared::CompanyLocation> _locations;
    QList<mervane_shared::CompanyDepartment> _departments;
    bool _loading = false;
    bool _saving = false;
    bool _reloadAgain = false;
    std::optional<QString> _error;
    std::optional<QString> _loadedCompanyId;
    QString _loadingCompanyId;
};

/// A department's member ids trimmed, blanks and repeats dropped, in first-seen order.
QStringList cleanMemberIds(const QStringList &ids);

} // namespace palvero
