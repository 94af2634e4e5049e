// Figures of the invoice pages, run by hand:
//   bench_invoice_pages
// 1. a sort change whose reply holds 10,000 invoices: request to painted rows, and the share of
//    decoding and painting; a next batch appends rows without a model reset;
// 2. the totals of 500 lines, and one keystroke in a 500-line editor (no row is rebuilt).

#include "mervane_shared/json_text.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/invoice_totals.h"
#include "views/desktop/accounting/invoices/desktop_invoice_editor.h"
#include "views/desktop/accounting/invoices/desktop_invoices_content.h"
#include "views/desktop/accounting/invoices/invoice_item_editor.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>

#include <cstdio>

using namespace palvero;
using namespace palvero::test;

namespace {

// Builds one batch of the list reply. A cursor announces a further batch, while a null pointer
// becomes JSON null and marks the last one.
Json invoices(int count, const char *cursor)
{
    Json rows = Json::array();
    // Every third invoice, beginning with 0, is an unlocked draft; the others are sent and locked.
    // Ids restart at inv-0 in each batch, so the 50 rows appended later repeat ids already in the
    // list and must still count as rows of their own.
    for (int i = 0; i < count; ++i)
        rows.push_back({{"id", "inv-" + std::to_string(i)}, {"number", "RE-2026-" + std::to_string(10000 + i)},
                        {"buyer_name", "Bäckerei Schulze GmbH"}, {"issued_date", "2026-03-01"},
                        {"due_date", "2026-03-15"}, {"total_gross", 1234.56 + i}, {"status", i % 3 ? "sent" : "draft"},
                        {"locked", i % 3 != 0}});
    return {{"invoices", rows}, {"next_cursor", cursor ? Json(cursor) : Json(nullptr)}};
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
    const Json big = invoices(10000, "next");
    // The large body is serialised here, ahead of all timing, and sent as raw bytes later.
    const QByteArray bigBody = QByteArray::fromStdString(big.dump());

    // Decoding alone, as the list reads a reply.
    QElapsedTimer timer;
    timer.start();
    const Json decoded = mervane_shared::parseJson(bigBody);
    const double parseMs = ms(timer);
    // What reading every row eagerly would cost; the list reads only the rows it shows.
    timer.restart();
    // The records are thrown away, as only the cost of reading all 10,000 of them matters here.
    for (const Json &element : decoded["invoices"])
        (void)mervane_shared::Invoice::fromJson(element);
    const double decodeMs = ms(timer);

    DesktopInvoicesContent page(*fixture.engine.context, true);
    page.resize(1280, 800);
    // Must be in place before show(), since it answers the first load. Its 50 rows and null cursor
    // leave a small list from which the sort change starts.
    fixture.backend().setDefaultReply(reply(200, invoices(50, nullptr)));
    page.show();
    (void)QTest::qWaitFor([&] { return page.viewModel().started() && !page.viewModel().loading(); }, 10000);

    // Registered after the first load has ended, so the large body goes to the request caused by
    // the sort change.
    fixture.backend().on("GET", "/api/accounting/invoices/list", replyRaw(200, bigBody));
    timer.restart();
    // Sorting makes the list ask the server again. The measurement ends when the model holds all
    // 10,000 rows, up from 50.
    page.viewModel().sortByColumn(InvoiceListViewModel::total);
    (void)QTest::qWaitFor([&] { return page.table()->model()->rowCount() == 10000; }, 10000);
    const double toRowsMs = ms(timer);
    timer.restart();
    // repaint() paints before it returns, so the time taken next covers exactly one paint of the
    // viewport.
    page.table()->viewport()->repaint();
    const double paintMs = ms(timer);

    // Both spies are attached after the sort change, so they count only what the next batch
    // causes. Appending shows up as inserts, a rebuilt list as a reset.
    QSignalSpy resets(page.table()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(page.table()->model(), &QAbstractItemModel::rowsInserted);
    // The reply has to be ready before the scroll bar moves, because reaching the end of the list
    // is what requests the next batch. Its 50 rows bring the model to 10,050.
    fixture.backend().on("GET", "/api/accounting/invoices/list", reply(200, invoices(50, nullptr)));
    QScrollBar *bar = page.table()->verticalScrollBar();
    bar->setValue(bar->maximum());
    (void)QTest::qWaitFor([&] { return page.table()->model()->rowCount() == 10050; }, 10000);

    std::printf("list: 10,000 rows: JSON parsed %.2f ms (every record read eagerly would add %.2f ms)\n", parseMs,
                decodeMs);
    std::printf("list: sort change to 10,000 rows in the model %.2f ms (loopback HTTP and parse included); "
                "one paint of the visible rows %.2f ms\n",
                toRowsMs, paintMs);
    std::printf("list: next batch: %lld model resets, %lld row inserts\n", (long long)resets.size(),
                (long long)inserts.size());

    QList<mervane_shared::InvoiceItem> items;
    for (int i = 0; i < 500; ++i) {
        mervane_shared::InvoiceItem item;
        item.quantity = 1 + i % 7;
        item.unitPriceNet = 19.99 + i;
        item.vatRate = i % 2 ? 19 : 7;
        item.discountPercent = i % 5;
        items.append(item);
    }
    // A single pass is too short to time well, so the elapsed time of 200 passes is divided by
    // this number. It must stay above zero, as the printed gross is read from the result of the
    // last pass.
    constexpr int kRounds = 200;
    timer.restart();
    std::optional<InvoiceTotals> totals;
    for (int i = 0; i < kRounds; ++i)
        totals = computeInvoiceTotals(items);
    std::printf("totals: 500 lines %.3f ms (gross %s)\n", ms(timer) / kRounds, qPrintable(totals->gross.toFixed(2)));

    DesktopInvoiceEditor editor(*fixture.engine.context, std::nullopt);
    // Begins at 1 and adds 499 lines; the total of 500 counts on a new invoice already holding one
    // line.
    for (int i = 1; i < 500; ++i)
        editor.viewModel().addLine();
    editor.resize(1200, 900);
    editor.show();
    // Handles the events posted by adding the lines and showing the window, so they do not fall
    // into the keystroke measured below.
    QCoreApplication::processEvents();
    const QList<InvoiceItemEditor *> before = editor.findChildren<InvoiceItemEditor *>();
    QLineEdit *quantity = before.last()->findChild<QLineEdit *>(QStringLiteral("itemQuantity"));
    timer.restart();
    // The key events are delivered directly, so the slots they trigger have run when the clock is
    // read. Work that is only posted to the event loop is not part of this figure.
    QTest::keyClick(quantity, Qt::Key_5);
    const double keyMs = ms(timer);
    // Fetched again and compared by pointer and order with the list from before, so a row widget
    // that was replaced gives "no".
    const QList<InvoiceItemEditor *> after = editor.findChildren<InvoiceItemEditor *>();
    std::printf("editor: keystroke in a 500-line invoice %.2f ms; rows before %lld, after %lld, same rows: %s\n", keyMs,
                (long long)before.size(), (long long)after.size(), before == after ? "yes" : "no");
    return 0;
}
