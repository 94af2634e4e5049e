// What the first use of a lazily loaded part costs over the second, in one fresh process: a PDF
// preview (the PDF support library), an XLSX export (the spreadsheet library) and a chart.
//   build/tests/bench_first_use   (QT_QPA_PLATFORM=offscreen)

#include "toolkit/pdf_support.h"
#include "viewmodels/timetracking/timetracking_export_files.h"

#include <QCoro/QCoroTask>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <functional>
#include <memory>

using namespace palvero;
using namespace palvero::timetracking;

namespace {

TimetrackingExportRows sampleRows(int count)
{
    TimetrackingExportRows rows;
    const QDateTime base(QDate(2026, 3, 2), QTime(7, 0));
    for (int i = 0; i < count; ++i) {
        // Entries begin an hour apart and last 3000 s, so they never overlap: the first runs from
        // 7:00 to 7:50, the next from 8:00 to 8:50.
        const QDateTime start = base.addSecs(qint64(i) * 3600);
        rows.append({QStringLiteral("Anna Berger"), QStringLiteral("Küche Schulz"), QStringLiteral("Montage"), start,
                     start.addSecs(3000), true, QStringLiteral("Auftrag %1").arg(i)});
    }
    return rows;
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    // Nanoseconds to milliseconds: 2,500,000 becomes 2.5.
    return double(clock.nsecsElapsed()) / 1e6;
}

void showPdf(const QByteArray &bytes)
{
    PdfSupport *support = pdfSupport();
    if (!support) {
        std::printf("no PDF support\n");
        return;
    }
    // The window lives only for this call, so a second run builds document and view again and
    // saves only what the process has kept loaded.
    QWidget window;
    QPdfDocument *document = support->open(bytes, &window);
    // Runs the event loop until the document is loaded, which puts asynchronous loading inside the
    // measured time.
    QCoro::waitFor(support->loaded(document));
    QWidget *view = support->createView(document, true, &window);
    view->resize(800, 600);
    window.resize(800, 600);
    // Showing only schedules painting; the grab that follows renders at once, so drawing is timed
    // as well.
    window.show();
    (void)window.grab();
}

void exportXlsx(const TimetrackingExportRows &rows, const TimetrackingExportDialogResult &choices)
{
    if (buildExportXlsx(rows, choices).isEmpty())
        std::printf("no XLSX bytes\n");
}

void showChart()
{
    auto *series = new QLineSeries;
    // A fixed zigzag between 0 and 22 that starts 0, 14, 5, 19, so both runs draw the same curve.
    for (int i = 0; i < 60; ++i)
        series->append(i, (i * 37) % 23);
    auto *chart = new QChart;
    chart->addSeries(series);
    chart->createDefaultAxes();
    // The view takes over the chart, and the chart its series, so all of them go with this local.
    QChartView view(chart);
    view.resize(800, 400);
    view.show();
    (void)view.grab();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TimetrackingExportDialogResult choices;
    choices.grouping = QStringLiteral("Projekt");
    const TimetrackingExportRows rows = sampleRows(200);
    // Built outside the timed calls, so the PDF figures cover opening and showing but not
    // generating.
    const QByteArray pdf = buildExportPdf(sampleRows(40), choices, QDate(2026, 3, 1), QDate(2026, 3, 31));

    // Both runs of a part follow each other directly, and their difference is the one-time cost.
    // One-time work shared by several parts, such as showing the process's first window, falls on
    // whichever comes first, so reordering these lines shifts the figures.
    const double pdfFirst = timed([&] { showPdf(pdf); });
    const double pdfSecond = timed([&] { showPdf(pdf); });
    const double xlsxFirst = timed([&] { exportXlsx(rows, choices); });
    const double xlsxSecond = timed([&] { exportXlsx(rows, choices); });
    const double chartFirst = timed(showChart);
    const double chartSecond = timed(showChart);
    std::printf("%-14s %9s %9s %9s\n", "first use", "first", "second", "extra");
    std::printf("%-14s %6.1f ms %6.1f ms %6.1f ms\n", "PDF preview", pdfFirst, pdfSecond, pdfFirst - pdfSecond);
    std::printf("%-14s %6.1f ms %6.1f ms %6.1f ms\n", "XLSX export", xlsxFirst, xlsxSecond, xlsxFirst - xlsxSecond);
    std::printf("%-14s %6.1f ms %6.1f ms %6.1f ms\n", "chart", chartFirst, chartSecond, chartFirst - chartSecond);
    return 0;
}
