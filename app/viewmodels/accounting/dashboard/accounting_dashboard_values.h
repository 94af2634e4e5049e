#pragma once

// The small value helpers of the accounting dashboard: money text, lenient numbers, the
// reporting range.

#include "mervane_shared/json.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace palvero {

/// "-" for a negative amount, then "€", then the absolute value with two decimals (exact
/// decimal rounding, halves away from zero), a point, no grouping. −0.004 gives "-€0.00".
QString accountingMoney(double amount);

/// None for none or null; a number as it is; any other value's text form parsed as a decimal
/// number (blanks around it allowed), none when that fails.
std::optional<double> accountingAsDouble(const Json &value);
/// `accountingAsDouble` of the key's value, 0 when that gives none.
double accountingAmountOf(const Json &object, const char *key);

/// The value as text: a string as it stands, null or absent as "", a number or boolean as JSON.
QString dashboardTextOf(const Json &value);
/// The key's value as text ("" when the object lacks it).
QString dashboardTextOf(const Json &object, const char *key);

enum class DashboardRangePreset { last30Days, last90Days, ytd };

/// Start and end date of the preset for `now`: the end is today; the last-days presets go back
/// exact seconds from local midnight (so across the spring change the start lies a day earlier
/// than the calendar date), the year-to-date preset starts on 1 January.
std::pair<QDate, QDate> dashboardRange(DashboardRangePreset preset, const QDateTime &now);

/// "yyyy-MM-dd" with a four-digit year.
QString dashboardDateText(const QDate &date);

} // namespace palvero
