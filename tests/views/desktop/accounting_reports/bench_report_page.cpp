// Figures of a report page, run by hand:
//   bench_report_page
// A general ledger reply of 2,000 lines is loaded once from a fake backend; each run then
// replaces the table's rows with them and lays out and paints the page, as a reply does.

#include "tests/support/fake_backend.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/reports/report_table_model.h"
#include "views/desktop/accounting/reports/report_pages.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <cstdio>

using namespace palvero;

namespace {

constexpr int kRows = 2000;
constexpr int kRuns = 30;

Json ledgerReply()
{
    Json lines = Json::array();
    for (int i = 0; i < kRows; ++i)
        lines.push_back({{"entry_date", "2026-02-" + std::to_string(1 + i % 28)},
                         {"entry_id", "e" + std::to_string(i / 2)},
                         {"entry_description", "Buchung " + std::to_string(i / 2)},
                         {"account_no", i % 2 ? "1200" : "4210"},
                         {"account_name", i % 2 ? "Bank" : "Miete"},
                         {"booking_text", i % 3 ? "" : "Miete Februar"},
                         {"debit", i % 2 ? 0.0 : 1000.005 + i},
                         {"credit", i % 2 ? 1000.005 + i : 0.0}});
    return {{"lines", lines}};
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::InvoiceFixture fixture;
    fixture.backend().on("GET", "/api/accounting/reporting/general-ledger", test::reply(200, ledgerReply()));
    DesktopGeneralLedgerContent page(*fixture.engine.context, true);
    page.resize(1000, 700);
    page.show();
    QElapsedTimer wait;
    wait.start();
    // No event loop runs here, so the load moves on only while this loop processes events. It
    // gives up after ten seconds.
    while ((page.model().rowCount() != kRows || page.state().busy()) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (page.model().rowCount() != kRows) {
        std::fprintf(stderr, "the report did not load\n");
        return 1;
    }
    // Kept apart from the model, which each run empties before filling it again.
    const ReportRows rows = page.state().rows();

    QList<double> times;
    for (int run = 0; run < kRuns; ++run) {
        // Clearing stays outside the timed part, so each run starts from an empty table.
        page.model().setRows({});
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        page.model().setRows(rows);
        // Posted events, such as layout requests, are delivered now, and repaint() paints at once
        // where update() would only schedule it, so both costs fall before the timer is read.
        QCoreApplication::sendPostedEvents();
        page.repaint();
        page.table()->viewport()->repaint();
        times.append(ms(timer.nsecsElapsed()));
    }
    // After sorting, the median is element 15 of 30, the upper of the two middle values.
    std::sort(times.begin(), times.end());
    std::printf("report of %d rows laid out and painted: median %.2f ms, max %.2f ms over %d runs (limit 30 ms)\n",
                kRows, times.at(times.size() / 2), times.last(), kRuns);
    return times.at(times.size() / 2) <= 30.0 ? 0 : 1;
}
