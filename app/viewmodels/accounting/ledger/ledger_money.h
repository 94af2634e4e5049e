#pragma once

// Money as the ledger pages read, round and show it: typed text into an exact decimal, cents
// rounded half away from zero, and the fixed two-decimal form.

#include "mervane_shared/json.h"
#include "mervane_shared/models/decimal.h"

#include <QtCore/QString>

namespace palvero {

/// A typed amount: trimmed, every "," read as ".", then the whole text as plain decimal digits
/// (sign, digits with an optional point, no exponent). Anything else and amounts too large for
/// money give 0.
mervane_shared::Decimal parseMoney(const QString &typed);
/// Whether a typed amount is blank or reads as one (what `parseMoney` takes as typed).
bool moneyReads(const QString &typed);

/// The amount rounded to cents, halves away from zero.
mervane_shared::Decimal toCents(const mervane_shared::Decimal &amount);

/// Two decimals, a point, a leading minus, no grouping: "-1234.50".
QString moneyText(const mervane_shared::Decimal &amount);

/// An amount from a record as the user edits it: a whole number without decimals ("100"), a
/// real number in its shortest form with at least one decimal ("12.5", "100.0").
QString plainAmountText(const Json &amount);

/// A cent amount as a JSON number for a request body.
Json moneyJson(const mervane_shared::Decimal &cents);

} // namespace palvero
