#pragma once

#include <QtCore/QAbstractTableModel>

namespace palvero {

class CursorListController;
class EngineContext;

/// What the sales list tables share: the rows follow the cursor list (a next batch inserts rows,
/// a reset load resets), the total column sits on the right, the headers follow a language change.
class SalesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SalesTableModel(EngineContext &context, CursorListController &list, int columns,
                    int totalColumn, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const final;
    int columnCount(const QModelIndex &parent = {}) const final;
    QVariant data(const QModelIndex &index, int role) const final;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const final;

    /// The headers follow a language change.
    void retranslate();

protected:
    EngineContext &context() const { return _context; }
    /// The text in the app's language.
    QString text(const char *german, const char *english) const;
    virtual int listCount() const = 0;
    /// The display or tooltip value of a cell of a loaded row.
    virtual QVariant cell(int row, int column, int role) const = 0;
    virtual QVariant header(int section) const = 0;

private:
    EngineContext &_context;
    int _columns;
    int _totalColumn;
};

} // namespace palvero
