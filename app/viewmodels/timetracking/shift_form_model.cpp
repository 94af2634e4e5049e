/*
 * Carries the rules behind the shift form: how the day, the times, the end day and the interval
 * become a start, an end and a repetition count, which users may be selected, what is refused and
 * how a save is carried out. The choose, narrow and apply methods change the form, and the checks
 * return a German message or nothing. The save coroutines own a copy of the form and await their
 * view-model calls one after another. They do not run the checks themselves, so the caller has to
 * do that first.
 */
#include "viewmodels/timetracking/shift_form_model.h"

#include "services/timetracking/timetracking_failure.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"

#include <algorithm>

namespace palvero::shift_planning {

namespace {

// A QSet has no stable iteration order; sorting gives the same selection the same list each time.
QStringList sortedIds(const QSet<QString> &ids)
{
    QStringList out(ids.cbegin(), ids.cend());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

int computeRepeatCount(const QDate &startDay, const QDate &endDay, int everyDays)
{
    // A step of zero or less would never reach the end day.
    const int step = everyDays < 1 ? 1 : everyDays;
    if (!startDay.isValid() || !endDay.isValid() || endDay < startDay)
        return 1;
    int count = 0;
    // Both ends count: from the 1st to the 15th every 7 days gives the 1st, 8th and 15th, so 3.
    for (QDate date = startDay; date <= endDay; date = date.addDays(step)) {
        // A range that is too long yields kRepeatCountCap + 1, which callers can tell from one
        // that just fits.
        if (++count > kRepeatCountCap)
            break;
    }
    return count;
}

QDateTime ShiftForm::start() const
{
    return QDateTime(day, startTime);
}

QDateTime ShiftForm::end() const
{
    // An end earlier than the start means an overnight shift: 22:00 to 06:00 ends on the next day.
    // Equal times stay on the same day, so the checks refuse them. Seconds play no part in the
    // comparison.
    const int startMinutes = startTime.hour() * 60 + startTime.minute();
    const int endMinutes = endTime.hour() * 60 + endTime.minute();
    return QDateTime(endMinutes < startMinutes ? day.addDays(1) : day, endTime);
}

int ShiftForm::count() const
{
    // The end day is dereferenced, so hasRange() must hold only when one is set.
    return hasRange() ? computeRepeatCount(day, *endDay, step()) : repeatCount;
}

int ShiftForm::additional() const
{
    // The count includes the first shift, so a count of 3 means 2 additional ones; the clamp turns
    // a count of 0 into 0 rather than -1.
    return repetitionOn() ? std::clamp(count() - 1, 0, 100000) : 0;
}

void ShiftForm::chooseEndDay(const QDate &date)
{
    endDay = date;
    // A later end day switches repetition on and turns an interval of 7 or below 1 into daily; 14,
    // for example, is kept. A 7 picked afterwards through chooseInterval stays.
    if (date > day) {
        repeat = true;
        if (interval == 7 || interval < 1)
            interval = 1;
    }
}

void ShiftForm::chooseInterval(int days)
{
    interval = days;
    if (hasRange())
        repeat = true;
}

void ShiftForm::chooseDepartment(const std::optional<QString> &id, const QSet<QString> &allowed)
{
    departmentId = id;
    // Picking a department selects all its allowed users; a blank id leaves the selection as it
    // was.
    if (!id.value_or(QString()).trimmed().isEmpty())
        selected = allowed;
}

void ShiftForm::narrowTo(const QSet<QString> &allowed)
{
    // An empty set means here that nobody may stay selected, whereas the checks read it as no
    // restriction. That is why applySeries tests for it before calling.
    if (allowed.isEmpty()) {
        selected.clear();
        return;
    }
    selected.intersect(allowed);
    // Selected a, b narrowed to b, c leaves b; narrowed to c, d it would be empty, so c, d is
    // selected instead.
    if (selected.isEmpty())
        selected = allowed;
}

void ShiftForm::applySeries(const ShiftSeriesInfo &info,
                            const std::function<QSet<QString>(const std::optional<QString> &)> &allowedFor)
{
    QSet<QString> users;
    for (const QString &id : info.userIds)
        if (!id.trimmed().isEmpty())
            users.insert(id.trimmed());
    // A series without a usable user id leaves the earlier selection in place.
    if (!users.isEmpty())
        selected = users;
    interval = info.series.repeatEveryDays;
    const QString department = info.series.departmentId.value_or(QString()).trimmed();
    departmentId = department.isEmpty() ? std::nullopt : std::optional(department);
    const QSet<QString> allowed = allowedFor(departmentId);
    if (allowed.isEmpty()) {
        // Without a department, an empty set sets no limit and the series' users stay.
        if (departmentId)
            selected.clear();
    } else {
        narrowTo(allowed);
    }
    endDay = info.series.repeatUntil;
    repeat = endDay && *endDay > day;
    if (endDay)
        repeatCount = computeRepeatCount(day, *endDay, step());
}

std::optional<QString> checkEdit(const ShiftForm &form, const QSet<QString> &allowed)
{
    if (form.selected.isEmpty())
        return QStringLiteral("Bitte mindestens einen Benutzer auswählen");
    // The set overload of contains asks whether the whole selection lies within the allowed users.
    if (!allowed.isEmpty() && !allowed.contains(form.selected))
        return QStringLiteral("Es dürfen nur Benutzer aus der ausgewählten Abteilung geplant werden");
    if (!(form.end() > form.start()))
        return QStringLiteral("Ende muss nach Start sein");
    if (form.endDay && *form.endDay < form.day)
        return QStringLiteral("Enddatum muss nach dem Startdatum liegen");
    if (form.repetitionOn() && form.count() > kEditRepeatLimit)
        return QStringLiteral("Zu viele Wiederholungen (%1). Bitte Enddatum/Anzahl reduzieren.").arg(form.count());
    return std::nullopt;
}

// Judges the separate user list; form.selected is not read here.
std::optional<QString> checkCreate(const ShiftForm &form, const QStringList &users, const QSet<QString> &allowed)
{
    if (form.endDay && *form.endDay < form.day)
        return QStringLiteral("Enddatum muss nach dem Startdatum liegen");
    if (!(form.end() > form.start()))
        return QStringLiteral("Ende muss nach Start sein");
    if (users.isEmpty())
        return QStringLiteral("Bitte mindestens einen Benutzer auswählen");
    if (!allowed.isEmpty() && !std::all_of(users.cbegin(), users.cend(), [&](const QString &id) { return allowed.contains(id); }))
        return QStringLiteral("Es dürfen nur Benutzer aus der ausgewählten Abteilung geplant werden");
    return std::nullopt;
}

EditSavePath editSavePath(const ShiftForm &form, const QString &seriesId)
{
    // A series id decides first, so an existing series is updated as a series even when its
    // repetition is switched off. Without one, a repetition that comes to a single shift is still
    // edited in place.
    if (!seriesId.isEmpty())
        return EditSavePath::series;
    if (form.repetitionOn() && form.count() > 1)
        return EditSavePath::newRepetition;
    return EditSavePath::inPlace;
}

QCoro::Task<> saveEditedGroup(TimetrackingShiftPlanningViewModel &model, EditTarget target, ShiftForm form)
{
    const QDateTime start = form.start().toUTC();
    const QDateTime end = form.end().toUTC();
    const QStringList users = sortedIds(form.selected);
    switch (editSavePath(form, target.seriesId)) {
    case EditSavePath::series: {
        const std::optional<QDate> until = form.endDay;
        auto updating = model.updateSeries(target.companyId, form.departmentId, end, form.notes, form.step(), until,
                                           target.seriesId, start, form.title, users);
        co_await std::move(updating);
        co_return;
    }
    case EditSavePath::newRepetition: {
        const ShiftCreateOptions options{true, form.count(), form.step()};
        // Creation comes before deletion, so the old shifts are still there if creating throws.
        auto creating = model.create(target.companyId, form.departmentId, end, form.notes, start, form.title, users,
                                     options);
        co_await std::move(creating);
        auto deleting = model.deleteShiftGroup(target.appointments, target.companyId);
        co_await std::move(deleting);
        co_return;
    }
    case EditSavePath::inPlace:
        break;
    }
    QList<mervane_shared::TimeTrackingAppointment> kept;
    QList<mervane_shared::TimeTrackingAppointment> removed;
    // With initial users a, b and selected b, c, the shifts of b are kept, those of a are removed
    // and c is added below. A shift whose user is in neither set is left alone.
    for (const auto &appointment : std::as_const(target.appointments)) {
        const QString userId = appointment.userId.trimmed();
        if (form.selected.contains(userId))
            kept << appointment;
        else if (target.initialUsers.contains(userId))
            removed << appointment;
    }
    QStringList added;
    for (const QString &id : users)
        if (!target.initialUsers.contains(id))
            added << id;
    // Updates, deletions and creations run in this order, and an exception ends the save with the
    // earlier steps already done.
    if (!kept.isEmpty()) {
        auto updating = model.updateShiftGroup(kept, target.companyId, form.departmentId, end, form.notes, start,
                                               form.title);
        co_await std::move(updating);
    }
    for (const auto &appointment : std::as_const(removed)) {
        auto deleting = model.deleteShift(appointment.id, target.companyId);
        co_await std::move(deleting);
    }
    if (!added.isEmpty()) {
        auto creating = model.create(target.companyId, form.departmentId, end, form.notes, start, form.title, added);
        co_await std::move(creating);
    }
}

QCoro::Task<> saveNewShifts(TimetrackingShiftPlanningViewModel &model, QString companyId, ShiftForm form,
                            QStringList users)
{
    // The users are passed on in the caller's order, not sorted as in saveEditedGroup.
    const ShiftCreateOptions options{form.repetitionOn(), form.count(), form.step()};
    auto creating = model.create(companyId, form.departmentId, form.end().toUTC(), form.notes, form.start().toUTC(),
                                 form.title, users, options);
    co_await std::move(creating);
}

} // namespace palvero::shift_planning
