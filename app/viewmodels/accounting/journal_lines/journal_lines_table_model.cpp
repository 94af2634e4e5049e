/*
 * Presents the lines held by the content state as a flat Qt table of ready-made strings. rebuild()
 * fills two parallel lists, cell texts and entry ids, and data() only looks them up by row. It
 * runs at construction and between the state's two reset signals, which keeps both lists in step
 * with the state's lines. journalLineCells() fixes the cell order, which has to follow the Column
 * enum.
 */
#include "viewmodels/accounting/journal_lines/journal_lines_table_model.h"

#include "mervane_shared/models/json_readers.h"
#include "viewmodels/accounting/journal_lines/journal_lines_content_state.h"

namespace palvero {

namespace journal_lines_model_local {

enum class Absent { dash, zero, empty };

// A missing key and a JSON null count as the same. `dash` also replaces text that is present but
// empty, whereas `zero` does not: an empty "cost_unit" shows "—", an empty "debit" stays blank.
QString journalLineCell(const Json &line, const char *key, Absent absent)
{
    const auto it = line.find(key);
    const bool missing = it == line.end() || it->is_null();
    QString text = missing ? QString() : mervane_shared::textForm(*it);
    switch (absent) {
    case Absent::dash:
        return text.isEmpty() ? QStringLiteral("—") : text;
    case Absent::zero:
        return missing ? QStringLiteral("0") : text;
    case Absent::empty:
        break;
    }
    return text;
}

} // namespace journal_lines_model_local

QStringList journalLineCells(const Json &line, const DesktopJournalLinesContentState &state)
{
    using journal_lines_model_local::Absent;
    using journal_lines_model_local::journalLineCell;
    const auto journal = line.find("journal_id");
    return {journalLineCell(line, "entry_date", Absent::dash),
            state.journalLabelOf(journal == line.end() ? Json() : *journal),
            journalLineCell(line, "account_no", Absent::empty),
            journalLineCell(line, "debit", Absent::zero),
            journalLineCell(line, "credit", Absent::zero),
            journalLineCell(line, "cost_center", Absent::dash),
            journalLineCell(line, "cost_unit", Absent::dash),
            journalLineCell(line, "booking_text", Absent::empty)};
}

JournalLinesTableModel::JournalLinesTableModel(DesktopJournalLinesContentState &state, QObject *parent)
    : QAbstractTableModel(parent), _state(state)
{
    connect(&state, &DesktopJournalLinesContentState::rowsAboutToReset, this, [this] { beginResetModel(); });
    connect(&state, &DesktopJournalLinesContentState::rowsReset, this, [this] {
        // The cells must be rebuilt before endResetModel(), because views read the model again
        // from then on.
        rebuild();
        endResetModel();
    });
    // The state may already hold lines when the model is created, and no signal would announce
    // those.
    rebuild();
}

void JournalLinesTableModel::rebuild()
{
    _cells.clear();
    _entryIds.clear();
    _cells.reserve(_state.lines().size());
    _entryIds.reserve(_state.lines().size());
    for (const Json &line : _state.lines()) {
        _cells.append(journalLineCells(line, _state));
        _entryIds.append(DesktopJournalLinesContentState::entryIdOf(line));
    }
}

int JournalLinesTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(_cells.size());
}

int JournalLinesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant JournalLinesTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // A row holds eight texts, indexes 0 to 7, and this column is index 8; it has to return before
    // the lookup in `_cells`.
    if (index.column() == actionsColumn)
        return role == EntryIdRole ? QVariant(_entryIds.at(index.row())) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    return _cells.at(index.row()).at(index.column());
}

QVariant JournalLinesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const kHeaders[] = {"Date",        "Journal",   "Account", "Debit",  "Credit",
                                           "Cost Center", "Cost Unit", "Text",    "Actions"};
    if (section < 0 || section >= columnTotal)
        return {};
    return QString::fromLatin1(kHeaders[section]);
}

} // namespace palvero
