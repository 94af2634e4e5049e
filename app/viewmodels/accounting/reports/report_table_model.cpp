/*
 * Feeds report rows to a Qt view without building cell texts in advance. The columns are fixed at
 * construction, while setRows swaps all rows at once, and data and headerData then answer the view
 * from what is stored.
 */
#include "viewmodels/accounting/reports/report_table_model.h"

namespace palvero {

ReportTableModel::ReportTableModel(const ReportParams &params, RecordLanguage language, QObject *parent)
    : QAbstractTableModel(parent), _language(std::move(language))
{
    for (const ReportColumn &column : params.columns)
        _headers.append(column.header);
}

void ReportTableModel::setRows(const ReportRows &rows)
{
    // The reset brackets the assignment because the row count may change and indexes the views
    // still hold would point into the old rows.
    beginResetModel();
    _rows = rows;
    endResetModel();
}

void ReportTableModel::retranslate()
{
    if (!_headers.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(_headers.size()) - 1);
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_headers.size());
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    // checkIndex compares the column with the header count, so only cells under a header reach
    // _rows.text.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return _rows.text(index.row(), index.column());
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= _headers.size())
        return {};
    const ReportText &header = _headers.at(section);
    return _language.pick(header.german, header.english);
}

} // namespace palvero
