/*
 * Turns plain values into other plain values for the template form, its list and its preview; the
 * only thing kept between calls is the palette, built once on first use. Colour text is parsed
 * into a QColor and written back through argb32Of, so both directions agree on 8-bit components.
 * The sample invoice resolves the draft's language first, then picks its German or English wording
 * by it, takes the texts from the draft and sums fixed lines for the amounts. The panel geometry
 * and the wheel step clamp to the same zoom limits, so a zoom from the wheel is drawn as it is.
 */
#include "viewmodels/accounting/templates/document_template_rules.h"

#include "mervane_shared/models/decimal.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace palvero {

using mervane_shared::Decimal;
using mervane_shared::DocumentTemplate;
using mervane_shared::Invoice;
using mervane_shared::InvoiceItem;

namespace {

// Keeps a stored value visible in the field even when it is not one of the fixed choices. The
// comparison is exact after trimming, so "EN-us" becomes a custom choice next to "en-US".
QList<TemplateFieldChoice> withCustomChoice(QList<TemplateFieldChoice> choices, const QString &current)
{
    const QString value = current.trimmed();
    // A blank value needs no entry of its own: both callers list a choice with an empty value
    // first.
    if (value.isEmpty())
        return choices;
    const bool known = std::any_of(choices.cbegin(), choices.cend(),
                                   [&value](const TemplateFieldChoice &choice) { return choice.value == value; });
    if (!known)
        choices.append({value, QStringLiteral("Custom: ") + value});
    return choices;
}

QString templateTextOf(const std::optional<QString> &text) { return text.value_or(QString()); }

} // namespace

QList<TemplateFieldChoice> docTypeChoices(const QString &current)
{
    return withCustomChoice({{QString(), QStringLiteral("Any (all document types)")},
                       {QStringLiteral("invoice"), QStringLiteral("Invoice")},
                       {QStringLiteral("offer"), QStringLiteral("Offer")},
                       {QStringLiteral("credit_note"), QStringLiteral("Credit note")},
                       {QStringLiteral("storno"), QStringLiteral("Storno")}},
                      current);
}

QList<TemplateFieldChoice> languageChoices(const QString &current)
{
    return withCustomChoice({{QString(), QStringLiteral("Auto (use app/default language)")},
                       {QStringLiteral("de-DE"), QStringLiteral("Deutsch (de-DE)")},
                       {QStringLiteral("en-US"), QStringLiteral("English (US) (en-US)")},
                       {QStringLiteral("en-GB"), QStringLiteral("English (UK) (en-GB)")}},
                      current);
}

std::optional<QColor> _tryParseHexColor(const QString &text)
{
    QString hex = text.trimmed();
    if (hex.isEmpty())
        return std::nullopt;
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    // Each digit of the short form is doubled: "#1af" becomes "11aaff", and the next step makes it
    // "FF11aaff".
    if (hex.size() == 3) {
        QString doubled;
        for (const QChar c : hex)
            doubled.append(c).append(c);
        hex = doubled;
    }
    // Six digits carry no alpha, so an opaque one goes in front, where fromRgba expects it.
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    if (hex.size() != 8)
        return std::nullopt;
    // The digits are checked one by one because toUInt in base 16 also takes a "0x" prefix:
    // "0x123456" has eight characters and would otherwise pass as a colour.
    for (const QChar c : hex) {
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return std::nullopt;
    }
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    // isDigit is true for decimal digits of other scripts too, so the conversion's own verdict is
    // still needed.
    if (!ok)
        return std::nullopt;
    // fromRgba keeps the alpha byte; fromRgb would make every colour opaque.
    return QColor::fromRgba(value);
}

// Converts to RGB first, as the colour may be held in another model such as HSV. Each component is
// scaled and rounded, not cut off: 0.5 gives 127.5 and so 128 (0x80). The mask keeps a component
// inside its own byte.
quint32 argb32Of(const QColor &colour)
{
    const auto to8 = [](float component) { return quint32(std::lround(double(component) * 255.0)) & 0xFFu; };
    const QColor rgb = colour.toRgb();
    return (to8(rgb.alphaF()) << 24) | (to8(rgb.redF()) << 16) | (to8(rgb.greenF()) << 8) | to8(rgb.blueF());
}

QString _colorToHexRgb(const QColor &colour)
{
    // The padding to eight digits matters, since the next line cuts off exactly two for alpha:
    // 0x00ABCDEF must read "00ABCDEF" to give "#ABCDEF"; unpadded it would lose "AB".
    const QString argb = QStringLiteral("%1").arg(argb32Of(colour), 8, 16, QLatin1Char('0')).toUpper();
    return QLatin1Char('#') + argb.mid(2);
}

const QList<QColor> &templatePaletteColours()
{
    // The lambda runs once, on the first call; later calls return a reference to the same list,
    // which lives until the program ends.
    static const QList<QColor> colours = [] {
        // Hue by hue (red … blue grey), shades 50, 100, 200 … 900.
        static constexpr quint32 kShades[18][10] = {
            {0xFFEBEE, 0xFFCDD2, 0xEF9A9A, 0xE57373, 0xEF5350, 0xF44336, 0xE53935, 0xD32F2F, 0xC62828, 0xB71C1C},
            {0xFCE4EC, 0xF8BBD0, 0xF48FB1, 0xF06292, 0xEC407A, 0xE91E63, 0xD81B60, 0xC2185B, 0xAD1457, 0x880E4F},
            {0xF3E5F5, 0xE1BEE7, 0xCE93D8, 0xBA68C8, 0xAB47BC, 0x9C27B0, 0x8E24AA, 0x7B1FA2, 0x6A1B9A, 0x4A148C},
            {0xEDE7F6, 0xD1C4E9, 0xB39DDB, 0x9575CD, 0x7E57C2, 0x673AB7, 0x5E35B1, 0x512DA8, 0x4527A0, 0x311B92},
            {0xE8EAF6, 0xC5CAE9, 0x9FA8DA, 0x7986CB, 0x5C6BC0, 0x3F51B5, 0x3949AB, 0x303F9F, 0x283593, 0x1A237E},
            {0xE3F2FD, 0xBBDEFB, 0x90CAF9, 0x64B5F6, 0x42A5F5, 0x2196F3, 0x1E88E5, 0x1976D2, 0x1565C0, 0x0D47A1},
            {0xE1F5FE, 0xB3E5FC, 0x81D4FA, 0x4FC3F7, 0x29B6F6, 0x03A9F4, 0x039BE5, 0x0288D1, 0x0277BD, 0x01579B},
            {0xE0F7FA, 0xB2EBF2, 0x80DEEA, 0x4DD0E1, 0x26C6DA, 0x00BCD4, 0x00ACC1, 0x0097A7, 0x00838F, 0x006064},
            {0xE0F2F1, 0xB2DFDB, 0x80CBC4, 0x4DB6AC, 0x26A69A, 0x009688, 0x00897B, 0x00796B, 0x00695C, 0x004D40},
            {0xE8F5E9, 0xC8E6C9, 0xA5D6A7, 0x81C784, 0x66BB6A, 0x4CAF50, 0x43A047, 0x388E3C, 0x2E7D32, 0x1B5E20},
            {0xF1F8E9, 0xDCEDC8, 0xC5E1A5, 0xAED581, 0x9CCC65, 0x8BC34A, 0x7CB342, 0x689F38, 0x558B2F, 0x33691E},
            {0xF9FBE7, 0xF0F4C3, 0xE6EE9C, 0xDCE775, 0xD4E157, 0xCDDC39, 0xC0CA33, 0xAFB42B, 0x9E9D24, 0x827717},
            {0xFFFDE7, 0xFFF9C4, 0xFFF59D, 0xFFF176, 0xFFEE58, 0xFFEB3B, 0xFDD835, 0xFBC02D, 0xF9A825, 0xF57F17},
            {0xFFF8E1, 0xFFECB3, 0xFFE082, 0xFFD54F, 0xFFCA28, 0xFFC107, 0xFFB300, 0xFFA000, 0xFF8F00, 0xFF6F00},
            {0xFFF3E0, 0xFFE0B2, 0xFFCC80, 0xFFB74D, 0xFFA726, 0xFF9800, 0xFB8C00, 0xF57C00, 0xEF6C00, 0xE65100},
            {0xFBE9E7, 0xFFCCBC, 0xFFAB91, 0xFF8A65, 0xFF7043, 0xFF5722, 0xF4511E, 0xE64A19, 0xD84315, 0xBF360C},
            {0xEFEBE9, 0xD7CCC8, 0xBCAAA4, 0xA1887F, 0x8D6E63, 0x795548, 0x6D4C41, 0x5D4037, 0x4E342E, 0x3E2723},
            {0xECEFF1, 0xCFD8DC, 0xB0BEC5, 0x90A4AE, 0x78909C, 0x607D8B, 0x546E7A, 0x455A64, 0x37474F, 0x263238},
        };
        QList<QColor> list;
        // Flattens the table row by row, so a shade sits at hue × 10 + shade: the sixth shade of
        // the second hue is at index 15. With black and white after the 180 shades, the list has
        // 182 entries.
        for (const auto &hue : kShades) {
            // The table holds 24-bit values; the OR adds the opaque alpha byte, so 0xF44336
            // becomes 0xFFF44336.
            for (const quint32 rgb : hue)
                list.append(QColor::fromRgb(0xFF000000u | rgb));
        }
        list.append(QColor::fromRgb(0xFF000000u));
        list.append(QColor::fromRgb(0xFFFFFFFFu));
        return list;
    }();
    return colours;
}

QString templateSearchKey(const DocumentTemplate &entry)
{
    // Missing texts stay in the list as empty parts, so each leaves its separator behind: a name
    // "A" without a title and with subject "B" starts the key as "a  b", with two blanks.
    const QStringList parts{entry.name,
                            templateTextOf(entry.title),
                            templateTextOf(entry.subject),
                            templateTextOf(entry.headerText),
                            templateTextOf(entry.footerText),
                            templateTextOf(entry.docType),
                            templateTextOf(entry.language),
                            entry.isDefault ? QStringLiteral("default") : QString(),
                            entry.active ? QString() : QStringLiteral("inactive")};
    return parts.join(QLatin1Char(' ')).toLower();
}

QList<DocumentTemplate> filterTemplatesForSearch(const QList<DocumentTemplate> &templates, const QString &search)
{
    // The key is lower-cased as well, which makes the match case-insensitive. The query is looked
    // for as one piece of text, blanks inside it included, not word by word.
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return templates;
    QList<DocumentTemplate> found;
    for (const DocumentTemplate &entry : templates) {
        if (templateSearchKey(entry).contains(query))
            found.append(entry);
    }
    return found;
}

// Example: for "Offer" with "Copy of Offer" and "Copy of Offer (2)" taken, the result is "Copy of
// Offer (3)". Copying a copy stacks the prefix: "Copy of Offer" gives "Copy of Copy of Offer".
QString makeDuplicateName(const QString &name, const QList<DocumentTemplate> &taken)
{
    QString base = name.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Template");
    QSet<QString> names;
    for (const DocumentTemplate &entry : taken)
        names.insert(entry.name.trimmed());
    const QString first = QStringLiteral("Copy of ") + base;
    if (!names.contains(first))
        return first;
    // Needs no upper bound: the taken names are finite, so some number is free. Gaps are filled,
    // as the count starts at 2 each time.
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(first).arg(n);
        if (!names.contains(candidate))
            return candidate;
    }
}

QString sampleLanguageOf(const DocumentTemplate &draft)
{
    const QString language = templateTextOf(draft.language).trimmed();
    return language.isEmpty() ? QStringLiteral("de-DE") : language;
}

// A prefix test, so "de", "de-AT" and "DE-ch" all count. Leading blanks are not removed here;
// sampleLanguageOf has done that for the sample invoice.
bool isGermanLanguage(const QString &language)
{
    return language.toLower().startsWith(QLatin1String("de"));
}

Invoice _sampleInvoiceForTemplate(const DocumentTemplate &draft, QDate today)
{
    const QString language = sampleLanguageOf(draft);
    const bool german = isGermanLanguage(language);
    Invoice invoice;
    invoice.number = QStringLiteral("INV-%1-0001").arg(today.year(), 4, 10, QLatin1Char('0'));
    invoice.buyerName = german ? QStringLiteral("Musterkunde GmbH\nMusterstraße 12\n12345 Musterstadt")
                               : QStringLiteral("Sample Customer LLC\n123 Sample Street\n12345 Sample City");
    invoice.currency = QStringLiteral("EUR");
    invoice.language = language;
    invoice.issuedDate = today;
    // Calendar days: 14 × 24 h would fall a day short across the autumn clock change.
    invoice.dueDate = today.addDays(14);
    // A title that is present wins even when it is empty, so a title cleared in the form shows as
    // cleared. Only an absent one gets the sample word.
    invoice.title = draft.title ? draft.title : std::optional(german ? QStringLiteral("Rechnung") : QStringLiteral("Invoice"));
    const QString subject = templateTextOf(draft.subject).trimmed();
    if (!subject.isEmpty())
        invoice.subject = subject;
    // Intro and outro stand in only where the header or footer is absent; an empty header text
    // still hides the intro.
    invoice.headerText = draft.headerText ? draft.headerText : draft.introText;
    invoice.footerText = draft.footerText ? draft.footerText : draft.outroText;

    struct Line {
        const char16_t *nameDe;
        const char16_t *nameEn;
        const char16_t *descriptionDe;
        const char16_t *descriptionEn;
        qint64 quantity;
        qint64 unitPrice;
    };
    // The lines come to 760, 1320 and 120: net 2200, tax at 19 % 418, gross 2618.
    static constexpr Line kLines[] = {
        {u"Beratung", u"Consulting", u"Projekt-Workshop (Beispiel)", u"Project workshop (sample)", 8, 95},
        {u"Entwicklung", u"Development", u"Implementierung (Beispiel)", u"Implementation (sample)", 12, 110},
        {u"Support", u"Support", u"Pauschale (Beispiel)", u"Flat fee (sample)", 1, 120},
    };
    Decimal net;
    Decimal tax;
    qint64 position = 0;
    for (const Line &line : kLines) {
        InvoiceItem item;
        item.position = ++position;
        item.name = QString::fromUtf16(german ? line.nameDe : line.nameEn);
        item.description = QString::fromUtf16(german ? line.descriptionDe : line.descriptionEn);
        item.quantity = double(line.quantity);
        item.unitPriceNet = double(line.unitPrice);
        item.discountPercent = 0;
        item.vatRate = 19;
        // Sums are kept in Decimal and turned into double only at the end, so no binary rounding
        // builds up over the lines. First line: 8 × 95 = 760, and 760 × 19 shifted by two places
        // is a tax of 144.40.
        const Decimal lineNet = Decimal(line.quantity) * Decimal(line.unitPrice);
        net += lineNet;
        tax += (lineNet * Decimal(19)).shiftedRight(2);
        invoice.items.append(item);
    }
    invoice.totalNet = net.toFixed(6).toDouble();
    invoice.totalTax = tax.toFixed(6).toDouble();
    invoice.totalGross = (net + tax).toFixed(6).toDouble();
    return invoice;
}

// Expects the language already resolved, as in the sample invoice: a blank one is not German here
// and gives the English text, while sampleLanguageOf turns blank into "de-DE".
QString samplePaymentText(const QString &invoiceLanguage)
{
    if (isGermanLanguage(invoiceLanguage)) {
        return QStringLiteral("Zahlung per Überweisung (Beispiel)\n"
                              "IBAN: DE89 3704 0044 0532 0130 00\n"
                              "BIC: COBADEFFXXX\n"
                              "Bank: Musterbank\n"
                              "Kontoinhaber: Musterfirma GmbH\n"
                              "Verwendungszweck: Rechnungsnummer");
    }
    return QStringLiteral("Payment by bank transfer (sample)\n"
                          "IBAN: DE89 3704 0044 0532 0130 00\n"
                          "BIC: COBADEFFXXX\n"
                          "Bank: Example Bank\n"
                          "Account holder: Example Company Ltd\n"
                          "Reference: invoice number");
}

PreviewGeometry previewGeometry(double width, double height, double zoom)
{
    PreviewGeometry g;
    // An infinite or NaN measure, such as the width of an unbounded layout, falls back to the
    // maximum.
    g.panelWidth = std::isfinite(width) ? std::min(width, kPreviewMaxPanelWidth) : kPreviewMaxPanelWidth;
    g.panelHeight = std::isfinite(height) ? std::min(height, kPreviewMaxPanelHeight) : kPreviewMaxPanelHeight;
    // The page leaves 24 pixels beside it but does not get narrower than 320: a 760 panel has a
    // base page of 736, a 300 panel one of 320.
    g.basePageWidth = std::max(g.panelWidth - 24, 320.0);
    g.pageWidth = g.basePageWidth * std::clamp(zoom, kPreviewMinZoom, kPreviewMaxZoom);
    // The content can be wider than the panel, and then has to scroll: a 760 panel at zoom 3 has a
    // page of 2208 and content of 2232. It is not narrower than the panel.
    g.contentWidth = std::max(g.panelWidth, 24 + g.pageWidth);
    return g;
}

std::optional<double> zoomAfterWheel(double zoom, double dy)
{
    // The exponential makes equal steps up and down cancel out, apart from the clamping. A step of
    // 120 down multiplies by exp(-0.1): zoom 1.0 becomes about 0.905.
    const double next = std::clamp(zoom * std::exp(-dy / 1200.0), kPreviewMinZoom, kPreviewMaxZoom);
    // Covers wheel steps against a limit as well: at 3.0 a step up is clamped back to 3.0, so
    // callers get none and need not redraw.
    if (std::abs(next - zoom) < 0.001)
        return std::nullopt;
    return next;
}

QString percentText(double value)
{
    // Rounded to the nearest whole percent: 0.905 × 100 style values lose their fraction, and 1.25
    // gives "125%".
    return QString::number(std::lround(value * 100)) + QLatin1Char('%');
}

} // namespace palvero
