/*
 * Turns an accounting document status into a painted pill, in two looks that share `paintPill`.
 * The invoice look centres a pill of common width in its cell and elides text that does not fit;
 * the document look starts at the left of its cell, is as wide as its text and may carry a
 * padlock. Fonts derive in steps: the widget's font gives the label style, in which the common
 * width is measured, and the label style gives the smaller font the invoice text is painted in.
 * Measured widths stay in a cache held by the engine context.
 */
#include "views/desktop/accounting/invoices/invoice_status_chip.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/theme_roles.h"

#include <QtCore/QHash>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace palvero {

using mervane_shared::AccountingDocumentStatus;

namespace {

// The statuses `invoiceChipMinWidth` measures. One left out here would not count for the common
// width, so a longer text of its own could make its pill wider than the rest.
constexpr AccountingDocumentStatus kStatuses[] = {AccountingDocumentStatus::draft,   AccountingDocumentStatus::finalized,
                                                  AccountingDocumentStatus::sent,    AccountingDocumentStatus::paid,
                                                  AccountingDocumentStatus::overdue, AccountingDocumentStatus::canceled};

/// Widths measured so far, by language, label size and text scale; never cleared.
struct ChipWidthCache {
    QHash<QString, int> widths;
};

// Mixes the channels linearly into an opaque colour, so the fill does not depend on what the cell
// showed before. With opacity 0.08, a channel of 0 over one of 1 gives 0 * 0.08 + 1 * 0.92 = 0.92.
QColor blend(const QColor &over, qreal opacity, const QColor &under)
{
    return QColor::fromRgbF(over.redF() * opacity + under.redF() * (1 - opacity),
                            over.greenF() * opacity + under.greenF() * (1 - opacity),
                            over.blueF() * opacity + under.blueF() * (1 - opacity));
}

QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

QColor statusColor(AccountingDocumentStatus status)
{
    switch (status) {
    case AccountingDocumentStatus::draft:
        return QColor(0xFF455A64);
    case AccountingDocumentStatus::sent:
        return QColor(0xFFEF6C00);
    case AccountingDocumentStatus::paid:
        return QColor(0xFF388E3C);
    case AccountingDocumentStatus::overdue:
        return QColor(0xFFD32F2F);
    case AccountingDocumentStatus::canceled:
        return QColor(0xFFC62828);
    // Has no fixed colour here and yields an invalid one; `invoiceChipColors` answers it from the
    // theme before it asks for a status colour.
    case AccountingDocumentStatus::finalized:
        break;
    }
    return {};
}

// The pill with its one-pixel border and its text centred in `textBox`.
void paintPill(QPainter &painter, const QRectF &pill, const ChipColors &chip, const QFont &font, const QRectF &textBox,
               const QString &text)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(chip.border, 1));
    painter.setBrush(chip.fill);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(font);
    painter.setPen(chip.text);
    painter.drawText(textBox, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace

QString invoiceStatusText(const AppLocalizations &texts, AccountingDocumentStatus status)
{
    return texts.statusValue(mervane_shared::toDbString(status));
}

QFont invoiceChipLabelStyle(const QFont &base)
{
    // Sizes in logical pixels, like the rest of the sales pages' measures.
    QFont font = base;
    // `pixelSize()` is -1 for a font set in points, so such a font takes the 13.
    font.setPixelSize(base.pixelSize() > 0 ? base.pixelSize() : 13);
    return font;
}

QFont invoiceChipFont(const QFont &base)
{
    QFont font = invoiceChipLabelStyle(base);
    // A label style of 13 gives 12; one of 11 stays at 11, since 10 is below the floor.
    font.setPixelSize(std::max(11, font.pixelSize() - 1));
    return font;
}

int invoiceChipMinWidth(EngineContext &context, const QFont &font)
{
    auto &cache = context.engineObject<ChipWidthCache>([] { return new ChipWidthCache; });
    const AppLocalizations &texts = context.localizations();
    // The text scale of this platform is the font's own size; the key keeps the form of three parts.
    const QString key = texts.localeName() + u'|' + QString::number(font.pixelSize()) + QStringLiteral(".0") + QStringLiteral("|1.0");
    // With the locale name "de" and a 13-pixel font the key is "de|13.0|1.0". A change of language
    // or font size therefore misses and measures anew.
    const auto found = cache.widths.constFind(key);
    if (found != cache.widths.constEnd())
        return *found;
    const QFontMetrics metrics(font);
    int widest = 0;
    for (AccountingDocumentStatus status : kStatuses)
        widest = std::max(widest, metrics.horizontalAdvance(invoiceStatusText(texts, status)));
    // Ten pixels of room on both sides of the widest text: 64 gives 84 and is raised to 90, while
    // 85 gives 105.
    const int width = std::max(90, widest + 20);
    cache.widths.insert(key, width);
    return width;
}

ChipColors invoiceChipColors(AccountingDocumentStatus status, const ThemeColors &colors)
{
    if (status == AccountingDocumentStatus::finalized) {
        // Fill and text fall back separately, so a theme that sets just one of the two container
        // colours mixes it with the primary pair.
        const QColor fill = colors.primaryContainer.isValid() ? colors.primaryContainer : colors.primary;
        const QColor text = colors.onPrimaryContainer.isValid() ? colors.onPrimaryContainer : colors.onPrimary;
        return {fill, colors.primary, text};
    }
    const QColor c = statusColor(status);
    const bool canceled = status == AccountingDocumentStatus::canceled;
    // Canceled is tinted more strongly than the other statuses, and a dark theme more strongly
    // than a light one: the fill takes 0.14 instead of 0.08 on light, 0.20 instead of 0.14 on
    // dark.
    const qreal fillOpacity = canceled ? (colors.dark ? 0.20 : 0.14) : (colors.dark ? 0.14 : 0.08);
    const qreal borderOpacity = canceled ? (colors.dark ? 0.55 : 0.45) : (colors.dark ? 0.38 : 0.30);
    return {blend(c, fillOpacity, colors.surface), withAlpha(c, borderOpacity), c};
}

void paintInvoiceChip(QPainter &painter, const QRect &cell, AccountingDocumentStatus status, const QString &text,
                      const QFont &font, int minWidth, const ThemeColors &colors)
{
    const QFontMetrics metrics(font);
    const int height = std::max(20, metrics.height() + 4);
    // The cell's width wins over the minimum. A minimum of 90 in a cell of 70 gives a pill of 70,
    // which leaves about 49 for the text before it is elided.
    const int width = std::min(cell.width(), std::max(minWidth, metrics.horizontalAdvance(text) + 20));
    // The half pixel puts the middle of the one-pixel border on pixel centres, and the reduced
    // size keeps the stroke inside: a width of 90 runs from 0.5 to 89.5, with its outer edge at
    // 90.
    const QRectF pill(cell.x() + (cell.width() - width) / 2.0 + 0.5, cell.y() + (cell.height() - height) / 2.0 + 0.5,
                      width - 1, height - 1);
    const QRect textRect = pill.toRect().adjusted(10, 2, -10, -2);
    paintPill(painter, pill, invoiceChipColors(status, colors), font, textRect,
              metrics.elidedText(text, Qt::ElideRight, textRect.width()));
}

ChipColors documentChipColors(AccountingDocumentStatus status, const ThemeColors &colors)
{
    // Must come before the switch, which leaves `c` invalid for this status.
    if (status == AccountingDocumentStatus::finalized)
        return invoiceChipColors(status, colors);
    QColor c;
    switch (status) {
    case AccountingDocumentStatus::draft:
        c = QColor(0xFF9E9E9E);
        break;
    case AccountingDocumentStatus::sent:
        c = QColor(0xFFFF9800);
        break;
    case AccountingDocumentStatus::paid:
        c = QColor(0xFF4CAF50);
        break;
    case AccountingDocumentStatus::overdue:
        c = QColor(0xFFF44336);
        break;
    case AccountingDocumentStatus::canceled:
        c = withAlpha(Qt::black, 0.54);
        break;
    case AccountingDocumentStatus::finalized:
        break;
    }
    // Fill and border take opacities of their own, whatever the colour's (canceled is translucent).
    return {blend(c, 0.08, colors.surface), withAlpha(c, 0.25), c};
}

int paintDocumentChip(QPainter &painter, const QRect &cell, const QString &statusText, bool locked,
                      const AppLocalizations &texts, const QFont &base, const ThemeColors &colors)
{
    const AccountingDocumentStatus status = mervane_shared::accountingDocumentStatusFromDb(statusText);
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QString text = invoiceStatusText(texts, status);
    const int height = std::max(20, metrics.height() + 4);
    // Eight pixels on both sides, with neither a minimum nor a limit to the cell: a text of 40
    // gives 56. The column has to be wide enough, as nothing is elided here.
    const int width = metrics.horizontalAdvance(text) + 16;
    const QRectF pill(cell.x() + 0.5, cell.y() + (cell.height() - height) / 2.0 + 0.5, width - 1, height - 1);
    paintPill(painter, pill, documentChipColors(status, colors), font, pill, text);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    int used = width;
    if (locked) {
        // A 16-pixel padlock after a 6-pixel gap.
        const QRectF lock(cell.x() + width + 6, cell.y() + (cell.height() - 16) / 2.0, 16, 16);
        painter.setPen(QPen(colors.onSurfaceVariant, 1.6));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock, so
        // this draws the upper half of the ellipse as the shackle above the body.
        painter.drawArc(QRectF(lock.x() + 4, lock.y() + 1, 8, 9), 0, 180 * 16);
        painter.setBrush(colors.onSurfaceVariant);
        painter.drawRoundedRect(QRectF(lock.x() + 2.5, lock.y() + 6.5, 11, 8.5), 1.5, 1.5);
        // Gap and padlock, 6 + 16: after a pill of 56 the answer is 78.
        used += 22;
    }
    painter.restore();
    return used;
}

} // namespace palvero
