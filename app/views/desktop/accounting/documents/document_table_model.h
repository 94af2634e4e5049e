#pragma once

#include "views/desktop/accounting/invoices/sales_table_model.h"

namespace palvero {

class DocumentListViewModel;

/// The rows of a sales document list as a table. The status and actions columns
/// are painted by `DocumentTableDelegate`.
class DocumentTableModel final : public SalesTableModel {
  Q_OBJECT
public:
  DocumentTableModel(EngineContext &context, DocumentListViewModel &list,
                     QObject *parent = nullptr);

protected:
  int listCount() const override;
  QVariant cell(int row, int column, int role) const override;
  QVariant header(int section) const override;

private:
  DocumentListViewModel &_list;
};

} // namespace palvero
