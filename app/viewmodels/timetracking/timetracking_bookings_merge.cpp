/*
 * Builds the booking rows of a time-tracking calendar from server entries, the running entry and
 * locally queued changes, then filters, sums and rounds them. `overlayCache` is the core: it takes
 * a list of server rows and changes it in place, first hiding bookings with a waiting deletion,
 * then letting each queued row replace its server row or join the end. The row filters return new
 * lists that share the same row pointers, so a change to a row shows in all of them. Errors from
 * loading become German screen texts through `listFailureText`.
 */
#include "viewmodels/timetracking/timetracking_bookings_merge.h"

#include "api/api_error.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_failure.h"
#include "viewmodels/timetracking/week_calendar_interaction.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace palvero::timetracking {

namespace {

// Invalid and null values both count as absent, but an empty string is a value and is returned.
std::optional<QString> cacheText(const SqlRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Gives nothing both for an absent value and for an unreadable one; `overlayCache` treats the two
// alike and gives up.
std::optional<QDateTime> cacheLocalTime(const SqlRow &row, const QString &column)
{
    const std::optional<QString> text = cacheText(row, column);
    if (!text)
        return std::nullopt;
    // The queue writes one fixed ISO-8601 form, which Qt reads many times faster than the
    // general reader; that one takes whatever else a row may hold.
    const QDateTime quick = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (quick.isValid())
        return quick.toLocalTime();
    const auto stamp = mervane_shared::parseTimestamp(*text);
    if (!stamp)
        return std::nullopt;
    return stamp->dateTime().toLocalTime();
}

/// Row indexes of one id in `list` order; tombstoned (null) rows are dropped from the lists.
using RowIndex = QHash<QString, QList<qsizetype>>;

// Keeps the positions ascending, so `first()` is always the row nearest the top of the list.
// Adding 5 to 2 and 7 gives 2, 5, 7; this matters when a replaced row brings a new local id to a
// position in the middle.
void addRowIndex(RowIndex &index, const std::optional<QString> &id, qsizetype at)
{
    if (!id)
        return;
    QList<qsizetype> &slots = index[*id];
    slots.insert(std::lower_bound(slots.begin(), slots.end(), at), at);
}

// Removes the id along with its last position, so an id that is found has at least one position
// and `first()` may be called on it.
void dropRowIndex(RowIndex &index, const std::optional<QString> &id, qsizetype at)
{
    if (!id)
        return;
    const auto found = index.find(*id);
    if (found == index.end())
        return;
    found->removeOne(at);
    if (found->isEmpty())
        index.erase(found);
}

template <typename Option>
QHash<QString, QString> optionNamesById(const QList<Option> &options)
{
    QHash<QString, QString> names;
    names.reserve(options.size());
    for (const Option &option : options) {
        // With duplicate ids the first option's name stays.
        if (!names.contains(option.id))
            names.insert(option.id, option.name);
    }
    return names;
}

} // namespace

// A status of 503 gives "Timetracking-Serverfehler (503): " and the error text; without a status
// the brackets are left out. A non-blank detail follows on its own line.
QString listFailureText(const TimetrackingApiException &error)
{
    QString message = QStringLiteral("Timetracking-Serverfehler");
    if (error.statusCode())
        message += QStringLiteral(" (%1)").arg(*error.statusCode());
    message += QStringLiteral(": ") + error.error();
    if (error.detail() && !error.detail()->trimmed().isEmpty())
        message += QLatin1Char('\n') + *error.detail();
    return message;
}

// Rethrows the stored exception to learn its type, so `failure` must not be null. The other kinds
// are wrapped in a `TimetrackingApiException` without a status, which gives all messages the same
// form.
QString listFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TimetrackingApiException &error) {
        return listFailureText(error);
    } catch (const ApiError &) {
        return listFailureText(TimetrackingApiException(std::nullopt, QStringLiteral("keine Antwort")));
    } catch (...) { // a decoding failure: its own wording is no text for the screen
        return listFailureText(TimetrackingApiException(std::nullopt, QStringLiteral("Antwort nicht lesbar")));
    }
}

// The local id stays unset, so a queued row can find this one only through its server id. The
// status "confirmed" together with a server id is what `confirmedRows` looks for.
TimeEntryPtr bookingFromServer(const TimetrackingEntryDto &dto, QString key)
{
    auto row = std::make_shared<TimeEntry>();
    row->key = std::move(key);
    row->serverId = dto.id;
    row->companyId = dto.companyId;
    row->start = dto.start.dateTime();
    row->end = dto.end.dateTime();
    row->sourceAppointmentId = dto.sourceAppointmentId;
    row->projectId = dto.projectId;
    row->projectName = dto.projectName;
    row->taskId = dto.taskId;
    row->taskName = dto.taskName;
    row->description = dto.description;
    row->userId = dto.userId;
    row->billable = dto.billable;
    row->status = QStringLiteral("confirmed");
    row->running = dto.open;
    row->bookedFromAppointment = dto.sourceAppointmentId.has_value();
    return row;
}

// Returns false when a queued row's start or end cannot be read; the rows merged up to then stay
// in the list. The rows passed in must not be null.
bool overlayCache(TimeEntries &list, const CacheOverlay &overlay, const FreshKey &freshKey)
{
    // Both indexes hold positions in `list`, so nothing may be taken out while they are in use.
    // Removed rows are set to null instead and go in `finish`.
    RowIndex byServer;
    RowIndex byLocal;
    byServer.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        addRowIndex(byServer, list[i]->serverId, i);
        addRowIndex(byLocal, list[i]->localId, i);
    }
    // The rows of `overlay.current` are a second source for a local id that `list` does not hold;
    // the first row with an id counts.
    QHash<QString, TimeEntryPtr> currentByLocal;
    for (const TimeEntryPtr &row : overlay.current) {
        if (row->localId && !currentByLocal.contains(*row->localId))
            currentByLocal.insert(*row->localId, row);
    }
    const QHash<QString, QString> projectNames = optionNamesById(overlay.projects);
    const QHash<QString, QString> taskNames = optionNamesById(overlay.tasks);

    auto removeServerRows = [&](const QString &serverId) {
        const auto found = byServer.find(serverId);
        if (found == byServer.end())
            return;
        for (const qsizetype at : std::as_const(*found)) {
            // The local id has to be read from the row before the reset below clears it; otherwise
            // the index would keep pointing at a null row.
            dropRowIndex(byLocal, list[at]->localId, at);
            list[at].reset();
        }
        byServer.erase(found);
    };
    // Has to run before either return after the merge has begun, as callers and filters use the
    // rows without a null check.
    auto finish = [&] { list.removeIf([](const TimeEntryPtr &row) { return !row; }); };

    // A waiting deletion is staged with "now" as its times, so the range misses it in any
    // other week: its server rows are hidden from here, whatever the range.
    QSet<QString> deletedServerIds;
    // This pass comes first so that `deletedServerIds` is complete before any range row could
    // bring a deleted booking back.
    for (const SqlRow &row : overlay.waitingRows) {
        const std::optional<QString> serverId = cacheText(row, QStringLiteral("id_server"));
        if (serverId && cacheText(row, QStringLiteral("op")) == u"delete") {
            deletedServerIds.insert(*serverId);
            removeServerRows(*serverId);
        }
    }

    for (const SqlRow &row : overlay.rangeRows) {
        const std::optional<QString> serverId = cacheText(row, QStringLiteral("id_server"));
        const std::optional<QString> localId = cacheText(row, QStringLiteral("id_local"));
        const QString status = cacheText(row, QStringLiteral("status")).value_or(QStringLiteral("local"));
        const QString op = cacheText(row, QStringLiteral("op")).value_or(QStringLiteral("create"));

        // The match only passes on the appointment link, which is not read from the queue row. It
        // is sought by server id, then by local id in the list, then among the current rows; which
        // row gets replaced is decided separately below.
        TimeEntryPtr match;
        if (serverId) {
            if (const auto found = byServer.constFind(*serverId); found != byServer.constEnd())
                match = list[found->first()];
        }
        if (!match && localId) {
            if (const auto found = byLocal.constFind(*localId); found != byLocal.constEnd())
                match = list[found->first()];
            else
                match = currentByLocal.value(*localId);
        }

        // A rejected deletion does not hide the booking here and goes on to the checks below.
        if (op == u"delete" && status != u"rejected" && serverId) {
            removeServerRows(*serverId);
            continue;
        }
        // Another queued change to the same booking must not show it again while its deletion
        // waits.
        if (serverId && deletedServerIds.contains(*serverId))
            continue;

        const std::optional<QDateTime> start = cacheLocalTime(row, QStringLiteral("start"));
        const std::optional<QDateTime> end = cacheLocalTime(row, QStringLiteral("end"));
        if (!start || !end) {
            finish();
            return false;
        }
        auto entry = std::make_shared<TimeEntry>();
        // The key is new for every queued row, even when it replaces a row, so a row cannot be
        // followed across merges by its key.
        entry->key = freshKey();
        entry->localId = localId;
        entry->serverId = serverId;
        entry->sourceAppointmentId = match ? match->sourceAppointmentId : std::nullopt;
        entry->companyId = cacheText(row, QStringLiteral("company_id")).value_or(overlay.companyId);
        entry->start = *start;
        entry->end = *end;
        entry->projectId = cacheText(row, QStringLiteral("project_id"));
        // The queue row supplies only the id; the name comes from the options, and an id not among
        // them leaves the name empty.
        entry->projectName = entry->projectId ? projectNames.value(*entry->projectId) : QString();
        entry->taskId = cacheText(row, QStringLiteral("task_id"));
        entry->taskName = entry->taskId ? taskNames.value(*entry->taskId) : QString();
        entry->description = cacheText(row, QStringLiteral("description")).value_or(QString());
        entry->userId = cacheText(row, QStringLiteral("user_id")).value_or(overlay.viewedUserId);
        const QVariant billable = row.value(QStringLiteral("billable"));
        // Only a 64-bit integer 1 counts as billable; a missing value, a text or another number
        // type gives false.
        entry->billable = billable.typeId() == QMetaType::LongLong && billable.toLongLong() == 1;
        entry->status = status;
        entry->bookedFromAppointment = match && match->bookedFromAppointment;

        // A queued row with a known server id takes over that row's position, so the list order
        // stays. Without a server id it is always appended.
        const auto replaced = serverId ? byServer.constFind(*serverId) : byServer.constEnd();
        if (replaced != byServer.constEnd()) {
            const qsizetype at = replaced->first();
            // The old local id must go before the new one is added, as the two may differ. The
            // server index needs no change, because id and position stay the same.
            dropRowIndex(byLocal, list[at]->localId, at);
            list[at] = entry;
            addRowIndex(byLocal, entry->localId, at);
        } else {
            const qsizetype at = list.size();
            list.append(entry);
            // Appended rows are indexed as well, so a later queue row with the same server id
            // replaces this one instead of adding a second.
            addRowIndex(byServer, entry->serverId, at);
            addRowIndex(byLocal, entry->localId, at);
        }
    }
    finish();
    return true;
}

TimeEntries confirmedRows(const TimeEntries &entries, const std::optional<QString> &calendarUserId)
{
    TimeEntries kept;
    for (const TimeEntryPtr &row : entries) {
        // Without a calendar user all users pass; with one, a row that has no user id is dropped.
        if (row->status == u"confirmed" && row->serverId && (!calendarUserId || row->userId == calendarUserId))
            kept.append(row);
    }
    return kept;
}

TimeEntryPtr runningRow(const Json &entry, const QString &companyId, const QString &viewedUserId,
                        const QDateTime &now, QString key)
{
    using mervane_shared::field;
    using mervane_shared::readText;
    auto row = std::make_shared<TimeEntry>();
    row->key = std::move(key);
    row->serverId = readText(field(entry, "id"));
    row->companyId = readText(field(entry, "company_id")).value_or(companyId);
    row->userId = readText(field(entry, "user_id")).value_or(viewedUserId);
    // A missing, empty or unreadable start leaves `now`, so the entry begins with a duration of
    // zero instead of failing.
    row->start = now;
    if (const auto start = readText(field(entry, "start")); start && !start->isEmpty()) {
        if (const auto stamp = mervane_shared::parseTimestamp(*start))
            row->start = stamp->dateTime().toLocalTime();
    }
    row->end = now;
    row->projectId = readText(field(entry, "company_project_id"));
    row->projectName = readText(field(entry, "company_project")).value_or(QString());
    row->taskId = readText(field(entry, "company_task_id"));
    row->taskName = readText(field(entry, "company_task")).value_or(QString());
    row->description = readText(field(entry, "description")).value_or(QString());
    const Json &billable = field(entry, "billable");
    // A missing or non-boolean value counts as billable, unlike in the queued rows, where it
    // counts as not billable.
    row->billable = billable.is_boolean() ? billable.get<bool>() : true;
    row->status = QStringLiteral("confirmed");
    row->running = true;
    return row;
}

TimeEntries rowsOf(const TimeEntries &entries, const std::optional<QString> &userId,
                   const std::optional<QString> &companyId)
{
    TimeEntries kept;
    for (const TimeEntryPtr &row : entries) {
        // An absent filter lets every row pass; when both are given, a row must meet both.
        if ((!userId || row->userId == userId) && (!companyId || row->companyId == *companyId))
            kept.append(row);
    }
    return kept;
}

TimeEntries rowsOverlapping(const TimeEntries &entries, const QDateTime &from, const QDateTime &to,
                            const QDateTime &now)
{
    TimeEntries kept;
    for (const TimeEntryPtr &row : entries) {
        // A running row's stored end is only as recent as its last update, so `now` is used in its
        // place. Touching is not overlapping: a row ending exactly at `from` or starting exactly
        // at `to` is left out.
        const QDateTime end = row->running ? now : row->end;
        if (row->start < to && end > from)
            kept.append(row);
    }
    return kept;
}

std::chrono::milliseconds totalDuration(const TimeEntries &entries, const QDateTime &now)
{
    std::chrono::milliseconds total{0};
    // Overlapping rows are each counted in full, so two parallel hours add up to two.
    for (const TimeEntryPtr &row : entries)
        total += row->duration(now);
    return total;
}

QDateTime alignToQuarterHour(const QDateTime &time)
{
    // The calendar's rounding, which also places a reading of the hour the clocks repeat in the
    // pass it came from and one they skip at the time they jump to.
    return week_calendar::alignToGrid(time);
}

std::pair<QDateTime, QDateTime> normalizedBookingTimes(QDateTime start, QDateTime end)
{
    // The times are put in order first, so 11:00 to 10:00 becomes 10:00 to 11:00 and the length
    // check below never sees a reversed pair.
    if (end < start)
        std::swap(start, end);
    start = alignToQuarterHour(start);
    end = alignToQuarterHour(end);
    // Must follow the rounding, which can bring both times together: if both land on 10:00, the
    // result is 10:00 to 10:15. Epoch seconds measure the time really elapsed, so a clock change
    // between the two does not distort the length.
    if (end.toSecsSinceEpoch() - start.toSecsSinceEpoch() < 15 * 60)
        end = start.addSecs(15 * 60);
    return {start, end};
}

} // namespace palvero::timetracking
