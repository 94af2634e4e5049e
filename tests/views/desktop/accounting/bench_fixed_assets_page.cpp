// Figures of the fixed assets page, run by hand:
//   bench_fixed_assets_page
// 500 assets: from the decoded list to the laid-out, painted table (the rows read into the table
// model, the monthly amounts, layout and one paint of the visible rows). Median of 7 reloads.

#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "views/desktop/accounting/assets/fixed_assets_desktop.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <cstdio>

using namespace palvero;
using namespace palvero::test;

namespace {

// Shared by the data, the first wait and the check after each reload. The wait ends only once this
// many rows are there, so the reply must hold at least as many.
constexpr int kBenchAssets = 500;

// Builds the list reply with values derived from the index, so every run measures the same mix of
// costs, useful lives, inactive and disposed assets.
Json manyAssets()
{
    Json assets = Json::array();
    for (int i = 0; i < kBenchAssets; ++i) {
        // The month is 1 + i % 9 and stays a single digit, which the fixed "0" in front needs:
        // asset 8 gets 2025-09-15, asset 9 gets 2025-01-15. The useful life runs from 12 to 120
        // months in steps of 12, and every eleventh asset, beginning with 0, is inactive.
        Json asset = {{"id", "fa-" + std::to_string(i)},
                      {"company_id", "c1"},
                      {"asset_no", "AV-" + std::to_string(1000 + i)},
                      {"name", "Maschine " + std::to_string(i)},
                      {"acquisition_date", "2025-0" + std::to_string(1 + i % 9) + "-15T00:00:00.000"},
                      {"acquisition_cost", 1000 + i * 37.13},
                      {"salvage_value", (i % 5) * 100},
                      {"useful_life_months", 12 + (i % 10) * 12},
                      {"depreciation_method", "straight_line"},
                      {"expense_account_no", "4830"},
                      {"active", i % 11 != 0}};
        // Assets 0, 7, 14 up to 497 are disposed of, 72 in all. The others lack the key altogether
        // instead of holding null.
        if (i % 7 == 0)
            asset["disposed_at"] = "2026-02-28T00:00:00.000";
        assets.push_back(std::move(asset));
    }
    return {{"fixed_assets", assets}};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InvoiceFixture fixture;
    fixture.backend().on("GET", "/api/accounting/fixed-assets/list", reply(200, manyAssets()).repeated());

    DesktopFixedAssetsContent page(*fixture.engine.context, true);
    page.resize(1280, 800);
    page.show();
    QTableView *table = page.table();
    LedgerListState &state = page.state();
    // Both conditions are needed: all rows in the model and the state idle. Otherwise the tail of
    // the first load could run into the first timed reload.
    while (table->model()->rowCount() < kBenchAssets || state.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();

    QElapsedTimer layout;
    qint64 layoutNs = 0;
    bool timing = false;
    // The clock starts when the state announces the reset, so the request and the reply before it
    // are left out. The flag tells the handler below that a measurement is open.
    QObject::connect(&state, &LedgerListState::recordsAboutToReset, &app, [&] {
        timing = true;
        layout.start();
    });
    // After the page's own sync has put the table back in place of the spinner.
    QObject::connect(&state, &LedgerListState::changed, &app, [&] {
        // Skips signals sent while the state is still busy and those that belong to no reset.
        // Clearing the flag at the end keeps a later signal from overwriting the result.
        if (!timing || state.busy())
            return;
        // doItemsLayout() lays out at once and repaint() paints before it returns, whereas
        // update() would only schedule the paint and leave it out of the figure.
        table->doItemsLayout();
        table->viewport()->repaint();
        layoutNs = layout.nsecsElapsed();
        timing = false;
    });

    QList<double> layouts;
    for (int round = 0; round < 7; ++round) {
        // Runs the event loop until the reload is finished. The next line reads what the handler
        // above has stored, so that handler must have run by then.
        const bool ok = QCoro::waitFor(finished(state.reload()));
        layouts.append(double(layoutNs) / 1e6);
        // A failed or incomplete reload ends the run with exit code 1, so no median is printed for
        // a table of another size.
        if (!ok || table->model()->rowCount() != kBenchAssets) {
            std::fprintf(stderr, "reload failed\n");
            return 1;
        }
    }
    // After sorting seven values, index 3 is the median, with three values on either side; the
    // first is the best and the last the worst.
    std::sort(layouts.begin(), layouts.end());
    std::printf("%d fixed assets laid out and painted: median %.2f ms (best %.2f, worst %.2f; limit 30 ms)\n",
                kBenchAssets, layouts.at(3), layouts.first(), layouts.last());
    return 0;
}
