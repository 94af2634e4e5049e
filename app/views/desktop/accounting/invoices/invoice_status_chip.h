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

/// The chips' label style: the widget's font, 13 px when it has no pixel size.
QFont invoiceChipLabelStyle(const QFont &base);
/// The chip's text font: the label style one pixel smaller, not below 11.
QFont invoiceChipFont(const QFont &base);

/// The width every invoice chip of the current language, label size and text scale has: the
/// widest of the six status texts in the label style `font` plus 20, at least 90. Measured once
/// per engine and key.
int invoiceChipMinWidth(EngineContext &context, const QFont &font);

/// Paints the invoice status pill centred in `cell`.
void paintInvoiceChip(QPainter &painter, const QRect &cell, mervane_shared::AccountingDocumentStatus status,
                      const QString &text, const QFont &font, int minWidth, const ThemeColors &colors);

/// The pill's colours (fill, border, text) for the status under the theme.
struct ChipColors {
    QColor fill, border, text;
};
ChipColors invoiceChipColors(mervane_shared::AccountingDocumentStatus status, const ThemeColors &colors);

/// The sales document list's chip: the row's status text read leniently (anything unknown is a
/// draft), its own colours, as wide as its text, with a lock after it for a locked row.
ChipColors documentChipColors(mervane_shared::AccountingDocumentStatus status, const ThemeColors &colors);
/// Paints that chip at the start of `cell`; answers the width it took.
int paintDocumentChip(QPainter &painter, const QRect &cell, const QString &statusText, bool locked,
                      const AppLocalizations &texts, const QFont &base, const ThemeColors &colors);

} // namespace palvero
