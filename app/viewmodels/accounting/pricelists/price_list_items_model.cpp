/*
 * Presents the detail records of a RecordPageController as a table that parses and formats its
 * rows on demand. Each controller reset empties the cache and sizes it to the new record count,
 * between this model's own begin and end of reset. After that, data() and item() both go through
 * row(), which fills a cache slot on first use and answers from it until the next rebuild.
 */
#include "viewmodels/accounting/pricelists/price_list_items_model.h"

#include "viewmodels/accounting/pricelists/price_list_page_rules.h"
#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

using mervane_shared::AccountingPriceListItem;

PriceListItemsModel::PriceListItemsModel(RecordPageController &page, RecordLanguage language, QObject *parent)
    : QAbstractTableModel(parent), _page(page), _language(std::move(language))
{
    connect(&_page, &RecordPageController::detailsAboutToReset, this, [this] { beginResetModel(); });
    connect(&_page, &RecordPageController::detailsReset, this, [this] {
        rebuild();
        endResetModel();
    });
    rebuild();
}

void PriceListItemsModel::rebuild()
{
    // Clearing first matters: resize() alone would keep filled slots, and rows of the previous
    // list would show up again.
    _cache.clear();
    _rows = int(_page.details().size());
    _cache.resize(_rows);
}

const PriceListItemsModel::Row &PriceListItemsModel::row(int index) const
{
    // A record that cannot be read becomes a default item, so table rows and controller details
    // keep the same indexes.
    std::optional<Row> &cached = _cache[index];
    if (!cached) {
        AccountingPriceListItem item =
            AccountingPriceListItem::fromJson(_page.details().at(index)).value_or(AccountingPriceListItem{});
        QStringList cells{priceListItemNameCell(item, _language), item.unitCode.value_or(QString()),
                          priceListNumberText(item.minQuantity), priceListMoneyText(item.unitPriceNet),
                          item.vatRate ? priceListNumberText(*item.vatRate) + u'%' : QString(),
                          priceListItemValidityCell(item)};
        cached = Row{std::move(item), std::move(cells)};
    }
    return *cached;
}

// The reference points into the cache and ends with the next rebuild(); the index is not checked
// here.
const AccountingPriceListItem &PriceListItemsModel::item(int index) const
{
    return row(index).item;
}

void PriceListItemsModel::retranslate()
{
    beginResetModel();
    rebuild();
    endResetModel();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kActionsColumn);
}

int PriceListItemsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _rows;
}

int PriceListItemsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kActionsColumn + 1;
}

QVariant PriceListItemsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // The actions column must leave here: cells holds six texts, 0 to 5, so at(6) would be out of
    // range.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || index.column() == kActionsColumn)
        return {};
    return row(index.row()).cells.at(index.column());
}

QVariant PriceListItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > kActionsColumn)
        return {};
    static const char *const german[] = {"Produkt / Name", "Einheit", "Min. Menge", "Netto", "USt %", "Gültig", "Aktionen"};
    static const char *const english[] = {"Product / Name", "Unit", "Min qty", "Net", "VAT %", "Valid", "Actions"};
    return _language.pick(QString::fromUtf8(german[section]), QString::fromUtf8(english[section]));
}

} // namespace palvero
