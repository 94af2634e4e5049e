/*
 * Loads and changes vacation requests, cancellations, departments, members and the user's own
 * allowance over the timetracking API, and keeps results for its listeners. List refreshes run
 * through loadList, which writes a result only while its load is still the newest. Changes are
 * posted through change, which turns an error reply into an exception for the caller; several of
 * them then correct the held lists from the answer, ahead of any reload. Coroutines that touch
 * members after a wait check a Mounted guard first, because the view model may be gone by then.
 * Loading departments also rebuilds the map behind usersShareAnyDepartment.
 */
#include "viewmodels/vacation/timetracking_vacation_view_model.h"

#include "api/api.h"
#include "mervane_shared/json_text.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_failure.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/query_encoder.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace palvero {

using namespace mervane_shared;

// Named rather than anonymous: the library is built in unity batches.
namespace vacation_view_model_detail {

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

/// The reply's body as an object; no reply and bodies that are no object fail here.
Json objectOf(const std::optional<ApiReply> &reply)
{
    // Callers read the reply's status right after this call, which works because a missing reply
    // has already thrown here.
    if (!reply)
        throw TimetrackingFailure(QStringLiteral("No response"));
    Json body = reply->json();
    // A discarded value is no object either, so this test has to come first for the two messages
    // to stay distinct.
    if (body.is_discarded())
        throw std::runtime_error(QStringLiteral("Reply is not JSON (status %1)").arg(reply->statusCode).toStdString());
    if (!body.is_object())
        throw std::runtime_error(
            QStringLiteral("Reply is not a JSON object (status %1)").arg(reply->statusCode).toStdString());
    return body;
}

QString errorWord(const Json &body, const QString &fallback)
{
    const Json &error = field(body, "error");
    return isNone(error) ? fallback : textForm(error);
}

QString bracketMessage(const Json &body, int status, const QString &fallback)
{
    // An error "forbidden" with status 403 and detail "not a manager" gives "[forbidden] (403):
    // not a manager". Only the literal goes through arg, so a percent sign in the server's word
    // stays untouched.
    QString message = u'[' + errorWord(body, fallback) + QStringLiteral("] (%1)").arg(status);
    if (const Json &detail = field(body, "detail"); !isNone(detail))
        message += QStringLiteral(": ") + textForm(detail);
    return message;
}

// Turns a record that cannot be read into an exception that names its kind. In loadList a single
// unreadable object therefore fails the whole load, and the list keeps its former items.
template <typename T>
T readRecord(const Json &object, const char *what)
{
    std::optional<T> record = T::fromJson(object);
    if (!record)
        throw std::runtime_error(std::string("Unreadable ") + what + " in reply");
    return std::move(*record);
}

// The pointer only selects the overload by type. loadList passes a null one, so these functions
// must not look at it.
const char *recordName(const VacationRequest *) { return "vacation request"; }
const char *recordName(const VacationCancellationRequest *) { return "cancellation request"; }
const char *recordName(const TimetrackingDepartment *) { return "department"; }
const char *recordName(const VacationMember *) { return "member"; }

// Both request lists and the user's own share this overload, so the path decides: pending requests
// come oldest first by creation, the others with the latest start date first. The stable sort
// leaves ties in the reply's order.
void sortList(QList<VacationRequest> &list, const QString &path)
{
    if (path.contains(QLatin1String("list_pending")))
        std::stable_sort(list.begin(), list.end(),
                         [](const VacationRequest &a, const VacationRequest &b) { return a.createdAt < b.createdAt; });
    else
        std::stable_sort(list.begin(), list.end(),
                         [](const VacationRequest &a, const VacationRequest &b) { return a.startDate > b.startDate; });
}

void sortList(QList<VacationCancellationRequest> &list, const QString &)
{
    std::stable_sort(list.begin(), list.end(), [](const VacationCancellationRequest &a, const VacationCancellationRequest &b) {
        return a.requestedAt < b.requestedAt;
    });
}

// Names compare in lower case, so "sales" comes before "Zoll", and names that differ only in case
// keep the reply's order.
void sortList(QList<TimetrackingDepartment> &list, const QString &)
{
    std::stable_sort(list.begin(), list.end(), [](const TimetrackingDepartment &a, const TimetrackingDepartment &b) {
        return a.name.toLower() < b.name.toLower();
    });
}

// Plain code-unit order: "Z..." before "a...".
void sortList(QList<VacationMember> &list, const QString &)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const VacationMember &a, const VacationMember &b) { return a.email < b.email; });
}

QString withCompany(const char *path, const QString &companyId)
{
    return QueryEncoder::withQuery(QString::fromLatin1(path), {{QStringLiteral("company_id"), companyId}});
}

QString withCompanyAndYear(const char *path, const QString &companyId, int year)
{
    return QueryEncoder::withQuery(QString::fromLatin1(path), {{QStringLiteral("company_id"), companyId},
                                                                {QStringLiteral("year"), QString::number(year)}});
}

Json bodyWith(const QString &companyId)
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    return body;
}

/// Free texts go out trimmed and only when something is left.
void putNote(Json &body, const char *key, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        body[key] = trimmed.toStdString();
}

Json idList(const QStringList &ids)
{
    // Starting from an explicit array makes an empty list go out as [] and not as null.
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return list;
}

QList<VacationRequest> withoutId(const QList<VacationRequest> &list, const QString &id)
{
    QList<VacationRequest> kept;
    for (const VacationRequest &request : list)
        if (request.id != id)
            kept.append(request);
    return kept;
}

// Matches the id that was asked for, not the id inside the new record. An id that is not in the
// list changes nothing, so a request is never added this way.
QList<VacationRequest> replacedById(const QList<VacationRequest> &list, const QString &id, const VacationRequest &by)
{
    QList<VacationRequest> out = list;
    for (VacationRequest &request : out)
        if (request.id == id)
            request = by;
    return out;
}

/// An integer as it is, another number cut towards zero, a text read as an integer; else 5.
int workdaysFrom(const Json &value)
{
    std::optional<qint64> days;
    // Integers are tested first because is_number is true for them as well.
    if (value.is_number_integer())
        days = value.get<qint64>();
    else if (value.is_number())
        days = qint64(value.get<double>());
    else if (value.is_string())
        days = parseIntegerText(QString::fromStdString(value.get<std::string>()).trimmed());
    // The result always lies within 5 to 7: 3 becomes 5, 6.9 was cut to 6 and stays, and 12
    // becomes 7. Clamping happens before the narrowing to int, so a huge integer cannot wrap
    // around.
    return int(std::clamp<qint64>(days.value_or(5), 5, 7));
}

} // namespace vacation_view_model_detail

namespace vvm = vacation_view_model_detail;

TimetrackingVacationViewModel::TimetrackingVacationViewModel(Api &api, QObject *parent)
    : ChangeNotifier(parent), _api(api)
{
}

TimetrackingVacationViewModel::~TimetrackingVacationViewModel() = default;

// Gives none until refreshMyAllowance has stored that year, and again after a switch of company
// has emptied the map.
std::optional<mervane_shared::VacationAllowance> TimetrackingVacationViewModel::allowanceForYear(int year) const
{
    const auto found = _allowancesByYear.constFind(year);
    if (found == _allowancesByYear.constEnd())
        return std::nullopt;
    return *found;
}

// Turns the departments' member lists round into a set of department ids for each user.
// Departments D1 with u1 and u2, and D2 with u2, give u1 {D1} and u2 {D1, D2}. Ids are trimmed,
// and blank ones are left out so that they cannot link users to each other.
void TimetrackingVacationViewModel::rebuildDepartmentMap()
{
    QHash<QString, QSet<QString>> map;
    for (const TimetrackingDepartment &department : std::as_const(_departments.items)) {
        const QString id = department.id.trimmed();
        if (id.isEmpty())
            continue;
        for (const QString &member : department.userIds) {
            const QString userId = member.trimmed();
            if (!userId.isEmpty())
                map[userId].insert(id);
        }
    }
    _departmentIdsByUser = std::move(map);
    // Rises with each rebuild, even when the same departments came back, so a changed number does
    // not prove a changed map.
    ++_departmentMapRevision;
}

// The order of the tests matters: blank ids are refused before the comparison, so two empty ids do
// not count as the same person. The lookup takes the ids as given while the map's keys are
// trimmed, so callers pass them without surrounding spaces.
bool TimetrackingVacationViewModel::usersShareAnyDepartment(const QString &a, const QString &b) const
{
    // Asked for many pairs at once: no trimmed copies.
    const auto blank = [](const QString &id) {
        // all_of is true for an empty range, so an empty id counts as blank too.
        return std::all_of(id.begin(), id.end(), [](QChar c) { return c.isSpace(); });
    };
    if (blank(a) || blank(b))
        return false;
    if (a == b)
        return true;
    // With no departments held, whether none exist or none have loaded yet, everybody counts as
    // sharing one. Once there is at least one department, a user who belongs to none shares only
    // with themselves.
    if (_departments.items.isEmpty())
        return true;
    const auto first = _departmentIdsByUser.constFind(a);
    const auto second = _departmentIdsByUser.constFind(b);
    if (first == _departmentIdsByUser.constEnd() || second == _departmentIdsByUser.constEnd())
        return false;
    return first->intersects(*second);
}

// Covers loads only. The posted changes and refreshMySettings set no flag, so a caller that has to
// block during those must track them itself.
bool TimetrackingVacationViewModel::isAnyBusy() const
{
    return _my.loading || _pending.loading || _approved.loading || _cancellations.loading || _departments.loading
           || _members.loading || loadingAllowance();
}

// The shared path of the list loads. It takes the next generation number, marks the list as
// loading, and builds the new items in a local, so listeners see the old list until the new one is
// complete. The path is taken by value because it must outlive the wait. Failures do not reach the
// caller but end in state.error.
template <typename T>
QCoro::Task<> TimetrackingVacationViewModel::loadList(ListState<T> &state, QString path, const char *key, ErrorForm form)
{
    Mounted self(this);
    const quint64 generation = ++state.generation;
    state.loading = true;
    state.error.reset();
    notifyListeners();
    QList<T> items;
    std::optional<QString> error;
    try {
        QCoro::Task<std::optional<ApiReply>> call = _api.get(path);
        const std::optional<ApiReply> reply = co_await std::move(call);
        if (!self)
            co_return;
        // The body is read before the status is judged, because the error word comes from it. An
        // error page with status 502 that is not JSON therefore reports "Reply is not JSON (status
        // 502)" and not "Load failed".
        const Json body = vvm::objectOf(reply);
        if (!vvm::isSuccess(reply->statusCode)) {
            const QString fallback = QStringLiteral("Load failed");
            throw TimetrackingFailure(form == ErrorForm::Plain
                                          ? vvm::errorWord(body, fallback)
                                          : vvm::bracketMessage(body, reply->statusCode, fallback));
        }
        // A missing or wrongly typed list counts as an empty one and replaces the held items.
        // Elements that are no objects are skipped.
        const Json &list = field(body, key);
        if (list.is_array())
            for (const Json &element : list)
                if (element.is_object())
                    items.append(vvm::readRecord<T>(element, vvm::recordName(static_cast<const T *>(nullptr))));
        vvm::sortList(items, path);
    } catch (...) { // becomes the list's error text below
        error = exceptionReason(std::current_exception());
    }
    // self is tested first because state is a member of the view model and must not be read once
    // that is gone. An overtaken load leaves the loading flag alone, since the newer one clears it
    // when it ends.
    if (!self || generation != state.generation)
        co_return;
    // On failure the former items stay, so a list can hold an error and older content at once.
    if (error) {
        state.error = std::move(error);
    } else {
        state.items = std::move(items);
        // Rebuilt before the notification, so listeners find the list and the map in step.
        if constexpr (std::is_same_v<T, TimetrackingDepartment>)
            rebuildDepartmentMap();
    }
    state.loading = false;
    notifyListeners();
}

// Not a coroutine itself: it hands on the task of loadList, which owns its copy of the path. The
// refreshes of the other lists work the same way and differ in path, key and error form.
QCoro::Task<> TimetrackingVacationViewModel::refreshMy(QString companyId)
{
    return loadList(_my, vvm::withCompany("timetracking/vacation/list_my", companyId), "requests", ErrorForm::Plain);
}

QCoro::Task<> TimetrackingVacationViewModel::refreshPending(QString companyId)
{
    return loadList(_pending, vvm::withCompany("timetracking/vacation/list_pending", companyId), "requests",
                    ErrorForm::Plain);
}

QCoro::Task<> TimetrackingVacationViewModel::refreshApproved(QString companyId)
{
    return loadList(_approved, vvm::withCompany("timetracking/vacation/list_approved", companyId), "requests",
                    ErrorForm::Plain);
}

QCoro::Task<> TimetrackingVacationViewModel::refreshPendingCancellations(QString companyId)
{
    return loadList(_cancellations, vvm::withCompany("timetracking/vacation/cancellation/list_pending", companyId),
                    "cancellations", ErrorForm::Plain);
}

// The bracket form puts status and detail into the error text, where the request lists show the
// server's word alone.
QCoro::Task<> TimetrackingVacationViewModel::refreshDepartments(QString companyId)
{
    return loadList(_departments, vvm::withCompany("timetracking/departments/list", companyId), "departments",
                    ErrorForm::Bracket);
}

QCoro::Task<> TimetrackingVacationViewModel::refreshMembers(QString companyId, int year)
{
    return loadList(_members, vvm::withCompanyAndYear("timetracking/vacation/members/list", companyId, year), "members",
                    ErrorForm::Bracket);
}

// Personal values belong to one company. Both personal loads call this before they note the
// generation, so loads for the same company share one number and do not cancel each other.
void TimetrackingVacationViewModel::adoptCompany(const QString &companyId)
{
    if (companyId == _personalCompanyId)
        return;
    // Has to be worked out before the reset below; it limits the notification to switches that
    // drop a value listeners could have seen.
    const bool held = !_allowancesByYear.isEmpty() || _workdaysPerWeek != 5;
    _personalCompanyId = companyId;
    // A counter catches what comparing ids would miss: after switching from A to B and back to A,
    // a late reply to the first A request still carries an old number and is not stored.
    ++_personalGeneration;
    _allowancesByYear.clear();
    _workdaysPerWeek = 5;
    if (held)
        notifyListeners();
}

QCoro::Task<mervane_shared::VacationAllowance> TimetrackingVacationViewModel::refreshMyAllowance(QString companyId,
                                                                                                 int year)
{
    Mounted self(this);
    adoptCompany(companyId);
    const quint64 generation = _personalGeneration;
    // A count and not a flag, because loads for several years may overlap and each takes back only
    // its own step.
    ++_loadingAllowance;
    notifyListeners();
    std::optional<VacationAllowance> allowance;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<ApiReply>> call =
            _api.get(vvm::withCompanyAndYear("timetracking/vacation/allowance/get", companyId, year));
        const std::optional<ApiReply> reply = co_await std::move(call);
        const Json body = vvm::objectOf(reply);
        if (!vvm::isSuccess(reply->statusCode))
            throw TimetrackingFailure(vvm::bracketMessage(body, reply->statusCode, QStringLiteral("Load failed")));
        allowance = vvm::readRecord<VacationAllowance>(body, "allowance");
    } catch (...) { // handed to the caller below, once the busy flag is cleared
        failure = std::current_exception();
    }
    // The count goes down after success, failure and a switch of company alike; only storing the
    // value depends on the generation.
    if (self) {
        --_loadingAllowance;
        if (allowance && generation == _personalGeneration)
            _allowancesByYear.insert(year, *allowance);
        notifyListeners();
    }
    // Without a failure the allowance is set, so the dereference below holds. The caller gets the
    // value even if it was too late to be stored.
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*allowance);
}

// Request failures end quietly here. The held value is then the last one loaded for this company,
// or the 5 that adoptCompany sets on a switch.
QCoro::Task<> TimetrackingVacationViewModel::refreshMySettings(QString companyId)
{
    Mounted self(this);
    adoptCompany(companyId);
    const quint64 generation = _personalGeneration;
    try {
        QCoro::Task<std::optional<ApiReply>> call =
            _api.get(vvm::withCompany("timetracking/vacation/settings/get", companyId));
        const std::optional<ApiReply> reply = co_await std::move(call);
        // Does not use objectOf, since a missing reply or an error status is no failure here and
        // simply keeps the held value.
        if (!self || !reply || !vvm::isSuccess(reply->statusCode))
            co_return;
        const Json &body = reply->json();
        if (!body.is_object() || generation != _personalGeneration)
            co_return;
        _workdaysPerWeek = vvm::workdaysFrom(field(body, "workdays_per_week"));
        notifyListeners();
    } catch (...) { // by design: without the settings the form counts with the held value
    }
}

// The shared path of the posted changes. The answer must be a JSON object even on success,
// otherwise objectOf throws. Nothing of the view model is touched after the wait, so no Mounted
// guard is needed here; callers that go on to edit lists hold their own.
QCoro::Task<Json> TimetrackingVacationViewModel::change(QString path, Json body, QString defaultError)
{
    QCoro::Task<std::optional<ApiReply>> call = _api.post(path, std::move(body));
    const std::optional<ApiReply> reply = co_await std::move(call);
    Json answer = vvm::objectOf(reply);
    if (vvm::isSuccess(reply->statusCode))
        co_return answer;
    // Only a create reports the server's word alone.
    if (path.endsWith(QLatin1String("vacation/create")))
        throw TimetrackingFailure(vvm::errorWord(answer, defaultError));
    throw TimetrackingFailure(vvm::bracketMessage(answer, reply->statusCode, defaultError));
}

QCoro::Task<mervane_shared::VacationRequest> TimetrackingVacationViewModel::create(QString companyId, QDate startDate,
                                                                                   QDate endDate, QString reason,
                                                                                   VacationRequestType type)
{
    Mounted self(this);
    Json body = vvm::bodyWith(companyId);
    body["start_date"] = formatDate(startDate).toStdString();
    body["end_date"] = formatDate(endDate).toStdString();
    body["type"] = valueName(type).toStdString();
    vvm::putNote(body, "reason", reason);
    QCoro::Task<Json> call = change(QStringLiteral("timetracking/vacation/create"), std::move(body),
                                    QStringLiteral("Create failed"));
    const Json answer = co_await std::move(call);
    VacationRequest created = vvm::readRecord<VacationRequest>(answer, "vacation request");
    if (self) {
        QList<VacationRequest> mine = _my.items;
        // Goes to the front whatever its dates. The next refreshMy sorts it in by start date.
        mine.prepend(created);
        _my.items = std::move(mine);
        notifyListeners();
    }
    co_return created;
}

QCoro::Task<mervane_shared::VacationRequest>
TimetrackingVacationViewModel::updateRequest(QString companyId, QString requestId, QDate startDate, QDate endDate,
                                             QString reason, VacationRequestType type)
{
    Mounted self(this);
    Json body = vvm::bodyWith(companyId);
    body["request_id"] = requestId.toStdString();
    body["start_date"] = formatDate(startDate).toStdString();
    body["end_date"] = formatDate(endDate).toStdString();
    body["type"] = valueName(type).toStdString();
    vvm::putNote(body, "reason", reason);
    QCoro::Task<Json> call = change(QStringLiteral("timetracking/vacation/update"), std::move(body),
                                    QStringLiteral("Update failed"));
    const Json answer = co_await std::move(call);
    VacationRequest updated = vvm::readRecord<VacationRequest>(answer, "vacation request");
    // The record keeps its place in both lists even if its dates changed; the next load sorts them
    // again. The caller receives the record whether or not the view model still exists.
    if (self) {
        _my.items = vvm::replacedById(_my.items, requestId, updated);
        _pending.items = vvm::replacedById(_pending.items, requestId, updated);
        notifyListeners();
    }
    co_return updated;
}

QCoro::Task<QString> TimetrackingVacationViewModel::cancelAsUser(QString companyId, QString requestId, QString note)
{
    Mounted self(this);
    Json body = vvm::bodyWith(companyId);
    body["request_id"] = requestId.toStdString();
    vvm::putNote(body, "note", note);
    QCoro::Task<Json> call = change(QStringLiteral("timetracking/vacation/cancel"), std::move(body),
                                    QStringLiteral("Cancel failed"));
    const Json answer = co_await std::move(call);
    // Trimmed and lowered so that " Deleted " still matches below; the caller receives this
    // cleaned form too.
    const QString action = textForm(field(answer, "action")).trimmed().toLower();
    if (action == u"deleted") {
        // The id named in the answer wins over the one that was sent, which serves only when the
        // answer has none.
        const Json &replied = field(answer, "request_id");
        const QString id = isNone(replied) ? requestId : textForm(replied);
        if (self) {
            _my.items = vvm::withoutId(_my.items, id);
            _pending.items = vvm::withoutId(_pending.items, id);
            _approved.items = vvm::withoutId(_approved.items, id);
            notifyListeners();
        }
    }
    // An action other than "deleted" leaves the lists as they are, so the caller must refresh to
    // see its effect. An empty action is reported as "ok".
    co_return action.isEmpty() ? QStringLiteral("ok") : action;
}

// Unlike cancelAsUser, the answer here is the changed request itself. It leaves the approved and
// pending lists but stays in the user's own list with its new state.
QCoro::Task<mervane_shared::VacationRequest> TimetrackingVacationViewModel::cancelAsManager(QString companyId,
                                                                                            QString requestId,
                                                                                            QString note)
{
    Mounted self(this);
    Json body = vvm::bodyWith(companyId);
    body["request_id"] = requestId.toStdString();
    vvm::putNote(body, "note", note);
    QCoro::Task<Json> call = change(QStringLiteral("timetracking/vacation/cancel_manager"), std::move(body),
                                    QStringLiteral("Cancel failed"));
    const Json answer = co_await std::move(call);
    VacationRequest cancelled = vvm::readRecord<VacationRequest>(answer, "vacation request");
    if (self) {
        _approved.items = vvm::withoutId(_approved.items, requestId);
        _pending.items = vvm::withoutId(_pending.items, requestId);
        _my.items = vvm::replacedById(_my.items, requestId, cancelled);
        notifyListeners();
    }
    co_return cancelled;
}

// Approval and rejection both take the request off the pending list and update it in the user's
// own list, if it is there.
QCoro::Task<mervane_shared::VacationRequest> TimetrackingVacationViewModel::decide(bool approve, QString companyId,
                                                                                   QString requestId, QString note)
{
    Mounted self(this);
    Json body = vvm::bodyWith(companyId);
    body["request_id"] = requestId.toStdString();
    body["decision"] = approve ? "approved" : "rejected";
    vvm::putNote(body, "note", note);
    QCoro::Task<Json> call = change(QStringLiteral("timetracking/vacation/decide"), std::move(body),
                                    QStringLiteral("Decision failed"));
    const Json answer = co_await std::move(call);
    VacationRequest decided = vvm::readRecord<VacationRequest>(answer, "vacation request");
    if (self) {
        _pending.items = vvm::withoutId(_pending.items, requestId);
        // The approved list learns of an approval with its next load.
        _my.items = vvm::replacedById(_my.items, requestId, decided);
        notifyListeners();
    }
    co_return decided;
}

// Corrects the lists at once from the answer and then reloads them. The loads keep their failures
// in the list states, so a failed reload does not make a decision that succeeded look failed to
// the caller.
QCoro::Task<> TimetrackingVacationViewModel::decideCancellation(bool approve, QString cancellationId, QString companyId,
                                                                QString note)
{
    Mounted self(this);
    Json body = vvm::bodyWith(companyId);
    body["cancellation_request_id"] = cancellationId.toStdString();
    body["approve"] = approve;
    vvm::putNote(body, "note", note);
    QCoro::Task<Json> call = change(QStringLiteral("timetracking/vacation/cancellation/decide"), std::move(body),
                                    QStringLiteral("Decision failed"));
    const Json answer = co_await std::move(call);
    if (!self)
        co_return;
    const QString requestId = textForm(field(answer, "request_id"));
    QList<VacationCancellationRequest> open;
    for (const VacationCancellationRequest &cancellation : std::as_const(_cancellations.items))
        if (cancellation.id != cancellationId)
            open.append(cancellation);
    _cancellations.items = std::move(open);
    // Only an approved cancellation ends the vacation. If the answer names no request, the entry
    // stays until the reload below.
    if (approve && !requestId.isEmpty())
        _approved.items = vvm::withoutId(_approved.items, requestId);
    notifyListeners();
    co_await refreshPendingCancellations(companyId);
    // Tested again because the view model may have gone during the first reload. After a rejection
    // the approved list has not changed, so it is not loaded.
    if (self && approve)
        co_await refreshApproved(companyId);
}

// Returns the server's record and stores nothing, even when the user sets their own allowance;
// refreshMyAllowance brings the new value into the map.
QCoro::Task<mervane_shared::VacationAllowance> TimetrackingVacationViewModel::setAllowance(QString companyId,
                                                                                           QString userId, int year,
                                                                                           double days)
{
    Json body = vvm::bodyWith(companyId);
    body["user_id"] = userId.toStdString();
    body["year"] = year;
    body["allowance_days"] = days;
    QCoro::Task<Json> call = change(QStringLiteral("timetracking/vacation/allowance/set"), std::move(body),
                                    QStringLiteral("Save failed"));
    const Json answer = co_await std::move(call);
    co_return vvm::readRecord<VacationAllowance>(answer, "allowance");
}

// Monthly hours have three cases: without sendHours the key is left out, with it and no value null
// is sent, and otherwise the number. Workdays have only two, since that key always goes out, as
// null when there is no value.
QCoro::Task<> TimetrackingVacationViewModel::setMemberSettings(QString companyId, QString userId, bool sendHours,
                                                               std::optional<double> monthlyHours,
                                                               std::optional<int> workdaysPerWeek)
{
    Json body = vvm::bodyWith(companyId);
    body["user_id"] = userId.toStdString();
    if (sendHours)
        body["monthly_work_hours"] = monthlyHours ? Json(*monthlyHours) : Json(nullptr);
    body["workdays_per_week"] = workdaysPerWeek ? Json(*workdaysPerWeek) : Json(nullptr);
    QCoro::Task<Json> call = change(QStringLiteral("timetracking/vacation/members/settings/set"), std::move(body),
                                    QStringLiteral("Save failed"));
    co_await std::move(call);
}

// The department changes from here on leave the held list and map alone. Until refreshDepartments
// has run, usersShareAnyDepartment still answers from the old state.
QCoro::Task<> TimetrackingVacationViewModel::createDepartment(QString companyId, QString name, QStringList userIds)
{
    Json body = vvm::bodyWith(companyId);
    body["name"] = name.toStdString();
    body["user_ids"] = vvm::idList(userIds);
    QCoro::Task<Json> call =
        change(QStringLiteral("timetracking/departments/create"), std::move(body), QStringLiteral("Save failed"));
    // The answer is not used, but the wait is needed: it is how a refusal by the server reaches
    // the caller as an exception.
    co_await std::move(call);
}

QCoro::Task<> TimetrackingVacationViewModel::updateDepartment(QString companyId, QString departmentId, QString name)
{
    Json body = vvm::bodyWith(companyId);
    body["department_id"] = departmentId.toStdString();
    body["name"] = name.toStdString();
    QCoro::Task<Json> call =
        change(QStringLiteral("timetracking/departments/update"), std::move(body), QStringLiteral("Save failed"));
    co_await std::move(call);
}

QCoro::Task<> TimetrackingVacationViewModel::deleteDepartment(QString companyId, QString departmentId)
{
    Json body = vvm::bodyWith(companyId);
    body["department_id"] = departmentId.toStdString();
    QCoro::Task<Json> call =
        change(QStringLiteral("timetracking/departments/delete"), std::move(body), QStringLiteral("Delete failed"));
    co_await std::move(call);
}

// Sends the given ids as one list. An empty one goes out as [], so the key is present in every
// case.
QCoro::Task<> TimetrackingVacationViewModel::setDepartmentMembers(QString companyId, QString departmentId,
                                                                  QStringList userIds)
{
    Json body = vvm::bodyWith(companyId);
    body["department_id"] = departmentId.toStdString();
    body["user_ids"] = vvm::idList(userIds);
    QCoro::Task<Json> call = change(QStringLiteral("timetracking/departments/members/set"), std::move(body),
                                    QStringLiteral("Save failed"));
    co_await std::move(call);
}

} // namespace palvero
