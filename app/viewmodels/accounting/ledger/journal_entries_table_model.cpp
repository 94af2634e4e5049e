/*
 * Presents the entries held by the page state as a read-only table and keeps no copy: counts and
 * cells are read from `rows()` at each call. The state announces a replacement with two signals,
 * which become the start and end of a model reset, so a view never keeps indexes into rows that
 * are gone. The state is held by reference and must outlive each use of the model.
 */
#include "viewmodels/accounting/ledger/journal_entries_table_model.h"

#include "viewmodels/accounting/ledger/journal_entries_content_state.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"

namespace palvero {

JournalEntriesTableModel::JournalEntriesTableModel(DesktopJournalEntriesContentState &state, QObject *parent)
    : QAbstractTableModel(parent), _state(state)
{
    // Has to run while the old rows still stand; `endResetModel` follows once the new ones are in.
    connect(&state, &DesktopJournalEntriesContentState::rowsAboutToReset, this, [this] { beginResetModel(); });
    connect(&state, &DesktopJournalEntriesContentState::rowsReset, this, [this] { endResetModel(); });
}

int JournalEntriesTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(_state.rows().size());
}

int JournalEntriesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant JournalEntriesTableModel::data(const QModelIndex &index, int role) const
{
    // Also refuses a row or column beyond the current counts, which keeps `at` below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const bool actions = index.column() == actionsColumn;
    const JournalEntryRow &row = _state.rows().at(index.row());
    if (role == LedgerTableModel::KindRole)
        return int(actions ? LedgerColumn::Kind::actions : LedgerColumn::Kind::text);
    if (role == LedgerTableModel::FlagRole)
        return actions ? QVariant(!row.exported) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case dateColumn:
        return row.entryDate.toString(QStringLiteral("yyyy-MM-dd"));
    case journalColumn:
        return _state.journalLabelOf(row.journalId);
    case descriptionColumn:
        return row.description.value_or(QString());
    case exportedColumn:
        return row.exported ? QStringLiteral("Yes") : QStringLiteral("—");
    default:
        return {};
    }
}

QVariant JournalEntriesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of `Column`, since the section number is the index.
    static const char *const kHeaders[] = {"Date", "Journal", "Description", "Exported", "Actions"};
    if (section < 0 || section >= columnTotal)
        return {};
    return QString::fromLatin1(kHeaders[section]);
}

} // namespace palvero
