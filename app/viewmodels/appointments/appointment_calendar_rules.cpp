/*
 * Turns appointments into calendar rows and decides what a viewer may do with each of them.
 * `calendarItems` builds the rows; `openAction` and `itemActions` then judge a row together with
 * its appointment, which `findAppointmentById` can look up and which may be null. The refusal
 * functions look at the appointment alone and return the message of the first check that fails.
 * Shifts are recognised by a marker in the notes, and opening, editing or deleting one is refused.
 * Nothing is kept between calls; only the local time zone influences the results from outside.
 */
#include "viewmodels/appointments/appointment_calendar_rules.h"

#include "utils/appointments/timetracking_shift_marker.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>

namespace palvero::appointments {

using mervane_shared::TimeTrackingAppointment;
using mervane_shared::TimeTrackingAppointmentStatus;

namespace {

// A missing text and a blank one both come out empty, so one `isEmpty()` test is enough before
// falling back to another text.
QString apptTrimmedOr(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

bool apptBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// Either source is enough: the flag stored in the row, or the marker in the notes of the
// appointment passed in. With a null appointment the flag alone decides.
bool apptIsShift(const TimeEntry &item, const TimeTrackingAppointment *appointment)
{
    return item.isShift || (appointment && isTimetrackingShiftNotes(appointment->notes));
}

} // namespace

QString shiftRefusedMessage()
{
    return QStringLiteral("Schichten können nur in der Schichtplanung bearbeitet werden");
}

TimeEntries calendarItems(const QList<TimeTrackingAppointment> &appointments, const QString &companyId,
                          bool showCancelled)
{
    TimeEntries items;
    QSet<QString> seen;
    for (const TimeTrackingAppointment &a : appointments) {
        if (seen.contains(a.id))
            continue;
        // Recorded before the status check, so a hidden appointment still uses up its id: a
        // cancelled A followed by a planned A gives no row at all when `showCancelled` is false.
        seen.insert(a.id);
        if (a.status == TimeTrackingAppointmentStatus::cancelled && !showCancelled)
            continue;
        auto row = std::make_shared<TimeEntry>();
        TimeEntry &item = *row;
        // For id 42 the key is "appt:42", while `serverId` and `appointmentId` hold the plain 42.
        item.key = QStringLiteral("appt:") + a.id;
        item.serverId = a.id;
        item.appointmentId = a.id;
        item.companyId = companyId;
        item.start = a.start.dateTime().toLocalTime();
        item.end = a.end.dateTime().toLocalTime();
        item.projectId = a.projectId;
        // The title wins over the project name, and "Termin" stands in when both are blank, so the
        // shown name is never empty. `projectId` stays the appointment's own in each case.
        item.projectName = apptTrimmedOr(a.title);
        if (item.projectName.isEmpty())
            item.projectName = apptTrimmedOr(a.projectName);
        if (item.projectName.isEmpty())
            item.projectName = QStringLiteral("Termin");
        item.taskId = a.taskId;
        item.taskName = apptTrimmedOr(a.taskName);
        item.isShift = isTimetrackingShiftNotes(a.notes);
        // A shift loses its marker prefix here, so `isShift` is what still identifies the row as a
        // shift afterwards.
        item.description = item.isShift ? stripTimetrackingShiftNotesPrefix(a.notes.value_or(QString()))
                                      : apptTrimmedOr(a.notes);
        item.userId = a.userId;
        item.status = QStringLiteral("appointment");
        item.isAppointment = true;
        // Stored as text; `openAction` and `itemActions` compare it in lower case with
        // "cancelled", "booked" and "planned".
        item.appointmentStatus = mervane_shared::valueName(a.status);
        item.gpsLocationId = a.gpsLocationId;
        item.gpsLocationName = a.gpsLocationName;
        item.locationRequired = a.locationRequired;
        items.append(std::move(row));
    }
    // Local times compare through the time zone each time: sort on the instants taken once.
    QList<std::pair<qint64, qsizetype>> order;
    order.reserve(items.size());
    // Each pair is a start instant and the row's index: starts 300, 100, 200 give (300,0),
    // (100,1), (200,2), which sort to the indexes 1, 2, 0.
    for (qsizetype i = 0; i < items.size(); ++i)
        order.append({items[i]->start.toMSecsSinceEpoch(), i});
    // Only the instants are compared and the sort is stable, so rows with the same start keep the
    // order of the input.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &x, const auto &y) { return x.first < y.first; });
    TimeEntries sorted;
    sorted.reserve(items.size());
    // Each index occurs once, so each row is moved out once. `items` holds empty pointers
    // afterwards and must not be read again.
    for (const auto &entry : std::as_const(order))
        sorted.append(std::move(items[entry.second]));
    return sorted;
}

// The result points into `appointments`, so it is valid only while that list lives and is not
// changed.
const TimeTrackingAppointment *findAppointmentById(const QList<TimeTrackingAppointment> &appointments,
                                                   const std::optional<QString> &id)
{
    if (!id)
        return nullptr;
    const auto found = std::find_if(appointments.cbegin(), appointments.cend(),
                                    [&](const TimeTrackingAppointment &a) { return a.id == *id; });
    return found == appointments.cend() ? nullptr : &*found;
}

// The order of the checks decides. A cancelled shift still gives the shift refusal, and a planned
// appointment that viewers created for themselves opens for editing, not for booking.
OpenAction openAction(const TimeEntry &item, const TimeTrackingAppointment *appointment, const Viewer &viewer)
{
    if (!appointment)
        return OpenAction::nothing;
    if (apptIsShift(item, appointment))
        return OpenAction::shiftRefused;
    if (item.appointmentStatus.value_or(QString()).toLower() == QLatin1String("cancelled"))
        return OpenAction::nothing;
    const bool planned = appointment->status == TimeTrackingAppointmentStatus::planned;
    // Without the test for an empty own id, a viewer who is not signed in could match an
    // appointment whose creator is empty too.
    if (!viewer.ownUserId.isEmpty() && appointment->createdBy == viewer.ownUserId && planned)
        return OpenAction::edit;
    // Reached when editing is ruled out. An own appointment planned by a colleague opens for
    // booking, unless it requires a location or the viewer is looking at someone else's calendar.
    if (!appointment->locationRequired && !viewer.ownUserId.isEmpty() && viewer.viewedUserId == viewer.ownUserId
        && appointment->status != TimeTrackingAppointmentStatus::booked)
        return OpenAction::book;
    return OpenAction::nothing;
}

// The status comes from the row's text, the other facts from the appointment. With a null
// appointment the delete button is hidden and no location requirement is assumed, while booking
// and cancelling are still worked out.
ItemActions itemActions(const TimeEntry &item, const TimeTrackingAppointment *appointment, const Viewer &viewer,
                        bool viewModelBusy)
{
    ItemActions actions;
    const QString status = item.appointmentStatus.value_or(QString()).toLower();
    // The untouched default has all three buttons hidden.
    if (status == QLatin1String("cancelled"))
        return actions;
    const bool booked = status == QLatin1String("booked");
    const bool locationRequired = appointment && appointment->locationRequired;
    const bool shift = apptIsShift(item, appointment);
    const bool signedIn = !viewer.ownUserId.isEmpty();
    const bool ownCalendar = signedIn && viewer.viewedUserId == viewer.ownUserId;
    // Hides the button in the cases `deleteRefusal` would reject, so a change to one of them
    // belongs in the other as well.
    const bool deletable = signedIn && appointment && appointment->createdBy == viewer.ownUserId
                           && status == QLatin1String("planned") && apptBlank(appointment->bookedTimeEntryId) && !shift;

    actions.booked = booked;
    actions.book.shown = true;
    // The button stays visible when it can't be used, and the tooltip names the reason. In another
    // user's calendar it is disabled but keeps the plain "Einbuchen".
    actions.book.enabled = !booked && ownCalendar && !locationRequired;
    // Booked is tested first, so a booked appointment that also requires a location says "Bereits
    // gebucht".
    actions.book.tooltip = booked             ? QStringLiteral("Bereits gebucht")
                           : locationRequired ? QStringLiteral("Standortpflicht: Einbuchen nur mobil (später)")
                                              : QStringLiteral("Einbuchen");
    actions.remove.shown = deletable;
    actions.remove.enabled = !viewModelBusy;
    actions.remove.tooltip = QStringLiteral("Löschen");
    actions.cancel.shown = viewer.manager;
    actions.cancel.enabled = !booked && !shift;
    actions.cancel.tooltip = QStringLiteral("Absagen");
    return actions;
}

// Only one message is returned, so the order sets which reason the user sees. The null test has to
// stay first because the later checks dereference the pointer.
std::optional<QString> deleteRefusal(const TimeTrackingAppointment *appointment, const QString &ownUserId)
{
    if (!appointment)
        return QStringLiteral("Termin nicht gefunden");
    if (isTimetrackingShiftNotes(appointment->notes))
        return shiftRefusedMessage();
    if (appointment->createdBy != ownUserId)
        return QStringLiteral("Nur der Ersteller kann den Termin löschen");
    if (appointment->status != TimeTrackingAppointmentStatus::planned)
        return QStringLiteral("Nur geplante Termine können gelöscht werden");
    // A blank id counts as no booking, the same reading `itemActions` uses for its delete button.
    if (!apptBlank(appointment->bookedTimeEntryId))
        return QStringLiteral("Der Termin kann nicht gelöscht werden (es wurde bereits darauf gebucht)");
    return std::nullopt;
}

// Same order as `deleteRefusal`, but without the test for a booked time entry.
std::optional<QString> editRefusal(const TimeTrackingAppointment *appointment, const QString &ownUserId)
{
    if (!appointment)
        return QStringLiteral("Termin nicht gefunden");
    if (isTimetrackingShiftNotes(appointment->notes))
        return shiftRefusedMessage();
    if (appointment->createdBy != ownUserId)
        return QStringLiteral("Nur der Ersteller kann den Termin bearbeiten");
    if (appointment->status != TimeTrackingAppointmentStatus::planned)
        return QStringLiteral("Nur geplante Termine können bearbeitet werden");
    return std::nullopt;
}

std::optional<QString> bookRefusal(const TimeTrackingAppointment *appointment, const QString &ownUserId)
{
    if (!appointment)
        return QStringLiteral("Termin nicht gefunden");
    // Booking depends on whose appointment it is, not on who created it: one that A creates for B
    // can be booked by B, while A gets this message.
    if (appointment->userId != ownUserId)
        return QStringLiteral("Einbuchen ist nur für eigene Termine möglich");
    if (appointment->status == TimeTrackingAppointmentStatus::cancelled)
        return QStringLiteral("Termin ist abgesagt");
    if (appointment->status == TimeTrackingAppointmentStatus::booked)
        return QStringLiteral("Termin wurde bereits gebucht");
    return std::nullopt;
}

std::optional<QDate> dayOfOpenPayload(const Json &payload)
{
    if (!payload.is_object())
        return std::nullopt;
    // A missing key and null both read as empty. Other values that are not text are taken as their
    // JSON text, so a "day" of 5 becomes "5", fails the three-part test below and leaves the
    // decision to "starts_at".
    const auto textOf = [&payload](const char *key) -> QString {
        const auto it = payload.find(key);
        if (it == payload.end() || it->is_null())
            return QString();
        return (it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump()))
            .trimmed();
    };
    const QString day = textOf("day");
    if (!day.isEmpty()) {
        const QStringList parts = day.split(QLatin1Char('-'));
        bool ok[3] = {false, false, false};
        if (parts.size() == 3) {
            // Adding from 1 January makes the roll-over work: "2026-13-32" goes 12 months on to 1
            // January 2027, then 31 days on to 1 February 2027. Year 0 is left out because `QDate`
            // has no such year.
            const int year = parts[0].toInt(&ok[0]);
            const int month = parts[1].toInt(&ok[1]);
            const int dayOfMonth = parts[2].toInt(&ok[2]);
            // Out-of-range months and days roll over, as calendar arithmetic does.
            if (ok[0] && ok[1] && ok[2] && year != 0)
                return QDate(year, 1, 1).addMonths(month - 1).addDays(dayOfMonth - 1);
        }
    }
    // Also reached when "day" is present but can't be read as three numbers.
    const QString startsAt = textOf("starts_at");
    if (startsAt.isEmpty())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(startsAt, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    // The conversion must come before the date is taken: 23:30 UTC on 5 March is already 6 March
    // in a zone one hour ahead.
    return moment.toLocalTime().date();
}

} // namespace palvero::appointments
