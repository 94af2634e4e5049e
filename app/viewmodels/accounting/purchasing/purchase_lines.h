#pragma once

// The lines of a purchase document: their values and the document totals, computed exactly;
// the line dialog's form; and the texts the editor shows of them.

#include "mervane_shared/models/purchase_document.h"
#include "mervane_shared/models/timestamp.h"
#include "toolkit/number_rule.h"

#include <QtCore/QString>

#include <optional>
#include <variant>

namespace palvero {

class RecordLanguage;

/// The shortest text that reads back as `value`, with ".0" for whole numbers: 19 gives "19.0",
/// 5.5 "5.5". Also the key of a VAT rate in the tax breakdown.
QString shortestNumberText(double value);

/// Line net = quantity × unit price × (1 − discount / 100), the factor held within 0..1; line
/// tax = VAT / 100 × line net; line gross = net + tax. Exact decimals from each value's
/// shortest text, stored as the nearest doubles, never rounded. Throws `DecimalError` for a
/// value that is no finite number or a result out of range.
void recomputePurchaseItem(mervane_shared::PurchaseDocumentItem &item);
/// Recomputes every line, sums the exact line values into the totals (gross as the sum of line
/// grosses) and replaces the tax breakdown: {"<rate>": {"net", "tax"}} in first-seen order.
/// Throws like `recomputePurchaseItem`, leaving the document unchanged.
void recomputePurchaseTotals(mervane_shared::PurchaseDocument &document);

/// Two decimals, halves away from zero, a point, no grouping.
QString purchaseMoneyText(double amount);
/// Year, two-digit month and day as they stand in the value; empty for none.
QString purchaseDateText(const std::optional<mervane_shared::Timestamp> &date);
/// The second line of a line entry: "2.0 Stk × 10.00 · 19% VAT".
QString purchaseLineSubtitle(const mervane_shared::PurchaseDocumentItem &item);

/// The texts of the line dialog, as typed.
struct PurchaseLineForm {
    QString name;
    QString description;
    QString quantity = QStringLiteral("1");
    QString unitPrice = QStringLiteral("0");
    QString discount = QStringLiteral("0");
    QString vatRate = QStringLiteral("19");
    /// The chosen unit code; a line's unit stays chosen even when no active unit has it.
    std::optional<QString> unit;
};

/// The line dialog's number fields: a point as the decimal separator, no exponent, exactly what
/// is typed.
NumberRule purchaseLineNumberRule();

/// The dialog's fields as it opens: the defaults without a line, else the line's values.
PurchaseLineForm purchaseLineFormOf(const mervane_shared::PurchaseDocumentItem *line);

/// The line the dialog closes with, or the error text it shows: "Name ist erforderlich" for a
/// blank name, "Ungültige Zahl" for a number field that is not blank and does not read (a
/// point is the decimal separator). A blank number field takes its default (quantity 1, the
/// others 0). An edited line keeps its id and the fields the dialog does not show.
std::variant<mervane_shared::PurchaseDocumentItem, QString>
purchaseLineFromForm(const PurchaseLineForm &form, const mervane_shared::PurchaseDocumentItem *edited, int position,
                     const RecordLanguage &language);

} // namespace palvero
