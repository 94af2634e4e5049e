/*
 * Puts the rows of a list controller behind a Qt table, leaving the row count, cell values and
 * header titles to subclasses. The controller signals a reset or an append once before and once
 * after the change, and these pairs become the begin and end calls that Qt requires around it.
 * Requests for alignment are answered here, while those for text go on to cell() and header().
 */
#include "views/desktop/accounting/invoices/sales_table_model.h"

#include "global/engine_context.h"
#include "viewmodels/accounting/invoices/cursor_list_controller.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

namespace palvero {

SalesTableModel::SalesTableModel(EngineContext &context, CursorListController &list, int columns,
                                 int totalColumn, QObject *parent)
    : QAbstractTableModel(parent), _context(context), _columns(columns), _totalColumn(totalColumn)
{
    connect(&list, &CursorListController::rowsAboutToReset, this, [this] { beginResetModel(); });
    connect(&list, &CursorListController::rowsReset, this, [this] { endResetModel(); });
    // Qt counts the last row in, hence the - 1: 25 rows added behind the first 50 are announced as
    // rows 50 to 74.
    connect(&list, &CursorListController::rowsAboutToAppend, this,
            [this](int first, int count) { beginInsertRows({}, first, first + count - 1); });
    connect(&list, &CursorListController::rowsAppended, this, [this] { endInsertRows(); });
}

QString SalesTableModel::text(const char *german, const char *english) const
{
    return salesText(_context.localizations(), QString::fromUtf8(german),
                     QString::fromUtf8(english));
}

int SalesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : listCount();
}

int SalesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _columns;
}

QVariant SalesTableModel::data(const QModelIndex &index, int role) const
{
    // This check lets cell() look up its row without testing the upper bound again.
    if (!index.isValid() || index.row() >= listCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == _totalColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return cell(index.row(), index.column(), role);
}

QVariant SalesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == _totalColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    return header(section);
}

void SalesTableModel::retranslate()
{
    // Makes the views fetch the titles again through header() without a reset, which would cost
    // them their selection and current cell.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, _columns - 1);
}

} // namespace palvero
