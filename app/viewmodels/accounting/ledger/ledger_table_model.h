#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace palvero {

class LedgerListState;

/// One column of a ledger table: its header, what its cells hold and how a record fills them.
struct LedgerColumn {
    enum class Kind {
        /// The record's text.
        text,
        /// A star, filled when `flag` holds; not a button.
        star,
        /// A filled star when `flag` holds (not a button), else an outlined-star button.
        defaultButton,
        /// A switch showing `flag`; a click asks for the other value.
        activeSwitch,
        /// The edit and delete buttons; `flag`, when given, locks them (false: locked).
        actions,
    };

    std::function<QString()> header;
    Kind kind = Kind::text;
    std::function<QString(const Json &record)> text = {};
    std::function<bool(const Json &record)> flag = {};
};

/// The records of a ledger table, one row each in the server's order. Cells are worked out when
/// the records are replaced, not on every paint.
class LedgerTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        /// The column's `LedgerColumn::Kind` as an int.
        KindRole = Qt::UserRole + 1,
        /// The cell's flag (star, switch, actions enabled).
        FlagRole,
    };

    explicit LedgerTableModel(QList<LedgerColumn> columns, QObject *parent = nullptr);

    /// Follows the state's records from now on.
    void bind(const LedgerListState &state);
    void setRecords(const QList<Json> &records);
    const QList<Json> &records() const { return _records; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Asks every header and cell again (a language change).
    void retranslate();

private:
    void rebuild();

    QList<LedgerColumn> _columns;
    QList<Json> _records;
    QList<QStringList> _texts;
    QList<QList<bool>> _flags;
};

} // namespace palvero
