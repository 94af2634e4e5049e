/*
 * Supplies the cell and header texts of the invoice table through the hooks `SalesTableModel`
 * leaves open. Rows are read from the list's view model at the time of the call and not copied
 * here. The status and actions cells stay empty for the delegate to paint.
 */
#include "views/desktop/accounting/invoices/invoice_table_model.h"

#include "mervane_shared/models/decimal.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

namespace palvero {

using Column = InvoiceListViewModel::Column;

InvoiceTableModel::InvoiceTableModel(EngineContext &context,
                                     InvoiceListViewModel &list,
                                     QObject *parent)
    : SalesTableModel(context, list, Column::columnCount, Column::total,
                      parent),
      _list(list) {}

int InvoiceTableModel::listCount() const { return _list.count(); }

// Needs a row below `listCount()`; it is not checked here.
QVariant InvoiceTableModel::cell(int row, int column, int) const {
  const mervane_shared::Invoice &invoice = _list.at(row);
  switch (column) {
  // An empty text counts as missing: with the number "" and the id "a1" the cell shows "a1", and
  // with neither a dash.
  case Column::number: {
    if (invoice.number && !invoice.number->isEmpty())
      return *invoice.number;
    if (invoice.id && !invoice.id->isEmpty())
      return *invoice.id;
    return QStringLiteral("—");
  }
  case Column::customer:
    return invoice.buyerName && !invoice.buyerName->isEmpty()
               ? *invoice.buyerName
               : QStringLiteral("—");
  case Column::issued:
    return salesDate(invoice.issuedDate);
  case Column::due:
    return salesDate(invoice.dueDate);
  case Column::total:
    // The conversion throws for a value it cannot represent. Caught here, it costs one cell its
    // amount instead of letting an exception escape into the view's painting.
    try {
      return mervane_shared::Decimal::fromDouble(invoice.totalGross).toFixed(2);
    } catch (const mervane_shared::DecimalError
                 &) { // a total without decimal form shows as none
      return QStringLiteral("—");
    }
  default:
    return {};
  }
}

QVariant InvoiceTableModel::header(int section) const {
  switch (section) {
  case Column::number:
    return text("Rechnungsnr.", "Invoice #");
  case Column::customer:
    return text("Kunde", "Customer");
  case Column::issued:
    return text("Ausgestellt", "Issued");
  case Column::due:
    return text("Fällig", "Due");
  case Column::total:
    return text("Gesamt", "Total");
  case Column::status:
    return QStringLiteral("Status");
  case Column::actions:
    return text("Aktionen", "Actions");
  default:
    return {};
  }
}

} // namespace palvero
