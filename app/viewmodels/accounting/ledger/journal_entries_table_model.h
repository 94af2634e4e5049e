#pragma once

#include <QtCore/QAbstractTableModel>

namespace palvero {

class DesktopJournalEntriesContentState;

/// The entries of the journal entries page, one row each: "Date", "Journal", "Description",
/// "Exported" and "Actions", with the roles of `LedgerTableModel` for the ledger table's delegate
/// (the actions of an exported entry are locked). Cells are written when the view asks for them,
/// so only the rows on screen are.
class JournalEntriesTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { dateColumn, journalColumn, descriptionColumn, exportedColumn, actionsColumn, columnTotal };
    explicit JournalEntriesTableModel(DesktopJournalEntriesContentState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    DesktopJournalEntriesContentState &_state;
};

} // namespace palvero
