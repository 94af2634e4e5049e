#pragma once

#include "mervane_shared/models/accounting_price_list.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QStringList>

namespace palvero {

class RecordPageController;

/// The items of the selected price list, one row each: product or name, unit, minimum
/// quantity, net, VAT and validity, then the actions column (painted by the row buttons'
/// delegate). Each item is read and its cells formatted once, when the details are replaced.
class PriceListItemsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kActionsColumn = 6;

    PriceListItemsModel(RecordPageController &page, RecordLanguage language, QObject *parent = nullptr);

    const mervane_shared::AccountingPriceListItem &item(int row) const { return _items.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Formats every cell and header again (a language change).
    void retranslate();

private:
    void rebuild();

    RecordPageController &_page;
    RecordLanguage _language;
    QList<mervane_shared::AccountingPriceListItem> _items;
    QList<QStringList> _cells;
};

} // namespace palvero
