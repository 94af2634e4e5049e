/*
 * Turns the typed fields of a line dialog into purchase lines and computes line and document
 * amounts in exact decimals. One number rule serves both directions, from line to form and back,
 * and a line read from a form is recomputed before it is handed out. Single lines and whole
 * documents share one formula, whose results become doubles only when they are stored. The
 * remaining functions format values for display and change nothing.
 */
#include "viewmodels/accounting/purchasing/purchase_lines.h"

#include "mervane_shared/models/decimal.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QList>

#include <array>
#include <charconv>
#include <cmath>

namespace palvero {

using mervane_shared::Decimal;
using mervane_shared::PurchaseDocument;
using mervane_shared::PurchaseDocumentItem;

namespace {

// The unrounded amounts of one line. Totals are summed from these, not from the doubles stored in
// the item.
struct ExactLine {
    Decimal net;
    Decimal tax;
    Decimal gross;
};

// Quantity 3 at 19.99 with 10 % discount and 19 % VAT: the factor is 1 − 0.10 = 0.90, net 59.97 ×
// 0.90 = 53.973, tax 0.19 × 53.973 = 10.25487 and gross 64.22787. Nothing is rounded to cents
// here.
ExactLine exactLineOf(const PurchaseDocumentItem &item)
{
    Decimal factor(1);
    // A discount of 0 or below leaves the factor at 1, so a negative one never raises the price.
    // NaN fails both comparisons and would pass for no discount, hence the separate test for
    // finite values.
    if (item.discountPercent > 100)
        factor = Decimal(0);
    else if (item.discountPercent > 0)
        factor = Decimal(1) - Decimal::fromDouble(item.discountPercent).shiftedRight(2);
    else if (!std::isfinite(item.discountPercent))
        throw mervane_shared::DecimalError("not a finite number");
    const Decimal net = Decimal::fromDouble(item.quantity) * Decimal::fromDouble(item.unitPriceNet) * factor;
    const Decimal tax = Decimal::fromDouble(item.vatRate).shiftedRight(2) * net;
    return {net, tax, net + tax};
}

void store(PurchaseDocumentItem &item, const ExactLine &line)
{
    item.lineNet = line.net.toDouble();
    item.lineTax = line.tax.toDouble();
    item.lineGross = line.gross.toDouble();
}

/// A number field: `fallback` for a blank text, none for one that does not read (1,5 included).
std::optional<double> numberOfField(const QString &text, double fallback)
{
    const NumberReading read = readNumber(text, purchaseLineNumberRule());
    // Blank is told apart from unreadable here: only the first gets the fallback, while the caller
    // sees an empty result for the second and can refuse it.
    if (read.fault == NumberFault::empty)
        return fallback;
    return read.value;
}

} // namespace

// Used both to write a line's numbers into the form and to read them back. Changing it in one
// place only would let the dialog refuse or misread texts it filled in itself.
NumberRule purchaseLineNumberRule()
{
    return NumberRule::shortest().withComma(false);
}

QString shortestNumberText(double value)
{
    // The shortest form of a double takes at most 24 characters, so 64 leave ample room.
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QString text = QString::fromLatin1(buffer.data(), ec == std::errc() ? int(end - buffer.data()) : 0);
    // Adds ".0" only to plain whole numbers: "19" becomes "19.0", while "5.5", a text with an
    // exponent, "inf" and "nan" stay as they are.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

void recomputePurchaseItem(PurchaseDocumentItem &item)
{
    // The amounts are complete before store writes the first one, so an exception from the
    // calculation leaves the item as it was.
    store(item, exactLineOf(item));
}

// Works in two passes: the first computes lines, totals and sums per rate in local variables, the
// second writes them to the document. Keep calculations that may throw in the first pass, or a
// failure would leave some lines new and others old.
void recomputePurchaseTotals(PurchaseDocument &document)
{
    struct RateSums {
        QString key;
        Decimal net;
        Decimal tax;
    };
    QList<ExactLine> lines;
    QList<RateSums> rates;
    Decimal net, tax, gross;
    for (const PurchaseDocumentItem &item : std::as_const(document.items)) {
        const ExactLine line = exactLineOf(item);
        lines.append(line);
        // Adding exact values avoids binary drift: nets of 0.1 and 0.2 give 0.3, whereas adding
        // the doubles would give 0.30000000000000004.
        net += line.net;
        tax += line.tax;
        gross += line.gross;
        const QString key = shortestNumberText(item.vatRate);
        // Lines at 19, 7 and 19 percent end in two entries, "19.0" and "7.0", the first holding
        // the sums of two lines. A list searched by key keeps the rates in the order they first
        // appear.
        auto entry = std::find_if(rates.begin(), rates.end(), [&key](const RateSums &sums) { return sums.key == key; });
        if (entry == rates.end())
            rates.append({key, line.net, line.tax});
        else {
            entry->net += line.net;
            entry->tax += line.tax;
        }
    }
    // Only now that every figure is computed does the document change.
    for (qsizetype i = 0; i < lines.size(); ++i)
        store(document.items[i], lines.at(i));
    Json breakdown = Json::object();
    for (const RateSums &sums : std::as_const(rates))
        breakdown[sums.key.toStdString()] = {{"net", sums.net.toDouble()}, {"tax", sums.tax.toDouble()}};
    document.totalNet = net.toDouble();
    document.totalTax = tax.toDouble();
    document.totalGross = gross.toDouble();
    document.taxBreakdown = std::move(breakdown);
}

QString purchaseMoneyText(double amount)
{
    try {
        return Decimal::fromDouble(amount).toFixed(2);
    } catch (const mervane_shared::DecimalError &) { // a figure with no decimal form is shown as it is
        return QString::number(amount);
    }
}

QString purchaseDateText(const std::optional<mervane_shared::Timestamp> &date)
{
    if (!date || !date->isValid())
        return QString();
    const QDate day = date->date();
    // Month and day are padded to two digits so that the fifth of March reads "03-05".
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString purchaseLineSubtitle(const PurchaseDocumentItem &item)
{
    QString vat;
    try {
        vat = Decimal::fromDouble(item.vatRate).toFixed(0);
    } catch (const mervane_shared::DecimalError &) { // no decimal form: shown as it is
        vat = QString::number(item.vatRate);
    }
    return shortestNumberText(item.quantity) + u' ' + item.unit.value_or(QString()) + QStringLiteral(" × ") +
           purchaseMoneyText(item.unitPriceNet) + QStringLiteral(" · ") + vat + QStringLiteral("% VAT");
}

PurchaseLineForm purchaseLineFormOf(const PurchaseDocumentItem *line)
{
    PurchaseLineForm form;
    // Without a line the defaults declared in the form stand, among them quantity 1 and VAT 19.
    if (!line)
        return form;
    form.name = line->name;
    form.description = line->description.value_or(QString());
    form.quantity = numberText(line->quantity, purchaseLineNumberRule());
    form.unitPrice = numberText(line->unitPriceNet, purchaseLineNumberRule());
    form.discount = numberText(line->discountPercent, purchaseLineNumberRule());
    form.vatRate = numberText(line->vatRate, purchaseLineNumberRule());
    form.unit = line->unit;
    return form;
}

std::variant<PurchaseDocumentItem, QString> purchaseLineFromForm(const PurchaseLineForm &form,
                                                                 const PurchaseDocumentItem *edited, int position,
                                                                 const RecordLanguage &language)
{
    const QString name = form.name.trimmed();
    if (name.isEmpty())
        return language.pick(QStringLiteral("Name ist erforderlich"), QStringLiteral("Name is required"));
    // These fallbacks apply to fields that were emptied. They differ from the opening defaults for
    // VAT: a new form starts at 19, but a cleared field means 0.
    const std::optional<double> quantity = numberOfField(form.quantity, 1);
    const std::optional<double> price = numberOfField(form.unitPrice, 0);
    const std::optional<double> discount = numberOfField(form.discount, 0);
    const std::optional<double> vat = numberOfField(form.vatRate, 0);
    const QString invalid = language.pick(QStringLiteral("Ungültige Zahl"), QStringLiteral("Invalid number"));
    // A typed number is taken as it stands or named as wrong, never swapped for the default.
    if (!quantity || !price || !discount || !vat)
        return invalid;

    // Starting from the edited line keeps its product, account, cost center and cost unit.
    PurchaseDocumentItem line = edited ? *edited : PurchaseDocumentItem{};
    // The caller's position also replaces the one copied from an edited line.
    line.position = position;
    line.name = name;
    const QString description = form.description.trimmed();
    line.description = description.isEmpty() ? std::nullopt : std::optional(description);
    line.unit = form.unit;
    line.quantity = *quantity;
    line.unitPriceNet = *price;
    line.discountPercent = *discount;
    line.vatRate = *vat;
    try {
        // Must follow the assignments above: a copied line still carries the amounts of its old
        // quantity, price, discount and rate.
        recomputePurchaseItem(line);
    } catch (const mervane_shared::DecimalError &) { // far beyond any amount: refused like a bad number
        return invalid;
    }
    return line;
}

} // namespace palvero
