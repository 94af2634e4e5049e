/*
 * Drives the purchase document editor's view model against a fake backend and checks both what it
 * shows and the JSON it writes. init() gives each test a new fixture; the test registers its
 * replies and then calls editor(), which builds the model and runs bootstrap() to its end, so
 * replies for the load must be in place before that call. After that a test edits fields, waits
 * out save() or finalize() through run(), and reads the recorded requests back with lastBody() and
 * writes().
 */
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/purchasing/purchase_document_editor_view_model.h"
#include "viewmodels/accounting/purchasing/purchase_lines.h"

#include <QtTest/QSignalSpy>

namespace tst_purchase_document_editor {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::PurchaseDocumentItem;

namespace {

const QByteArray kCreate = "/api/accounting/purchase-documents/create";
const QByteArray kUpdate = "/api/accounting/purchase-documents/update";
const QByteArray kFinalize = "/api/accounting/purchase-documents/finalize";
const QByteArray kGet = "/api/accounting/purchase-documents/get";

// The figures contradict the lines: a gross total of 999, a line of 1 x 10 with a gross of 5, and
// a tax group of 16.0 with more tax than net. Any recalculation therefore shows at once. The first
// item has no position, while the others hold 2 and 3.
Json stored(const char *status = "draft", bool locked = false)
{
    return {{"id", "p1"}, {"doc_type", "supplier_invoice"}, {"status", status}, {"locked", locked},
            {"supplier_id", "s9"}, {"currency", "USD"}, {"issued_date", "2026-02-01T00:00:00.000"},
            {"service_from", "2026-01-01T00:00:00.000"}, {"service_to", "2026-01-31T00:00:00.000"},
            {"total_gross", 999}, {"tax_breakdown", {{"16.0", {{"net", 1}, {"tax", 2}}}}},
            {"items", Json::array({{{"id", "i1"}, {"name", "A"}, {"quantity", 1}, {"unit_price_net", 10}, {"line_gross", 5},
                                    {"cost_center", "KST"}, {"product_id", "pr"}},
                                   {{"id", "i2"}, {"name", "B"}, {"position", 2}},
                                   {{"id", "i3"}, {"name", "C"}, {"position", 3}}})}};
}

} // namespace

// The models receive the fixture's session, API and clock as well as callbacks that capture this.
// Each test keeps its model in a local variable, so it is gone before cleanup() destroys the
// fixture.
class TestPurchaseDocumentEditor final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    AppLocalizationsDe _german;
    AppLocalizationsEn _english;
    // Read by the callbacks each time they run, so a test has to set it before editor() if the new
    // draft is to be built in English.
    bool _inEnglish = false;

    FakeBackend &backend() { return _fixture->backend(); }
    // Supplies the supplier and unit lists. The unit "alt" is marked inactive and "Stk" has no
    // active flag at all, so a count of one active unit shows that a missing flag means active.
    void lookups()
    {
        backend().on("GET", "/api/accounting/suppliers/list",
                     reply(200, {{"suppliers", Json::array({{{"id", "s1"}, {"company_name", "Nord"}}})}}).repeated());
        backend().on("GET", "/api/accounting/units/list",
                     reply(200, {{"units", Json::array({{{"code", "Stk"}}, {{"code", "alt"}, {"active", false}}})}}).repeated());
    }
    // Without an id the model starts a new draft; with one it loads the stored document. A failed
    // load still comes back as a finished bootstrap(), and the test finds the failure in error().
    std::unique_ptr<PurchaseDocumentEditorViewModel> editor(const char *type = "supplier_invoice",
                                                            std::optional<QString> id = std::nullopt)
    {
        // The cast gives both branches of the conditional a common base type. The German and
        // English classes do not convert to each other, so it would not compile without it.
        RecordLanguage language([this]() -> const AppLocalizations & {
            return _inEnglish ? static_cast<const AppLocalizations &>(_english) : _german;
        }, false);
        auto model = std::make_unique<PurchaseDocumentEditorViewModel>(
            _fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->clock(), language,
            QStringLiteral("Lieferantenrechnungen"), QString::fromLatin1(type), std::move(id),
            [this] { return _inEnglish ? QStringLiteral("en") : QStringLiteral("de"); });
        // QVERIFY contains a bare return, which is not allowed in a function that returns a
        // pointer, hence the void lambda. On failure only the lambda is left: the test is marked
        // as failed, but editor() still returns the model.
        [&] { QVERIFY(QCoro::waitFor(finished(model->bootstrap()))); }();
        return model;
    }
    // A failed check returns from run() alone, so the calling test carries on with its next
    // statement.
    static void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // Takes the newest request to the path, so after repeated saves the last body counts. If
    // nothing was sent there, the result is a null Json.
    Json lastBody(const QByteArray &path)
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : backend().requests())
            if (request.path() == path)
                found.append(request);
        return found.isEmpty() ? Json() : found.last().json();
    }
    // Leaves out GET requests, so the lookups and the document load do not count. The order of
    // sending is kept, which finalizeSavesFirst() relies on.
    QList<QByteArray> writes()
    {
        QList<QByteArray> paths;
        for (const RecordedRequest &request : backend().requests())
            if (request.method != "GET")
                paths.append(request.path());
        return paths;
    }
    static PurchaseDocumentItem line(double quantity, double price, double discount, double vat)
    {
        PurchaseDocumentItem item;
        item.name = QStringLiteral("L");
        item.quantity = quantity;
        item.unitPriceNet = price;
        item.discountPercent = discount;
        item.vatRate = vat;
        return item;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and also before every data row, so neither
    // recorded requests nor the language carry over from one row to the next.
    void init()
    {
        _inEnglish = false;
        _fixture = std::make_unique<InvoiceFixture>();
    }
    void cleanup() { _fixture.reset(); }

    void newDraft_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lineName");
        // 20 March plus 14 days is 3 April, and European clocks go forward on 29 March in between.
        // Starting at 23:30, adding 14 times 24 hours would end at 00:30 on 4 April in such a
        // zone, so the term has to be counted in calendar days.
        QTest::newRow("german, across the clock change") << false << QDate(2026, 3, 20) << "2026-04-03" << "de-DE" << "Position";
        QTest::newRow("english") << true << QDate(2026, 3, 1) << "2026-03-15" << "en-GB" << "Item";
    }
    void newDraft()
    {
        QFETCH(bool, english);
        QFETCH(QDate, today);
        QFETCH(QString, due);
        QFETCH(QString, language);
        QFETCH(QString, lineName);
        _inEnglish = english;
        // The clock must be set before editor(), because the due date of a new draft is worked out
        // while bootstrap() runs.
        _fixture->clock->set(QDateTime(today, QTime(23, 30)));
        lookups();
        auto model = editor("purchase_request");
        QVERIFY(!model->error());
        QCOMPARE(model->dueDateText(), due);
        QCOMPARE(model->termsText(), QStringLiteral("14"));
        // The title comes from the constructor argument, which editor() passes in German for both
        // rows, so it does not follow the language.
        QCOMPARE(model->titleText(), QStringLiteral("Lieferantenrechnungen"));
        QCOMPARE(model->document()->language, language);
        QCOMPARE(model->document()->items.value(0).name, lineName);
        QCOMPARE(model->activeUnits().size(), 1);
        // No reply is registered for the create call. Only the recorded request is examined, not
        // the outcome of the save.
        run(model->save());
        const Json document = lastBody(kCreate)["document"];
        QCOMPARE(document["due_date"], due.toStdString() + "T00:00:00.000");
        // A purchase request may be saved without a supplier, and the key is then left out instead
        // of being sent as null.
        QVERIFY(!document.contains("supplier_id"));
    }

    void supplierRulePerType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("needs");
        for (const char *type : {"supplier_quote", "purchase_order", "goods_receipt", "supplier_invoice", "supplier_credit_note"})
            QTest::newRow(type) << QString::fromLatin1(type) << true;
        QTest::newRow("purchase_request") << QStringLiteral("purchase_request") << false;
        QTest::newRow("expense") << QStringLiteral("expense") << false;
    }
    void supplierRulePerType()
    {
        QFETCH(QString, type);
        QFETCH(bool, needs);
        lookups();
        backend().on("POST", kCreate, reply(200, {{"id", "p1"}, {"doc_type", type.toStdString()}}));
        auto model = editor(type.toLatin1().constData());
        run(model->save());
        // A missing supplier is refused before anything is sent: the error is set and no write is
        // recorded. The two types without the rule produce exactly one write and no error.
        QCOMPARE(model->error().value_or(QString()), needs ? QStringLiteral("Pflichtfeld") : QString());
        QCOMPARE(writes().size(), needs ? 0 : 1);
    }

    void createThenUpdateAdoptingTheReply()
    {
        lookups();
        backend().on("POST", kCreate, reply(200, {{"id", "p1"}, {"doc_type", "supplier_invoice"}, {"supplier_id", "s1"}}));
        backend().on("PUT", kUpdate, reply(200, {{"id", "p1"}, {"doc_type", "supplier_invoice"}, {"supplier_id", "s1"}}));
        auto model = editor();
        QSignalSpy notices(model.get(), &PurchaseDocumentEditorViewModel::notice);
        model->selectSupplier(QStringLiteral("s1"));
        // Neither "abc" nor a blank currency is a usable value, so both keys are missing from the
        // request body. The reply does not contain them either, and after it is adopted the fields
        // show the defaults 14 and EUR.
        model->setTermsText(QStringLiteral("abc"));
        model->setCurrencyText(QStringLiteral(" "));
        model->setIssuedDateText(QStringLiteral("2025-03-07"));
        run(model->save());
        const Json created = lastBody(kCreate);
        QCOMPARE(created["company_id"], "c1");
        QVERIFY(!created.contains("document_id"));
        QVERIFY(!created["document"].contains("payment_terms_days"));
        QVERIFY(!created["document"].contains("currency"));
        QCOMPARE(created["document"]["issued_date"], "2025-03-07T00:00:00.000");
        QCOMPARE(model->termsText(), QStringLiteral("14"));
        QCOMPARE(model->currencyText(), QStringLiteral("EUR"));
        QVERIFY(model->document()->items.isEmpty()); // the reply is adopted whole
        run(model->save());
        // The id taken from the first reply turns the second save into an update of the same
        // document.
        QCOMPARE(lastBody(kUpdate)["document_id"], "p1");
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Gespeichert"));
    }

    void linesTotalsAndKeptFields()
    {
        lookups();
        backend().on("GET", kGet, reply(200, stored()));
        backend().on("PUT", kUpdate, reply(200, stored()));
        auto model = editor("supplier_invoice", QStringLiteral("p1"));
        QVERIFY(!model->error());
        // Loading does not recompute: the server's figures stand.
        QCOMPARE(model->document()->totalGross, 999.0);
        QCOMPARE(model->document()->items.first().lineGross, 5.0);
        QCOMPARE(model->totalText(), QStringLiteral("Gesamt: 999.00 USD"));
        // Typing a currency changes only the input field at first; the total line goes on showing
        // the document's own USD.
        model->setCurrencyText(QStringLiteral("EUR"));
        QCOMPARE(model->totalText(), QStringLiteral("Gesamt: 999.00 USD"));
        // Removing B moves C to index 1 and renumbers it from 3 to 2, so positions stay gapless
        // and start at 1.
        model->removeLine(1);
        QCOMPARE(model->document()->items.at(1).position, 2);
        QCOMPARE(model->document()->items.at(1).name, QStringLiteral("C"));
        model->applyLine(2, line(2, 10, 10, 19));
        QCOMPARE(model->document()->totalGross, 33.32);
        run(model->save());
        const Json document = lastBody(kUpdate)["document"];
        // The service period, cost center and product id are not touched by this test and must
        // survive the round trip from load to save unchanged.
        QCOMPARE(document["service_from"], "2026-01-01T00:00:00.000");
        QCOMPARE(document["service_to"], "2026-01-31T00:00:00.000");
        QCOMPARE(document["items"][0]["cost_center"], "KST");
        QCOMPARE(document["items"][0]["product_id"], "pr");
        // Comparing the dumped text also catches binary rounding noise, which a tolerant
        // comparison of doubles would let through. In the breakdown, the loaded 16.0 group has to
        // be gone, not merged with the new one.
        QCOMPARE(document["total_gross"].dump(), "33.32");
        QCOMPARE(QString::fromStdString(document["tax_breakdown"].dump()),
                 QStringLiteral(R"({"19.0":{"net":28.0,"tax":5.32}})"));
    }

    // Added up as doubles, ten times 0.1 gives 0.9999999999999999, so plain summation would show
    // in the dumped text. Index 0 replaces the line a new draft starts with, and an index just
    // past the end appends.
    void tenLinesOfTenCentsSumToOneOnTheWire()
    {
        lookups();
        backend().on("POST", kCreate, reply(200, {{"id", "p1"}}));
        auto model = editor("expense");
        for (int i = 0; i < 10; ++i)
            model->applyLine(i, line(1, 0.10, 0, 0));
        run(model->save());
        QCOMPARE(lastBody(kCreate)["document"]["total_net"].dump(), "1.0");
        QCOMPARE(lastBody(kCreate)["document"]["total_gross"].dump(), "1.0");
    }

    void finalizeSavesFirst()
    {
        lookups();
        backend().on("GET", kGet, reply(200, stored()));
        backend().on("PUT", kUpdate, reply(200, stored()));
        Json final = stored("final", true);
        final["number"] = "ER-2026-0001";
        backend().on("POST", kFinalize, reply(200, final));
        auto model = editor("supplier_invoice", QStringLiteral("p1"));
        model->setTitleText(QStringLiteral("Neu getippt"));
        // This is not an ISO date, so the save leaves issued_date out, while finalize() passes the
        // text on exactly as typed under issue_date.
        model->setIssuedDateText(QStringLiteral("7.3.2025"));
        run(model->finalize());
        // The update has to come first, otherwise the backend would finalize the document without
        // the newly typed title.
        QCOMPARE(writes(), (QList<QByteArray>{kUpdate, kFinalize}));
        QCOMPARE(lastBody(kUpdate)["document"]["title"], "Neu getippt");
        QVERIFY(!lastBody(kUpdate)["document"].contains("issued_date"));
        QCOMPARE(QString::fromStdString(lastBody(kFinalize).dump()),
                 QStringLiteral(R"({"company_id":"c1","document_id":"p1","issue_date":"7.3.2025"})"));
        // The state now comes from the finalize reply: its lock disables both actions, and its
        // number becomes the bar title.
        QVERIFY(model->isLocked());
        QCOMPARE(model->barTitle(), QStringLiteral("ER-2026-0001"));
        QVERIFY(!model->canSave());
        QVERIFY(!model->canFinalize());
    }

    void noFinalizeAfterAFailedSave()
    {
        lookups();
        backend().on("GET", kGet, reply(200, stored()));
        backend().on("PUT", kUpdate, reply(409, {{"error", "locked"}}));
        auto model = editor("supplier_invoice", QStringLiteral("p1"));
        // finalize() stops when its save is refused. The error of the save stays visible, and
        // busy() has to fall back to false so the editor can be used again.
        run(model->finalize());
        QCOMPARE(writes(), QList<QByteArray>{kUpdate});
        QCOMPARE(*model->error(), QStringLiteral(R"(Exception: HTTP 409: {"error":"locked"})"));
        QVERIFY(!model->busy());
    }

    void finalizeBeforeTheFirstSave()
    {
        lookups();
        auto model = editor("expense");
        // An expense needs no supplier, so this refusal concerns a document that was never stored.
        // finalize() does not create it first; it reports the error and sends nothing.
        run(model->finalize());
        QCOMPARE(*model->error(), QStringLiteral("Pflichtfeld"));
        QVERIFY(writes().isEmpty());
    }

    void failedLoadDisablesSave()
    {
        lookups();
        backend().on("GET", kGet, reply(404, {{"error", "Not found"}}));
        auto model = editor("supplier_invoice", QStringLiteral("p1"));
        QCOMPARE(*model->error(), QStringLiteral(R"(Exception: HTTP 404: {"error":"Not found"})"));
        QVERIFY(!model->canSave());
        QVERIFY(!model->canFinalize());
        // With a supplier chosen, the required-field rule can no longer be what stops the save, so
        // the empty list of writes is down to the failed load.
        model->selectSupplier(QStringLiteral("s1"));
        run(model->save());
        QVERIFY(writes().isEmpty());
    }

    // Either condition locks on its own: the status "final" with the flag unset, or the flag on a
    // document that is still a draft.
    void lockedDocument_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("locked");
        QTest::newRow("final") << QStringLiteral("final") << false;
        QTest::newRow("draft with lock") << QStringLiteral("draft") << true;
    }
    void lockedDocument()
    {
        QFETCH(QString, status);
        QFETCH(bool, locked);
        lookups();
        backend().on("GET", kGet, reply(200, stored(status.toLatin1().constData(), locked)));
        auto model = editor("supplier_invoice", QStringLiteral("p1"));
        QVERIFY(model->isLocked());
        QVERIFY(!model->canSave());
        // Both edits are dropped silently. The three loaded lines remain, and the save that
        // follows sends no request.
        model->applyLine(0, line(1, 1, 0, 0));
        model->removeLine(0);
        QCOMPARE(model->document()->items.size(), 3);
        run(model->save());
        QVERIFY(writes().isEmpty());
    }

    void pickerStartIsClamped()
    {
        lookups();
        auto model = editor("expense");
        // The start date is kept between 1 January 2000 and 1 January 2100. Text that is not a
        // date falls back to a default day, here 1 March 2026.
        QCOMPARE(model->pickerStart(QStringLiteral("1999-05-01")), QDate(2000, 1, 1));
        QCOMPARE(model->pickerStart(QStringLiteral("2200-01-01")), QDate(2100, 1, 1));
        QCOMPARE(model->pickerStart(QStringLiteral("x")), QDate(2026, 3, 1));
        model->pickDueDate(QDate(2026, 5, 4));
        QCOMPARE(model->dueDateText(), QStringLiteral("2026-05-04"));
    }

    void noCompany()
    {
        // The company has to be cleared before editor(), because bootstrap() is where its absence
        // is noticed. The error is set and no document is created.
        _fixture->session().setSelectedCompany(std::nullopt);
        auto model = editor("expense");
        QCOMPARE(*model->error(), QStringLiteral("Exception: Keine Firma ausgewählt"));
        QVERIFY(!model->document());
    }
};

} // namespace tst_purchase_document_editor

// Creates a QCoreApplication only, which is enough for the event loop the awaited tasks need, so
// the tests run without a display.
QTEST_GUILESS_MAIN(tst_purchase_document_editor::TestPurchaseDocumentEditor)
#include "tst_purchase_document_editor.moc"
