#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace palvero::plantrail_readers {

/// A whole number: integers as they are, other numbers truncated toward zero, texts parsed as
/// integers; anything unreadable (non-finite, beyond 64 bits, "1.5") gives 0.
qint64 asInt(const Json &value);
/// An ISO-8601 date, or date and time ("T" or a blank between); a zone designator gives the
/// instant in UTC, none a local date-time. Unreadable or blank: none.
std::optional<QDateTime> parseDate(const QString &text);

} // namespace palvero::plantrail_readers
