// Figures of the journal entries page, run by hand:
//   bench_journal_entries_page
// 5,000 entries: from the decoded reply to the laid-out, painted table (model rebuild, layout and
// one paint of the visible rows), and the whole reload including the loopback reply.

#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/ledger/journal_entries_content_state.h"
#include "views/desktop/accounting/ledger/journal_entries_desktop.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <cstdio>

using namespace palvero;
using namespace palvero::test;

namespace {

Json manyEntries(int count)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        // The day is 10 + i % 18, so it always has two digits and exists in February: entry 17
        // falls on the 27th, entry 18 on the 10th again. Every third entry refers to "j-inactive",
        // which the journals reply below does not contain, so 1,667 of the 5,000 rows have a
        // journal without a match there.
        Json entry = {{"id", "entry-" + std::to_string(i)},
                      {"company_id", "c1"},
                      {"entry_date", "2026-02-" + std::to_string(10 + i % 18)},
                      {"description", "Miete Werkstatt Februar " + std::to_string(i)},
                      {"journal_id", i % 3 ? "j1" : "j-inactive"}};
        // A quarter of the entries, 1,250 of 5,000, carry an export time. In the others the key is
        // absent.
        if (i % 4 == 0)
            entry["exported_at"] = "2026-01-31T12:00:00Z";
        rows.push_back(std::move(entry));
    }
    return {{"entries", rows}};
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InvoiceFixture fixture;
    FakeBackend &backend = fixture.backend();
    // The two lookups are registered for a single answer. The entries reply further down is
    // repeated, because all seven rounds ask for it again.
    backend.on("GET", "/api/accounting/journals/list",
               reply(200, {{"journals", Json::array({{{"id", "j1"}, {"code", "ALG"}, {"name", "Allgemein"}}})}}));
    backend.on("GET", "/api/accounting/ledger-accounts/list", reply(200, {{"ledger_accounts", Json::array()}}));
    const Json entries = manyEntries(5000);
    backend.on("GET", "/api/accounting/journal-entries/list", reply(200, entries).repeated());

    DesktopJournalEntriesContent page(*fixture.engine.context, true);
    page.resize(1280, 800);
    page.show();
    QTableView *table = page.table();
    DesktopJournalEntriesContentState &state = page.state();
    // Waits for all rows and for an idle state, so the first load is over before any reload is
    // timed.
    while (table->model()->rowCount() < 5000 || state.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Handles what the first load has still posted, so that it does not slow down the first round.
    QCoreApplication::processEvents();

    QElapsedTimer layout;
    qint64 layoutNs = 0;
    // The clock starts just before the rows are replaced, which leaves the request and the
    // decoding out of the layout figure but keeps the model rebuild in it.
    QObject::connect(&state, &DesktopJournalEntriesContentState::rowsAboutToReset, &app, [&layout] { layout.start(); });
    // Layout and paint are forced here and finish before the handler returns. Left to the event
    // loop, they could happen after the clock was read.
    QObject::connect(&state, &DesktopJournalEntriesContentState::rowsReset, &app, [&layout, &layoutNs, table] {
        table->doItemsLayout();
        table->viewport()->repaint();
        layoutNs = layout.nsecsElapsed();
    });

    QList<double> layouts;
    QList<double> reloads;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer whole;
        whole.start();
        // Runs the event loop until the task is done. The layout time is read right after it, so
        // both signals above must have fired by then.
        const bool ok = QCoro::waitFor(finished(state.reloadEntries()));
        reloads.append(ms(whole.nsecsElapsed()));
        layouts.append(ms(layoutNs));
        // A failed reload or another row count ends the run with exit code 1 instead of entering
        // the statistics.
        if (!ok || table->model()->rowCount() != 5000) {
            std::fprintf(stderr, "reload failed\n");
            return 1;
        }
    }
    // The two lists are sorted separately, so the medians at index 3 may come from different
    // rounds.
    std::sort(layouts.begin(), layouts.end());
    std::sort(reloads.begin(), reloads.end());
    std::printf("5,000 entries laid out and painted: median %.2f ms (best %.2f, worst %.2f)\n", layouts.at(3),
                layouts.first(), layouts.last());
    std::printf("whole reload incl. loopback reply and decoding: median %.2f ms\n", reloads.at(3));
    return 0;
}
