/*
 * Runs a DocumentListViewModel against a fake backend and a manual clock and compares the exact
 * query strings, row texts, row buttons and delete flow. The list model is created on first use
 * and kept for the rest of a test, so the first list() call fixes its document type. After an
 * action a test waits for loading to end before it looks at the last request. The last two tests
 * hold a reply back to prove that an outdated answer cannot replace newer rows.
 */
#include "api/api.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/documents/document_list_view_model.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"

namespace tst_document_list_view_model {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingDocumentListRow;

namespace {

const QByteArray kList = "/api/accounting/documents/list";
// The query of an untouched offer list. The other parameters are appended to it, so comparing
// whole strings checks their order as well.
const QByteArray kHead = "company_id=c1&doc_type=offer&limit=50&sort_by=issued_date&sort_dir=desc";

// A null cursor marks the last page. The rows carry only what the list needs, with the ids to tell
// them apart.
Json page(std::initializer_list<const char *> ids, Json cursor = nullptr)
{
    Json rows = Json::array();
    for (const char *id : ids)
        rows.push_back({{"id", id}, {"doc_type", "offer"}, {"status", "draft"}, {"total_gross", 10}});
    return {{"documents", rows}, {"next_cursor", cursor}};
}

// Calls value() on the parse result, so the JSON given here must be a valid row.
AccountingDocumentListRow row(const Json &json)
{
    return AccountingDocumentListRow::fromJson(json).value();
}

} // namespace

class TestDocumentListViewModel final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<InvoiceFixture> _fixture;
    std::unique_ptr<DocumentListViewModel> _list;
    bool _german = false;

    // The type counts only in the first call of a test. Later calls return the existing model
    // whatever they pass, which is why the storno tests name their type before anything else.
    DocumentListViewModel &list(const char *docType = "offer")
    {
        if (!_list)
            _list = std::make_unique<DocumentListViewModel>(
                _fixture->session(), _fixture->engine.context->clock(), _fixture->engine.context->log(),
                _fixture->engine.context->api(), QString::fromLatin1(docType), [this] { return _german; });
        return *_list;
    }
    // Waits until neither a reset nor a further page is loading. Without it, lastQuery() could
    // still return the request before the expected one.
    void settle() { QTRY_VERIFY(!list().loading() && !list().loadingMore()); }
    QByteArray lastQuery() { return _fixture->backend().lastRequest().query(); }

private Q_SLOTS:
    void init()
    {
        _german = false;
        _fixture = std::make_unique<InvoiceFixture>();
        // An empty page answers requests that a test did not script, so a reload it does not care
        // about also comes to an end.
        _fixture->backend().setDefaultReply(reply(200, page({})));
    }
    void cleanup()
    {
        // The list goes first because it was built on the fixture's session, clock, log and API.
        _list.reset();
        _fixture.reset();
    }

    // "doc_type" right after the company; search, cursor and filter in their places.
    void queryCarriesTheDocType()
    {
        // The slash in the cursor is there to show that it gets percent-encoded, as c%2F2.
        _fixture->backend().on("GET", kList, reply(200, page({"a"}, "c/2")));
        list().start();
        settle();
        QCOMPARE(lastQuery(), kHead);
        list().setSearchText(QStringLiteral(" AN 7 "));
        // The search waits for a pause in typing, measured on the fixture's clock. Moving that
        // clock by 350 ms sends it without a real delay. The text is trimmed and its inner space
        // becomes a plus sign.
        _fixture->clock->advanceMs(350);
        settle();
        QCOMPARE(lastQuery(), kHead + "&q=AN+7");
        // The search got the default page, which has no cursor. The reload caused by the status
        // filter needs one that has, or scrolling would find nothing more to load.
        _fixture->backend().on("GET", kList, reply(200, page({"a"}, "c/2")));
        list().setStatusSelected(QStringLiteral("paid"), false);
        settle();
        list().onScrolled(0, 0);
        settle();
        QCOMPARE(lastQuery(), kHead + "&q=AN+7&cursor=c%2F2&status=draft%2Cfinal%2Csent%2Coverdue%2Ccanceled");
        // Sorting by customer starts ascending, while the untouched list is sorted by date
        // descending.
        list().sortByColumn(DocumentListViewModel::customer);
        settle();
        QVERIFY(lastQuery().contains("sort_by=customer_name&sort_dir=asc"));
    }

    void cellTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("total");
        QTest::newRow("currency") << QByteArray(R"({"id":"d1","number":"AN-2026-000001","total_gross":1234.5,"currency":" CHF "})")
                                  << "AN-2026-000001" << "1234.50 CHF";
        // A missing number falls back to the id, and so does a blank one in the next row. Totals
        // have two decimals, and without a currency no space is left behind.
        QTest::newRow("no currency") << QByteArray(R"({"id":"d2","total_gross":0.1})") << "d2" << "0.10";
        QTest::newRow("blank number") << QByteArray(R"({"id":"d3","number":"","total_gross":2})") << "d3" << "2.00";
    }
    void cellTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, number);
        QFETCH(QString, total);
        const AccountingDocumentListRow entry = row(Json::parse(json.toStdString()));
        QCOMPARE(DocumentListViewModel::numberText(entry), number);
        QCOMPARE(DocumentListViewModel::totalText(entry), total);
    }

    void rowButtons_data()
    {
        QTest::addColumn<QString>("listType");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<bool>("preview");
        // The actions are compared as ints, since QList<int> works as a test column without
        // further registration.
        const int open = int(DocumentRowAction::open), jump = int(DocumentRowAction::toCancelledInvoice),
                  remove = int(DocumentRowAction::remove);
        QTest::newRow("draft offer") << "offer" << QByteArray(R"({"id":"o","doc_type":"offer","status":"draft"})")
                                     << QList<int>{open} << false;
        QTest::newRow("final offer") << "offer" << QByteArray(R"({"id":"o","doc_type":"offer","status":"final","locked":true})")
                                     << QList<int>{open} << false;
        QTest::newRow("draft delivery note")
            << "delivery_note" << QByteArray(R"({"id":"l","doc_type":"delivery_note","status":"draft"})")
            << QList<int>{open} << false;
        // Of these rows only the unlocked draft storno offers removal; drafts of the other types
        // do not. The jump needs a related id that is not blank.
        QTest::newRow("draft storno with invoice")
            << "storno" << QByteArray(R"({"id":"s","doc_type":"storno","status":"draft","related_document_id":" i1 "})")
            << QList<int>{jump, open, remove} << false;
        // Only this row opens as a preview: the final offer above does not, and neither do the
        // draft stornos.
        QTest::newRow("final storno") << "storno" << QByteArray(R"({"id":"s","doc_type":"storno","status":"final"})")
                                      << QList<int>{open} << true;
        QTest::newRow("locked draft storno")
            << "storno" << QByteArray(R"({"id":"s","doc_type":"storno","status":"draft","locked":true,"related_document_id":" "})")
            << QList<int>{open} << false;
    }
    void rowButtons()
    {
        QFETCH(QString, listType);
        QFETCH(QByteArray, json);
        QFETCH(QList<int>, buttons);
        QFETCH(bool, preview);
        DocumentListViewModel &model = list(listType.toLatin1().constData());
        const AccountingDocumentListRow entry = row(Json::parse(json.toStdString()));
        QList<int> shown;
        for (DocumentRowAction action : model.rowActions(entry))
            shown << int(action);
        // Compares the order of the buttons too, not just which ones are there.
        QCOMPARE(shown, buttons);
        QCOMPARE(model.opensAsPreview(entry), preview);
    }

    void deleteDraftSendsTheDeleteAndReloads()
    {
        _german = true;
        list("storno").start();
        settle();
        FakeAccountingUi ui;
        ui.confirmAnswers = {true};
        _fixture->backend().on("DELETE", "/api/accounting/documents/delete", reply(200, {{"deleted", true}}));
        const int lists = int(_fixture->requestsTo("accounting/documents/list").size());
        // The blank number makes the question name the id instead. The space in the id shows up as
        // a plus sign in the query.
        const AccountingDocumentListRow entry = row({{"id", "s 1"}, {"doc_type", "storno"}, {"status", "draft"}, {"number", " "}});
        QVERIFY(QCoro::waitFor(finished(list().deleteDraft(entry, ui))));
        QCOMPARE(ui.confirmations, QStringList{QStringLiteral("Löschen|\"s 1\" löschen?|Löschen")});
        const QList<RecordedRequest> deletes = _fixture->requestsTo("accounting/documents/delete");
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().query(), QByteArray("company_id=c1&document_id=s+1&doc_type=storno"));
        // The ids travel in the query, and the body is an empty object.
        QCOMPARE(deletes.first().json(), Json::object());
        // The reload may still be on its way when the delete ends, so the count is polled.
        QTRY_COMPARE(int(_fixture->requestsTo("accounting/documents/list").size()), lists + 1);
    }

    void deleteFailureIsAMessageAndDeclinedOrLockedSendNothing()
    {
        list("storno").start();
        settle();
        FakeAccountingUi ui;
        // The first answer declines. The locked row must not ask at all, which leaves the second
        // answer for the failing delete further down.
        ui.confirmAnswers = {false, true};
        const AccountingDocumentListRow draft = row({{"id", "s1"}, {"doc_type", "storno"}, {"status", "draft"}, {"number", "ST-1"}});
        QVERIFY(QCoro::waitFor(finished(list().deleteDraft(draft, ui))));
        QCOMPARE(ui.confirmations.first(), QStringLiteral("Delete|Delete \"ST-1\"?|Delete"));
        const AccountingDocumentListRow locked = row({{"id", "s2"}, {"status", "draft"}, {"locked", true}});
        QVERIFY(QCoro::waitFor(finished(list().deleteDraft(locked, ui))));
        QCOMPARE(ui.confirmations.size(), 1);
        QVERIFY(_fixture->requestsTo("accounting/documents/delete").isEmpty());

        _fixture->backend().on("DELETE", "/api/accounting/documents/delete", replyRaw(409, R"({"error":"final"})"));
        const int lists = int(_fixture->requestsTo("accounting/documents/list").size());
        QVERIFY(QCoro::waitFor(finished(list().deleteDraft(draft, ui))));
        QCOMPARE(ui.snacks, QStringList{QStringLiteral("Exception: HTTP 409: {\"error\":\"final\"}")});
        // A reload would have started its call before the delete ended.
        QCOMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(int(_fixture->requestsTo("accounting/documents/list").size()), lists);
    }

    void anotherDocTypeStartsAfresh()
    {
        list().start();
        settle();
        list().setSearchText(QStringLiteral("AN"));
        _fixture->clock->advanceMs(350);
        settle();
        // Switching a status off and on again leaves a selection that differs from the default
        // list, as checked below. Only a real reset can make the two equal again.
        list().setStatusSelected(QStringLiteral("draft"), false);
        list().setStatusSelected(QStringLiteral("draft"), true);
        list().sortByColumn(DocumentListViewModel::total);
        settle();
        QVERIFY(list().selectedStatuses() != InvoiceListViewModel::statusWireTexts());
        list().setDocType(QStringLiteral("delivery_note"));
        settle();
        QVERIFY(list().searchText().isEmpty());
        QCOMPARE(list().selectedStatuses(), InvoiceListViewModel::statusWireTexts());
        QCOMPARE(list().sortColumn(), int(DocumentListViewModel::issued));
        QVERIFY(!list().ascending());
        QCOMPARE(lastQuery(), QByteArray("company_id=c1&doc_type=delivery_note&limit=50&sort_by=issued_date&sort_dir=desc"));
    }

    // The shared controller's mends hold here too.
    void companySwitchReloadsAndDropsTheStaleReply()
    {
        // The reply for the first company stays held until the second company's rows are in, which
        // forces the late arrival.
        ReplyHandle stale = _fixture->backend().on("GET", kList, reply(200, page({"old"})).held());
        list().start();
        QTRY_VERIFY(stale.isWaiting());
        _fixture->backend().on("GET", kList, reply(200, page({"new"})));
        _fixture->session().setSelectedCompany(_fixture->second);
        QTRY_COMPARE(list().count(), 1);
        QVERIFY(lastQuery().startsWith("company_id=c2&doc_type=offer&"));
        stale.release();
        QTRY_VERIFY(!stale.isWaiting());
        // Waits until no call is open, so the late reply has had its chance to do harm before the
        // rows are checked.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(list().count(), 1);
        QCOMPARE(list().at(0).id, QStringLiteral("new"));
    }

    void overlappingResetsKeepTheNewest()
    {
        ReplyHandle first = _fixture->backend().on("GET", kList, reply(200, page({"first"})).held());
        list().start();
        QTRY_VERIFY(first.isWaiting());
        _fixture->backend().on("GET", kList, reply(200, page({"second"})));
        // The same race without a company switch: both requests ask for the same list, so only
        // their order can tell which reply is outdated.
        list().reload();
        QTRY_COMPARE(list().count(), 1);
        first.release();
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(list().count(), 1);
        QCOMPARE(list().at(0).id, QStringLiteral("second"));
    }
};

} // namespace tst_document_list_view_model

// The class sits in a named namespace, so the macro needs its qualified name.
QTEST_MAIN(tst_document_list_view_model::TestDocumentListViewModel)
#include "tst_document_list_view_model.moc"
