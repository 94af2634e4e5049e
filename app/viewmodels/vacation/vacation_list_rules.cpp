/*
 * Turns lists of requests into what the rows show: labels, tones, allowed actions, year filters,
 * collision hints and sections. `manageSections` ties most of it together: it lower-cases the
 * search, builds a `CollisionIndex` from the unsearched lists, filters the rows with `matches` and
 * passes the sick notes to `sickGroups`. Whether two users count as colleagues is left to the
 * share test the caller supplies. The collision rule is written twice, in `forEachCollision` and
 * in `CollisionIndex::count`, and a change to one must be made in the other.
 */
#include "viewmodels/vacation/vacation_list_rules.h"

#include "viewmodels/vacation/vacation_day_rules.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <numeric>
#include <vector>

namespace palvero::vacation_lists {

using mervane_shared::VacationRequestStatus;

QString typeLabel(VacationRequestType type)
{
    switch (type) {
    case VacationRequestType::specialLeave:
        return QStringLiteral("Sonderurlaub");
    case VacationRequestType::unpaid:
        return QStringLiteral("Unbezahlt");
    case VacationRequestType::sick:
        return QStringLiteral("Krankmeldung");
    // Leaves the switch for the return below it, which also gives a label to a value outside the
    // named cases.
    case VacationRequestType::vacation:
        break;
    }
    return QStringLiteral("Urlaub");
}

QString rangeText(const VacationRequest &request)
{
    return vacation_days::fmtDate(request.startDate) + QStringLiteral(" \u2013 ") + vacation_days::fmtDate(request.endDate);
}

QString statusLabel(const VacationRequest &request)
{
    switch (request.status) {
    case VacationRequestStatus::approved:
        return request.cancellationPending ? QStringLiteral("Storno beantragt") : QStringLiteral("Genehmigt");
    case VacationRequestStatus::rejected:
        return QStringLiteral("Abgelehnt");
    case VacationRequestStatus::cancelled:
        return QStringLiteral("Storniert");
    case VacationRequestStatus::pending:
        break;
    }
    return QStringLiteral("Offen");
}

StatusTone statusTone(const VacationRequest &request)
{
    // Branches on the same status and cancellation flag as `statusLabel`, so a new case belongs in
    // both or text and colour drift apart.
    switch (request.status) {
    case VacationRequestStatus::approved:
        return request.cancellationPending ? StatusTone::amber : StatusTone::green;
    case VacationRequestStatus::rejected:
        return StatusTone::error;
    case VacationRequestStatus::cancelled:
        return StatusTone::outline;
    case VacationRequestStatus::pending:
        break;
    }
    return StatusTone::secondary;
}

OwnActions ownActions(const VacationRequest &request)
{
    OwnActions actions;
    // Returns with all three flags false, whatever the status. For other types, rejected and
    // cancelled requests end up the same way, as does an approved one whose cancellation is
    // already waiting.
    if (request.type == VacationRequestType::sick)
        return actions;
    actions.requestCancellation = request.status == VacationRequestStatus::approved && !request.cancellationPending;
    actions.edit = actions.remove = request.status == VacationRequestStatus::pending;
    return actions;
}

QList<int> yearChoices(const QList<VacationRequest> &kept, int currentYear, int selected)
{
    // The set removes duplicates: for 2025, with 2025 selected and one request from 2023, the
    // choices are 2023, 2024, 2025 and 2026. Adding `selected` keeps the current choice in the
    // list even when no request starts in that year.
    QSet<int> years{currentYear - 1, currentYear, currentYear + 1, selected};
    for (const VacationRequest &request : kept)
        years.insert(request.startDate.year());
    QList<int> sorted(years.begin(), years.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QList<VacationRequest> inYear(const QList<VacationRequest> &kept, int year)
{
    QList<VacationRequest> shown;
    for (const VacationRequest &request : kept)
        if (request.startDate.year() == year)
            shown.append(request);
    return shown;
}

QString ownEmptyText(const QString &emptyText, const QList<VacationRequest> &kept, int year)
{
    // Looks for a request outside `year` only; whether `year` itself is empty is not checked here.
    const bool elsewhere = std::any_of(kept.begin(), kept.end(),
                                       [year](const VacationRequest &request) { return request.startDate.year() != year; });
    return elsewhere ? emptyText + QStringLiteral(" für ") + QString::number(year) : emptyText;
}

bool matches(const VacationRequest &request, const QString &query)
{
    if (query.isEmpty())
        return true;
    // The fields form one lower-cased text, so a query with capitals finds nothing, while one with
    // a space may span two neighbouring fields. A missing e-mail or reason adds an empty string.
    const QString haystack = QStringList{request.userDisplayName(), request.userEmail.value_or(QString()),
                                         request.reason.value_or(QString()), typeLabel(request.type),
                                         vacation_days::fmtDate(request.startDate),
                                         vacation_days::fmtDate(request.endDate)}
                                 .join(u' ')
                                 .toLower();
    return haystack.contains(query);
}

QList<VacationRequest> collisionCandidates(const QList<VacationRequest> &pending, const QList<VacationRequest> &approved)
{
    QList<VacationRequest> candidates;
    candidates.reserve(pending.size() + approved.size());
    for (const QList<VacationRequest> *list : {&pending, &approved})
        for (const VacationRequest &request : *list)
            if (request.type == VacationRequestType::vacation
                && (request.status == VacationRequestStatus::pending || request.status == VacationRequestStatus::approved))
                candidates.append(request);
    return candidates;
}

namespace {

// The date test first: it is the cheap one and rules out most candidates.
template <typename Visit>
void forEachCollision(const VacationRequest &request, const QList<VacationRequest> &candidates, const ShareTest &share,
                      Visit visit)
{
    for (const VacationRequest &candidate : candidates) {
        if (candidate.endDate < request.startDate || candidate.startDate > request.endDate)
            continue;
        // Leaves out the request itself and its user's other requests, so nobody collides with
        // their own vacation.
        if (candidate.id == request.id || candidate.userId == request.userId)
            continue;
        if (share(request.userId, candidate.userId))
            visit(candidate);
    }
}

} // namespace

QList<VacationRequest> collisionsFor(const VacationRequest &request, const QList<VacationRequest> &candidates,
                                     const ShareTest &share)
{
    QList<VacationRequest> found;
    forEachCollision(request, candidates, share, [&found](const VacationRequest &hit) { found.append(hit); });
    return found;
}

int collisionCount(const VacationRequest &request, const QList<VacationRequest> &candidates, const ShareTest &share)
{
    // A colleague with two overlapping requests is one entry here, though `collisionsFor` returns
    // both.
    QSet<QString> users;
    forEachCollision(request, candidates, share, [&users](const VacationRequest &hit) { users.insert(hit.userId); });
    return int(users.size());
}

CollisionIndex::CollisionIndex(QList<VacationRequest> candidates) : _candidates(std::move(candidates))
{
    _byStart.reserve(_candidates.size());
    // The entries keep pointers into `_candidates`, so that list must not change or detach once
    // they are built. Reading it as const keeps this loop from detaching it.
    for (const VacationRequest &candidate : std::as_const(_candidates)) {
        auto found = _userIndex.constFind(candidate.userId);
        if (found == _userIndex.constEnd()) {
            found = _userIndex.insert(candidate.userId, int(_users.size()));
            _users.append(candidate.userId);
        }
        _byStart.append(Entry{candidate.startDate.toJulianDay(), candidate.endDate.toJulianDay(), *found, &candidate});
    }
    // `count` stops at the first entry that starts too late, which is only right with this order.
    std::stable_sort(_byStart.begin(), _byStart.end(), [](const Entry &a, const Entry &b) { return a.start < b.start; });
}

// Users are numbered once, so a row asks the share test at most once per colleague and counts
// distinct colleagues without hashing.
int CollisionIndex::count(const VacationRequest &request, const ShareTest &share) const
{
    const qint64 start = request.startDate.toJulianDay();
    const qint64 end = request.endDate.toJulianDay();
    // -1 when the user has no candidate; no entry carries that number, so the test for the own
    // user then skips nothing.
    const int self = _userIndex.value(request.userId, -1);
    // One state per user: -1 not asked yet, 0 no colleague, 1 colleague, 2 colleague already
    // counted. States 0 and 2 let later entries of that user be skipped.
    std::vector<signed char> shares(_users.size(), -1);
    int count = 0;
    for (const Entry &entry : _byStart) {
        // Ends are not sorted, so entries that finished too early are still skipped one by one
        // below. For the 10th to 14th, a colleague with the 8th to 10th and the 12th to 13th
        // counts once, and an entry starting on the 15th ends the loop: the result is 1.
        if (entry.start > end)
            break;
        if (entry.end < start || entry.user == self || shares[entry.user] == 0 || shares[entry.user] == 2)
            continue;
        if (entry.request->id == request.id)
            continue;
        if (shares[entry.user] < 0)
            shares[entry.user] = share(request.userId, _users[entry.user]) ? 1 : 0;
        if (shares[entry.user] == 1) {
            shares[entry.user] = 2; // counted
            ++count;
        }
    }
    return count;
}

QList<SickGroup> sickGroups(const QList<VacationRequest> &sickNotes)
{
    QList<SickGroup> groups;
    QHash<QString, qsizetype> indexOf;
    for (const VacationRequest &note : sickNotes) {
        auto found = indexOf.constFind(note.userId);
        if (found == indexOf.constEnd()) {
            found = indexOf.insert(note.userId, groups.size());
            groups.append(SickGroup{note.userId, {}, {}});
        }
        groups[*found].notes.append(note);
    }
    // The key is the first note's name, taken before the notes are put newest first.
    QList<QString> keys;
    // Each group got a note right after it was created, so `first()` has an element to read.
    for (const SickGroup &group : std::as_const(groups))
        keys.append(group.notes.first().userDisplayName().toLower());
    // Round brackets make a list of that many elements; braces would make a list holding the one
    // number. Sorting indexes keeps `keys` lined up with `groups`.
    QList<qsizetype> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    QList<SickGroup> sorted;
    for (qsizetype index : order) {
        SickGroup group = groups[index];
        std::stable_sort(group.notes.begin(), group.notes.end(),
                         [](const VacationRequest &a, const VacationRequest &b) { return a.startDate > b.startDate; });
        // Must follow the sort, since the title takes its name from the newest note. If a user's
        // notes carry different names, the title can differ from the name the group was sorted by.
        group.title = QStringLiteral("%1 (%2)").arg(group.notes.first().userDisplayName()).arg(group.notes.size());
        sorted.append(std::move(group));
    }
    return sorted;
}

ManageSections manageSections(const QList<VacationRequest> &pending, const QList<VacationRequest> &approved,
                              const QList<VacationCancellationRequest> &cancellations, const QString &search,
                              const ShareTest &share)
{
    const QString query = search.trimmed().toLower();
    const CollisionIndex collisions(collisionCandidates(pending, approved));
    // 0 means the row was checked and nobody collides, while -1 means it was not checked.
    auto hinted = [&](const VacationRequest &request) {
        return request.type == VacationRequestType::vacation ? collisions.count(request, share) : -1;
    };
    ManageSections sections;
    QList<VacationRequest> sick;
    for (const VacationRequest &request : pending) {
        if (request.type == VacationRequestType::sick)
            continue;
        if (matches(request, query))
            sections.open.append(ManageRow{request, hinted(request), std::nullopt});
    }
    // Unlike the other two row sections, this one has no filter by type.
    for (const VacationCancellationRequest &cancellation : cancellations)
        if (matches(cancellation.request, query))
            sections.cancellations.append(ManageRow{cancellation.request, hinted(cancellation.request), cancellation});
    for (const VacationRequest &request : approved)
        if (request.type != VacationRequestType::sick && matches(request, query))
            sections.approved.append(ManageRow{request, -1, std::nullopt});
    // Sick notes come from both lists, pending ones first, which decides the first note
    // `sickGroups` sorts a user by. The counter goes up before the search test, so it can be above
    // 0 while `sections.sick` is empty.
    for (const QList<VacationRequest> *list : {&pending, &approved})
        for (const VacationRequest &request : *list)
            if (request.type == VacationRequestType::sick) {
                ++sections.sickBeforeSearch;
                if (matches(request, query))
                    sick.append(request);
            }
    sections.sick = sickGroups(sick);
    return sections;
}

} // namespace palvero::vacation_lists
