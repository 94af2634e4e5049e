#pragma once

#include "mervane_shared/models/accounting_document.h"

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QFont>

class QPainter;
class QWidget;

namespace palvero {

class AppLocalizations;
class EngineContext;
struct ThemeColors;

/// The status text of the sales lists ("Entwurf", "Final", ...).
QString invoiceStatusText(const AppLocalizations &texts, mervane_shared::AccountingDocumentStatus status);

/// The chip's label font: the widget's font (13 px when it has no pixel size) one pixel smaller, not below 11.
QFont invoiceChipFont(const QFont &base);

/// The width every invoice chip of the current language, label size and text scale has: the
/// widest of the six status texts plus 20, at least 90. Measured once per engine and key.
int invoiceChipMinWidth(EngineContext &context, const QFont &font);

/// Paints the invoice status pill centred in `cell`.
void paintInvoiceChip(QPainter &painter, const QRect &cell, mervane_shared::AccountingDocumentStatus status,
                      const QString &text, const QFont &font, int minWidth, const ThemeColors &colors);

/// The pill's colours (fill, border, text) for the status under the theme.
struct ChipColors {
    QColor fill, border, text;
};
ChipColors invoiceChipColors(mervane_shared::AccountingDocumentStatus status, const ThemeColors &colors);

} // namespace palvero
