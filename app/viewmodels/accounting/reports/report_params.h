#pragma once

#include "api/accounting/reports/report_api.h"
#include "mervane_shared/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace palvero {

/// A text of the report pages in both languages.
struct ReportText {
    QString german;
    QString english;
};

/// One column of a report table.
struct ReportColumn {
    enum class Cell {
        /// The text as received; "—" for none.
        text,
        /// A real number with `places` decimals.
        real,
        /// A whole number in decimal digits.
        whole,
        /// The booking text unless it is blank, else the entry description, else "—".
        description,
    };

    ReportText header;
    Cell cell = Cell::text;
    QString key;
    int places = 2;
    /// The column's width on screen, in pixels.
    int width = 120;
};

/// One total of a report, shown as a metric chip.
struct ReportTotal {
    QString key;
    ReportText label;
};

/// What one report page is; the eight pages differ only in these.
struct ReportParams {
    enum class Dates {
        /// From and to, both unset at first.
        range,
        /// One reference day, today at first, always sent.
        asOf,
    };
    enum class ChipForm {
        /// An outlined field whose calendar button opens the picker.
        field,
        /// A bordered box that opens the picker wherever it is clicked.
        chip,
    };

    ReportKind kind = ReportKind::trialBalance;
    /// The title key, and the stem of the page's object names.
    QString name;
    Dates dates = Dates::range;
    ChipForm chipForm = ChipForm::chip;
    /// The key of the row list in the top-level object; empty: the rows are under "rows" of the
    /// object under `reportKey`, beside its "totals".
    QString listKey;
    QString reportKey;
    /// The row fields read as text: a value of another JSON kind fails the load.
    QList<QString> textKeys;
    QList<ReportColumn> columns;
    /// The totals in the order of their chips; none for a page without chips.
    QList<ReportTotal> totals;
    /// The general ledger's account filter before the date chips.
    bool accountFilter = false;
};

/// The parameters of each report page.
ReportParams reportParams(ReportKind kind);

namespace reports {

/// A cell of `column` for a row as received.
QString cellText(const ReportColumn &column, const Json &row);

} // namespace reports

} // namespace palvero
