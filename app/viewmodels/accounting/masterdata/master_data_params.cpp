/*
 * Turns a page enumerator into what a generic ledger list needs: masterDataEndpoints gives the
 * names used with the server, masterDataParams the layout and switches, masterDataColumns the
 * table. The functions keep no state, and each makes its choice with its own switch over the page.
 * Columns are closures over a record type: the table hands them a row as Json, and they parse it
 * and return a text or a flag. A new page therefore needs a case in the three switches, and its
 * default button has to agree between parameters and columns.
 */
#include "viewmodels/accounting/masterdata/master_data_params.h"

#include "mervane_shared/models/accounting_cost_center.h"
#include "viewmodels/accounting/masterdata/master_data_forms.h"

namespace palvero {

using mervane_shared::AccountingCostCenter;
using mervane_shared::AccountingCurrency;
using mervane_shared::AccountingProduct;
using mervane_shared::AccountingUnit;
using mervane_shared::NumberRange;
using Kind = LedgerColumn::Kind;

namespace master_data_columns {

// QString::fromUtf8 copies the bytes and the closure owns that copy, so the header stays valid
// whatever becomes of `text`.
std::function<QString()> fixed(const char *text)
{
    return [value = QString::fromUtf8(text)] { return value; };
}

// The language is captured by copy, since the columns may outlive the reference passed in. The
// pick happens on each call of the header, not when the column is built. German comes first in the
// arguments, as in pick.
std::function<QString()> both(const RecordLanguage &language, const char *german, const char *english)
{
    return [language, de = QString::fromUtf8(german), en = QString::fromUtf8(english)] {
        return language.pick(de, en);
    };
}

// A row that can't be parsed becomes a default-constructed record, so its cells show that record's
// defaults instead of failing the table. Each cell parses the row anew, so one row with five
// reading columns is parsed five times when they are all drawn.
template <typename Record>
Record readOf(const Json &json)
{
    return Record::fromJson(json).value_or(Record{});
}

// `cell` is a plain function pointer, so only lambdas without captures fit. Callers must also name
// Record explicitly, because it can't be deduced from a lambda.
template <typename Record>
LedgerColumn textColumn(std::function<QString()> header, QString (*cell)(const Record &))
{
    return {std::move(header), Kind::text, [cell](const Json &json) { return cell(readOf<Record>(json)); }};
}

// The third value, the cell text, stays empty here; the fourth reads the flag that the switch
// shows.
template <typename Record>
LedgerColumn activeColumn(std::function<QString()> header)
{
    return {std::move(header), Kind::activeSwitch, {}, [](const Json &json) { return readOf<Record>(json).active; }};
}

// Built like activeColumn, but reads isDefault and has an English header only. It belongs on pages
// for which masterDataParams sets setDefault.
template <typename Record>
LedgerColumn defaultColumn()
{
    return {fixed("Default"), Kind::defaultButton, {}, [](const Json &json) { return readOf<Record>(json).isDefault; }};
}

// Neither a text nor a flag reader is given, as this column shows nothing taken from the record.
LedgerColumn actionsColumn(std::function<QString()> header)
{
    return {std::move(header), Kind::actions};
}

// None and "" both give the dash. The text isn't trimmed, so one made only of spaces is shown as
// it is.
QString dashIfNone(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("—");
}

} // namespace master_data_columns

// The four names are, in order, the hyphenated plural, the underscored plural, the singular and
// the id key, such as "cost-centers", "cost_centers", "cost_center" and "cost_center_id". All are
// strings, so two in the wrong order would still compile.
LedgerListEndpoints masterDataEndpoints(MasterDataPage page)
{
    switch (page) {
    case MasterDataPage::currencies:
        return {QStringLiteral("currencies"), QStringLiteral("currencies"), QStringLiteral("currency"),
                QStringLiteral("currency_id")};
    case MasterDataPage::costCenters:
        return {QStringLiteral("cost-centers"), QStringLiteral("cost_centers"), QStringLiteral("cost_center"),
                QStringLiteral("cost_center_id")};
    case MasterDataPage::costUnits:
        return {QStringLiteral("cost-units"), QStringLiteral("cost_units"), QStringLiteral("cost_unit"),
                QStringLiteral("cost_unit_id")};
    case MasterDataPage::numberRanges:
        return {QStringLiteral("number-ranges"), QStringLiteral("number_ranges"), QStringLiteral("number_range"),
                QStringLiteral("number_range_id")};
    case MasterDataPage::units:
        return {QStringLiteral("units"), QStringLiteral("units"), QStringLiteral("unit"), QStringLiteral("unit_id")};
    case MasterDataPage::products:
        return {QStringLiteral("products"), QStringLiteral("products"), QStringLiteral("product"),
                QStringLiteral("product_id")};
    }
    // Reached only by a value outside the enumerators. The switch has no default case, so a
    // compiler with switch warnings on can point out a page that was added to the enum but not
    // here.
    return {};
}

// Fields that a case doesn't set keep the defaults of LedgerListParams. Only the framed pages set
// a minimum width, and it grows with their columns: 800 for the five of units, 900 for the six of
// currencies, 1100 for the nine of number ranges.
LedgerListParams masterDataParams(MasterDataPage page, RecordLanguage language)
{
    LedgerListParams params;
    params.endpoints = masterDataEndpoints(page);
    switch (page) {
    case MasterDataPage::currencies:
        // The three pages that set this are the three whose columns start with defaultColumn.
        // Change both together, or the button and the setting disagree.
        params.setDefault = true;
        params.layout = LedgerListParams::Layout::framed;
        params.minimumTableWidth = 900;
        break;
    case MasterDataPage::costCenters:
    case MasterDataPage::costUnits:
        params.layout = LedgerListParams::Layout::compactWithoutHeading;
        break;
    case MasterDataPage::numberRanges:
        params.setDefault = true;
        params.layout = LedgerListParams::Layout::framed;
        params.minimumTableWidth = 1100;
        break;
    case MasterDataPage::units:
        params.setDefault = true;
        params.layout = LedgerListParams::Layout::framed;
        params.minimumTableWidth = 800;
        break;
    case MasterDataPage::products:
        params.layout = LedgerListParams::Layout::compact;
        break;
    }
    params.language = std::move(language);
    return params;
}

// The order of the braces is the order on screen. `language` matters only for products, whose
// "SKU" and "Name" are the same in both languages; the other pages use fixed headers.
QList<LedgerColumn> masterDataColumns(MasterDataPage page, const RecordLanguage &language)
{
    using namespace master_data_columns;
    switch (page) {
    case MasterDataPage::currencies:
        // Codes of currencies and units are trimmed for display, while those of cost centers are
        // shown as stored. A currency without a symbol gets an empty cell, not the dash that
        // products use.
        return {defaultColumn<AccountingCurrency>(),
                activeColumn<AccountingCurrency>(fixed("Active")),
                textColumn<AccountingCurrency>(fixed("Code"), [](const AccountingCurrency &c) { return c.code.trimmed(); }),
                textColumn<AccountingCurrency>(fixed("Symbol"),
                                               [](const AccountingCurrency &c) { return c.symbol.value_or(QString()); }),
                textColumn<AccountingCurrency>(fixed("Decimals"),
                                               [](const AccountingCurrency &c) { return QString::number(c.decimals); }),
                actionsColumn(fixed("Actions"))};
    case MasterDataPage::costCenters:
    case MasterDataPage::costUnits:
        // Cost units read and write exactly like cost centers.
        return {textColumn<AccountingCostCenter>(fixed("Code"), [](const AccountingCostCenter &c) { return c.code; }),
                textColumn<AccountingCostCenter>(fixed("Name"), [](const AccountingCostCenter &c) { return c.name; }),
                activeColumn<AccountingCostCenter>(fixed("Active")), actionsColumn(fixed("Actions"))};
    case MasterDataPage::numberRanges:
        // Padding and start value are numbers in the record and become text here, since a text
        // column can return only a QString.
        return {defaultColumn<NumberRange>(),
                activeColumn<NumberRange>(fixed("Active")),
                textColumn<NumberRange>(fixed("Doc Type"), [](const NumberRange &r) { return r.docType; }),
                textColumn<NumberRange>(fixed("Series"), [](const NumberRange &r) { return r.series; }),
                textColumn<NumberRange>(fixed("Reset"), [](const NumberRange &r) { return valueName(r.resetPolicy); }),
                textColumn<NumberRange>(fixed("Format"), [](const NumberRange &r) { return r.format; }),
                textColumn<NumberRange>(fixed("Padding"), [](const NumberRange &r) { return QString::number(r.padding); }),
                textColumn<NumberRange>(fixed("Start"), [](const NumberRange &r) { return QString::number(r.startValue); }),
                actionsColumn(fixed("Actions"))};
    case MasterDataPage::units:
        return {defaultColumn<AccountingUnit>(),
                activeColumn<AccountingUnit>(fixed("Active")),
                textColumn<AccountingUnit>(fixed("Code"), [](const AccountingUnit &u) { return u.code.trimmed(); }),
                textColumn<AccountingUnit>(fixed("Name"), [](const AccountingUnit &u) { return u.name.trimmed(); }),
                actionsColumn(fixed("Actions"))};
    case MasterDataPage::products:
        // SKU and unit code are optional and fall back to the dash; the name is shown unchanged.
        // Price and rate go through the product form's helpers, so their wording is decided there.
        return {textColumn<AccountingProduct>(fixed("SKU"), [](const AccountingProduct &p) { return dashIfNone(p.sku); }),
                textColumn<AccountingProduct>(fixed("Name"), [](const AccountingProduct &p) { return p.name; }),
                textColumn<AccountingProduct>(both(language, "Einheit", "Unit"),
                                              [](const AccountingProduct &p) { return dashIfNone(p.unitCode); }),
                textColumn<AccountingProduct>(both(language, "Nettopreis", "Net price"),
                                              [](const AccountingProduct &p) { return productPriceText(p.unitPriceNet); }),
                textColumn<AccountingProduct>(both(language, "USt %", "VAT %"),
                                              [](const AccountingProduct &p) { return productRateText(p.vatRate); }),
                activeColumn<AccountingProduct>(both(language, "Aktiv", "Active")),
                actionsColumn(both(language, "Aktionen", "Actions"))};
    }
    return {};
}

} // namespace palvero
