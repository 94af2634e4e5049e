/*
 * Reads and writes a request to cancel a vacation, together with the vacation request it refers
 * to. The status passes through a word mapping in both directions, and the nested request is read
 * by its own type. `readStrictly` encloses it all, so a failure in the nested request leaves no
 * outer record either.
 */
#include "mervane_shared/models/vacation_cancellation_request.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

std::optional<VacationCancellationStatus>
vacationCancellationStatusFromString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // The comparisons below rely on the normalised word, so they list plain lower-case spellings
    // only.
    const QString word = normalizeEnumText(*text);
    if (word == QLatin1String("pending"))
        return VacationCancellationStatus::pending;
    if (word == QLatin1String("approved"))
        return VacationCancellationStatus::approved;
    // Two words lead to one status, and `valueName` knows only "rejected", so a status read as
    // "denied" is written back as "rejected".
    if (word == QLatin1String("rejected") || word == QLatin1String("denied"))
        return VacationCancellationStatus::rejected;
    return std::nullopt;
}

QString valueName(VacationCancellationStatus status)
{
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // status added later. The return after the switch serves only values outside the enumerators
    // and gives a null string.
    switch (status) {
    case VacationCancellationStatus::pending:
        return QStringLiteral("pending");
    case VacationCancellationStatus::approved:
        return QStringLiteral("approved");
    case VacationCancellationStatus::rejected:
        return QStringLiteral("rejected");
    }
    return {};
}

QString textForm(VacationCancellationStatus status)
{
    return QStringLiteral("VacationCancellationStatus.") + valueName(status);
}

std::optional<VacationCancellationRequest> VacationCancellationRequest::fromJson(const Json &json)
{
    return readStrictly([&] {
        VacationCancellationRequest c;
        c.id = readTextOr(field(json, "id"), QString());
        c.companyId = readTextOr(field(json, "company_id"), QString());
        c.requestId = readTextOr(field(json, "request_id"), QString());
        c.requestedBy = readTextOr(field(json, "requested_by"), QString());
        c.requestedAt = readTimestampOrNow(field(json, "requested_at"));
        // A missing or unknown status counts as still undecided: "cancelled" maps to none and so
        // ends up as `pending`. The decision fields below are read independently and are not
        // checked against the status.
        c.status = vacationCancellationStatusFromString(readText(field(json, "status")))
                       .value_or(VacationCancellationStatus::pending);
        c.decidedBy = readTrimmedText(field(json, "decided_by"));
        c.decidedAt = readTimestamp(field(json, "decided_at"));
        c.decisionNote = strictTextOrNull(field(json, "decision_note"));
        const Json &request = field(json, "request");
        // An absent request is not left default-constructed but read from an empty object, so it
        // gets the defaults of `VacationRequest::fromJson` and fails if that read fails.
        if (isNone(request))
            c.request = record_support::requireRecord<VacationRequest>(Json::object(), "request");
        else if (request.is_object())
            c.request = record_support::requireRecord<VacationRequest>(request, "request");
        else
            throw ReadError("\"request\" is not an object");
        return c;
    });
}

Json VacationCancellationRequest::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["company_id"] = jsonText(companyId);
    out["request_id"] = jsonText(requestId);
    out["requested_by"] = jsonText(requestedBy);
    out["requested_at"] = record_support::timestampJson(requestedAt);
    out["status"] = jsonText(valueName(status));
    out["decided_by"] = record_support::textOrNull(decidedBy);
    out["decided_at"] = record_support::timestampOrNull(decidedAt);
    out["decision_note"] = record_support::textOrNull(decisionNote);
    // The nested request is written even when none was received, so after such a read the output
    // holds the request's defaults instead of null.
    out["request"] = request.toJson();
    return out;
}

} // namespace mervane_shared
