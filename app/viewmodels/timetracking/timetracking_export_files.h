#pragma once

// The three export files, each a pure function of the rows and the chosen settings.

#include "viewmodels/timetracking/timetracking_export.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDate>
#include <QtCore/QString>

#include <stdexcept>

namespace palvero {

/// A file that could not be built; the text says why.
class TimetrackingExportFileError : public std::runtime_error {
public:
    explicit TimetrackingExportFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

namespace timetracking {

/// The CSV text: a header, the rows (sorted by the grouping), with totals on the group and
/// grand totals and the balances. Every line ends with LF. Texts taken from members (names,
/// tasks, descriptions) that a spreadsheet would read as a formula get a leading apostrophe.
QString buildExportCsv(const TimetrackingExportRows &rows, const TimetrackingExportDialogResult &choices,
                       const QString &separator);

/// The workbook: one sheet per project or one "Timetracking" sheet, and "Salden" with totals
/// on, in the order handed in: times and durations are number cells (durations in [h]:mm) and,
/// with totals on, every entry sheet ends in a sum row. Throws `TimetrackingExportFileError`.
QByteArray buildExportXlsx(const TimetrackingExportRows &rows, const TimetrackingExportDialogResult &choices);
/// A valid sheet name for a project key: no \ [ ] : * ? /, at most 31 UTF-16 units (a surrogate
/// pair is never split), no apostrophe at either end.
QString xlsxSheetName(const QString &projectKey);

/// The PDF document: A4 landscape, the entries table (its header repeated on every page) and,
/// with totals on, the balance tables. Throws `TimetrackingExportFileError`.
QByteArray buildExportPdf(const TimetrackingExportRows &rows, const TimetrackingExportDialogResult &choices,
                          const QDate &first, const QDate &last);

/// Builds the file of `format` ("csv", "xlsx" or "pdf") on a worker thread, so a large export
/// never holds up the screen. Fails with `TimetrackingExportFileError`.
QCoro::Task<QByteArray> buildExportFile(QString format, TimetrackingExportRows rows,
                                        TimetrackingExportDialogResult choices, QDate first, QDate last);

} // namespace timetracking

} // namespace palvero
