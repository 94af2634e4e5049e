/*
 * Carries one export from the dialog's choices to a written file. The run settles the range, the
 * users and the project filter, loads and filters the bookings, adds absence days, asks for a path
 * and only then builds and writes the file. The runner can be destroyed while a coroutine is
 * suspended, so a `Mounted` guard is asked after an await before members are used again. A failed
 * load costs only its own data, while a failed build or write ends the export with a message.
 */
#include "viewmodels/timetracking/timetracking_export_runner.h"

#include "global/session_state.h"
#include "services/timetracking/timetracking_entries_service.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/timetracking/timetracking_bookings_merge.h"
#include "viewmodels/timetracking/timetracking_calendar_rules.h"
#include "viewmodels/timetracking/timetracking_export_files.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "viewmodels/timetracking/timetracking_vacation_view_model.h"

#include <QtCore/QHash>

#include <algorithm>
#include <vector>

namespace palvero {

namespace {

// Start and end are both the start of the day, so the row sorts onto its day without covering any
// time.
TimetrackingExportRow absenceRow(const QString &userName, const QDate &day, const QString &kind)
{
    TimetrackingExportRow row;
    row.userName = userName;
    row.projectName = QStringLiteral("Abwesenheit");
    row.taskName = kind;
    row.start = day.startOfDay();
    row.end = row.start;
    row.description = kind;
    return row;
}

// Ids are trimmed before they are compared, so " a" and "a" count once. Members without an id are
// left out, and the order of first appearance is kept.
QStringList distinctMemberIds(const QList<mervane_shared::User> &members)
{
    QStringList ids;
    for (const mervane_shared::User &member : members) {
        const QString id = member.id.value_or(QString()).trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    return ids;
}

} // namespace

TimetrackingExportRunner::TimetrackingExportRunner(Services services, Hooks hooks, QObject *parent)
    : QObject(parent), _services(services), _hooks(std::move(hooks))
{
}

void TimetrackingExportRunner::showError(const QString &message)
{
    if (_hooks.showError)
        _hooks.showError(message);
}

// The task runs with or without the hook; `message` is used only when there is one. With a hook,
// the task it returns is awaited in place of the original, which was moved into it.
QCoro::Task<> TimetrackingExportRunner::underLoading(QCoro::Task<> task, const QString &message)
{
    if (!_hooks.underLoading) {
        co_await std::move(task);
        co_return;
    }
    QCoro::Task<> covered = _hooks.underLoading(std::move(task), message);
    co_await std::move(covered);
}

// The parameters are taken by value because the coroutine outlives the call that starts it:
// `fetchAll` starts several before it awaits one. Exceptions end here, so one user's failure does
// not stop the others.
QCoro::Task<TimeEntries> TimetrackingExportRunner::fetchUser(QString companyId, QDateTime from, QDateTime to,
                                                             QString userId)
{
    Mounted self(this);
    TimeEntries entries;
    try {
        QCoro::Task<QList<TimetrackingEntryDto>> listing = _services.entries.list(userId, companyId, from, to);
        const QList<TimetrackingEntryDto> dtos = co_await std::move(listing);
        if (!self)
            co_return entries;
        entries.reserve(dtos.size());
        // The counter belongs to the runner and is shared by the loads running side by side, so
        // keys do not repeat between users: after "export:5" the next two bookings get "export:6"
        // and "export:7", whichever user they belong to.
        for (const TimetrackingEntryDto &dto : dtos)
            entries.append(timetracking::bookingFromServer(dto, QStringLiteral("export:%1").arg(++_nextKey)));
    } catch (...) {
        // The user then simply has no bookings in the file.
        const QString reason = exceptionReason(std::current_exception());
        if (self)
            _services.log.warn(QStringLiteral("Export: bookings of ") + userId + QStringLiteral(" not loaded: ") + reason);
    }
    co_return entries;
}

// `out` must stay alive until this task has finished; the caller keeps it in its own coroutine
// frame. No guard is needed here, since the runner is not used after the first await.
QCoro::Task<> TimetrackingExportRunner::fetchAll(QString companyId, QDateTime from, QDateTime to, QStringList userIds,
                                                 TimeEntries *out)
{
    // Every list is asked for before the first answer is awaited.
    std::vector<QCoro::Task<TimeEntries>> loads;
    loads.reserve(size_t(userIds.size()));
    for (const QString &userId : std::as_const(userIds))
        loads.push_back(fetchUser(companyId, from, to, userId));
    // Awaited in the order of `userIds`, not in the order the answers arrive, so the combined list
    // has the same user order on every run.
    for (QCoro::Task<TimeEntries> &load : loads) {
        TimeEntries part = co_await std::move(load);
        out->append(part);
    }
}

// Both refreshes share one try block: if the user's own requests fail to load, the approved ones
// are not asked for either.
QCoro::Task<> TimetrackingExportRunner::refreshAbsences(QString companyId, bool manager)
{
    Mounted self(this);
    try {
        co_await _services.vacation.refreshMy(companyId);
        if (self && manager)
            co_await _services.vacation.refreshApproved(companyId);
    } catch (...) { // the absence rows come from whatever the lists hold
    }
}

QCoro::Task<> TimetrackingExportRunner::performExport(Request request)
{
    Mounted self(this);
    // Refers into `request`, which was taken by value and lives in the coroutine frame, so it
    // stays valid across the awaits below.
    const TimetrackingExportDialogResult &choices = request.choices;

    // 1: the range, put in order; its end is exclusive.
    QDate first = choices.fromDate.date();
    QDate last = choices.toDate.date();
    if (last < first)
        std::swap(first, last);
    const QDateTime rangeStart = first.startOfDay();
    // From 5 March to 3 March becomes first = 3 March and last = 5 March, with the range running
    // from 3 March 00:00 up to 6 March 00:00. Adding the day to the date, not 24 hours to the
    // time, keeps this right when the clocks change. `first` and `last` stay inclusive for the
    // file name and the document.
    const QDateTime rangeEnd = last.addDays(1).startOfDay();

    // 2 to 4: who is exported; only an owner or admin may export others.
    const std::optional<mervane_shared::Company> company = _services.session.selectedCompany();
    const std::optional<mervane_shared::User> &user = _services.session.user();
    const QString ownId = user ? user->id.value_or(QString()).trimmed() : QString();
    const bool manager = timetracking::isCompanyManager(company, user);
    const TimetrackingExportUserScope scope = manager ? choices.userScope : TimetrackingExportUserScope::selectedUser;
    // With all users, `userIds` stays empty and the ids come from the company's members instead.
    // The checks on `userIds` below therefore ask `allUsers` first.
    const bool allUsers = manager && scope == TimetrackingExportUserScope::allUsers;
    QStringList userIds;
    if (scope == TimetrackingExportUserScope::selectedUser) {
        const QString calendarUser = request.calendarUserId.trimmed();
        const QString id = calendarUser.isEmpty() ? ownId : calendarUser;
        if (!id.isEmpty())
            userIds << id;
    } else if (scope == TimetrackingExportUserScope::chooseUser) {
        for (const QString &id : choices.selectedUserIds) {
            if (!id.trimmed().isEmpty() && !userIds.contains(id.trimmed()))
                userIds << id.trimmed();
        }
        // Gives the same selection the same load order on each run, which also decides the order
        // of bookings that start at the same moment.
        userIds.sort();
    }
    if (!allUsers && userIds.isEmpty()) {
        showError(QStringLiteral("Kein Benutzer ausgewählt"));
        co_return;
    }

    // 5: the project filter also matches entries without a project id by name.
    std::optional<QString> filterProjectName;
    if (choices.projectId) {
        for (const TimetrackingProjectOption &option : std::as_const(request.projects)) {
            if (option.id == *choices.projectId) {
                filterProjectName = option.name.trimmed();
                break;
            }
        }
    }

    // 6 and 7
    const QString companyId = company ? company->companyId.value_or(QString()) : QString();
    if (companyId.isEmpty()) {
        showError(QStringLiteral("Kein Unternehmen ausgewählt"));
        co_return;
    }
    const QList<mervane_shared::User> members = company->member.value_or(QList<mervane_shared::User>{});
    const QStringList usersToLoad = allUsers ? distinctMemberIds(members) : userIds;
    if (usersToLoad.isEmpty()) {
        showError(QStringLiteral("Keine Benutzer gefunden"));
        co_return;
    }

    // 8: every user's list at once; a failed one counts as no bookings.
    TimeEntries loaded;
    {
        QCoro::Task<> fetching = fetchAll(companyId, rangeStart, rangeEnd, usersToLoad, &loaded);
        QCoro::Task<> loading = underLoading(std::move(fetching), QStringLiteral("Export wird geladen..."));
        co_await std::move(loading);
        if (!self)
            co_return;
    }

    // 9: the filters.
    TimeEntries kept;
    for (const TimeEntryPtr &entry : std::as_const(loaded)) {
        // A booking without a user id is compared as an empty id, which `userIds` does not contain
        // because blank ids were skipped above, so it is dropped.
        if (!allUsers && !userIds.contains(entry->userId.value_or(QString())))
            continue;
        if (choices.onlyBillable && !entry->billable)
            continue;
        if (choices.projectId) {
            const bool sameId = entry->projectId && *entry->projectId == *choices.projectId;
            // The name counts only when the booking has no project id. With project p1 "Alpha"
            // chosen, a booking without an id named " Alpha " is kept, while one with id p2 named
            // "Alpha" is dropped.
            const bool sameName =
                !entry->projectId && filterProjectName && *filterProjectName == entry->projectName.trimmed();
            if (!sameId && !sameName)
                continue;
        }
        // Keeps whatever overlaps the range, even in part. For 3 to 5 March, a booking from 2
        // March 23:00 to 3 March 01:00 stays; one ending exactly at 3 March 00:00 or starting at 6
        // March 00:00 does not.
        if (!(entry->end > rangeStart) || !(entry->start < rangeEnd))
            continue;
        kept.append(entry);
    }
    // Stable, so bookings with equal starts keep the user order they were loaded in.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TimeEntryPtr &a, const TimeEntryPtr &b) { return a->start < b->start; });

    QHash<QString, QString> memberNames;
    for (const mervane_shared::User &member : members) {
        if (member.id)
            memberNames.insert(*member.id, timetracking::displayUserName(member));
    }
    // An id that no member carries is shown as it is, so the row still says whose it is.
    const auto userNameById = [&memberNames](const QString &id) { return memberNames.value(id, id); };

    // 10: vacation and sick days, one row each.
    TimetrackingExportRows absences;
    // Absences do not pass through the project and billable filters above: they are added even
    // when those leave no bookings.
    if (choices.includeVacationDays || choices.includeSickDays) {
        QCoro::Task<> refreshing = refreshAbsences(companyId, manager);
        QCoro::Task<> loading = underLoading(std::move(refreshing), QStringLiteral("Abwesenheiten werden geladen..."));
        co_await std::move(loading);
        if (!self)
            co_return;
        const std::optional<QString> own = user ? user->id : std::nullopt;
        for (const QString &userId : allUsers ? distinctMemberIds(members) : userIds) {
            const timetracking::AbsenceMarkers markers = timetracking::absenceMarkersForCalendar(
                own, rangeStart, manager, rangeEnd, userId, _services.vacation.myRequests(),
                _services.vacation.approvedRequests());
            // The two kinds are tested separately, so a day marked as both gives two rows when
            // both are chosen.
            for (auto day = markers.cbegin(); day != markers.cend(); ++day) {
                if (day.value().vacation && choices.includeVacationDays)
                    absences.append(absenceRow(userNameById(userId), day.key(), QStringLiteral("Urlaub")));
                if (day.value().sick && choices.includeSickDays)
                    absences.append(absenceRow(userNameById(userId), day.key(), QStringLiteral("Krank")));
            }
        }
    }
    // Checked before the save dialog, so nobody picks a place for a file that would have no
    // content.
    if (kept.isEmpty() && absences.isEmpty()) {
        showError(QStringLiteral("Keine Einträge im ausgewählten Zeitraum"));
        co_return;
    }

    // 12 to 14: the file's type and name, then its place.
    const QString format = timetracking::exportFormatOf(choices.format);
    const QString fileName = timetracking::exportFileName(filterProjectName.value_or(QString()), first, last, format);
    QList<engine::FileTypeGroup> groups{engine::FileTypeGroup{format.toUpper(), {format}, {}}};
    std::optional<QString> path;
    if (_hooks.chooseSavePath) {
        QCoro::Task<std::optional<QString>> choosing = _hooks.chooseSavePath(fileName, std::move(groups));
        path = co_await std::move(choosing);
        if (!self)
            co_return;
    }
    // A cancelled dialog ends the export without a message. Asking before the build means that
    // cancelling costs no work on the file.
    if (!path)
        co_return;

    // 15 to 17: the rows.
    TimetrackingExportRows rows = timetracking::exportRowsOf(kept, rangeStart, rangeEnd, choices.grouping, userNameById);
    rows.append(absences);
    // Must come after the absences are appended. The PDF builder closes a group with its sum as
    // soon as the key changes, so rows of one group have to stand together or it would get several
    // sums.
    timetracking::sortExportRows(rows, choices.grouping);
    // Can only happen when there are no absences and the kept bookings produced no row.
    if (rows.isEmpty()) {
        showError(QStringLiteral("Keine exportierbaren Einträge"));
        co_return;
    }

    // 18 and 19: build off the GUI thread, then write.
    QByteArray bytes;
    try {
        // The worker gets its own rows, moved in here, so `rows` must not be read afterwards.
        QCoro::Task<QByteArray> building = timetracking::buildExportFile(format, std::move(rows), choices, first, last);
        bytes = co_await std::move(building);
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        if (!self)
            co_return;
        _services.log.error(QStringLiteral("Export fehlgeschlagen: ") + reason);
        showError(QStringLiteral("Export fehlgeschlagen: ") + reason);
        co_return;
    }
    // If the runner went away during the build, the finished bytes are dropped and nothing is
    // written.
    if (!self)
        co_return;
    try {
        if (_hooks.writeFile) {
            QCoro::Task<> writing = _hooks.writeFile(*path, std::move(bytes));
            co_await std::move(writing);
        }
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        if (self)
            showError(QStringLiteral("Export fehlgeschlagen: ") + reason);
        // Leaves before the success message, which must not follow a failed write.
        co_return;
    }
    if (self && _hooks.showSaved)
        _hooks.showSaved(QStringLiteral("Export gespeichert: ") + *path);
}

} // namespace palvero
