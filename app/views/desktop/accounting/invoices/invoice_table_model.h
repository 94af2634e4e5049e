#pragma once

#include "views/desktop/accounting/invoices/sales_table_model.h"

namespace palvero {

class InvoiceListViewModel;

/// The invoice rows of the list's view model as a table. The status and actions
/// columns are painted by `InvoiceTableDelegate`.
class InvoiceTableModel final : public SalesTableModel {
  Q_OBJECT
public:
  InvoiceTableModel(EngineContext &context, InvoiceListViewModel &list,
                    QObject *parent = nullptr);

  InvoiceListViewModel &list() const { return _list; }

protected:
  int listCount() const override;
  QVariant cell(int row, int column, int role) const override;
  QVariant header(int section) const override;

private:
  InvoiceListViewModel &_list;
};

} // namespace palvero
