/*
 * Turns loosely typed JSON values and user-facing date texts into plain Qt values, trying the
 * strictest reading first and falling back step by step. Input that no step can read ends as 0 or
 * as none.
 */
#include "viewmodels/plantrail/plantrail_task_readers.h"

#include "mervane_shared/models/json_readers.h"

#include <cmath>
#include <cstdint>

namespace palvero::plantrail_readers {

qint64 asInt(const Json &value)
{
    if (value.is_number_integer()) {
        // Without this check an unsigned value above INT64_MAX would come out of the signed read
        // as a negative number.
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX))
            return 0;
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        // Truncation comes before the range test, so -1.9 becomes -1. The lower bound, -2^63, is
        // itself allowed, while 2^63 is already one too many.
        const double number = std::trunc(value.get<double>());
        // A cast of a non-finite number, or one outside 64 bits, is undefined.
        if (!std::isfinite(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18)
            return 0;
        return qint64(number);
    }
    if (value.is_null() || value.is_discarded())
        return 0;
    return mervane_shared::parseIntegerText(mervane_shared::textForm(value)).value_or(0);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.size() > 10 && trimmed.at(10) == u' ')
        trimmed[10] = u'T';
    QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!value.isValid())
        value = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        // The length check refuses a readable date with other text behind it.
        if (!date.isValid() || trimmed.size() != 10)
            return std::nullopt;
        value = QDateTime(date, QTime(0, 0), Qt::LocalTime);
    }
    if (value.timeSpec() != Qt::LocalTime)
        return value.toUTC();
    return value;
}

} // namespace palvero::plantrail_readers
