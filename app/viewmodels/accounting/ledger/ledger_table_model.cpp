/*
 * Serves a ledger table from texts and flags worked out in advance. Records arrive through `bind`
 * or `setRecords`, and `rebuild` runs the column functions over them to fill `_texts` and
 * `_flags`, with one row per record and one entry per column. `data` then only looks cells up, so
 * every change of records or language has to rebuild inside a model reset. Headers are not cached.
 */
#include "viewmodels/accounting/ledger/ledger_table_model.h"

#include "viewmodels/accounting/ledger/ledger_list_state.h"

namespace palvero {

LedgerTableModel::LedgerTableModel(QList<LedgerColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), _columns(std::move(columns))
{
}

void LedgerTableModel::bind(const LedgerListState &state)
{
    // The two signals have to come as a pair, since the first opens the reset that the second
    // closes.
    connect(&state, &LedgerListState::recordsAboutToReset, this, [this] { beginResetModel(); });
    connect(&state, &LedgerListState::recordsReset, this, [this, &state] {
        _records = state.records();
        rebuild();
        endResetModel();
    });
    // The signals only tell of later changes, so what the state already holds is taken over here.
    setRecords(state.records());
}

void LedgerTableModel::setRecords(const QList<Json> &records)
{
    beginResetModel();
    _records = records;
    rebuild();
    endResetModel();
}

void LedgerTableModel::rebuild()
{
    _texts.clear();
    _flags.clear();
    _texts.reserve(_records.size());
    _flags.reserve(_records.size());
    for (const Json &record : _records) {
        QStringList texts;
        QList<bool> flags;
        texts.reserve(_columns.size());
        flags.reserve(_columns.size());
        for (const LedgerColumn &column : _columns) {
            texts.append(column.text ? column.text(record) : QString());
            // Without a flag function an actions cell counts as enabled, any other kind as false.
            flags.append(column.flag ? column.flag(record) : column.kind == LedgerColumn::Kind::actions);
        }
        _texts.append(std::move(texts));
        _flags.append(std::move(flags));
    }
}

void LedgerTableModel::retranslate()
{
    beginResetModel();
    rebuild();
    endResetModel();
}

int LedgerTableModel::rowCount(const QModelIndex &parent) const
{
    // Counts the cached rows, the ones `data` indexes; a cell has no children, hence 0 under a
    // valid parent.
    return parent.isValid() ? 0 : int(_texts.size());
}

int LedgerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_columns.size());
}

QVariant LedgerTableModel::data(const QModelIndex &index, int role) const
{
    // Keeps the `at` calls below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return _texts.at(index.row()).at(index.column());
    case KindRole:
        return int(_columns.at(index.column()).kind);
    case FlagRole:
        return _flags.at(index.row()).at(index.column());
    default:
        return {};
    }
}

QVariant LedgerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= _columns.size())
        return {};
    const LedgerColumn &column = _columns.at(section);
    return column.header ? column.header() : QString();
}

} // namespace palvero
