#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>

#include <functional>

namespace palvero {

class RecordPageController;

/// One column of a record table: its header and how a record becomes its cell.
struct RecordColumn {
    std::function<QString()> header;
    std::function<QString(const Json &record)> cell;
};

/// The records of a table-layout page, one row each, in the page's columns and then the
/// actions column ("Aktionen"/"Actions", painted by the row buttons' delegate). Cells are
/// formatted when the records are replaced; the search text of each row too.
class RecordTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { SearchTextRole = Qt::UserRole + 1 };

    /// `searchText` may be empty (the page has no search).
    RecordTableModel(RecordPageController &page, QList<RecordColumn> columns,
                     std::function<QString(const Json &)> searchText = {}, QObject *parent = nullptr);

    int actionsColumn() const { return int(_columns.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Formats every cell and header again (a language change).
    void retranslate();

private:
    void rebuild();

    RecordPageController &_page;
    QList<RecordColumn> _columns;
    std::function<QString(const Json &)> _searchText;
    QList<QStringList> _cells;
    QStringList _search;
};

} // namespace palvero
