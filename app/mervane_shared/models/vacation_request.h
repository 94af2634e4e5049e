#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

enum class VacationRequestType { vacation, specialLeave, unpaid, sick };

/// Matches the `normalizeEnumText` form against the English and German wire words; unknown
/// gives none.
std::optional<VacationRequestType> vacationRequestTypeFromString(const std::optional<QString> &text);
QString valueName(VacationRequestType type);
/// "VacationRequestType." followed by the value name.
QString textForm(VacationRequestType type);

enum class VacationRequestStatus { pending, approved, rejected, cancelled };

/// The word after the last "." first; failing that, the leftmost status word that stands
/// between non-letters anywhere in the text ("denied" is `rejected`, "canceled" `cancelled`).
std::optional<VacationRequestStatus>
vacationRequestStatusFromString(const std::optional<QString> &text);
QString valueName(VacationRequestStatus status);
/// "VacationRequestStatus." followed by the value name.
QString textForm(VacationRequestStatus status);

/// One vacation, special-leave, unpaid-leave or sick-note request.
///
/// Read strictly where texts are concerned: a start or end date that is neither blank nor a
/// date, or a "reason", "decision_note" or user name/e-mail that is present but no text,
/// gives none. Everything else falls back to defaults.
struct VacationRequest final {
    QString id;
    QString companyId;
    /// The requesting user.
    QString userId;
    QString createdBy;
    /// 1970-01-01 when missing or blank.
    QDate startDate;
    QDate endDate;
    VacationRequestType type = VacationRequestType::vacation;
    std::optional<QString> reason;
    VacationRequestStatus status = VacationRequestStatus::pending;
    /// Trimmed.
    std::optional<QString> decisionBy;
    std::optional<Timestamp> decisionAt;
    std::optional<QString> decisionNote;
    Timestamp createdAt;
    Timestamp updatedAt;
    /// A cancellation of this approved request waits for a decision.
    bool cancellationPending = false;
    std::optional<QString> userEmail;
    std::optional<QString> userFirstname;
    std::optional<QString> userLastname;

    static std::optional<VacationRequest> fromJson(const Json &json);
    Json toJson() const;

    /// Trimmed first and last name (blank ones left out) joined by a blank; else the trimmed
    /// e-mail; else the user id.
    QString userDisplayName() const;
};

} // namespace mervane_shared
