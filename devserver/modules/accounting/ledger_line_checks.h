#pragma once

// What the ledger's journal entries and its opening balances check alike on a line.

#include "devserver/json.h"

#include <QtCore/QString>

namespace devserver {

class Store;

namespace accounting_ledger {

/// Whole cents of a line's money number (absent or null: 0); 400 unless it is a finite,
/// non-negative number with at most two decimals.
qint64 ledgerLineCents(const Json &line, const char *key);
/// Cents as the JSON number the ledger answers: whole amounts as integers.
Json ledgerLineAmount(qint64 cents);
/// Whether the company's chart of accounts has the number.
bool ledgerAccountExists(Store &store, const QString &companyId, const QString &accountNo);

} // namespace accounting_ledger

} // namespace devserver
