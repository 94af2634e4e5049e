#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"
#include "mervane_shared/models/vacation_request.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

enum class VacationCancellationStatus { pending, approved, rejected };

/// Normalised by `normalizeEnumText`; "denied" gives `rejected`; unknown (also "cancelled")
/// gives none.
std::optional<VacationCancellationStatus>
vacationCancellationStatusFromString(const std::optional<QString> &text);
QString valueName(VacationCancellationStatus status);
/// "VacationCancellationStatus." followed by the value name.
QString textForm(VacationCancellationStatus status);

/// A request to cancel an approved vacation request, with the request itself.
///
/// Gives none when the nested request fails, when "request" is present but no object, or when
/// "decision_note" is present but no text. An absent request reads as an empty object does.
struct VacationCancellationRequest final {
    QString id;
    QString companyId;
    /// The vacation request to cancel.
    QString requestId;
    QString requestedBy;
    Timestamp requestedAt;
    VacationCancellationStatus status = VacationCancellationStatus::pending;
    /// Trimmed.
    std::optional<QString> decidedBy;
    std::optional<Timestamp> decidedAt;
    std::optional<QString> decisionNote;
    VacationRequest request;

    static std::optional<VacationCancellationRequest> fromJson(const Json &json);
    /// Always all ten keys, none values as null.
    Json toJson() const;
};

} // namespace mervane_shared
