// The three export files at their sizes of concern: CSV and XLSX of 10,000 rows, PDF of 2,000;
// each built directly and once more through the worker while a timer on the GUI thread
// measures its longest gap.

#include "viewmodels/timetracking/timetracking_export_files.h"

#include <QCoro/QCoroTask>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>

using namespace palvero;
using namespace palvero::timetracking;

namespace {

TimetrackingExportRows sampleRows(int count)
{
    const QStringList users{"Max Muster", "Erika Beispiel", "Jonas Keller", "Anna Schneider"};
    const QStringList projects{"Umbau Praxis Weber / 2. OG", "Küche Schulz", "Einbauschrank Meyer", "Werkstatt intern",
                               "Büro"};
    TimetrackingExportRows rows;
    rows.reserve(count);
    const QDateTime base(QDate(2026, 3, 1), QTime(7, 0));
    for (int i = 0; i < count; ++i) {
        const QDateTime start = base.addSecs(qint64(i) * 1800);
        rows.append({users[i % users.size()], projects[i % projects.size()], QStringLiteral("Montage"), start,
                     start.addSecs(1500), i % 3 != 0, QStringLiteral("Arbeiten laut Auftrag Nr. %1; Material \"A\"").arg(i)});
    }
    return rows;
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

/// The longest gap between ticks of a 1 ms timer while the file is built on the worker.
double longestStall(const QString &format, const TimetrackingExportRows &rows, const TimetrackingExportDialogResult &choices)
{
    QElapsedTimer since;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    since.start();
    ticker.start();
    const QByteArray bytes =
        QCoro::waitFor(buildExportFile(format, rows, choices, QDate(2026, 3, 1), QDate(2026, 3, 31)));
    ticker.stop();
    if (bytes.isEmpty())
        std::printf("  %s: no bytes!\n", qPrintable(format));
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TimetrackingExportDialogResult choices;
    choices.grouping = QStringLiteral("Projekt");
    const TimetrackingExportRows big = sampleRows(10'000);
    const TimetrackingExportRows pdfRows = sampleRows(2'000);
    // One warm-up of each, so fonts and the writer's first use do not count.
    (void)buildExportPdf(sampleRows(10), choices, QDate(2026, 3, 1), QDate(2026, 3, 31));
    for (int run = 0; run < 3; ++run) {
        QByteArray csv;
        QByteArray xlsx;
        QByteArray pdf;
        const double csvMs = timed([&] { csv = buildExportCsv(big, choices, QStringLiteral(";")).toUtf8(); });
        const double xlsxMs = timed([&] { xlsx = buildExportXlsx(big, choices); });
        const double pdfMs = timed([&] { pdf = buildExportPdf(pdfRows, choices, QDate(2026, 3, 1), QDate(2026, 3, 31)); });
        std::printf("run %d: CSV 10,000 rows %.1f ms (%lld bytes), XLSX 10,000 rows %.1f ms (%lld bytes), "
                    "PDF 2,000 rows %.1f ms (%lld bytes)\n",
                    run + 1, csvMs, qint64(csv.size()), xlsxMs, qint64(xlsx.size()), pdfMs, qint64(pdf.size()));
    }
    std::printf("longest GUI-thread gap while building: CSV %.1f ms, XLSX %.1f ms, PDF %.1f ms\n",
                longestStall(QStringLiteral("csv"), big, choices), longestStall(QStringLiteral("xlsx"), big, choices),
                longestStall(QStringLiteral("pdf"), pdfRows, choices));
    return 0;
}
