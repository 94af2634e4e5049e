#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>

#include <optional>

namespace palvero {

/// What the reminder pop-up shows and sends back to the main window.
struct TimetrackingAppointmentReminderPopupArgs {
    QString mainWindowId;
    QString companyId;
    QString appointmentId;
    QString startsAt;
    std::optional<QString> endsAt;
    QString title;
    bool isDarkMode = false;

    /// Strict: a text field or the flag holding another kind of value fails the whole read.
    static std::optional<TimetrackingAppointmentReminderPopupArgs> fromJson(const Json &json);
    bool isValid() const;
    /// The "timetracking.openAppointmentsDay" argument: "ends_at" only when there is an end.
    Json openDayPayload() const;
    /// "HH:mm" of `startsAt` in local time; empty when it does not parse.
    QString formatStartTime() const;
    /// "title • HH:mm", or whichever of the two exists.
    QString detailLine() const;
};

} // namespace palvero
