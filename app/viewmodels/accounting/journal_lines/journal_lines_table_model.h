#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QStringList>

namespace palvero {

class DesktopJournalLinesContentState;

/// The cells of one listed line, "Date" to "Text", as received: "—" for an absent or empty
/// date, journal, cost center or cost unit, "0" for an absent or null amount, nothing for an
/// absent account or text; a value that is not text in its plain text form.
QStringList journalLineCells(const Json &line, const DesktopJournalLinesContentState &state);

/// The listed lines of the journal lines browser, one row each in the reply's order. The
/// "Actions" cell carries the line's entry id (`EntryIdRole`), empty when it has none. Cells
/// are worked out when the lines or the journals are replaced, not on every paint.
class JournalLinesTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        dateColumn,
        journalColumn,
        accountColumn,
        debitColumn,
        creditColumn,
        costCenterColumn,
        costUnitColumn,
        textColumn,
        actionsColumn,
        columnTotal
    };
    enum Role { EntryIdRole = Qt::UserRole + 1 };

    explicit JournalLinesTableModel(DesktopJournalLinesContentState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuild();

    DesktopJournalLinesContentState &_state;
    QList<QStringList> _cells;
    QStringList _entryIds;
};

} // namespace palvero
