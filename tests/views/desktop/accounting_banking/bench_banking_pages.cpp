// 2,000 reconciliation matches and 2,000 batch items: how long each list takes from the reset of
// its table model to the end of the first paint that shows its rows: bench_banking_pages

#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/banking/bank_reconciliation_view_model.h"
#include "viewmodels/accounting/banking/banking_rules.h"
#include "viewmodels/accounting/banking/banking_table_model.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/banking/desktop_bank_reconciliation_content.h"
#include "views/desktop/accounting/banking/desktop_sepa_batches_content.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <functional>

using namespace palvero;
using namespace palvero::test;

namespace {

/// Times the first paint of `table` that shows rows, counted from the reset of `model`.
struct PaintClock final : QObject {
    QElapsedTimer timer;
    // Used as a flag: -1 until a reset of the empty table has been seen, then 0, the moment the
    // timer starts.
    qint64 resetAt = -1;
    // Nanoseconds from the reset to the end of the paint, or -1 while no such paint has happened.
    // Once set it is not overwritten, so later paints do not count.
    qint64 paintedAt = -1;
    QTableView *table = nullptr;
    // True while the filter delivers the paint event itself, so that the nested pass goes through
    // untouched.
    bool inside = false;

    // Listens for the reset on `model` but reads row counts through the table's own model. It must
    // be built before the rows arrive, or the reset goes unnoticed and wait() runs out.
    PaintClock(QTableView *view, QAbstractItemModel *model) : table(view)
    {
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            // The signal comes before the rows change, so the cost of the reset is included. A
            // reset of a table that already has rows does not restart the clock.
            if (table->model()->rowCount() == 0) {
                timer.start();
                resetAt = 0;
            }
        });
        view->viewport()->installEventFilter(this);
    }
    // Lets everything pass except the first paint that comes after the reset with rows present and
    // the table visible.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || inside || paintedAt >= 0 || resetAt < 0 || table->model()->rowCount() == 0 ||
            !table->isVisible())
            return false;
        inside = true;
        // A filter runs before the widget paints, so the end of painting cannot be seen from here
        // directly. Sending the event again paints inside this call, and the time is read right
        // after it. Returning true then stops the outer delivery, which would paint a second time.
        QCoreApplication::sendEvent(watched, event);
        paintedAt = timer.nsecsElapsed();
        inside = false;
        return true;
    }
    // Runs the event loop until the paint is timed or 60 seconds have passed; false means the
    // limit was reached.
    bool wait()
    {
        QElapsedTimer limit;
        limit.start();
        while (paintedAt < 0 && limit.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return paintedAt >= 0;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InvoiceFixture fixture;
    FakeBackend &backend = fixture.backend();
    backend.on("GET", "/api/accounting/payment-accounts/list",
               reply(200, Json{{"payment_accounts", Json::array({{{"id", "a1"}, {"name", "Hausbank"}}})}}).repeated());

    Json matches = Json::array();
    Json items = Json::array();
    for (int i = 0; i < 2'000; ++i) {
        // Odd rows are negative and even rows positive, so both signs get formatted: row 0 has
        // 100, row 1 has -13.5, row 2 has 102.
        matches.push_back({{"id", "m-" + std::to_string(i)},
                           {"bank_transaction_id", "t-" + std::to_string(i)},
                           {"payment_id", "p-" + std::to_string(i)},
                           {"matched_amount", i % 2 ? -12.5 - i : 100 + i},
                           {"created_at", "2026-02-10T10:00:00.123Z"}});
        // The names repeat after 97 rows, so rows 0 and 97 share "Gegenpartei 0", while the ids
        // stay unique.
        items.push_back({{"id", "i-" + std::to_string(i)},
                         {"batch_id", "b1"},
                         {"amount", i % 2 ? 237.5 : 428},
                         {"currency", "EUR"},
                         {"payment_id", "p-" + std::to_string(i)},
                         {"counterparty_name", "Gegenpartei " + std::to_string(i % 97)},
                         {"end_to_end_id", "E2E-" + std::to_string(i)},
                         {"status", "pending"}});
    }
    backend.on("GET", "/api/accounting/bank-reconciliations/list",
               reply(200, Json{{"bank_reconciliations", Json::array({{{"id", "r1"}, {"status", "open"}}})}}));
    backend.on("GET", "/api/accounting/bank-transactions/list", reply(200, Json{{"bank_transactions", Json::array()}}));
    backend.on("GET", "/api/accounting/bank-reconciliations/matches/list", reply(200, Json{{"matches", matches}}));
    backend.on("GET", "/api/accounting/sepa-batches/list",
               reply(200, Json{{"sepa_batches", Json::array({{{"id", "b1"}, {"status", "draft"}}})}}));
    backend.on("GET", "/api/accounting/sepa-batches/items/list", reply(200, Json{{"items", items}}));

    // What comes before the reset: decoding the reply with the record readers and the cell texts.
    const auto bestOf = [](const std::function<void()> &work) {
        // Starts at the largest value so that the first round replaces it. The smallest of five
        // rounds is the one least disturbed by other work on the machine.
        qint64 best = std::numeric_limits<qint64>::max();
        QElapsedTimer timer;
        for (int round = 0; round < 5; ++round) {
            timer.start();
            work();
            best = std::min(best, timer.nsecsElapsed());
        }
        return best;
    };
    ApiReply matchReply;
    matchReply.statusCode = 200;
    // Written out before the timing starts, so the measurement covers reading the text but not
    // producing it.
    matchReply.body = QString::fromStdString(Json{{"matches", matches}}.dump());
    const qint64 matchPrepare = bestOf([&] {
        // The check parses each match into its type as well, and that cost is part of the match
        // figure. The items below are decoded without such a check, so the two figures do not
        // cover the same work.
        const QList<Json> read = decodeRecordList(matchReply, QStringLiteral("matches"), [](const Json &record) {
            if (!mervane_shared::AccountingBankReconciliationMatch::fromJson(record))
                throw std::runtime_error("unreadable");
        });
        QList<QStringList> rows;
        for (const Json &match : read)
            rows.append(matchCells(match));
    });
    ApiReply itemReply;
    itemReply.statusCode = 200;
    itemReply.body = QString::fromStdString(Json{{"items", items}}.dump());
    const qint64 itemPrepare = bestOf([&] {
        const QList<Json> read = decodeRecordList(itemReply, QStringLiteral("items"));
        QList<QStringList> rows;
        for (const Json &item : read)
            rows.append(sepaItemCells(item));
    });

    DesktopBankReconciliationContent reconciliation(*fixture.engine.context, true);
    reconciliation.resize(1400, 900);
    reconciliation.show();
    // Waits for the list and for loading to end, which keeps the page's own start-up out of the
    // measurement.
    while (reconciliation.reconciliationRows().rowCount() == 0 || reconciliation.viewModel().loading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Attached before the row is selected, because the selection is what brings the matches into
    // the empty table.
    PaintClock matchClock(reconciliation.matchesTable(), &reconciliation.matchRows());
    reconciliation.selectRow(0);
    if (!matchClock.wait())
        return 1;

    DesktopSepaBatchesContent batches(*fixture.engine.context, true);
    batches.resize(1400, 900);
    batches.show();
    while (batches.batchRows().rowCount() == 0 || batches.controller().loading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The same order as for the matches: clock first, then the selection that fills the items.
    PaintClock itemClock(batches.itemsTable(), &batches.itemRows());
    batches.selectRow(0);
    if (!itemClock.wait())
        return 1;

    // The row counts let a reader confirm that the times belong to full lists of 2,000.
    std::printf("matches shown: %d, items shown: %d\n", reconciliation.matchRows().rowCount(), batches.itemRows().rowCount());
    // Times are kept in nanoseconds; dividing by 1e6 gives milliseconds, so 12,500,000 prints as
    // 12.500.
    std::printf("2,000 matches decoded and formatted: %.3f ms (best of 5)\n", matchPrepare / 1e6);
    std::printf("2,000 items decoded and formatted: %.3f ms (best of 5)\n", itemPrepare / 1e6);
    std::printf("2,000 matches, from the model reset to the end of the first paint: %.3f ms\n", matchClock.paintedAt / 1e6);
    std::printf("2,000 items, from the model reset to the end of the first paint: %.3f ms\n", itemClock.paintedAt / 1e6);
    return 0;
}
