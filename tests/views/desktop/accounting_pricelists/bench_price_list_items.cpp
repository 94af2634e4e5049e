// Figures of the price list page, run by hand:
//   bench_price_list_items
// A reply of 5,000 items for the selected list: decoding its body, then applying the items
// (reading each once and formatting its cells) and painting the table; best of five rounds.

#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/pricelists/price_list_items_model.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/pricelists/desktop_price_lists_content.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <cstdio>

using namespace palvero;
using namespace palvero::test;

namespace {

// Gives one object with an "items" array whose rows differ by index. Row 7, for example, is named
// M11 (4 + 7 % 9), costs 0.52, carries 19 % VAT and a minimum quantity of 3.5 (1 + 1 * 2.5), while
// row 0 gets 7 % and 1.
Json items(int count)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        Json item = {{"id", "item-" + std::to_string(i)}, {"price_list_id", "a"}, {"product_id", "p-" + std::to_string(i % 40)},
                     {"sku", "SKU-" + std::to_string(i)}, {"name", "Edelstahlschraube M" + std::to_string(4 + i % 9)},
                     {"unit_code", "Stk"}, {"unit_price_net", 0.45 + i * 0.01}, {"vat_rate", i % 5 ? 19.0 : 7.0},
                     {"min_quantity", 1 + i % 3 * 2.5}, {"valid_from", "2026-01-01"},
                     {"created_at", "2026-01-01T10:00:00.000Z"}};
        // Rows without an end date lack the key altogether instead of holding a null.
        if (i % 4 == 0)
            item["valid_to"] = "2026-12-31";
        rows.push_back(std::move(item));
    }
    return {{"items", rows}};
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InvoiceFixture fixture;
    // Serialised once ahead of the rounds, so building the JSON counts in neither figure.
    const QByteArray body = QByteArray::fromStdString(items(5000).dump());
    fixture.backend().on("GET", "/api/accounting/price-lists/list",
                         reply(200, Json{{"price_lists", Json::array({{{"id", "a"}, {"name", "Standard"}, {"active", true}}})}})
                             .repeated());
    fixture.backend().on("GET", "/api/accounting/price-lists/items/list", replyRaw(200, body).repeated());

    DesktopPriceListsContent page(*fixture.engine.context, true);
    page.resize(1280, 800);
    page.show();
    RecordPageController &controller = page.controller();
    // The lists arrive through the event loop, and list "a" has to be there before a round can
    // select it.
    while (controller.records().isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    double bestDecode = 1e9, bestApply = 1e9;
    for (int round = 0; round < 5; ++round) {
        ApiReply reply;
        reply.statusCode = 200;
        // As `Api` hands it over: the text and the bytes as received.
        reply.body = QString::fromUtf8(body);
        reply.bytes = body;
        // Started after both copies of the body are made, so converting the text from UTF-8 is not
        // counted as decoding.
        QElapsedTimer timer;
        timer.start();
        const QList<Json> decoded = decodeRecordList(reply, QStringLiteral("items"));
        bestDecode = std::min(bestDecode, ms(timer));

        QElapsedTimer apply;
        bool painted = false;
        const QMetaObject::Connection started =
            QObject::connect(&controller, &RecordPageController::detailsAboutToReset, [&apply] { apply.start(); });
        // An empty reset is skipped, and the clock restarts with the next detailsAboutToReset, so
        // the time kept belongs to the reset that brought the items.
        const QMetaObject::Connection done = QObject::connect(&controller, &RecordPageController::detailsReset, [&] {
            if (controller.details().isEmpty())
                return;
            // repaint() paints before it returns, where update() would only queue the work and
            // leave it out of the measured time.
            page.itemsTable()->viewport()->repaint();
            bestApply = std::min(bestApply, ms(apply));
            painted = true;
        });
        // The same id is selected in all five rounds; the loop below ends only once that has led
        // to another non-empty reset.
        controller.select(QStringLiteral("a"));
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Both lambdas hold references to locals of this round, so they must be gone before the
        // next one begins.
        QObject::disconnect(started);
        QObject::disconnect(done);
    }
    // The two minima may come from different rounds, so their sum can be lower than any single
    // round took.
    std::printf("5,000 items: decode %.2f ms, apply and paint %.2f ms, together %.2f ms (best of 5)\n", bestDecode, bestApply,
                bestDecode + bestApply);
    return 0;
}
