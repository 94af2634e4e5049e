#pragma once

// What the invoices and the other sales documents share on the server: the exact totals of a
// document's lines and the label of its customer.

#include "devserver/json.h"

#include <QtCore/QString>

namespace devserver::accounting_store {

/// Line totals, document totals and the breakdown per VAT rate, from the lines' values: each
/// line's net rounded to the cent, each rate's net the sum of its lines and its tax rounded once
/// from that net, the document's net and tax the sums of the rates, its gross net plus tax.
/// Lines get positions 1..n and an id when they have none; 400 for lines that are no objects or
/// values that are no numbers.
void computeTotals(Json &document);

/// The label of a customer document, as lists and documents show it.
QString customerName(const Json &customer);

/// The label of a supplier: its company name, else its first and last name, else "(Supplier)".
QString supplierName(const Json &supplier);

/// The text under `key`; empty when it is missing or no text.
QString textOf(const Json &document, const char *key);

} // namespace devserver::accounting_store
