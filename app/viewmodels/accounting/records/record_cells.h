#pragma once

// The cell texts every accounting record table shares.

#include "mervane_shared/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace palvero {

/// "—": what a cell shows for nothing.
QString emptyCell();
/// The value's text form, trimmed; "—" when absent, null or blank.
QString textCell(const Json &value);
/// The text before "T" of an ISO-8601 value. A value with a UTC offset shows its UTC day; one
/// without a zone (or with "Z") shows the day as written.
QString dateCell(const Json &value);
/// A number as received: 12, 12.5, and 12.0 for an integral value sent as a decimal.
QString numberCell(const Json &value);
/// A number with `places` decimals, its shortest decimal text rounded half away from zero
/// (2.675 gives 2.68, which the binary double would print as 2.67).
QString fixedCell(const Json &value, int places);
/// The name shown for a payment account id: "—" for none, else the display name of the first
/// account of `accounts` with that id, else the id itself.
QString accountNameCell(const QList<Json> &accounts, const Json &id);
/// `object[key]`, or null when it is no object or lacks the key.
const Json &field(const Json &object, const char *key);

} // namespace palvero
