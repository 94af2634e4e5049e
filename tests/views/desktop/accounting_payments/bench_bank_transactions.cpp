// A reply of 20,000 bank transactions from a server that ignores the limit: how long the list
// takes to decode, the table model to reset and the page's first paint after it:
// bench_bank_transactions

#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/payments/bank_transaction_rules.h"
#include "viewmodels/accounting/payments/bank_transaction_table_model.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/payments/desktop_bank_transactions_content.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include <cstdio>
#include <functional>

using namespace palvero;
using namespace palvero::test;

// Measures decoding on its own first, then shows a real page and takes the times of the model
// reset and the first paint from inside the event loop. Returns 1 if decoding loses records,
// otherwise prints the figures and returns 0.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InvoiceFixture fixture;
    const char *sources[] = {"import", "manual", "api", "swift"};
    Json rows = Json::array();
    for (int i = 0; i < 20'000; ++i) {
        // The fields derive from i, so runs are comparable. The day is 10 + i % 18, from 10 to 27,
        // and thus two digits and valid in February. Row 5, for example, belongs to a2, is dated
        // the 15th, has the amount -17.5 and the source "manual".
        rows.push_back({{"id", "b-" + std::to_string(i)},
                        {"payment_account_id", i % 3 == 0 ? "a1" : "a2"},
                        {"booking_date", "2026-02-" + std::to_string(10 + i % 18) + "T00:00:00.000"},
                        {"value_date", "2026-02-" + std::to_string(10 + i % 18) + "T00:00:00.000"},
                        {"currency", "EUR"},
                        {"amount", i % 2 ? -12.5 - i : 100.25 + i},
                        {"counterparty_name", "Gegenpartei " + std::to_string(i % 97)},
                        {"counterparty_iban", "DE89370400440532013000"},
                        {"reference", "Rechnung RE-" + std::to_string(10000 + i)},
                        {"running_balance", 12500.5 + i},
                        {"source", sources[i % 4]},
                        {"raw_payload", Json::object()}});
    }
    const Json body = {{"bank_transactions", rows}};
    fixture.backend().on("GET", "/api/accounting/payment-accounts/list",
                         reply(200, Json{{"payment_accounts", Json::array({{{"id", "a1"}, {"name", "Hausbank"}},
                                                                          {{"id", "a2"}, {"name", "Barkasse"}}})}}));
    fixture.backend().on("GET", "/api/accounting/bank-transactions/list", reply(200, body));

    // Decoding alone, as the page's list load does it (reading each entry with its record type).
    ApiReply raw;
    raw.statusCode = 200;
    raw.body = QString::fromStdString(body.dump());
    const RecordPageParams params = bankTransactionPageParams({}, {});
    QElapsedTimer timer;
    // Starts at the largest value so that the first round replaces it. The best of five rounds is
    // the one least disturbed by other load on the machine.
    qint64 bestDecodeNs = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 5; ++round) {
        timer.start();
        const QList<Json> decoded = decodeRecordList(raw, QStringLiteral("bank_transactions"), params.checkRecord);
        bestDecodeNs = std::min(bestDecodeNs, timer.nsecsElapsed());
        if (decoded.size() != 20'000)
            return 1;
    }

    DesktopBankTransactionsContent page(*fixture.engine.context, true);
    page.resize(1200, 800);
    qint64 resetStart = -1;
    qint64 resetNs = 0;
    qint64 paintedNs = -1;
    qint64 paintNs = 0;
    // Restarted once here and then left running: the reset and paint times share this zero point
    // and can be subtracted from one another.
    timer.start();
    QObject::connect(&page.controller(), &RecordPageController::recordsAboutToReset, &page, [&] {
        // Takes the start only when the list is still empty, so a later reset of a filled list
        // does not move it.
        if (page.controller().records().isEmpty())
            resetStart = timer.nsecsElapsed();
    });
    QObject::connect(&page.controller(), &RecordPageController::recordsReset, &page,
                     [&] { resetNs = timer.nsecsElapsed() - resetStart; });
    // Wraps the viewport's paint events to time the first one that shows rows.
    struct PaintClock final : QObject {
        // A member function of a local struct cannot use main's variables, so the work is handed
        // in as a lambda that captures them.
        std::function<bool(QObject *, QEvent *)> filter;
        bool eventFilter(QObject *watched, QEvent *event) override { return filter(watched, event); }
    } clock;
    bool inside = false;
    clock.filter = [&](QObject *watched, QEvent *event) {
        if (event->type() != QEvent::Paint || inside || paintedNs >= 0 || page.model().rowCount() == 0 ||
            !page.table()->isVisible())
            return false;
        // sendEvent() below delivers the same event to the viewport and so comes back through this
        // filter. The flag lets that second pass through to the real painting; without it the
        // filter would call itself without end. Returning true afterwards keeps the original
        // delivery from painting again.
        inside = true;
        const qint64 start = timer.nsecsElapsed();
        QCoreApplication::sendEvent(watched, event);
        paintNs = timer.nsecsElapsed() - start;
        paintedNs = timer.nsecsElapsed();
        inside = false;
        return true;
    };
    // Qt runs the filter installed last first, so the view's own handling of the paint event falls
    // inside the timed call.
    page.table()->viewport()->installEventFilter(&clock);
    page.show();
    QElapsedTimer limit;
    limit.start();
    // Runs the events that load, reset and paint the page, and gives up after 60 seconds if no
    // rows are painted.
    while (paintedNs < 0 && limit.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    std::printf("rows shown: %d\n", page.model().rowCount());
    std::printf("decode of 20,000 transactions: %.3f ms (best of 5)\n", bestDecodeNs / 1e6);
    std::printf("model reset: %.3f ms\n", resetNs / 1e6);
    std::printf("first paint of the rows: %.3f ms\n", paintNs / 1e6);
    // Covers more than the two figures above together, as it includes the work between the reset
    // and the paint.
    std::printf("from the reset to the end of that paint (change notice, layout, header, paint): %.3f ms\n",
                (paintedNs - resetStart) / 1e6);
    return 0;
}
