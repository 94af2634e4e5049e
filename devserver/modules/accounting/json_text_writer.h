#pragma once

// Answers too long to build as a JSON document first (tens of thousands of rows) are written
// straight into their text; these write the values as the JSON library would.

#include "devserver/sql.h"

#include <QtCore/QByteArray>

#include <string_view>

namespace devserver::json_text {

/// `text` as a JSON string, escaped as the JSON library escapes it.
void appendText(QByteArray &out, std::string_view text);
/// A text column as a JSON string, null for SQL NULL.
void appendColumnText(QByteArray &out, const Statement &rows, int column);
/// Whole cents as the ledger writes amounts: a whole number without a fraction, otherwise its
/// shortest decimal form (12.5, 0.05).
void appendAmount(QByteArray &out, qint64 cents);

} // namespace devserver::json_text
