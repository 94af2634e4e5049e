#pragma once

#include "mervane_shared/json.h"
#include "viewmodels/accounting/reports/report_params.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace palvero {

/**
 * The rows of a report as its table shows them, kept small: a general ledger over three years
 * holds some 60,000 lines. Each cell is one 64-bit word: a number column keeps the amount as an
 * exact integer of its smallest shown unit (cents for two decimals), a text column an index into
 * the texts of the report, each distinct text stored once (dates, accounts and names repeat on
 * every line). A number whose rounding is not plain from its double (a half, beyond 2^52 units,
 * "NaN", "Infinity", a negative zero) keeps its written text instead, so that every cell reads
 * exactly as `reports::cellText` writes it.
 */
class ReportRows final {
public:
    ReportRows() = default;

    /// The objects of `list` in order (other elements skipped); throws `AccountingJsonError` when
    /// a field read as text holds another JSON kind.
    static ReportRows read(const ReportParams &params, const Json &list);

    qsizetype size() const { return _rows; }
    bool isEmpty() const { return _rows == 0; }
    int columnCount() const { return _columns; }
    /// The cell as the table shows it.
    QString text(qsizetype row, int column) const;
    /// The texts of `column` that may be its widest on screen: the longest texts and the numbers
    /// of most digits, found without writing every cell.
    QStringList widestCandidates(int column) const;
    /// The heap the rows take, in bytes (roughly).
    qsizetype bytes() const;

private:
    struct Column {
        bool number = false;
        int places = 2;
        /// Number columns: the smallest and the largest amount held as an integer.
        qint64 least = 0;
        qint64 most = 0;
        bool anyUnits = false;
        /// Text indexes of the longest texts seen (number columns: of their written texts).
        QList<quint32> longest;
    };

    void noteLength(Column &column, quint32 index);

    int _columns = 0;
    qsizetype _rows = 0;
    QList<Column> _columnInfo;
    /// Row by row, `_columns` words each; shared by the copies (the state's and its table's).
    QList<qint64> _cells;
    QStringList _texts;
};

namespace reports {

/// `value` in units of 10^-places, when that integer rounds the double's exact value plainly;
/// none where the written text must decide (see `ReportRows`).
std::optional<qint64> exactUnits(double value, int places);
/// The units written with `places` decimals, as `numberText` writes the same amount.
QString unitsText(qint64 units, int places);

} // namespace reports

} // namespace palvero
