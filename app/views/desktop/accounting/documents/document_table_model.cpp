/*
 * Supplies the values and headings of the document table on top of the shared SalesTableModel.
 * Nothing is cached here: the count and the cells are read from the list view model on each call,
 * so the table shows what that list holds at the moment.
 */
#include "views/desktop/accounting/documents/document_table_model.h"

#include "viewmodels/accounting/documents/document_list_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

namespace palvero {

using DocumentColumn = DocumentListViewModel::Column;

DocumentTableModel::DocumentTableModel(EngineContext &context,
                                       DocumentListViewModel &list,
                                       QObject *parent)
    : SalesTableModel(context, list, DocumentColumn::columnCount,
                      DocumentColumn::total, parent),
      _list(list) {}

int DocumentTableModel::listCount() const { return _list.count(); }

QVariant DocumentTableModel::cell(int row, int column, int role) const {
  // There is no range check here, so the caller must pass a row below listCount.
  const mervane_shared::AccountingDocumentListRow &entry = _list.at(row);
  switch (column) {
  case DocumentColumn::number:
    return DocumentListViewModel::numberText(entry);
  case DocumentColumn::customer:
    // A missing name and an empty one both show the dash.
    return entry.customerName && !entry.customerName->isEmpty()
               ? *entry.customerName
               : QStringLiteral("—");
  case DocumentColumn::issued:
    return salesDate(entry.issuedDate);
  case DocumentColumn::total:
    return DocumentListViewModel::totalText(entry);
  case DocumentColumn::status:
    // The delegate draws this value as a chip; as a tooltip the bare status value is held back.
    return role == Qt::ToolTipRole ? QVariant() : QVariant(entry.status);
  // The actions column ends here without a value, since the delegate paints its buttons; it still
  // gets a heading below.
  default:
    return {};
  }
}

QVariant DocumentTableModel::header(int section) const {
  switch (section) {
  case DocumentColumn::number:
    return text("Nr.", "No");
  case DocumentColumn::customer:
    return text("Kunde", "Customer");
  case DocumentColumn::issued:
    return text("Ausgestellt", "Issued");
  case DocumentColumn::total:
    return text("Gesamt", "Total");
  case DocumentColumn::status:
    return QStringLiteral("Status");
  case DocumentColumn::actions:
    return text("Aktionen", "Actions");
  default:
    return {};
  }
}

} // namespace palvero
