/*
 * Converts vacation requests between JSON and a struct, along with the words for their type and
 * status. Reading is lenient about words: several spellings lead to one enumerator, and an unknown
 * word becomes the default. Writing always uses the single `valueName` spelling, so a record that
 * is read and written again comes out unified. The display name is worked out from the optional
 * user fields and ends at the user id.
 */
#include "mervane_shared/models/vacation_request.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace mervane_shared {

namespace {

// Compares exactly, so the caller must pass lower-case text without surrounding blanks.
// `vacationRequestStatusFromString` uses it for both of its attempts, which keeps the synonyms in
// one place.
std::optional<VacationRequestStatus> statusFromWord(const QString &word)
{
    if (word == QLatin1String("pending"))
        return VacationRequestStatus::pending;
    if (word == QLatin1String("approved"))
        return VacationRequestStatus::approved;
    if (word == QLatin1String("rejected") || word == QLatin1String("denied"))
        return VacationRequestStatus::rejected;
    if (word == QLatin1String("cancelled") || word == QLatin1String("canceled"))
        return VacationRequestStatus::cancelled;
    return std::nullopt;
}

} // namespace

// The words below are lower case and are matched whole, so any tolerance for case or blanks must
// come from `normalizeEnumText`. The value name "specialLeave" written by `toJson` reads back only
// if it is normalised to one of the two special-leave spellings; otherwise `fromJson` would turn
// it into `vacation`.
std::optional<VacationRequestType> vacationRequestTypeFromString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = normalizeEnumText(*text);
    if (word == QLatin1String("vacation") || word == QLatin1String("urlaub"))
        return VacationRequestType::vacation;
    if (word == QLatin1String("specialleave") || word == QLatin1String("special_leave")
        || word == QLatin1String("sonderurlaub"))
        return VacationRequestType::specialLeave;
    if (word == QLatin1String("unpaid") || word == QLatin1String("unpaid_leave")
        || word == QLatin1String("unbezahlt"))
        return VacationRequestType::unpaid;
    if (word == QLatin1String("sick") || word == QLatin1String("sick_leave")
        || word == QLatin1String("illness") || word == QLatin1String("krank")
        || word == QLatin1String("krankmeldung"))
        return VacationRequestType::sick;
    return std::nullopt;
}

QString valueName(VacationRequestType type)
{
    switch (type) {
    case VacationRequestType::vacation:
        return QStringLiteral("vacation");
    case VacationRequestType::specialLeave:
        return QStringLiteral("specialLeave");
    case VacationRequestType::unpaid:
        return QStringLiteral("unpaid");
    case VacationRequestType::sick:
        return QStringLiteral("sick");
    }
    // Reached only by a value outside the enumerators, such as one cast from a number; it gives an
    // empty text.
    return {};
}

QString textForm(VacationRequestType type)
{
    return QStringLiteral("VacationRequestType.") + valueName(type);
}

std::optional<VacationRequestStatus>
vacationRequestStatusFromString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString full = text->trimmed().toLower();
    // "VacationRequestStatus.approved" is cut to "approved". Without a dot, the whole text is
    // tried as one word.
    const qsizetype dot = full.lastIndexOf(QLatin1Char('.'));
    if (auto status = statusFromWord(dot >= 0 ? full.mid(dot + 1) : full))
        return status;
    // A longer status text still counts when one status word stands in it on its own.
    static const QRegularExpression pattern(QStringLiteral(
        "(^|[^a-z])(pending|approved|rejected|denied|cancelled|canceled)([^a-z]|$)"));
    // Handles texts the first attempt misses: "approved.by admin" leaves "by admin" after the dot,
    // but the search over the full text finds "approved". Anything outside a-z counts as a
    // boundary, so "status_approved" matches and "unapproved" does not. The search relies on the
    // text having been lower-cased above.
    const QRegularExpressionMatch match = pattern.match(full);
    // Group 2 is the bare word; groups 1 and 3 hold the neighbouring characters, which
    // `statusFromWord` would not accept.
    if (match.hasMatch())
        return statusFromWord(match.captured(2));
    return std::nullopt;
}

QString valueName(VacationRequestStatus status)
{
    switch (status) {
    case VacationRequestStatus::pending:
        return QStringLiteral("pending");
    case VacationRequestStatus::approved:
        return QStringLiteral("approved");
    case VacationRequestStatus::rejected:
        return QStringLiteral("rejected");
    case VacationRequestStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

// The result can be read back by `vacationRequestStatusFromString`, which takes the word after the
// last dot.
QString textForm(VacationRequestStatus status)
{
    return QStringLiteral("VacationRequestStatus.") + valueName(status);
}

std::optional<VacationRequest> VacationRequest::fromJson(const Json &json)
{
    return readStrictly([&] {
        VacationRequest r;
        r.id = readTextOr(field(json, "id"), QString());
        r.companyId = readTextOr(field(json, "company_id", "id_companies"), QString());
        r.userId = readTextOr(field(json, "user_id", "id_users"), QString());
        r.createdBy = readTextOr(field(json, "created_by"), QString());
        r.startDate = readDateOrEpoch(field(json, "start_date"));
        r.endDate = readDateOrEpoch(field(json, "end_date"));
        // A missing or unknown type does not reject the record but counts as a vacation. The
        // status below is treated the same way and becomes `pending`.
        r.type = vacationRequestTypeFromString(readText(field(json, "type")))
                     .value_or(VacationRequestType::vacation);
        r.reason = strictTextOrNull(field(json, "reason"));
        r.status = vacationRequestStatusFromString(readText(field(json, "status")))
                       .value_or(VacationRequestStatus::pending);
        r.decisionBy = readTrimmedText(field(json, "decision_by"));
        r.decisionAt = readTimestamp(field(json, "decision_at"));
        r.decisionNote = strictTextOrNull(field(json, "decision_note"));
        r.createdAt = readTimestampOrNow(field(json, "created_at"));
        r.updatedAt = readTimestampOrNow(field(json, "updated_at"));
        r.cancellationPending = readLooseFlag(field(json, "cancellation_pending"));
        r.userEmail = strictTextOrNull(field(json, "user_email"));
        r.userFirstname = strictTextOrNull(field(json, "user_firstname"));
        r.userLastname = strictTextOrNull(field(json, "user_lastname"));
        return r;
    });
}

// Synonyms are not preserved: a status read as "denied" is written as "rejected". The ids go out
// under "company_id" and "user_id", whichever of the accepted keys they were read from.
Json VacationRequest::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["company_id"] = jsonText(companyId);
    out["user_id"] = jsonText(userId);
    out["created_by"] = jsonText(createdBy);
    out["start_date"] = jsonText(formatDate(startDate));
    out["end_date"] = jsonText(formatDate(endDate));
    out["type"] = jsonText(valueName(type));
    out["reason"] = record_support::textOrNull(reason);
    out["status"] = jsonText(valueName(status));
    out["decision_by"] = record_support::textOrNull(decisionBy);
    out["decision_at"] = record_support::timestampOrNull(decisionAt);
    out["decision_note"] = record_support::textOrNull(decisionNote);
    out["created_at"] = record_support::timestampJson(createdAt);
    out["updated_at"] = record_support::timestampJson(updatedAt);
    out["cancellation_pending"] = cancellationPending;
    // These three keys are added only when a value is set, unlike "reason" or "decision_note",
    // whose keys are written in every case.
    putIfSet(out, "user_email", userEmail);
    putIfSet(out, "user_firstname", userFirstname);
    putIfSet(out, "user_lastname", userLastname);
    return out;
}

QString VacationRequest::userDisplayName() const
{
    QStringList names;
    // Blank parts are dropped before joining, so " Ada " with no last name gives "Ada" without a
    // trailing blank.
    for (const std::optional<QString> &part : {userFirstname, userLastname}) {
        const QString trimmed = part.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            names.append(trimmed);
    }
    if (!names.isEmpty())
        return names.join(QLatin1Char(' '));
    const QString mail = userEmail.value_or(QString()).trimmed();
    // The id is returned as stored, so the result is empty when the names, the e-mail and the id
    // all are.
    return mail.isEmpty() ? userId : mail;
}

} // namespace mervane_shared
