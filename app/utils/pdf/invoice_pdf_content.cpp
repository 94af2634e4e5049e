/*
 * Turns the invoice's records into what the PDF prints: a template's style map becomes colours and
 * switches, and the invoice's dates, title, buyer block, items and amounts become ready texts and
 * totals. The style parsers answer unreadable input with no value or a fallback, and the style
 * builder fills in the defaults. Amounts are worked out in decimal arithmetic and rounded to cents
 * only at the end. The functions share no state, so they can be called in any order.
 */
#include "utils/pdf/invoice_pdf_content.h"

#include "mervane_shared/models/json_readers.h"

#include <algorithm>
#include <cmath>

namespace palvero {

using mervane_shared::Decimal;
using mervane_shared::Invoice;
using mervane_shared::InvoiceItem;

namespace {

std::optional<int> pdfColourHexPair(const QString &text, qsizetype at)
{
    bool ok = false;
    const int value = text.mid(at, 2).toInt(&ok, 16);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Checked before the pairs are converted because `toInt` also takes a sign, so "+f" would
// otherwise pass as 15.
bool isPdfHexText(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    });
}

constexpr int kMaxInvoicePdfTermsDays = 3650;
constexpr int kDefaultInvoicePdfTermsDays = 14;

} // namespace

// The text is brought to six or eight digits and then read in pairs: "#1af" doubles to "11aaff",
// giving 17, 170, 255.
std::optional<QColor> _parsePdfColor(const Json &value)
{
    QString text = mervane_shared::textForm(value).trimmed();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    if (text.size() == 3) {
        if (!isPdfHexText(text))
            return std::nullopt;
        QString doubled;
        for (const QChar c : text)
            doubled.append(c).append(c);
        text = doubled;
    }
    if (text.size() < 6 || !isPdfHexText(text.left(6)))
        return std::nullopt;
    // Stays opaque unless the text is exactly eight digits long.
    int alpha = 255;
    if (text.size() == 8) {
        if (!isPdfHexText(text))
            return std::nullopt;
        alpha = *pdfColourHexPair(text, 6);
    }
    // Dereferencing is sound here because the first six characters are known to be hex digits.
    return QColor(*pdfColourHexPair(text, 0), *pdfColourHexPair(text, 2), *pdfColourHexPair(text, 4), alpha);
}

bool _parseBool(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    const QString text = mervane_shared::textForm(value).trimmed().toLower();
    return text == u"true" || text == u"1" || text == u"yes" || text == u"y" || text == u"on";
}

double _parseDouble(const Json &value)
{
    // As a scale factor 1.0 changes nothing, so a style without a usable number keeps the normal
    // size.
    constexpr double fallback = 1.0;
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? number : fallback;
    }
    const auto parsed = mervane_shared::parseDecimalText(mervane_shared::textForm(value));
    return parsed && std::isfinite(*parsed) ? *parsed : fallback;
}

// A channel moves the given share of its distance to full: 55 of 255 blended by 0.88 becomes 55 +
// 200 × 0.88 = 231.
QColor _blend(const QColor &colour, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const auto mix = [t](float c) { return c + (1 - c) * t; };
    return QColor::fromRgbF(mix(colour.redF()), mix(colour.greenF()), mix(colour.blueF()),
                            mix(colour.alphaF()));
}

// Only three colours are read from the map; the header background, border and watermark are
// derived from them, so a template that changes its secondary colour changes the border and
// watermark too.
InvoicePdfStyle InvoicePdfStyle::fromStyleJson(const Json &style)
{
    const auto key = [&style](std::string_view name) -> const Json & {
        return mervane_shared::field(style, name);
    };
    InvoicePdfStyle s;
    s.primary = _parsePdfColor(key("primary_color")).value_or(QColor(0x37, 0x47, 0x4F));
    s.secondary = _parsePdfColor(key("secondary_color")).value_or(QColor(0x60, 0x7D, 0x8B));
    s.accent = _parsePdfColor(key("accent_color")).value_or(QColor(0x45, 0x5A, 0x64));
    s.minimalTableBorders = _parseBool(key("minimal_table_borders"));
    s.watermarkEnabled = _parseBool(key("watermark_enabled"));
    s.watermarkScale = std::clamp(_parseDouble(key("watermark_scale")), 0.6, 1.4);
    s.headerBackground = _blend(s.primary, 0.88);
    s.border = _blend(s.secondary, 0.4);
    const QColor faded = _blend(s.border, 0.6);
    // The three-argument form drops the alpha and leaves the colour opaque; the transparency comes
    // from the opacity used when painting.
    s.watermark = QColor::fromRgbF(faded.redF(), faded.greenF(), faded.blueF());
    return s;
}

// The lists fill the struct by position and every field is a `QString`, so a label added or moved
// in the struct must change in both lists at the same place; a mix-up still compiles.
InvoicePdfLabels InvoicePdfLabels::forLanguage(const QString &language)
{
    if (language.toLower().startsWith(QLatin1String("de"))) {
        return {QStringLiteral("E-Mail"), QStringLiteral("Telefon"), QStringLiteral("Nr."),
                QStringLiteral("Datum"), QStringLiteral("Fällig"), QStringLiteral("Kunde"),
                QStringLiteral("Pos"), QStringLiteral("Position"), QStringLiteral("Menge"),
                QStringLiteral("Einzelpreis"), QStringLiteral("Netto"), QStringLiteral("MwSt."),
                QStringLiteral("Gesamt"), QStringLiteral("Rechnung"), QStringLiteral("Zahlungsdetails"),
                QStringLiteral("Zahlungsziel"), QStringLiteral(" Tage"), QStringLiteral("Steuernummer: "),
                QStringLiteral("USt-IdNr.: ")};
    }
    return {QStringLiteral("Email"), QStringLiteral("Phone"), QStringLiteral("No"),
            QStringLiteral("Issued"), QStringLiteral("Due"), QStringLiteral("Customer"),
            QStringLiteral("Pos"), QStringLiteral("Item"), QStringLiteral("Qty"),
            QStringLiteral("Unit price"), QStringLiteral("Net"), QStringLiteral("Tax"),
            QStringLiteral("Total"), QStringLiteral("Invoice"), QStringLiteral("Payment details"),
            QStringLiteral("Payment terms"), QStringLiteral(" days"), QStringLiteral("Tax ID: "),
            QStringLiteral("VAT ID: ")};
}

// A due date before the issue date gives 0. The clamp works on the 64-bit count, so the cast to
// int cannot overflow.
int invoicePdfPaymentTermsDays(const std::optional<QDate> &issued, const std::optional<QDate> &due)
{
    if (!issued || !due || !issued->isValid() || !due->isValid())
        return kDefaultInvoicePdfTermsDays;
    // Calendar days: counting hours between local midnights loses one across a clock change.
    return static_cast<int>(std::clamp<qint64>(issued->daysTo(*due), 0, kMaxInvoicePdfTermsDays));
}

// 5 March 2024 prints as "05.03.2024".
QString invoicePdfDate(const std::optional<QDate> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("-");
    return QStringLiteral("%1.%2.%3")
        .arg(date->day(), 2, 10, QLatin1Char('0'))
        .arg(date->month(), 2, 10, QLatin1Char('0'))
        .arg(date->year());
}

QString invoicePdfAmount(const Decimal &amount) { return amount.toFixed(2); }

QString invoicePdfAmount(double amount) { return invoicePdfAmount(Decimal::fromDouble(amount)); }

std::optional<QString> invoicePdfWatermarkLine(const QString &title)
{
    for (const QString &line : title.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

QStringList invoicePdfCustomerLines(const std::optional<QString> &buyerName)
{
    QStringList lines;
    // An absent name becomes an empty text, whose single blank line is dropped, so the result is
    // an empty list.
    for (const QString &line : buyerName.value_or(QString()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// 3 × 19.99 with a 10 percent discount keeps a share of 0.9 and gives 53.973; the caller rounds.
Decimal invoicePdfLineNet(const InvoiceItem &item)
{
    const Decimal keptShare = Decimal(1) - Decimal::fromDouble(item.discountPercent).shiftedRight(2);
    return Decimal::fromDouble(item.quantity) * Decimal::fromDouble(item.unitPriceNet) * keptShare;
}

InvoicePdfTotals invoicePdfTotals(const Invoice &invoice)
{
    // One non-zero stored total is enough for all three to be taken as they are, zeros included.
    if (invoice.totalNet != 0 || invoice.totalTax != 0 || invoice.totalGross != 0) {
        return {Decimal::fromDouble(invoice.totalNet), Decimal::fromDouble(invoice.totalTax),
                Decimal::fromDouble(invoice.totalGross)};
    }
    Decimal net;
    Decimal tax;
    for (const InvoiceItem &item : invoicePdfSortedItems(invoice.items)) {
        const Decimal lineNet = invoicePdfLineNet(item);
        net += lineNet;
        tax += lineNet * Decimal::fromDouble(item.vatRate).shiftedRight(2);
    }
    // Rounding the sum and not the lines keeps small remainders: three lines of 0.333 net give
    // 0.999, so 1.00 and not 0.99. At 19 percent the tax is 0.18981, so 0.19, and the gross 1.19
    // is the sum of the two printed figures.
    const Decimal roundedNet = net.rounded(2);
    const Decimal roundedTax = tax.rounded(2);
    return {roundedNet, roundedTax, (roundedNet + roundedTax).rounded(2)};
}

QList<InvoiceItem> invoicePdfSortedItems(const QList<InvoiceItem> &items)
{
    // Sorting works on a copy, so the invoice keeps its own order.
    QList<InvoiceItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const InvoiceItem &a, const InvoiceItem &b) { return a.position < b.position; });
    return sorted;
}

} // namespace palvero
