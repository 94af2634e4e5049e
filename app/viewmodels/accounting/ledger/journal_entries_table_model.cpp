#include "viewmodels/accounting/ledger/journal_entries_table_model.h"

#include "viewmodels/accounting/ledger/journal_entries_content_state.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"

namespace palvero {

JournalEntriesTableModel::JournalEntriesTableModel(DesktopJournalEntriesContentState &state, QObject *parent)
    : QAbstractTableModel(parent), _state(state)
{
    connect(&state, &DesktopJournalEntriesContentState::rowsAboutToReset, this, [this] { beginResetModel(); });
    connect(&state, &DesktopJournalEntriesContentState::rowsReset, this, [this] {
        rebuild();
        endResetModel();
    });
    rebuild();
}

void JournalEntriesTableModel::rebuild()
{
    _cells.clear();
    _exported.clear();
    _cells.reserve(_state.entries().size());
    _exported.reserve(_state.entries().size());
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    const QString yes = QStringLiteral("Yes");
    const QString none = QStringLiteral("—");
    for (const mervane_shared::AccountingJournalEntry &entry : _state.entries()) {
        const bool exported = DesktopJournalEntriesContentState::isExported(entry);
        _cells.append({entry.entryDate.toString(dateFormat), _state.journalLabelOf(entry.journalId),
                       entry.description.value_or(QString()), exported ? yes : none});
        _exported.append(exported);
    }
}

int JournalEntriesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_cells.size());
}

int JournalEntriesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant JournalEntriesTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const bool actions = index.column() == actionsColumn;
    if (role == LedgerTableModel::KindRole)
        return int(actions ? LedgerColumn::Kind::actions : LedgerColumn::Kind::text);
    if (role == LedgerTableModel::FlagRole)
        return actions ? QVariant(!_exported.at(index.row())) : QVariant();
    if (role != Qt::DisplayRole || index.column() == actionsColumn)
        return {};
    return _cells.at(index.row()).at(index.column());
}

QVariant JournalEntriesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const kHeaders[] = {"Date", "Journal", "Description", "Exported", "Actions"};
    if (section < 0 || section >= columnTotal)
        return {};
    return QString::fromLatin1(kHeaders[section]);
}

} // namespace palvero
