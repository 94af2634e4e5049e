#pragma once

// What the invoice PDF prints, worked out from the records before anything is laid out: the
// template's style, the labels of the document's language and the derived texts and totals.

#include "mervane_shared/json.h"
#include "mervane_shared/models/decimal.h"
#include "mervane_shared/models/invoice.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

namespace palvero {

/// A colour text "#rgb", "#rrggbb" or "#rrggbbaa" (alpha last; "#" optional); none otherwise.
std::optional<QColor> _parsePdfColor(const Json &value);
/// A boolean as it is; any other value is true only as "true", "1", "yes", "y" or "on".
bool _parseBool(const Json &value);
/// A finite number, or a text holding one; 1.0 for anything else.
double _parseDouble(const Json &value);
/// Every channel, alpha included, moved towards opaque white by `t` (clamped to 0..1).
QColor _blend(const QColor &colour, double t);

/// The look a document template's style map asks for.
struct InvoicePdfStyle final {
    QColor primary;
    QColor secondary;
    QColor accent;
    QColor headerBackground;
    QColor border;
    /// Opaque; drawn at `kWatermarkOpacity`.
    QColor watermark;
    bool minimalTableBorders = false;
    bool watermarkEnabled = false;
    /// 0.6..1.4
    double watermarkScale = 1.0;

    static constexpr double kWatermarkOpacity = 0.075;

    /// Unreadable values take their defaults; nothing here fails.
    static InvoicePdfStyle fromStyleJson(const Json &style);
};

struct InvoicePdfLabels final {
    QString emailPrefix;
    QString phonePrefix;
    QString number;
    QString issued;
    QString due;
    QString customer;
    QString position;
    QString item;
    QString quantity;
    QString unitPrice;
    QString net;
    QString tax;
    QString total;
    QString defaultTitle;
    QString paymentDetails;
    QString paymentTerms;
    QString daysUnit;
    QString footerTaxId;
    QString footerVatId;

    /// German when the language starts with "de" in any case, English otherwise.
    static InvoicePdfLabels forLanguage(const QString &language);
};

/// Calendar days from issue to due date, clamped to 0..3650; 14 without both dates.
int invoicePdfPaymentTermsDays(const std::optional<QDate> &issued, const std::optional<QDate> &due);
/// "dd.MM.y" with the year unpadded; "-" when absent.
QString invoicePdfDate(const std::optional<QDate> &date);
/// Two decimals with a point, no grouping, in every language; never "-0.00".
QString invoicePdfAmount(const mervane_shared::Decimal &amount);
QString invoicePdfAmount(double amount);

/// The first line of the title that is not blank, trimmed; none when every line is blank.
std::optional<QString> invoicePdfWatermarkLine(const QString &title);
/// The buyer block's lines, trimmed, blank ones dropped; the first is the customer's name.
QStringList invoicePdfCustomerLines(const std::optional<QString> &buyerName);

/// Quantity × net unit price less the discount, unrounded.
mervane_shared::Decimal invoicePdfLineNet(const mervane_shared::InvoiceItem &item);

struct InvoicePdfTotals final {
    mervane_shared::Decimal net;
    mervane_shared::Decimal tax;
    mervane_shared::Decimal gross;
};
/// The stored totals unless all three are zero; then computed from the items, the gross from
/// the rounded net and tax.
InvoicePdfTotals invoicePdfTotals(const mervane_shared::Invoice &invoice);

/// The items ordered by position; items of equal position keep their order.
QList<mervane_shared::InvoiceItem> invoicePdfSortedItems(const QList<mervane_shared::InvoiceItem> &items);

} // namespace palvero
