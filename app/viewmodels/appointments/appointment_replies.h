#pragma once

#include "api/api_reply.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/time_tracking_appointment.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero::appointment_replies {

/// The body as a JSON object; throws `TimetrackingFailure` when it is not JSON or not an object.
Json decodeObject(const ApiReply &reply);
bool isSuccess(int status);
/// One appointment object; throws when the record reader rejects it.
mervane_shared::TimeTrackingAppointment decodeAppointment(const Json &object);
/// The object elements of `object[key]` decoded, in order; absent, null or no list gives none.
QList<mervane_shared::TimeTrackingAppointment> decodeAppointmentList(const Json &object, const char *key);

/// "error", or `fallback` when it is absent or null.
QString plainMessage(const Json &body, const QString &fallback);
/// "[error] (status)" with ": detail" when there is one.
QString detailedMessage(const Json &body, int status, const QString &fallback);

/// Ascending by start.
void sortByStart(QList<mervane_shared::TimeTrackingAppointment> &appointments);

} // namespace palvero::appointment_replies
