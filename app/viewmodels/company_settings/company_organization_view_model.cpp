/*
 * Keeps the locations and departments of the session's selected company and sends changes to them.
 * A single change is packed into ChangeArgs, goes through runChange() to sendChange(), and on
 * success ends in refresh(), which reloads both lists. refresh() lets one load run at a time: a
 * caller that comes later sets a flag and waits for loadSettled. setUserDepartments() does its own
 * walk because it may send several requests. refresh(), runChange() and setUserDepartments() hold
 * a Mounted guard over their awaits, as the view model may be destroyed while a request runs.
 */
#include "viewmodels/company_settings/company_organization_view_model.h"

#include "global/session_state.h"
#include "services/company/company_organization_service.h"
#include "toolkit/mounted.h"
#include "toolkit/next_signal.h"

#include <QtCore/QTimer>

#include <exception>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::CompanyDepartment;
using mervane_shared::CompanyLocation;

namespace organization_vm_detail {

// No company, no id and a blank id all give the empty string, so callers need a single isEmpty()
// test for "nothing selected".
QString orgCompanyId(const std::optional<Company> &company)
{
    return company ? company->companyId.value_or(QString()).trimmed() : QString();
}

QString orgErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace organization_vm_detail

using namespace organization_vm_detail;

QStringList cleanMemberIds(const QStringList &ids)
{
    QStringList out;
    for (const QString &id : ids) {
        // Trimmed before the blank and duplicate tests, so {" a", "a ", " "} gives {"a"}.
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !out.contains(trimmed))
            out.append(trimmed);
    }
    return out;
}

CompanyOrganizationViewModel::CompanyOrganizationViewModel(QString companyId, CompanyOrganizationService &service,
                                                           SessionState &session, QObject *parent)
    : ChangeNotifier(parent), _service(service), _session(session)
{
    const QString wanted = companyId.trimmed();
    const std::optional<Company> selected = _session.selectedCompany();
    if (!wanted.isEmpty() && wanted != orgCompanyId(selected)) {
        std::optional<Company> taken;
        for (const Company &company : _session.companies().value_or(QList<Company>{})) {
            if (company.companyId.value_or(QString()).trimmed() == wanted) {
                taken = company;
                break;
            }
        }
        if (!taken)
            taken = selected;
        // An unknown id with nothing selected ends here without an id, and the session is left as
        // it is.
        if (!orgCompanyId(taken).isEmpty())
            _session.setSelectedCompany(taken);
    }
    // Listening starts after the selection above: the queued first load covers it.
    connect(&_session, &ChangeNotifier::changed, this, &CompanyOrganizationViewModel::onSessionChanged);
    // The zero timer starts the load from the event loop, once the constructor has returned, so
    // the creator can connect to the signals first. With this object as context the call is
    // dropped if it is destroyed before then.
    QTimer::singleShot(0, this, [this] {
        // refresh() catches its own failures; nobody waits for the first load.
        refresh();
    });
}

CompanyOrganizationViewModel::~CompanyOrganizationViewModel() = default;

std::optional<Company> CompanyOrganizationViewModel::selectedCompany() const
{
    return _session.selectedCompany();
}

QString CompanyOrganizationViewModel::currentCompanyId() const
{
    return orgCompanyId(_session.selectedCompany());
}

void CompanyOrganizationViewModel::onSessionChanged()
{
    const QString id = currentCompanyId();
    // _loadedCompanyId is set by a successful load only, so after a failed one the next session
    // change tries the same company again.
    if (id.isEmpty() || id == _loadedCompanyId.value_or(QString()))
        return;
    // A load for this very id is under way. For another id refresh() is still called: it finds
    // _loading set and asks for a further pass, which reads the new id.
    if (_loading && id == _loadingCompanyId)
        return;
    refresh();
}

QCoro::Task<> CompanyOrganizationViewModel::refresh()
{
    // Without a company the lists and _loadedCompanyId stay as they were.
    if (currentCompanyId().isEmpty())
        co_return;
    Mounted mounted(this);
    if (_loading) {
        // The running load may have read the lists before a change: it runs once more.
        _reloadAgain = true;
        // loadSettled comes after the last pass, so the waiter resumes when its own request is
        // covered too. It touches no member afterwards and needs no guard check.
        co_await NextSignal(this, &CompanyOrganizationViewModel::loadSettled);
        co_return;
    }
    _loading = true;
    do {
        // Cleared before the id is read and the requests go out: a refresh() that arrives during
        // an await below sets it again and so gets another pass.
        _reloadAgain = false;
        // Read anew in each pass, so a company switched during the load is picked up by the rerun.
        const QString companyId = currentCompanyId();
        // Leaves the loop, not the method: the flags are still reset and waiters are still woken
        // below.
        if (companyId.isEmpty())
            break;
        _loadingCompanyId = companyId;
        // A rerun drops the error of the pass before it, so what remains at the end is the outcome
        // of the last pass.
        _error.reset();
        notifyListeners();
        const CompanyOrganizationApi &api = _service.api();
        std::optional<QString> failure;
        try {
            // Both requests are under way before the first is awaited.
            QCoro::Task<QList<CompanyLocation>> locationsTask = api.listLocations(companyId);
            QCoro::Task<QList<CompanyDepartment>> departmentsTask = api.listDepartments(companyId);
            QList<CompanyLocation> locations = co_await std::move(locationsTask);
            if (!mounted)
                co_return;
            QList<CompanyDepartment> departments = co_await std::move(departmentsTask);
            if (!mounted)
                co_return;
            // Stored only once both answers are in. If either request raises, the old pair stays
            // together with its _loadedCompanyId.
            _locations = std::move(locations);
            _departments = std::move(departments);
            _loadedCompanyId = companyId;
        } catch (const std::exception &error) {
            failure = orgErrorText(error);
        }
        // The catch path comes here after an await as well, so the guard is checked before _error
        // is written.
        if (!mounted)
            co_return;
        if (failure)
            _error = failure;
    } while (_reloadAgain);
    // _loading falls before the notification and the signal, so listeners and resumed waiters find
    // the load finished.
    _loading = false;
    _loadingCompanyId.clear();
    notifyListeners();
    Q_EMIT loadSettled();
}

// Sends the one request that belongs to the change and reduces its answer to a bool. Deletes
// answer a bool directly; the other calls answer an optional, where a value means success.
// Exceptions pass through to runChange(). The arguments are taken by value so that they live in
// the coroutine for as long as the request runs.
QCoro::Task<bool> CompanyOrganizationViewModel::sendChange(Change change, QString companyId, ChangeArgs args)
{
    const CompanyOrganizationApi &api = _service.api();
    switch (change) {
    case Change::CreateDepartment:
        co_return (co_await api.createDepartment(companyId, args.locationId, args.name, args.userIds)).has_value();
    case Change::UpdateDepartment:
        co_return (co_await api.updateDepartment(companyId, args.id, args.locationId, args.name)).has_value();
    case Change::DeleteDepartment:
        co_return co_await api.deleteDepartment(companyId, args.id);
    case Change::SetMembers:
        co_return (co_await api.setDepartmentMembers(companyId, args.id, args.userIds)).has_value();
    case Change::CreateLocation:
        co_return (co_await api.createLocation(companyId, args.fields)).has_value();
    case Change::UpdateLocation:
        co_return (co_await api.updateLocation(companyId, args.fields, args.id)).has_value();
    case Change::DeleteLocation:
        co_return co_await api.deleteLocation(companyId, args.id);
    }
    // Reached only by a value outside the enum, as each named change returns above.
    co_return false;
}

QCoro::Task<bool> CompanyOrganizationViewModel::runChange(Change change, ChangeArgs args)
{
    const QString companyId = currentCompanyId();
    if (companyId.isEmpty())
        co_return false;
    Mounted mounted(this);
    _saving = true;
    _error.reset();
    notifyListeners();
    // Stays false when sendChange() raises, so a raised error and a refusal give the same answer
    // and differ only in _error.
    bool ok = false;
    std::optional<QString> failure;
    try {
        ok = co_await sendChange(change, companyId, std::move(args));
    } catch (const std::exception &error) {
        failure = orgErrorText(error);
    }
    if (!mounted)
        co_return ok;
    // _saving is still set here, so saving() covers the reload as well as the request.
    if (ok)
        co_await refresh();
    if (!mounted)
        co_return ok;
    // On success failure is none and _error keeps what refresh() left there: the change can return
    // true while error() tells of a failed reload.
    if (failure)
        _error = failure;
    _saving = false;
    notifyListeners();
    co_return ok;
}

// Like the other wrappers, fills only the fields that sendChange() reads for its change and hands
// on the task of runChange(). It is no coroutine itself, and the QCoro task has already started
// when it is returned.
QCoro::Task<bool> CompanyOrganizationViewModel::createDepartment(std::optional<QString> locationId, QString name,
                                                                 QStringList userIds)
{
    ChangeArgs args;
    args.locationId = std::move(locationId);
    args.name = std::move(name);
    args.userIds = std::move(userIds);
    return runChange(Change::CreateDepartment, std::move(args));
}

QCoro::Task<bool> CompanyOrganizationViewModel::updateDepartment(QString departmentId,
                                                                 std::optional<QString> locationId, QString name)
{
    ChangeArgs args;
    args.id = std::move(departmentId);
    args.locationId = std::move(locationId);
    args.name = std::move(name);
    return runChange(Change::UpdateDepartment, std::move(args));
}

QCoro::Task<bool> CompanyOrganizationViewModel::deleteDepartment(QString departmentId)
{
    ChangeArgs args;
    args.id = std::move(departmentId);
    return runChange(Change::DeleteDepartment, std::move(args));
}

QCoro::Task<bool> CompanyOrganizationViewModel::setDepartmentMembers(QString departmentId, QStringList userIds)
{
    ChangeArgs args;
    args.id = std::move(departmentId);
    args.userIds = std::move(userIds);
    return runChange(Change::SetMembers, std::move(args));
}

QCoro::Task<bool> CompanyOrganizationViewModel::createLocation(CompanyLocationFields fields)
{
    ChangeArgs args;
    args.fields = std::move(fields);
    return runChange(Change::CreateLocation, std::move(args));
}

QCoro::Task<bool> CompanyOrganizationViewModel::updateLocation(QString locationId, CompanyLocationFields fields)
{
    ChangeArgs args;
    args.id = std::move(locationId);
    args.fields = std::move(fields);
    return runChange(Change::UpdateLocation, std::move(args));
}

QCoro::Task<bool> CompanyOrganizationViewModel::deleteLocation(QString locationId)
{
    ChangeArgs args;
    args.id = std::move(locationId);
    return runChange(Change::DeleteLocation, std::move(args));
}

QCoro::Task<bool> CompanyOrganizationViewModel::setUserDepartments(QSet<QString> departmentIds, QString userId)
{
    const QString companyId = currentCompanyId();
    const QString user = userId.trimmed();
    if (companyId.isEmpty() || user.isEmpty())
        co_return false;
    Mounted mounted(this);
    _saving = true;
    _error.reset();
    notifyListeners();
    // A snapshot: a reload meanwhile must not shift the walk.
    const QList<CompanyDepartment> departments = _departments;
    const CompanyOrganizationApi &api = _service.api();
    bool refused = false;
    std::optional<QString> failure;
    try {
        for (const CompanyDepartment &department : departments) {
            const QString id = department.id.trimmed();
            if (id.isEmpty())
                continue;
            // The request carries the whole member list, so the walk starts from the present
            // members and adds or removes just this user.
            QStringList members = cleanMemberIds(department.userIds);
            const bool isMember = members.contains(user);
            // Compared with the trimmed department id, so the ids in departmentIds must come
            // without surrounding blanks.
            const bool wanted = departmentIds.contains(id);
            // Departments that already match cost no request. For user u2, with A {u1, u2}, B {u1}
            // and C {} and the choice {B, C}, A is sent {u1}, B {u1, u2} and C {u2}; with the
            // choice {A} nothing is sent.
            if (isMember == wanted)
                continue;
            if (wanted)
                members.append(user);
            else
                members.removeAll(user);
            const auto answer = co_await api.setDepartmentMembers(companyId, id, members);
            if (!mounted)
                co_return false;
            // Requests answered before this one are not taken back.
            if (!answer) {
                refused = true;
                break;
            }
        }
    } catch (const std::exception &error) {
        failure = orgErrorText(error);
    }
    if (!mounted)
        co_return false;
    // A walk that found nothing to change counts as success too and reloads the lists.
    const bool ok = !refused && !failure;
    if (ok)
        co_await refresh();
    if (!mounted)
        co_return ok;
    if (failure)
        _error = failure;
    _saving = false;
    notifyListeners();
    co_return ok;
}

} // namespace palvero
