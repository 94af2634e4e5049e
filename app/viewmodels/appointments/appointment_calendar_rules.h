#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/time_tracking_appointment.h"
#include "mervane_shared/models/user.h"
#include "viewmodels/timetracking/time_entry.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero::appointments {

/// The calendar rows of `appointments` in start order, local times: the first of each id only
/// (also when it is then hidden), cancelled ones only with `showCancelled`.
TimeEntries calendarItems(const QList<mervane_shared::TimeTrackingAppointment> &appointments,
                                  const QString &companyId, bool showCancelled);

/// The first appointment with the id; none for a missing id.
const mervane_shared::TimeTrackingAppointment *
findAppointmentById(const QList<mervane_shared::TimeTrackingAppointment> &appointments,
                    const std::optional<QString> &id);

/// Who looks at whose calendar.
struct Viewer {
    /// The signed-in user's id; empty when nobody is signed in.
    QString ownUserId;
    /// The viewed user, else the signed-in one.
    QString viewedUserId;
    bool manager = false;
};

enum class OpenAction { nothing, shiftRefused, edit, book };
/// What opening an item does.
OpenAction openAction(const TimeEntry &item, const mervane_shared::TimeTrackingAppointment *appointment,
                      const Viewer &viewer);

struct ItemButton {
    bool shown = false;
    bool enabled = false;
    QString tooltip;
};
/// The action buttons of an item: book, delete, cancel. A cancelled item has none.
struct ItemActions {
    ItemButton book;
    bool booked = false;
    ItemButton remove;
    ItemButton cancel;
};
ItemActions itemActions(const TimeEntry &item, const mervane_shared::TimeTrackingAppointment *appointment,
                        const Viewer &viewer, bool viewModelBusy);

/// The first check a delete fails, as its message; none when it may be asked for.
std::optional<QString> deleteRefusal(const mervane_shared::TimeTrackingAppointment *appointment,
                                     const QString &ownUserId);
/// The edit dialog's checks before it opens.
std::optional<QString> editRefusal(const mervane_shared::TimeTrackingAppointment *appointment,
                                   const QString &ownUserId);
/// The book dialog's checks before it opens.
std::optional<QString> bookRefusal(const mervane_shared::TimeTrackingAppointment *appointment,
                                   const QString &ownUserId);

/// The local day a day-open payload names: "day" ("2026-3-5", rolled over as the calendar
/// does), else the local date of "starts_at".
std::optional<QDate> dayOfOpenPayload(const Json &payload);

/// The message every refused change of a shift shows.
QString shiftRefusedMessage();

} // namespace palvero::appointments
