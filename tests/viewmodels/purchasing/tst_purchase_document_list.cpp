/*
 * Checks the purchase document list in two layers. The view model loads rows for one document type
 * and an optional status, and the item model on top of it turns them into titles and subtitles and
 * narrows them by a search text. Status and type take effect on the backend's side with the next
 * reload(), whereas the search works on rows already loaded. Replies are registered before the
 * reload that uses them, and several replies for the same path are handed out in the order of
 * registration.
 */
#include "l10n/app_localizations_de.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/purchasing/purchase_document_list_model.h"
#include "viewmodels/accounting/purchasing/purchase_document_list_view_model.h"

#include <QtTest/QAbstractItemModelTester>

using namespace palvero;
using namespace palvero::test;

namespace {

const QByteArray kList = "/api/accounting/purchase-documents/list";

// The gaps matter: d2 has no number, date or currency, and d3 has no supplier or date, so titles
// and subtitles have to cope with missing parts.
Json rows()
{
    return Json::array({{{"id", "d1"}, {"number", "ER-2026-0001"}, {"status", "final"}, {"supplier_name", "Stahlhandel Nord"},
                         {"issued_date", "2026-02-03"}, {"total_gross", 12.5}, {"currency", "EUR"}},
                        {{"id", "d2"}, {"status", "draft"}, {"supplier_name", "Entwurfsbau AG"}, {"total_gross", 12.5}},
                        {{"id", "d3"}, {"status", "paid"}, {"number", "ER-2026-0002"}, {"total_gross", 3}}});
}

} // namespace

class TestPurchaseDocumentList final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    AppLocalizationsDe _german;

    RecordLanguage german() { return RecordLanguage([this]() -> const AppLocalizations & { return _german; }, false); }
    FakeBackend &backend() { return _fixture->backend(); }
    // Builds the view model without loading anything; each test calls reload() itself and so
    // decides when a request goes out.
    std::unique_ptr<PurchaseDocumentListViewModel> list(const char *type = "supplier_invoice")
    {
        return std::make_unique<PurchaseDocumentListViewModel>(_fixture->session(), _fixture->engine.context->api(),
                                                               german(), QString::fromLatin1(type));
    }
    static void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    void statusTakesEffectAtTheNextLoad()
    {
        backend().on("GET", kList, reply(200, {{"documents", rows()}}).repeated());
        auto model = list();
        run(model->reload());
        // Setting the filter sends nothing, so the count stays at one until the next reload().
        model->setStatusFilter(QStringLiteral("paid"));
        QCOMPARE(_fixture->requestsTo("accounting/purchase-documents/list").size(), 1);
        run(model->reload());
        // Clearing the filter removes the status parameter from the query altogether; it is not
        // sent empty.
        model->setStatusFilter(std::nullopt);
        run(model->reload());
        const QList<RecordedRequest> sent = _fixture->requestsTo("accounting/purchase-documents/list");
        QCOMPARE(sent.at(0).target, kList + "?company_id=c1&doc_type=supplier_invoice");
        QCOMPARE(sent.at(1).target, kList + "?company_id=c1&doc_type=supplier_invoice&status=paid");
        QCOMPARE(sent.at(2).target, kList + "?company_id=c1&doc_type=supplier_invoice");
    }

    void entriesAndSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        // The search ignores case and also looks at the status code, which the subtitle shows only
        // as a translated label.
        QTest::newRow("status code") << QStringLiteral("DRAFT") << QStringList{"d2"};
        QTest::newRow("label finds only names") << QStringLiteral("entwurf") << QStringList{"d2"};
        QTest::newRow("id of a row without number") << QStringLiteral("d2") << QStringList{"d2"};
        QTest::newRow("number") << QStringLiteral("0002") << QStringList{"ER-2026-0002"};
        // The first row has "Nord" in its supplier and "final" as its status. The text still finds
        // nothing, because a query has to match within a single field.
        QTest::newRow("no match across fields") << QStringLiteral("nord final") << QStringList{};
    }
    void entriesAndSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        backend().on("GET", kList, reply(200, {{"documents", rows()}}));
        auto model = list();
        PurchaseDocumentListModel entries(*model, [this]() -> const AppLocalizations & { return _german; });
        // Attached before the load, so the tester follows the model's change signals during the
        // reload and the later filtering, and reports broken ones as test failures.
        QAbstractItemModelTester tester(&entries);
        run(model->reload());
        // The parts are joined with a middle dot and amounts get two decimals, so 12.5 becomes
        // 12.50. A missing part is dropped together with its separator, as the next two rows show.
        // This is checked before the query is set, while all three rows still have their loaded
        // index.
        QCOMPARE(entries.index(0).data(PurchaseDocumentListModel::SubtitleRole).toString(),
                 QStringLiteral("Stahlhandel Nord · 2026-02-03 · 12.50 EUR · Final"));
        QCOMPARE(entries.index(1).data(PurchaseDocumentListModel::SubtitleRole).toString(),
                 QStringLiteral("Entwurfsbau AG · 12.50 · Entwurf"));
        QCOMPARE(entries.index(2).data(PurchaseDocumentListModel::SubtitleRole).toString(), QStringLiteral("3.00 · Bezahlt"));
        entries.setQuery(query);
        QStringList shown;
        for (int row = 0; row < entries.rowCount(); ++row)
            shown << entries.index(row, 0).data().toString();
        QCOMPARE(shown, titles);
    }

    void heldReplyOfThePreviousTypeIsDropped()
    {
        ReplyHandle old = backend().on("GET", kList, reply(200, {{"documents", rows()}}).held());
        backend().on("GET", kList, reply(200, {{"documents", Json::array({{{"id", "x"}, {"status", "draft"}}})}}));
        auto model = list();
        auto first = model->reload();
        // The first request must have reached the backend before the second reload starts;
        // otherwise the second one could be given the held reply.
        QTRY_VERIFY(old.isWaiting());
        model->setStatusFilter(QStringLiteral("paid"));
        // Changing the type clears the status filter and the rows at once, so rows of the old type
        // are not shown while the new ones load.
        QVERIFY(model->setDocType(QStringLiteral("expense")));
        QVERIFY(!model->statusFilter());
        QVERIFY(model->rows().isEmpty());
        run(model->reload());
        // Released only after the newer load is done. The late reply must neither replace row "x"
        // nor leave loading() set.
        old.release();
        QVERIFY(QCoro::waitFor(finished(std::move(first))));
        QCOMPARE(model->rows().size(), 1);
        QCOMPARE(model->rows().first().id, QStringLiteral("x"));
        QVERIFY(!model->loading());
        QCOMPARE(_fixture->requestsTo("accounting/purchase-documents/list").last().target,
                 kList + "?company_id=c1&doc_type=expense");
    }

    void failureKeepsRowsAndNoCompanyEmptiesThem()
    {
        backend().on("GET", kList, reply(200, {{"documents", rows()}}));
        backend().on("GET", kList, reply(500, {{"error", "x"}}));
        auto model = list();
        run(model->reload());
        // The second reply is the 500. The three rows from the first load stay in place, with the
        // error beside them.
        run(model->reload());
        QCOMPARE(model->rows().size(), 3);
        QCOMPARE(*model->error(), QStringLiteral(R"(Exception: HTTP 500: {"error":"x"})"));
        // Without a company the rows are emptied, unlike after a failed request, since they
        // belonged to the company that is no longer selected.
        _fixture->session().setSelectedCompany(std::nullopt);
        run(model->reload());
        QVERIFY(model->rows().isEmpty());
        QCOMPARE(*model->error(), QStringLiteral("Keine Firma ausgewählt"));
    }
};

QTEST_GUILESS_MAIN(TestPurchaseDocumentList)
#include "tst_purchase_document_list.moc"
