#pragma once

#include "mervane_shared/models/accounting_price_list.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class RecordPageController;

/// The items of the selected price list, one row each: product or name, unit, minimum
/// quantity, net, VAT and validity, then the actions column (painted by the row buttons'
/// delegate). A row is read and its cells formatted the first time it is asked for, so a long
/// list shows as soon as its visible rows are ready.
class PriceListItemsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kActionsColumn = 6;

    PriceListItemsModel(RecordPageController &page, RecordLanguage language, QObject *parent = nullptr);

    const mervane_shared::AccountingPriceListItem &item(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Formats every cell and header again (a language change).
    void retranslate();

private:
    struct Row {
        mervane_shared::AccountingPriceListItem item;
        QStringList cells;
    };
    void rebuild();
    const Row &row(int index) const;

    RecordPageController &_page;
    RecordLanguage _language;
    int _rows = 0;
    mutable QList<std::optional<Row>> _cache;
};

} // namespace palvero
