/*
 * Reads server replies about appointments and builds error texts from them. A reply first goes
 * through `decodeObject`, and its object then feeds either the appointment decoders or, on a
 * failed status, one of the message functions. Content that can't be read as expected raises
 * `TimetrackingFailure`, apart from the gaps `decodeAppointmentList` tolerates.
 */
#include "viewmodels/appointments/appointment_replies.h"

#include "mervane_shared/json_text.h"
#include "services/timetracking/timetracking_failure.h"

#include <algorithm>

namespace palvero::appointment_replies {

using mervane_shared::TimeTrackingAppointment;

namespace {

// Strings are taken out directly because `dump()` would keep their quotes; a number such as 404
// becomes "404".
QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

std::optional<QString> member(const Json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null())
        return std::nullopt;
    return textOf(*found);
}

} // namespace

// The status is not judged here, only quoted in the message, so an error reply can be decoded and
// its "error" text read. The object is returned as a copy and doesn't depend on `reply`.
Json decodeObject(const ApiReply &reply)
{
    const Json &body = reply.json();
    if (body.is_discarded())
        throw TimetrackingFailure(QStringLiteral("Invalid JSON in reply (status %1)").arg(reply.statusCode));
    if (!body.is_object())
        throw TimetrackingFailure(QStringLiteral("Reply is not a JSON object (status %1)").arg(reply.statusCode));
    return body;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

TimeTrackingAppointment decodeAppointment(const Json &object)
{
    std::optional<TimeTrackingAppointment> appointment =
        object.is_object() ? TimeTrackingAppointment::fromJson(object) : std::nullopt;
    if (!appointment)
        throw TimetrackingFailure(QStringLiteral("Invalid appointment in reply"));
    return std::move(*appointment);
}

// Elements that are not objects are skipped, but an object the record reader rejects throws and
// the whole list is lost.
QList<TimeTrackingAppointment> decodeAppointmentList(const Json &object, const char *key)
{
    QList<TimeTrackingAppointment> out;
    const auto list = object.find(key);
    if (list == object.end() || !list->is_array())
        return out;
    for (const Json &element : *list)
        if (element.is_object())
            out.append(decodeAppointment(element));
    return out;
}

QString plainMessage(const Json &body, const QString &fallback)
{
    return member(body, "error").value_or(fallback);
}

// Error "locked" with detail "month closed" and status 409 gives "[locked] (409): month closed".
// `arg` applies only to the last literal, so a "%1" inside the error text stays as it is.
QString detailedMessage(const Json &body, int status, const QString &fallback)
{
    QString message = u'[' + member(body, "error").value_or(fallback) + QStringLiteral("] (%1)").arg(status);
    if (const std::optional<QString> detail = member(body, "detail"))
        message += QStringLiteral(": ") + *detail;
    return message;
}

// Stable, so sorting again after a change doesn't shuffle appointments that start together.
void sortByStart(QList<TimeTrackingAppointment> &appointments)
{
    std::stable_sort(appointments.begin(), appointments.end(),
                     [](const TimeTrackingAppointment &a, const TimeTrackingAppointment &b) { return a.start < b.start; });
}

} // namespace palvero::appointment_replies
