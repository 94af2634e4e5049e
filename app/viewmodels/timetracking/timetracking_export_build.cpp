/*
 * Builds the export file away from the calling thread and hands its bytes back to the awaiting
 * coroutine. The worker picks the writer by format and catches whatever it throws; the coroutine
 * turns the returned text into a TimetrackingExportFileError, so callers handle a single exception
 * type for failed builds.
 */
#include "viewmodels/timetracking/timetracking_export_files.h"

#include "utils/fire_and_forget.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace palvero::timetracking {

namespace {

struct BuiltExportFile {
    QByteArray bytes;
    /// Empty on success.
    QString error;
};

// Runs on a worker thread: a failure comes back as text, never as an exception across threads.
BuiltExportFile buildExportFileNow(const QString &format, const TimetrackingExportRows &rows,
                                   const TimetrackingExportDialogResult &choices, const QDate &first, const QDate &last)
{
    try {
        if (format == u"xlsx")
            return {buildExportXlsx(rows, choices), {}};
        if (format == u"pdf")
            return {buildExportPdf(rows, choices, first, last), {}};
        // Any format other than the two above ends up as CSV.
        return {buildExportCsv(rows, choices, choices.csvSeparator).toUtf8(), {}};
    } catch (...) {
        return {{}, exceptionReason(std::current_exception())};
    }
}

} // namespace

QCoro::Task<QByteArray> buildExportFile(QString format, TimetrackingExportRows rows,
                                        TimetrackingExportDialogResult choices, QDate first, QDate last)
{
    // The worker gets its own copies of rows and choices, so it does not depend on the caller's
    // data while it runs.
    QFuture<BuiltExportFile> building = QtConcurrent::run(buildExportFileNow, format, rows, choices, first, last);
    BuiltExportFile built = co_await building;
    if (!built.error.isEmpty())
        throw TimetrackingExportFileError(built.error);
    co_return std::move(built.bytes);
}

} // namespace palvero::timetracking
