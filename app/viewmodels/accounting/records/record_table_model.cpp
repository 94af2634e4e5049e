/*
 * Turns the page controller's JSON records into cached strings for a table view. The controller's
 * two reset signals bracket a replacement, and rebuild fills _cells and _search in between; data
 * then reads those caches, while headers are made on request. _cells and _search are parallel:
 * entry n of both belongs to record n, so they must be refilled together.
 */
#include "viewmodels/accounting/records/record_table_model.h"

#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

RecordTableModel::RecordTableModel(RecordPageController &page, QList<RecordColumn> columns,
                                   std::function<QString(const Json &)> searchText, QObject *parent)
    : QAbstractTableModel(parent), _page(page), _columns(std::move(columns)), _searchText(std::move(searchText))
{
    connect(&_page, &RecordPageController::recordsAboutToReset, this, [this] { beginResetModel(); });
    connect(&_page, &RecordPageController::recordsReset, this, [this] {
        rebuild();
        endResetModel();
    });
    // The page may already hold records, for which no reset signal will come.
    rebuild();
}

void RecordTableModel::rebuild()
{
    _cells.clear();
    _search.clear();
    const QList<Json> &records = _page.records();
    _cells.reserve(records.size());
    for (const Json &record : records) {
        QStringList row;
        row.reserve(_columns.size());
        for (const RecordColumn &column : std::as_const(_columns))
            row.append(column.cell(record));
        _cells.append(std::move(row));
        // Without a search function an empty string still goes in, so that _search.at(row) stays
        // in range.
        _search.append(_searchText ? _searchText(record).toLower() : QString());
    }
}

void RecordTableModel::retranslate()
{
    beginResetModel();
    rebuild();
    endResetModel();
    // Headers are not cached, so views only need telling to ask again; the last section is the
    // actions column.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, actionsColumn());
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_cells.size());
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    // With three record columns actionsColumn() is 3 and the count 4.
    return parent.isValid() ? 0 : actionsColumn() + 1;
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == SearchTextRole)
        return _search.at(index.row());
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (index.column() == actionsColumn())
        return {};
    return _cells.at(index.row()).at(index.column());
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > actionsColumn())
        return {};
    if (section == actionsColumn())
        return _page.language().pick(QStringLiteral("Aktionen"), QStringLiteral("Actions"));
    return _columns.at(section).header();
}

} // namespace palvero
