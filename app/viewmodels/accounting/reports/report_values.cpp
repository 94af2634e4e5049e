/*
 * Reads numbers from JSON values that may hold them as numbers or as text, and writes numbers out
 * as cell text. Both readers take a JSON number directly, match a string against a strict pattern
 * before converting it, and return none for the rest. They differ at the edge of the range: asInt
 * refuses what it cannot hold, while asDouble lets a text become an infinity. The words numberText
 * uses for NaN and the infinities are ones asDouble reads back.
 */
#include "viewmodels/accounting/reports/report_values.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

namespace palvero::reports {

std::optional<double> asDouble(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt; // null, booleans, lists and objects have no number as their text
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    // Group 1 is the sign, 2 "NaN", 3 "Infinity", 4 the digits with any exponent; "1." and ".5"
    // match, "1,5" and "nan" do not.
    static const QRegularExpression number(
        QStringLiteral(R"(^([+-]?)(?:(NaN)|(Infinity)|((?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))$)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    if (match.capturedLength(2) > 0)
        return std::numeric_limits<double>::quiet_NaN();
    const bool negative = match.captured(1) == QLatin1String("-");
    if (match.capturedLength(3) > 0)
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    bool ok = false;
    const double read = text.toDouble(&ok);
    if (ok)
        return read;
    // Beyond the double range: the reading overflows to an infinity, or underflows to zero.
    const QString digits = match.captured(4);
    // Reading at e + 1 stays in range because the pattern demands a digit after the "e": "1e-999"
    // gives 0 and "-1e999" gives minus infinity.
    const qsizetype e = digits.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    const bool tiny = e >= 0 && digits.at(e + 1) == QLatin1Char('-');
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

std::optional<qint64> asInt(const Json &value)
{
    if (value.is_number_integer()) {
        // Without this check an unsigned value such as 2^63 would come out of the signed
        // conversion as a negative number.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.get<qint64>();
    }
    if (value.is_number()) {
        // Cutting gives 2 for 2.9 and -2 for -2.9; the range is checked before the cast, which is
        // undefined for a double that does not fit.
        const double cut = std::trunc(value.get<double>());
        // 2^63 is the first double beyond the range.
        if (!std::isfinite(cut) || std::fabs(cut) >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(cut);
    }
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    static const QRegularExpression whole(QStringLiteral(R"(^([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))$)"));
    const QRegularExpressionMatch match = whole.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const bool hex = match.capturedLength(2) > 0;
    const qulonglong magnitude = hex ? match.captured(2).toULongLong(&ok, 16) : match.captured(3).toULongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    const bool negative = match.captured(1) == QLatin1String("-");
    constexpr qulonglong limit = qulonglong(std::numeric_limits<qint64>::max());
    // The negative side reaches one further: a magnitude of 2^63 passes with a minus sign only.
    if (magnitude > limit + (negative ? 1 : 0))
        return std::nullopt;
    // Negating while still unsigned avoids a signed overflow for 2^63, which has no positive
    // qint64.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

QString numberText(double value, int places)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (std::fabs(value) >= 1e21)
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Rounded from the double's exact binary value, as stored: 1.005 is 1.00499… and gives 1.00.
    return QString::number(value, 'f', places);
}

} // namespace palvero::reports
