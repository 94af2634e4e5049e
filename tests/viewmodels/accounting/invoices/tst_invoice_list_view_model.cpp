/*
 * Checks the invoice list model against a fake backend and a hand-driven clock: the query it
 * sends, paging, late replies, odd bodies and sorting. Tests register replies and adjust the
 * session first, because list() creates the model only on its first call, and start() then begins
 * loading. After that they alternate between an action and settle(), and compare the rows or the
 * last recorded query. The last tests need no list; they check which buttons and which status chip
 * an invoice row gets.
 */
#include "api/api.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/invoice_row_actions.h"

#include <QtTest/QSignalSpy>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingDocumentStatus;


namespace {

const QByteArray kList = "/api/accounting/invoices/list";

Json invoiceRow(const char *id, const char *number = nullptr)
{
    Json row = {{"id", id}, {"status", "draft"}, {"total_gross", 10.5}};
    if (number)
        row["number"] = number;
    return row;
}

// Builds one batch of rows. Without a cursor the reply says null, which marks the last batch.
Json page(std::initializer_list<const char *> ids, Json cursor = nullptr)
{
    Json rows = Json::array();
    for (const char *id : ids)
        rows.push_back(invoiceRow(id));
    return {{"invoices", rows}, {"next_cursor", cursor}};
}

} // namespace

class TestInvoiceListViewModel final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<InvoiceFixture> _fixture;
    // Declared after _fixture, so it is also destroyed before the objects it was built from.
    std::unique_ptr<InvoiceListViewModel> _list;

    // Creates the model on first use, which lets a test change the session or the replies
    // beforehand.
    InvoiceListViewModel &list()
    {
        if (!_list)
            _list = std::make_unique<InvoiceListViewModel>(_fixture->session(), _fixture->engine.context->clock(),
                                                           _fixture->engine.context->log(), _fixture->engine.context->api());
        return *_list;
    }
    // Returns at once if nothing is loading. Tests that expect no request at all therefore count
    // the calls as well.
    void settle()
    {
        QTRY_VERIFY(!list().loading() && !list().loadingMore());
    }
    QByteArray lastQuery() { return _fixture->backend().lastRequest().query(); }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // An empty page is the normal answer here, so tests that look only at the query need no
        // reply of their own.
        _fixture->backend().setDefaultReply(reply(200, page({})));
    }
    void cleanup()
    {
        // The model goes first, since it was built on the fixture's session, clock and API.
        _list.reset();
        _fixture.reset();
    }

    // Order, form encoding ("+", "%2C"), a re-selected draft last, a blank search left out.
    void queryTable_data()
    {
        // Each toggle is a sign and a status: "-draft" deselects it, "+draft" selects it again.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<QByteArray>("query");
        const QByteArray head = "company_id=c1&limit=50&sort_by=issued_date&sort_dir=desc";
        // With every status selected the query has no status parameter at all.
        QTest::newRow("all statuses") << QString() << QStringList{} << head;
        QTest::newRow("blank search") << QStringLiteral("   ") << QStringList{} << head;
        // The outer blanks are trimmed, inner ones become "+", the ampersand becomes %26 and "ä"
        // its two UTF-8 bytes.
        QTest::newRow("search with blanks") << QStringLiteral(" Bäcker & Co ") << QStringList{}
                                            << head + "&q=B%C3%A4cker+%26+Co";
        // Statuses are sent in the order of selection, so "draft" moves from its old place to the
        // end, and "paid" is missing.
        QTest::newRow("draft reselected last")
            << QString() << QStringList{"-draft", "-paid", "+draft"}
            << head + "&status=final%2Csent%2Coverdue%2Ccanceled%2Cdraft";
    }
    void queryTable()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, toggles);
        QFETCH(QByteArray, query);
        list().start();
        settle();
        for (const QString &toggle : toggles) {
            list().setStatusSelected(toggle.mid(1), toggle.startsWith(u'+'));
            // Waiting after each toggle makes sure that lastQuery() belongs to the final
            // selection.
            settle();
        }
        if (!search.isEmpty()) {
            list().setSearchText(search);
            // The search waits for a pause in typing, so the clock has to move before a request
            // goes out.
            _fixture->clock->advanceMs(350);
            settle();
        }
        QCOMPARE(lastQuery(), query);
    }

    void noStatusMakesNoRequest()
    {
        list().start();
        settle();
        // The first load is already counted, so only the difference matters.
        const int before = int(_fixture->backend().requests().size());
        // With everything selected this clears the selection; the second call below selects
        // everything again.
        list().toggleAllStatuses();
        QVERIFY(list().selectedStatuses().isEmpty());
        // A load starts its call at once.
        QCOMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(int(_fixture->backend().requests().size()), before);
        QVERIFY(!list().error());
        list().toggleAllStatuses();
        settle();
        // The order is compared too, so selecting all must restore the standard order.
        QCOMPARE(list().selectedStatuses(), InvoiceListViewModel::statusWireTexts());
    }

    void typingBurstMakesOneRequest()
    {
        list().start();
        settle();
        _fixture->backend().clear();
        _fixture->backend().setDefaultReply(reply(200, page({})));
        // The keystrokes are 200 ms apart. By the end 600 ms have passed without a request,
        // because each keystroke restarts the wait.
        for (const char *text : {"R", "RE", "RE-2"}) {
            list().setSearchText(QString::fromLatin1(text));
            _fixture->clock->advanceMs(200);
        }
        QCOMPARE(_fixture->backend().requests().size(), 0);
        // 200 + 150 makes 350 ms since the last keystroke, and only now does a single request go
        // out, with the final text.
        _fixture->clock->advanceMs(150);
        settle();
        QCOMPARE(_fixture->backend().requests().size(), 1);
        QVERIFY(lastQuery().endsWith("&q=RE-2"));
    }

    void nextBatchAppendsUntilBlankCursor()
    {
        _fixture->backend().on("GET", kList, reply(200, page({"a", "b"}, "c2")));
        list().start();
        settle();
        // The spies are attached after the first batch, so they count only what the second one
        // causes.
        QSignalSpy appended(&list(), &CursorListController::rowsAppended);
        QSignalSpy reset(&list(), &CursorListController::rowsReset);
        list().onScrolled(100, 1000); // outside the end zone
        QCOMPARE(list().loadingMore(), false);
        // A cursor made of blanks must count as the end, just like null.
        _fixture->backend().on("GET", kList, reply(200, page({"c"}, "  ")));
        // 750 of 1000 lies inside the end zone, so this loads the next batch.
        list().onScrolled(750, 1000);
        settle();
        QVERIFY(lastQuery().contains("&cursor=c2"));
        QCOMPARE(list().items().size(), 3);
        QCOMPARE(appended.size(), 1);
        // A reset would make a view rebuild its rows, so further batches may only be appended.
        QCOMPARE(reset.size(), 0);
        QVERIFY(!list().cursor());
        const auto before = _fixture->backend().requests().size();
        // Even at the very end nothing is requested, as there is no cursor left.
        list().onScrolled(1000, 1000);
        QCOMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(_fixture->backend().requests().size(), before);
    }

    void companySwitchReloadsAndDropsTheStaleReply()
    {
        // The held reply keeps the first request open until release(), so the company changes
        // while it is still under way.
        ReplyHandle stale = _fixture->backend().on("GET", kList, reply(200, page({"old"})).held());
        list().start();
        QTRY_VERIFY(stale.isWaiting());
        // Answers the next request, while the held one keeps its old reply.
        _fixture->backend().on("GET", kList, reply(200, page({"new"})));
        // The switch alone has to trigger the reload; the test does not call reload().
        _fixture->session().setSelectedCompany(_fixture->second);
        QTRY_COMPARE(list().items().size(), 1);
        QVERIFY(lastQuery().startsWith("company_id=c2&"));
        stale.release();
        QTRY_VERIFY(!stale.isWaiting());
        // Waits until the late reply has been processed. Without this the checks below could pass
        // before it had any chance to replace the rows.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(list().items().size(), 1);
        QCOMPARE(list().items().first().id, QStringLiteral("new"));
        QVERIFY(!list().loading());
    }

    // The same race within one company: the older request ends last, but the rows of the newer one
    // have to stay.
    void overlappingResetsKeepTheNewest()
    {
        ReplyHandle first = _fixture->backend().on("GET", kList, reply(200, page({"first"})).held());
        list().start();
        QTRY_VERIFY(first.isWaiting());
        _fixture->backend().on("GET", kList, reply(200, page({"second"})));
        list().reload();
        QTRY_COMPARE(list().items().size(), 1);
        first.release();
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(list().items().size(), 1);
        QCOMPARE(list().items().first().id, QStringLiteral("second"));
    }

    void bodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("error");
        // Valid JSON that is not an object gives an empty list without an error, unlike text that
        // is not JSON at all.
        QTest::newRow("list body") << QByteArray("[1, 2]") << 0 << QString();
        QTest::newRow("not JSON") << QByteArray("<html>") << 0 << QStringLiteral("Invalid JSON in reply");
        // The number and the null are skipped, and the object with just an id is kept. The numeric
        // cursor counts as none.
        QTest::newRow("odd rows") << QByteArray(R"({"invoices": [1, {"id": "x"}, null], "next_cursor": 5})") << 1 << QString();
        // The empty body is the sign for bodies() to answer with status 500 instead.
        QTest::newRow("status 500") << QByteArray() << 0 << QStringLiteral("Exception: HTTP 500: boom");
    }
    void bodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        QFETCH(QString, error);
        _fixture->backend().on("GET", kList, body.isEmpty() ? replyRaw(500, "boom") : replyRaw(200, body));
        list().start();
        settle();
        QCOMPARE(int(list().items().size()), rows);
        QCOMPARE(list().error().value_or(QString()), error);
        QVERIFY(!list().cursor());
    }

    void noCompanyShowsItsText()
    {
        // Has to happen before the first list() call, so the model never sees a company.
        _fixture->session().setSelectedCompany(std::nullopt);
        list().start();
        QVERIFY(list().noCompany());
        QCOMPARE(_fixture->backend().requests().size(), 0);
    }

    void sortByColumn()
    {
        list().start();
        settle();
        // A newly picked column starts ascending, although the list itself starts out descending
        // by issue date; a second click turns the direction.
        list().sortByColumn(InvoiceListViewModel::total);
        settle();
        QVERIFY(lastQuery().contains("sort_by=total_gross&sort_dir=asc"));
        list().sortByColumn(InvoiceListViewModel::total);
        settle();
        QVERIFY(lastQuery().contains("sort_by=total_gross&sort_dir=desc"));
        const auto before = _fixture->backend().requests().size();
        // The actions column cannot be sorted, so a click on it must not cause a request.
        list().sortByColumn(InvoiceListViewModel::actions);
        QCOMPARE(_fixture->backend().requests().size(), before);
    }

    // The buttons follow the invoice's own status; a storno only changes the chip.
    void rowActionMatrix_data()
    {
        using A = InvoiceRowAction;
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("storno");
        QTest::addColumn<QList<InvoiceRowButton>>("buttons");
        // Order and enabled state are compared too, not just which buttons exist.
        QTest::newRow("open draft") << "draft" << false << false
                                    << QList<InvoiceRowButton>{{A::preview, true}, {A::save, true}, {A::finalizeMenu, true},
                                                               {A::edit, true}, {A::remove, true}};
        // Locking a draft takes away finalizing, editing and removing.
        QTest::newRow("locked draft") << "draft" << true << false
                                      << QList<InvoiceRowButton>{{A::preview, true}, {A::save, true}};
        // An existing storno can be opened, so openStorno stands where the final invoice below
        // offers stornoMenu.
        QTest::newRow("sent with storno") << "sent" << true << true
                                          << QList<InvoiceRowButton>{{A::preview, true}, {A::save, true},
                                                                     {A::openStorno, true}, {A::markPaid, true}};
        QTest::newRow("final") << "final" << true << false
                               << QList<InvoiceRowButton>{{A::preview, true}, {A::save, true}, {A::stornoMenu, true}};
    }
    void rowActionMatrix()
    {
        QFETCH(QString, status);
        QFETCH(bool, locked);
        QFETCH(bool, storno);
        QFETCH(QList<InvoiceRowButton>, buttons);
        mervane_shared::Invoice invoice;
        invoice.id = QStringLiteral("i1");
        invoice.status = mervane_shared::accountingDocumentStatusFromDb(status);
        invoice.locked = locked;
        invoice.hasStorno = storno;
        if (storno)
            invoice.stornoDocumentId = QStringLiteral("s1");
        QCOMPARE(invoiceRowButtons(invoice), buttons);
        // The invoice itself keeps its status; with a storno only the chip reads canceled.
        QCOMPARE(invoiceChipStatus(invoice), storno ? AccountingDocumentStatus::canceled : invoice.status);
    }

    void rowWithoutIdDisablesItsButtons()
    {
        mervane_shared::Invoice invoice;
        invoice.hasStorno = true;
        const QList<InvoiceRowButton> buttons = invoiceRowButtons(invoice);
        // Besides the number, this makes sure that the loop below has something to check.
        QCOMPARE(buttons.size(), 3);
        for (const InvoiceRowButton &button : buttons)
            QVERIFY(!button.enabled);
    }
};

// Runs without a GUI but with the event loop that the waiting macros rely on.
QTEST_GUILESS_MAIN(TestInvoiceListViewModel)
#include "tst_invoice_list_view_model.moc"
