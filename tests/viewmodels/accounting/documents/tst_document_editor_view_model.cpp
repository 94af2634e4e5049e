/*
 * Drives a DocumentEditorViewModel against a fake backend and checks both the state it shows and
 * the requests it sends. A typical test scripts the replies, builds the editor through a helper
 * that also waits for its bootstrap, changes it through its setters, then saves or finalizes and
 * reads the error, the notices and the recorded bodies. Replies have to be scripted before the
 * call that uses them, and for a stored document that includes the bootstrap itself. The fixture
 * and the locale are shared between helpers and tests and are set afresh before each run.
 */
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/documents/document_editor_view_model.h"

#include <QtTest/QSignalSpy>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingDocument;

namespace {

// Without a symbol the key is left out altogether, so the entry looks like one from a backend that
// has no symbol for the currency, not like one with a null symbol.
Json currency(const char *code, bool active = true, bool isDefault = false, const char *symbol = nullptr)
{
    Json entry = {{"code", code}, {"active", active}, {"is_default", isDefault}};
    if (symbol)
        entry["symbol"] = symbol;
    return entry;
}

// Only k1 carries a template assignment: t2 for offers. Choosing k1 can therefore change the texts
// of an offer, while k2 names no template of its own.
Json customers()
{
    return Json::array({{{"id", "k1"}, {"company_name", "ACME"}, {"customer_no", 17},
                         {"document_template_assignments", Json::array({{{"doc_type", "offer"}, {"document_template_id", "t2"}}})}},
                        {{"id", "k2"}, {"company_name", "Beta"}}});
}

// The values differ on purpose from those of a new document, so a test can tell loaded data from
// defaults: 10 payment days where a new document gets 14, customer k2, the title "Alt" and two
// lines. The dates agree with the terms: 2026-02-01 plus 10 days is 2026-02-11.
Json storedDocument(const char *type, const char *status = "draft", bool locked = false)
{
    return {{"id", "d1"}, {"doc_type", type}, {"status", status}, {"locked", locked}, {"customer_id", "k2"},
            {"currency", "EUR"}, {"payment_terms_days", 10}, {"issued_date", "2026-02-01T00:00:00.000"},
            {"due_date", "2026-02-11T00:00:00.000"}, {"title", "Alt"}, {"language", "de-DE"},
            {"items", Json::array({{{"name", "A"}, {"position", 1}}, {{"name", "B"}, {"position", 2}}})}};
}

} // namespace

class TestDocumentEditorViewModel final : public QObject {
    Q_OBJECT
private:
    // The editors are given this fixture's session, API, clock and log, so they must not outlive
    // it. They are locals of the test functions and are gone by the time cleanup() resets the
    // fixture.
    std::unique_ptr<InvoiceFixture> _fixture;
    // The editor reads this through a callback, so a test has to set it before editor() for the
    // bootstrap defaults to follow it.
    QString _locale = QStringLiteral("en");

    FakeBackend &backend() { return _fixture->backend(); }
    // Scripts the four lists that the bootstrap asks for. The replies are repeated, so a test may
    // build several editors after one call. The units hold both " h " and "h", which must end up
    // as one entry, and "Stk" is the default without being first.
    void lookups(Json currencies = Json::array({currency("EUR", true, true)}), Json templates = Json::array())
    {
        backend().on("GET", "/api/accounting/customers/list", reply(200, {{"customers", customers()}}).repeated());
        backend().on("GET", "/api/accounting/units/list",
                     reply(200, {{"units", Json::array({{{"code", " h "}}, {{"code", "Stk"}, {"is_default", true}}, {{"code", "h"}}})}})
                         .repeated());
        backend().on("GET", "/api/accounting/currencies/list", reply(200, {{"currencies", currencies}}).repeated());
        backend().on("GET", "/api/accounting/document-templates/list",
                     reply(200, {{"document_templates", templates}}).repeated());
    }
    // Without an id the editor starts a new document. With one, the bootstrap loads it, so the
    // reply for "documents/get" has to be scripted before this call. The model returned has
    // finished its bootstrap, but not necessarily with success: a failure is found in error().
    std::unique_ptr<DocumentEditorViewModel> editor(const char *type, std::optional<QString> id = std::nullopt)
    {
        auto model = std::make_unique<DocumentEditorViewModel>(
            _fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->clock(),
            _fixture->engine.context->log(), QStringLiteral("Angebote"), QString::fromLatin1(type), std::move(id),
            [this] { return _locale; });
        // QVERIFY leaves the function with a plain return on failure, which would not compile in a
        // function that returns a pointer. The lambda called on the spot gives it a void function
        // to leave. A failed check therefore ends the lambda only, and the model is still
        // returned.
        [&] { QVERIFY(QCoro::waitFor(finished(model->bootstrap()))); }();
        return model;
    }
    // Checks only that the save came to an end. Whether it was refused or failed has to be read
    // from error() afterwards.
    static void save(DocumentEditorViewModel &model) { QVERIFY(QCoro::waitFor(finished(model.save()))); }
    // Gives the body of the newest request to the path, or a null Json if none was sent, so a
    // comparison with an expected value then fails instead of reading past an empty list.
    Json lastBody(const char *path)
    {
        const QList<RecordedRequest> found = _fixture->requestsTo(path);
        return found.isEmpty() ? Json() : found.last().json();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no scripted
    // reply or recorded request carries over from one row to the next.
    void init()
    {
        _locale = QStringLiteral("en");
        _fixture = std::make_unique<InvoiceFixture>();
    }
    void cleanup() { _fixture.reset(); }

    void newDocumentDefaults_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("currencies");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lineName");
        QTest::addColumn<double>("vat");
        // USD is marked as default too, but it is inactive and must not win. CHF must be taken
        // although EUR comes first in the list.
        QTest::newRow("german offer, CHF default")
            << "de" << "offer" << QByteArray(R"([{"code":"EUR"},{"code":"CHF","is_default":true},{"code":"USD","is_default":true,"active":false}])")
            << "CHF" << "de-DE" << "Position" << 19.0;
        // The only currency is inactive, so none can be used and the editor falls back to EUR.
        QTest::newRow("no currency") << "en" << "offer" << QByteArray(R"([{"code":"GBP","active":false}])") << "EUR"
                                     << "en-US" << "Item" << 19.0;
        // The document language follows the locale, but the name of the first line does not:
        // French still gets "Item", and only the German rows expect "Position".
        QTest::newRow("french") << "fr" << "estimate" << QByteArray(R"([{"code":"EUR"}])") << "EUR" << "fr-FR" << "Item" << 19.0;
        // A delivery note starts its line at 0 percent VAT, where the other types here start at
        // 19. The empty currency list leads to EUR as well.
        QTest::newRow("delivery note") << "de" << "delivery_note" << QByteArray("[]") << "EUR" << "de-DE" << "Position" << 0.0;
    }
    void newDocumentDefaults()
    {
        QFETCH(QString, locale);
        QFETCH(QString, type);
        QFETCH(QByteArray, currencies);
        QFETCH(QString, currency);
        QFETCH(QString, language);
        QFETCH(QString, lineName);
        QFETCH(double, vat);
        _locale = locale;
        // The currencies travel through the data table as JSON text and are parsed here, which
        // lets each row leave out keys such as "active". The EUR entry without that key counts as
        // usable.
        lookups(Json::parse(currencies.toStdString()));
        auto model = editor(type.toLatin1().constData());
        QVERIFY(!model->error());
        QVERIFY(!model->busy());
        const AccountingDocument &doc = model->document().value();
        QCOMPARE(doc.status, QStringLiteral("draft"));
        QCOMPARE(doc.currency.value_or(QString()), currency);
        QCOMPARE(model->currency(), currency);
        QCOMPARE(doc.language.value_or(QString()), language);
        QCOMPARE(model->titleText(), QStringLiteral("Angebote"));
        QCOMPARE(model->issuedDateText(), QStringLiteral("2026-03-01"));
        // Derived from the two neighbouring values: 2026-03-01 plus 14 days is 2026-03-15.
        QCOMPARE(model->dueDateText(), QStringLiteral("2026-03-15"));
        QCOMPARE(model->termsText(), QStringLiteral("14"));
        QCOMPARE(doc.items.size(), 1);
        QCOMPARE(doc.items.first().name, lineName);
        // The new line takes the unit marked as default, not the first one in the list.
        QCOMPARE(doc.items.first().unit.value_or(QString()), QStringLiteral("Stk"));
        QCOMPARE(doc.items.first().vatRate, vat);
        QCOMPARE(model->units().size(), 2); // one per trimmed code
        QCOMPARE(model->lineKeys().size(), 1);
    }

    // The flag and the status lock independently: a draft with the flag set is locked, and so is a
    // "final" document without it. A blank status counts as a draft, so it stays editable.
    void lockTable_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("isLocked");
        QTest::newRow("draft") << "draft" << false << false;
        QTest::newRow("blank status") << " " << false << false;
        QTest::newRow("locked draft") << "draft" << true << true;
        for (const char *status : {"final", "sent", "paid", "overdue", "canceled", "archived"})
            QTest::newRow(status) << status << false << true;
    }
    // Any stored status but "draft" locks; a locked document refuses the save and the rule.
    void lockTable()
    {
        QFETCH(QString, status);
        QFETCH(bool, locked);
        QFETCH(bool, isLocked);
        lookups();
        backend().on("GET", "/api/accounting/documents/get",
                     reply(200, storedDocument("offer", status.toLatin1().constData(), locked)));
        auto model = editor("offer", QStringLiteral("d1"));
        QCOMPARE(model->isLocked(), isLocked);
        // The reply is scripted for the locked rows too. If the model did send the update there,
        // the request count below would show it.
        backend().on("PUT", "/api/accounting/documents/update", reply(200, storedDocument("offer")));
        save(*model);
        // No error is compared as an empty string, so one comparison serves both the locked and
        // the open rows.
        QCOMPARE(model->error().value_or(QString()),
                 isLocked ? QStringLiteral("Document is locked / not draft") : QString());
        QCOMPARE(_fixture->requestsTo("accounting/documents/update").size(), isLocked ? 0 : 1);
    }

    // The due date is the issued date plus the terms, but the rule writes it only while the field
    // is empty or still holds the text the rule wrote last. A date that was picked or loaded is
    // never overwritten here.
    void dueDateRule()
    {
        lookups();
        backend().on("GET", "/api/accounting/documents/get", reply(200, storedDocument("offer")).repeated());
        // Built without the helper, so no bootstrap has run and the date fields start out empty.
        // That is what lets the first step show the rule filling an empty field. The terms already
        // count as 14 days: 2026-03-05 becomes 2026-03-19.
        DocumentEditorViewModel model(_fixture->session(), _fixture->engine.context->api(),
                                      _fixture->engine.context->clock(), _fixture->engine.context->log(),
                                      QStringLiteral("Angebote"), QStringLiteral("offer"), QStringLiteral("d1"),
                                      [] { return QStringLiteral("en"); });
        model.setIssuedDateText(QStringLiteral("2026-03-05"));
        QCOMPARE(model.dueDateText(), QStringLiteral("2026-03-19")); // an empty field is written
        // 2026-03-05 plus 30 days crosses the end of March and gives 2026-04-04.
        model.setTermsText(QStringLiteral("30"));
        QCOMPARE(model.dueDateText(), QStringLiteral("2026-04-04")); // over its own text
        // Terms that are not a number leave the due date as it was, rather than clearing it or
        // going back to the 14 days, which would give 2026-03-19.
        model.setTermsText(QStringLiteral("abc"));
        QCOMPARE(model.dueDateText(), QStringLiteral("2026-04-04"));
        model.pickDueDate(QDate(2026, 5, 1));
        // With 7 days the rule would give 2026-03-12, so the unchanged date shows that the picked
        // one was respected.
        model.setTermsText(QStringLiteral("7"));
        QCOMPARE(model.dueDateText(), QStringLiteral("2026-05-01")); // a picked date stays

        // Loading replaces the picked date with the stored one and also forgets the text the rule
        // wrote last. Without that, a stored date equal to the old text would be taken for the
        // rule's own and overwritten by the next change.
        QVERIFY(QCoro::waitFor(finished(model.loadDocument(QStringLiteral("d1")))));
        QCOMPARE(model.dueDateText(), QStringLiteral("2026-02-11"));
        QVERIFY(!model.lastAutoDueText());
        // The loaded terms are 10 days, so the rule would give 2026-06-11 if it still applied.
        model.pickIssuedDate(QDate(2026, 6, 1));
        QCOMPARE(model.issuedDateText(), QStringLiteral("2026-06-01"));
        QCOMPARE(model.dueDateText(), QStringLiteral("2026-02-11")); // an applied date stays

        DocumentEditorViewModel delivery(_fixture->session(), _fixture->engine.context->api(),
                                         _fixture->engine.context->clock(), _fixture->engine.context->log(),
                                         QStringLiteral("Lieferscheine"), QStringLiteral("delivery_note"), std::nullopt,
                                         [] { return QStringLiteral("en"); });
        // The same input that filled the field of the offer above leaves it empty here: the rule
        // does not apply to delivery notes.
        delivery.setIssuedDateText(QStringLiteral("2026-03-05"));
        QVERIFY(delivery.dueDateText().isEmpty());
    }

    void deliveryNoteSendsZeroPricesAndLinesRenumber()
    {
        lookups();
        auto model = editor("delivery_note");
        // The padded id must still count as a chosen customer, as the save below would otherwise
        // stop before sending anything.
        model->chooseCustomer(QStringLiteral(" k1 "));
        model->addItem();
        model->addItem();
        // Lines are addressed by key rather than by index. The new document brings one line and
        // two are added, so keys[1] is the middle one. Once the first line is removed, it is the
        // edited line that stands first, and the checks on items.first() look at it.
        const QList<quint64> keys = model->lineKeys();
        model->editLine(keys[1], [](auto &line) {
            line.unitPriceNet = 12.5;
            line.vatRate = 19;
            line.discountPercent = 5;
        });
        model->removeItem(0);
        model->removeItem(7); // outside: nothing
        QCOMPARE(model->document()->items.size(), 2);
        QCOMPARE(model->document()->items.at(1).position, 2);
        // The create call fails on purpose. A successful reply would replace the held document
        // with the stored one, and the last checks could no longer see what the save did to the
        // lines.
        backend().on("POST", "/api/accounting/documents/create", replyRaw(500, "boom"));
        save(*model);
        QCOMPARE(model->error().value_or(QString()), QStringLiteral("Exception: HTTP 500: boom"));
        const Json sent = lastBody("accounting/documents/create")["document"];
        QCOMPARE(sent["doc_type"], Json("delivery_note"));
        // The document has never been stored, so the body must not carry an id.
        QVERIFY(!sent.contains("id"));
        // The prices typed into the edited line (12.5 net, 19 percent VAT, 5 percent discount)
        // must all be sent as zero.
        for (const Json &item : sent["items"]) {
            QCOMPARE(item["unit_price_net"].get<double>(), 0.0);
            QCOMPARE(item["vat_rate"].get<double>(), 0.0);
            QCOMPARE(item["discount_percent"].get<double>(), 0.0);
        }
        // The date goes out as midnight with milliseconds and without a time zone.
        QCOMPARE(sent["issued_date"], Json("2026-03-01T00:00:00.000"));
        // The held lines changed too, although the save failed.
        QCOMPARE(model->document()->items.first().unitPriceNet, 0.0);
        QCOMPARE(model->document()->items.first().position, 1);
    }

    // The reference is looked up on the page of invoices the picker loads; one not on it is asked
    // for by id, so an older invoice is found too.
    void references_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("reference");
        // A zero in either status column means that the request must not be made at all: no reply
        // is scripted for it, and the test expects a request count of 0.
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("invoice");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        // A blank reference is refused before any request goes out, and it is shown as a dash.
        QTest::newRow("none") << "credit_note" << " " << 0 << 0 << QByteArray() << "Exception: Reference is required." << "—";
        // i3 is on the page and belongs to k1, the customer the test chooses, so no request by id
        // is needed. The last column goes unchecked in rows without an error.
        QTest::newRow("listed") << "storno" << "i3" << 200 << 0 << QByteArray() << QString() << "RE-3";
        QTest::newRow("listed, other customer") << "credit_note" << "i1" << 200 << 0 << QByteArray()
                                                << "Exception: Referenced invoice belongs to a different customer." << "RE-1";
        // A failed list ends the save. The invoice is not asked for by id as a second attempt,
        // although i3 would have been a valid reference.
        QTest::newRow("list fails") << "credit_note" << "i3" << 503 << 0 << QByteArray() << "Exception: HTTP 503: down"
                                    << "i3";
        // Only the 404 gets a message of its own. The 503 in the next row is passed on with its
        // status and body.
        QTest::newRow("unknown") << "storno" << "i9" << 200 << 404 << QByteArray(R"({"error":"Invoice not found"})")
                                 << "Exception: Referenced invoice not found." << "i9";
        QTest::newRow("server error") << "storno" << "i9" << 200 << 503 << QByteArray("down") << "Exception: HTTP 503: down"
                                      << "i9";
        QTest::newRow("older invoice") << "credit_note" << "i-old" << 200 << 200
                                       << QByteArray(R"({"id":"i-old","customer_id":"k1"})") << QString() << "i-old";
        // The customer check covers invoices fetched by id as well. The other id is padded, and "
        // k2 " must not pass for k1.
        QTest::newRow("older, other customer") << "credit_note" << "i-old" << 200 << 200
                                               << QByteArray(R"({"id":"i-old","customer_id":" k2 "})")
                                               << "Exception: Referenced invoice belongs to a different customer." << "i-old";
        // An invoice that names no customer is accepted, because the check can only refuse one
        // that names a different customer.
        QTest::newRow("invoice without customer") << "storno" << "i2" << 200 << 200 << QByteArray(R"({"id":"i2"})")
                                                  << QString() << "i2";
    }
    void references()
    {
        QFETCH(QString, type);
        QFETCH(QString, reference);
        QFETCH(int, listStatus);
        QFETCH(int, status);
        QFETCH(QByteArray, invoice);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        lookups();
        auto model = editor(type.toLatin1().constData());
        model->chooseCustomer(QStringLiteral("k1"));
        // The reference is chosen before any invoices were loaded, so the save itself has to fetch
        // the page and, if need be, the single invoice.
        model->chooseReference(reference);
        if (listStatus == 200)
            backend().on("GET", "/api/accounting/invoices/list",
                         reply(200, {{"invoices", Json::array({{{"id", "i1"}, {"number", "RE-1"}, {"customer_id", " k2 "}},
                                                               {{"id", "i3"}, {"number", "RE-3"}, {"customer_id", "k1"}}})}}));
        else if (listStatus)
            backend().on("GET", "/api/accounting/invoices/list", replyRaw(listStatus, "down"));
        if (status)
            backend().on("GET", "/api/accounting/invoices/get", replyRaw(status, invoice));
        backend().on("POST", "/api/accounting/documents/create", reply(200, storedDocument("credit_note")));
        save(*model);
        QCOMPARE(model->error().value_or(QString()), error);
        // An error must stop the save before the create call, so a document with a bad reference
        // never reaches the backend.
        QCOMPARE(_fixture->requestsTo("accounting/documents/create").size(), error.isEmpty() ? 1 : 0);
        QCOMPARE(_fixture->requestsTo("accounting/invoices/list").size(), listStatus ? 1 : 0);
        QCOMPARE(_fixture->requestsTo("accounting/invoices/get").size(), status ? 1 : 0);
        if (status)
            QCOMPARE(_fixture->requestsTo("accounting/invoices/get").first().query(),
                     QByteArray("company_id=c1&invoice_id=") + reference.toUtf8());
        if (error.isEmpty())
            return; // the stored document replaced the reference
        QCOMPARE(model->referenceText(), shown);
    }

    void createThenUpdate()
    {
        lookups();
        auto model = editor("offer");
        QSignalSpy notices(model.get(), &DocumentEditorViewModel::notice);
        // There is no customer yet, so this save is refused. It must raise no notice either, which
        // the count of 1 after the second save confirms.
        save(*model);
        QCOMPARE(model->error().value_or(QString()), QStringLiteral("Exception: Customer is required"));
        model->chooseCustomer(QStringLiteral("k2"));
        backend().on("POST", "/api/accounting/documents/create", reply(200, storedDocument("offer")));
        save(*model);
        QVERIFY(!model->error());
        const Json created = lastBody("accounting/documents/create");
        QCOMPARE(created["company_id"], Json("c1"));
        QCOMPARE(created["document"]["customer_id"], Json("k2"));
        // The reply is taken over as the held document: its id, its title and its two lines
        // replace the single line of the new one. The id is also what turns the next save into an
        // update.
        QCOMPARE(model->documentId().value_or(QString()), QStringLiteral("d1"));
        QCOMPARE(model->titleText(), QStringLiteral("Alt"));
        QCOMPARE(model->lineKeys().size(), 2);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Saved"));
        // Tells how the editor was opened, not whether the document is stored by now, so it stays
        // false after the create.
        QVERIFY(!model->openedWithId());

        model->setTitleText(QStringLiteral("  Neu  "));
        backend().on("PUT", "/api/accounting/documents/update", reply(200, storedDocument("offer")));
        save(*model);
        const Json updated = lastBody("accounting/documents/update");
        QCOMPARE(updated["document_id"], Json("d1"));
        // The title is trimmed on its way out: "  Neu  " is sent as "Neu".
        QCOMPARE(updated["document"]["title"], Json("Neu"));
        // The 10 days come from the reply to the create call. The new document had started with
        // 14.
        QCOMPARE(updated["document"]["payment_terms_days"], Json(10));
    }

    void currencyDropdownPutsTheHeldCodeFirst()
    {
        // The backend's order is USD, EUR, GBP, and GBP is inactive. Because the document holds
        // GBP, it must still be offered, and as the first entry. The padded euro sign shows that
        // symbols are trimmed, and GBP without a symbol is shown as its bare code.
        lookups(Json::array({currency("USD", true, false, "$"), currency("EUR", true, true, " € "), currency("GBP", false)}));
        Json stored = storedDocument("offer");
        stored["currency"] = "GBP";
        backend().on("GET", "/api/accounting/documents/get", reply(200, stored));
        auto model = editor("offer", QStringLiteral("d1"));
        const QList<DocumentCurrencyItem> items = model->currencyDropdownItems();
        QCOMPARE(items, (QList<DocumentCurrencyItem>{{"GBP", "GBP"}, {"EUR", "EUR (€)"}, {"USD", "USD ($)"}}));
        model->setCurrency(QStringLiteral("USD"));
        QCOMPARE(model->document()->currency.value_or(QString()), QStringLiteral("USD"));
    }

    void failedStartUpShowsTheErrorAndNoForm()
    {
        backend().on("GET", "/api/accounting/customers/list", reply(200, {{"customers", customers()}}));
        // The customers arrive but the units fail. The start-up must stop there, keep the
        // customers to itself and send neither of the two requests that would follow.
        backend().on("GET", "/api/accounting/units/list", replyRaw(500, "boom"));
        auto model = editor("offer");
        QCOMPARE(model->error().value_or(QString()), QStringLiteral("Exception: HTTP 500: boom"));
        QVERIFY(!model->document());
        QVERIFY(model->customers().isEmpty()); // set only when all three succeeded
        QVERIFY(_fixture->requestsTo("accounting/currencies/list").isEmpty());
        QVERIFY(_fixture->requestsTo("accounting/document-templates/list").isEmpty());
        QCOMPARE(_fixture->requestsTo("accounting/customers/list").first().query(),
                 QByteArray("company_id=c1&include_inactive=false"));
    }

    void finalizeNeedsAStoredDraft()
    {
        lookups();
        auto model = editor("offer");
        // A new document has no id to finalize, so this is refused without a request.
        QVERIFY(QCoro::waitFor(finished(model->finalize())));
        QCOMPARE(model->error().value_or(QString()), QStringLiteral("Save first"));
        QVERIFY(_fixture->requestsTo("accounting/documents/finalize").isEmpty());

        backend().on("GET", "/api/accounting/documents/get", reply(200, storedDocument("offer")));
        // A second editor next to the first one. Its bootstrap can use the same lookups because
        // their replies are repeated.
        auto stored = editor("offer", QStringLiteral("d1"));
        Json final = storedDocument("offer", "final", true);
        final["number"] = "AN-2026-000001";
        backend().on("POST", "/api/accounting/documents/finalize", reply(200, final));
        QSignalSpy notices(stored.get(), &DocumentEditorViewModel::notice);
        QVERIFY(QCoro::waitFor(finished(stored->finalize())));
        // Finalizing sends the two ids only, not the content of the document.
        QCOMPARE(lastBody("accounting/documents/finalize"), (Json{{"company_id", "c1"}, {"document_id", "d1"}}));
        QVERIFY(stored->isLocked());
        QCOMPARE(stored->document()->number.value_or(QString()), QStringLiteral("AN-2026-000001"));
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Finalized"));
        // The reply to the first call was taken over and is locked, so a second call is refused by
        // the model itself.
        QVERIFY(QCoro::waitFor(finished(stored->finalize())));
        QCOMPARE(stored->error().value_or(QString()), QStringLiteral("Document is locked / not draft"));
    }

    // The customer's template replaces the texts of an unlocked draft (kept untrimmed in the
    // document); a credit note loses its reference, a storno keeps it.
    void customerChoiceAppliesTemplateAndReference()
    {
        // t1 is the default template for offers, with an empty subject and no header. t2 is the
        // one assigned to k1, and its title is padded so that the trimmed display and the raw
        // document text can be told apart.
        const Json templates = Json::array({{{"id", "t1"}, {"name", "Angebot"}, {"doc_type", "offer"}, {"is_default", true},
                                             {"title", "Angebot"}, {"subject", ""}},
                                            {{"id", "t2"}, {"name", "Spezial"}, {"doc_type", "offer"},
                                             {"title", "  Sonderangebot  "}, {"header_text", "Hallo"}}});
        lookups(Json::array({currency("EUR", true, true)}), templates);
        backend().on("GET", "/api/accounting/documents/get", reply(200, storedDocument("offer")));
        auto offer = editor("offer", QStringLiteral("d1"));
        QCOMPARE(offer->titleText(), QStringLiteral("Alt")); // not on load
        // The assignment of k1 decides here: t2 is applied although t1 is marked as default.
        offer->chooseCustomer(QStringLiteral("k1"));
        QCOMPARE(offer->titleText(), QStringLiteral("Sonderangebot"));
        QCOMPARE(offer->document()->title.value_or(QString()), QStringLiteral("  Sonderangebot  "));
        QCOMPARE(offer->headerText(), QStringLiteral("Hallo"));
        offer->chooseTemplate(QStringLiteral("t1"));
        QCOMPARE(offer->titleText(), QStringLiteral("Angebot"));
        QCOMPARE(offer->headerText(), QStringLiteral("Hallo")); // a blank template text keeps the document's

        for (const char *type : {"credit_note", "storno"}) {
            Json stored = storedDocument(type);
            stored["related_document_id"] = "i1";
            backend().on("GET", "/api/accounting/documents/get", reply(200, stored));
            auto model = editor(type, QStringLiteral("d1"));
            QSignalSpy notices(model.get(), &DocumentEditorViewModel::notice);
            // Trimmed, this is the customer the document already has, so nothing changes and even
            // a credit note keeps its reference.
            model->chooseCustomer(QStringLiteral(" k2"));
            QCOMPARE(model->referenceText(), QStringLiteral("i1"));
            model->chooseCustomer(QStringLiteral("k1"));
            const bool credit = QLatin1String(type) == QLatin1String("credit_note");
            QCOMPARE(model->referenceText(), credit ? QStringLiteral("—") : QStringLiteral("i1"));
            // The count covers both choices, so a notice raised by the first one, which changed
            // nothing, would fail the test too.
            QCOMPARE(notices.size(), credit ? 1 : 0);
        }
    }

    void referencePickerListsTheCustomersInvoices()
    {
        lookups();
        auto model = editor("credit_note");
        QSignalSpy notices(model.get(), &DocumentEditorViewModel::notice);
        // Without a customer the picker does not open: a notice says why, nothing is loaded.
        QCOMPARE(QCoro::waitFor(model->prepareReferencePicker()), false);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Please select a customer first."));
        QVERIFY(_fixture->requestsTo("accounting/invoices/list").isEmpty());
        // The note is there only while no customer is chosen. Choosing one below clears it.
        QVERIFY(!model->referencePickerNote().isEmpty());
        model->chooseCustomer(QStringLiteral("k1"));
        QVERIFY(model->referencePickerNote().isEmpty());
        // i2 belongs to another customer and must be left out. i3 has a padded customer id and no
        // number, and only its buyer name contains "paid".
        backend().on("GET", "/api/accounting/invoices/list",
                     reply(200, {{"invoices", Json::array({{{"id", "i1"}, {"customer_id", "k1"}, {"number", "RE-1"}, {"status", "paid"}},
                                                           {{"id", "i2"}, {"customer_id", "k2"}, {"number", "RE-2"}},
                                                           {{"id", "i3"}, {"customer_id", " k1"}, {"buyer_name", "Paid GmbH"}}})},
                                 {"next_cursor", "n"}}));
        QCOMPARE(QCoro::waitFor(model->prepareReferencePicker()), true);
        // The request does not name the customer, so the picker has to narrow the page down
        // itself.
        QCOMPARE(_fixture->requestsTo("accounting/invoices/list").first().query(), QByteArray("company_id=c1"));
        QCOMPARE(model->invoicesForPicker(QString()).size(), 2);
        // The search ignores case and looks at several fields: i1 matches by its status, i3 by its
        // buyer name.
        QCOMPARE(model->invoicesForPicker(QStringLiteral("PAID")).size(), 2);
        QCOMPARE(model->invoicesForPicker(QStringLiteral("re-1")).size(), 1);
        // With the page loaded, the trimmed id can be resolved and the number is shown in place of
        // the id.
        model->chooseReference(QStringLiteral(" i1 "));
        QCOMPARE(model->referenceText(), QStringLiteral("RE-1"));
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included here, after the
// class it belongs to.
QTEST_MAIN(TestDocumentEditorViewModel)
#include "tst_document_editor_view_model.moc"
