/*
 * Turns amounts, dates and loosely typed JSON into the text, numbers and date range the dashboard
 * works with. The helpers keep no state, and the JSON ones answer a missing or null value with an
 * empty text, none or 0.
 */
#include "viewmodels/accounting/dashboard/accounting_dashboard_values.h"

#include "mervane_shared/models/decimal.h"

#include <cmath>

namespace palvero {

QString accountingMoney(double amount)
{
    // The sign is taken before rounding. NaN compares false here and so gets no sign.
    const QString sign = amount < 0 ? QStringLiteral("-") : QString();
    QString digits;
    try {
        digits = mervane_shared::Decimal::fromDouble(std::abs(amount)).toFixed(2);
    } catch (const mervane_shared::DecimalError &) { // NaN, infinity or far beyond any amount
        digits = QString::number(std::abs(amount), 'f', 2);
    }
    return sign + QStringLiteral("€") + digits;
}

QString dashboardTextOf(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString dashboardTextOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it == object.end() ? QString() : dashboardTextOf(*it);
}

std::optional<double> accountingAsDouble(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    if (value.is_number())
        return value.get<double>();
    bool ok = false;
    // A boolean becomes the text "true" or "false", fails to parse and gives none, while the
    // string " 12.5 " gives 12.5.
    const double parsed = dashboardTextOf(value).trimmed().toDouble(&ok);
    return ok ? std::optional(parsed) : std::nullopt;
}

double accountingAmountOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return 0;
    const auto it = object.find(key);
    return it == object.end() ? 0 : accountingAsDouble(*it).value_or(0);
}

std::pair<QDate, QDate> dashboardRange(DashboardRangePreset preset, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    const QDateTime midnight(today, QTime(0, 0));
    switch (preset) {
    case DashboardRangePreset::last30Days:
        // 2'592'000 is 30 × 86'400 seconds, and 7'776'000 below is 90 × 86'400. Across a one-hour
        // autumn change the result is 01:00 on the calendar date, so the start date does not shift
        // there.
        return {midnight.addSecs(-2'592'000).date(), today};
    case DashboardRangePreset::last90Days:
        return {midnight.addSecs(-7'776'000).date(), today};
    case DashboardRangePreset::ytd:
        break;
    }
    return {QDate(today.year(), 1, 1), today};
}

QString dashboardDateText(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace palvero
