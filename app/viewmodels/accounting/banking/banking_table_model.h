#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>

namespace palvero {

/// The rows of a banking table as ready texts, the last column holding the row buttons (painted
/// by the actions delegate). A checkable table also shows a check box in its first column,
/// ticked on the one row marked as selected.
class BankingTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    /// `headers` name every column, the actions column last.
    BankingTableModel(QList<std::function<QString()>> headers, bool checkable, QObject *parent = nullptr);

    int actionsColumn() const { return int(_headers.size()) - 1; }
    int checkedRow() const { return _checkedRow; }
    const QList<QStringList> &rows() const { return _rows; }

    /// Replaces every row; a row holds the texts of the columns before the actions.
    void setRows(QList<QStringList> rows, int checkedRow = -1);
    void setCheckedRow(int row);
    /// The headers again (a language change).
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<std::function<QString()>> _headers;
    bool _checkable;
    QList<QStringList> _rows;
    int _checkedRow = -1;
};

} // namespace palvero
