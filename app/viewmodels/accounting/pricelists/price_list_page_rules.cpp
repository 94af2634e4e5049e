/*
 * Turns price lists and their items into the texts the page shows, and describes the requests the
 * generic record page makes for them. Number texts share one fixed-point helper, so cells round
 * alike and differ only in decimals and trailing zeros. Functions with wording take the language
 * as an argument and keep no state, which is why a language change only needs them to be called
 * again.
 */
#include "viewmodels/accounting/pricelists/price_list_page_rules.h"

#include "mervane_shared/models/decimal.h"
#include "mervane_shared/models/json_readers.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace palvero {

using mervane_shared::AccountingPriceList;
using mervane_shared::AccountingPriceListItem;

namespace {

// Rounds through the decimal type and falls back to Qt's formatting when the value is out of its
// range, so a cell always gets a text. The sign is restored afterwards: -0.001 at two places
// becomes "0.00" and then "-0.00".
QString priceListFixed(double value, int places)
{
    QString text;
    try {
        text = mervane_shared::Decimal::fromDouble(value).toFixed(places);
    } catch (const mervane_shared::DecimalError &) { // beyond any price a list holds
        return QString::number(value, 'f', places);
    }
    // The decimal type has no negative zero; the table shows the sign of what was stored.
    if (std::signbit(value) && !text.startsWith(u'-'))
        text.prepend(u'-');
    return text;
}

// Missing text and text of blanks alone count the same.
bool priceListBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

RecordPageParams priceListPageParams(RecordLanguage language, std::function<bool()> includeInactive)
{
    RecordPageParams params;
    params.endpoints = {QStringLiteral("accounting/price-lists/list"),   QStringLiteral("price_lists"),
                        QStringLiteral("price_list_id"),                 QStringLiteral("price_list"),
                        QStringLiteral("accounting/price-lists/create"), QStringLiteral("accounting/price-lists/update"),
                        QStringLiteral("accounting/price-lists/delete")};
    params.language = std::move(language);
    // The callback is asked each time the query is built, so a changed filter takes effect at the
    // next load. An empty std::function is tested first, because calling it would throw; it then
    // counts as "false".
    params.listQuery = [includeInactive = std::move(includeInactive)] {
        const bool all = includeInactive && includeInactive();
        return QueryEncoder::Params{
            {QStringLiteral("include_inactive"), all ? QStringLiteral("true") : QStringLiteral("false")}};
    };
    // The order of the lookups has to match PriceListLookup: products at 0, units at 1.
    const QueryEncoder::Params inactiveToo{{QStringLiteral("include_inactive"), QStringLiteral("true")}};
    params.lookups = {{QStringLiteral("accounting/products/list"), QStringLiteral("products"), inactiveToo},
                      {QStringLiteral("accounting/units/list"), QStringLiteral("units"), inactiveToo}};
    params.detail = RecordDetailEndpoints{QStringLiteral("accounting/price-lists/items/list"),
                                          QStringLiteral("items"),
                                          QStringLiteral("price_list_id"),
                                          QStringLiteral("item_id"),
                                          QStringLiteral("item"),
                                          QStringLiteral("accounting/price-lists/items/create"),
                                          QStringLiteral("accounting/price-lists/items/update"),
                                          QStringLiteral("accounting/price-lists/items/delete")};
    params.lookupFailureStops = true;
    params.selectionClearsError = true;
    return params;
}

QString priceListMoneyText(double value)
{
    return priceListFixed(value, 2);
}

QString priceListNumberText(double value)
{
    // Cutting zeros at the end is harmless to whole numbers only because the text always carries
    // three decimals: "10.000" matches from the point and gives "10", "2.500" loses two zeros and
    // gives "2.5". Without the decimals, "10" itself would shrink to "1".
    static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
    QString text = priceListFixed(value, 3);
    const QRegularExpressionMatch match = trailing.match(text);
    if (match.hasMatch())
        text.remove(match.capturedStart(), match.capturedLength());
    return text;
}

// A product item with a blank SKU is shown by its name alone, without the dash. Trimming comes
// before the test for empty text, so a name made of blanks ends as the placeholder too.
QString priceListItemNameCell(const AccountingPriceListItem &item, const RecordLanguage &language)
{
    QString text;
    if (!item.productId) {
        text = item.name.value_or(item.sku.value_or(QString()));
    } else if (!priceListBlank(item.sku)) {
        text = *item.sku + QStringLiteral(" — ") + item.name.value_or(QString());
    } else {
        text = item.name.value_or(QString());
    }
    text = text.trimmed();
    return text.isEmpty() ? language.pick(QStringLiteral("(ohne Namen)"), QStringLiteral("(unnamed)")) : text;
}

// Only the dates that exist are collected and then joined, so a single date has no stray blank
// beside it.
QString priceListItemValidityCell(const AccountingPriceListItem &item)
{
    QStringList parts;
    if (item.validFrom)
        parts.append(mervane_shared::formatDate(*item.validFrom));
    if (item.validTo)
        parts.append(QStringLiteral("→ ") + mervane_shared::formatDate(*item.validTo));
    return parts.join(u' ');
}

QString priceListTileSubtitle(const AccountingPriceList &list, const RecordLanguage &language)
{
    if (list.active)
        return list.currency;
    return list.currency + QStringLiteral(" • ") + language.pick(QStringLiteral("Inaktiv"), QStringLiteral("Inactive"));
}

QString priceListQuoted(const QString &name, const RecordLanguage &language)
{
    return language.isEnglish() ? u'"' + name + u'"' : QStringLiteral("„") + name + QStringLiteral("“");
}

QString priceListDeleteQuestion(const AccountingPriceList &list, const RecordLanguage &language)
{
    const QString name = priceListQuoted(list.name, language);
    return language.pick(name + QStringLiteral(" löschen? Dadurch werden auch die Positionen entfernt."),
                         QStringLiteral("Delete ") + name + QStringLiteral("? This also removes its items."));
}

// A product item is named by its SKU first, so SKU "A-7" with the name "Bolt" asks about "A-7"; a
// free item is named by its name. The general word stands in when the chosen label is missing.
QString priceListItemDeleteQuestion(const AccountingPriceListItem &item, const RecordLanguage &language)
{
    std::optional<QString> label = item.productId ? (item.sku ? item.sku : item.name) : item.name;
    const QString name =
        priceListQuoted(label.value_or(language.pick(QStringLiteral("Position"), QStringLiteral("Item"))), language);
    return language.pick(name + QStringLiteral(" löschen?"), QStringLiteral("Delete ") + name + u'?');
}

} // namespace palvero
