/*
 * Presents the page's records to a Qt view as a read-only table, one row per record. The model
 * keeps no copy: rows, cells and the language are read through references to the page and the
 * account name index at each request, so both must outlive it. A view learns of changed records
 * through the page's two reset signals, which are passed on as a model reset.
 */
#include "viewmodels/accounting/payments/bank_transaction_table_model.h"

#include "viewmodels/accounting/payments/bank_transaction_rules.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

BankTransactionTableModel::BankTransactionTableModel(RecordPageController &page, const AccountNameIndex &accounts,
                                                     QObject *parent)
    : QAbstractTableModel(parent), _page(page), _accounts(accounts)
{
    // beginResetModel and endResetModel must come as a pair, so the page has to follow each
    // recordsAboutToReset with a recordsReset and replace its records between the two.
    connect(&_page, &RecordPageController::recordsAboutToReset, this, [this] { beginResetModel(); });
    connect(&_page, &RecordPageController::recordsReset, this, [this] { endResetModel(); });
}

int BankTransactionTableModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent gives 0; otherwise code that walks
    // models as trees would find the whole table again below each cell.
    return parent.isValid() ? 0 : int(_page.records().size());
}

int BankTransactionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnTotal);
}

QString BankTransactionTableModel::cell(int row, int column) const
{
    // `row` is not checked here. data() has validated the index by this point; a direct caller
    // must pass a row below rowCount().
    const Json &transaction = _page.records().at(row);
    switch (column) {
    case bookingDateColumn:
        return dateCell(field(transaction, "booking_date"));
    case amountColumn:
        return numberCell(field(transaction, "amount"));
    case currencyColumn:
        return textCell(field(transaction, "currency"));
    case accountColumn:
        return _accounts.nameOf(field(transaction, "payment_account_id"));
    case counterpartyColumn:
        return textCell(field(transaction, "counterparty_name"));
    case referenceColumn:
        return textCell(field(transaction, "reference"));
    case sourceColumn:
        return bankSourceCell(field(transaction, "source"), _page.language());
    default:
        return {};
    }
}

QVariant BankTransactionTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // The tooltip repeats the cell text, so an entry cut off by a narrow column can still be read.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || index.column() == actionsColumn)
        return {};
    return cell(index.row(), index.column());
}

QVariant BankTransactionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The pairs stand in the order of the Column enum, German first, because `section` indexes the
    // array: section 1 is amountColumn, "Betrag"/"Amount". A new column needs its pair at the same
    // position.
    static const std::pair<const char *, const char *> headers[] = {
        {"Buchungsdatum", "Booking date"}, {"Betrag", "Amount"},   {"Währung", "Currency"},
        {"Konto", "Account"},              {"Gegenpartei", "Counterparty"}, {"Referenz", "Reference"},
        {"Quelle", "Source"},              {"Aktionen", "Actions"}};
    if (section < 0 || section >= int(columnTotal))
        return {};
    return _page.language().pick(QString::fromUtf8(headers[section].first), QString::fromUtf8(headers[section].second));
}

void BankTransactionTableModel::retranslate()
{
    // A reset makes views ask for every cell again, but also drops their selection and current
    // index. The headers are announced separately.
    beginResetModel();
    endResetModel();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(columnTotal) - 1);
}

} // namespace palvero
