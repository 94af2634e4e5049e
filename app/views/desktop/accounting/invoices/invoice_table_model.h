#pragma once

#include <QtCore/QAbstractTableModel>

namespace palvero {

class EngineContext;
class InvoiceListViewModel;

/// The invoice rows of the list's view model as a table; a next batch inserts rows, a reset
/// load resets. The status and actions columns are painted by `InvoiceTableDelegate`.
class InvoiceTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    InvoiceTableModel(EngineContext &context, InvoiceListViewModel &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    InvoiceListViewModel &list() const { return _list; }
    /// The headers follow a language change.
    void retranslate();

private:
    EngineContext &_context;
    InvoiceListViewModel &_list;
};

} // namespace palvero
