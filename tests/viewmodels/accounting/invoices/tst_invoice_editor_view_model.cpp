/*
 * Drives the invoice editor model against a fake backend and compares its fields and the JSON it
 * sends with fixed expectations. A test first registers its replies, then builds a model with
 * editor(), lets loadAll() run the lookups, works the setters or save(), and reads back either the
 * model or the recorded requests. That order matters, because a request with no registered reply
 * is answered with status 500. The model, the backend and the clock hang together through the
 * fixture, which is rebuilt for every test row. Totals, template sorting and the automatic
 * template choice are also tested as free functions, without a model.
 */
#include "api/api.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Customer;
using mervane_shared::DocumentTemplate;
using mervane_shared::InvoiceItem;

namespace {

// Builds one template as the backend would list it. The extra texts are merged in last, so they
// can add fields such as "subject" or a flag such as "active".
Json templateJson(const char *id, const char *name, const char *docType, const char *language, bool isDefault,
                  Json texts = Json::object())
{
    Json entry = {{"id", id}, {"name", name}, {"language", language}, {"is_default", isDefault}};
    // A null docType leaves the key out altogether instead of sending null. The tests below expect
    // such a template to fit invoices too.
    if (docType)
        entry["doc_type"] = docType;
    // update() overwrites keys of the same name, so a value in texts wins over the one set above.
    entry.update(texts);
    return entry;
}

QList<DocumentTemplate> templatesOf(const Json &list)
{
    QList<DocumentTemplate> out;
    // The parse result is dereferenced unchecked, so the entries passed in must be ones that
    // fromJson accepts. The list order is kept, which the sorting tests depend on.
    for (const Json &entry : list)
        out.append(*DocumentTemplate::fromJson(entry));
    return out;
}

// The discount is a percentage of the line: line(2, 10, 19, 10) is 2 x 10 less 10 %, so 18.00 net
// at 19 % VAT. Name, unit and position keep their defaults.
InvoiceItem line(double quantity, double price, double vat, double discount = 0)
{
    InvoiceItem item;
    item.quantity = quantity;
    item.unitPriceNet = price;
    item.vatRate = vat;
    item.discountPercent = discount;
    return item;
}

} // namespace

class TestInvoiceEditorViewModel final : public QObject {
    Q_OBJECT
private:
    // Owns the session, backend and clock that the models work on. The tests hold their models in
    // local variables, so those are gone before cleanup() resets this.
    std::unique_ptr<InvoiceFixture> _fixture;
    // Decides the locale of the next model. It has to be set before editor() is called, since the
    // defaults are applied in there.
    bool _german = true;

    // Without an id the model starts a new invoice; with one, loadAll() also fetches that invoice
    // from the backend.
    std::unique_ptr<InvoiceEditorViewModel> editor(std::optional<QString> id = std::nullopt)
    {
        EngineContext &context = *_fixture->engine.context;
        // The lambda captures this and reads _german whenever the model asks, not once at
        // construction.
        auto model = std::make_unique<InvoiceEditorViewModel>(context.session(), context.api(), context.clock(),
                                                              context.log(), std::move(id), [this] { return _german; });
        // Fills the title, the first line's name and the language, so a model has these values
        // before any lookup has been answered.
        model->applyLocaleDefaults();
        return model;
    }
    /// Starts the loads and waits until every lookup and the load ended.
    void loadAll(InvoiceEditorViewModel &model)
    {
        model.startLoads();
        QTRY_VERIFY(!model.loadingCustomers() && !model.loadingPaymentAccounts() && !model.loadingTemplates() &&
                    !model.busy());
        // The units have no flag of their own.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
    }
    // Registers successful replies for all four lookups. Call it before loadAll(); a test that
    // leaves it out gets failing lookups through the default reply.
    void answerLookups(Json templates = Json::array(), Json customers = Json::array())
    {
        FakeBackend &backend = _fixture->backend();
        backend.on("GET", "/api/accounting/customers/list", reply(200, {{"customers", customers}}));
        // The default account is deliberately second in the list, so a model that simply took the
        // first entry would show "p1" instead of "p2".
        backend.on("GET", "/api/accounting/payment-accounts/list",
                   reply(200, {{"payment_accounts", Json::array({{{"id", "p1"}}, {{"id", "p2"}, {"is_default", true}}})}}));
        // An empty list is a success without a default unit. The create body checked below then
        // carries the fallback "pc".
        backend.on("GET", "/api/accounting/units/list", reply(200, {{"units", Json::array()}}));
        backend.on("GET", "/api/accounting/document-templates/list", reply(200, {{"document_templates", templates}}));
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so neither replies nor recorded requests
    // carry over.
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        _german = true;
        // A forgotten reply shows up as a failed call rather than as an empty success. Some tests
        // use this on purpose to let lookups fail.
        _fixture->backend().setDefaultReply(reply(500, Json::object()));
    }
    // Qt Test calls this after a failed test as well, so the next row starts from nothing.
    void cleanup() { _fixture.reset(); }

    void localeDefaults_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lineName");
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << true << "Rechnung" << "Position 1" << "de-DE";
        QTest::newRow("en") << false << "Invoice" << "Item 1" << "en-US";
    }
    void localeDefaults()
    {
        QFETCH(bool, german);
        QFETCH(QString, title);
        QFETCH(QString, lineName);
        QFETCH(QString, language);
        // Must come before editor(), which applies the defaults on the spot.
        _german = german;
        auto model = editor();
        QCOMPARE(model->title(), title);
        QCOMPARE(model->lines().first().item.name, lineName);
        QCOMPARE(model->language(), language);
        QCOMPARE(model->currency(), QStringLiteral("EUR"));
        QCOMPARE(model->paymentTermsText(), QStringLiteral("14"));
        // Today is 1 March 2026 on the fixture's clock, so the default 14 days lead to 15 March.
        // The system date plays no part.
        QCOMPARE(model->issuedDate(), QDate(2026, 3, 1));
        QCOMPARE(model->dueDate(), QDate(2026, 3, 15));
        QCOMPARE(model->lines().first().item.vatRate, 19.0);
    }

    // The field edited last leads. After typed terms the due date is the issue date plus the
    // terms; after a picked due date the terms are the days between the two dates. The steps build
    // on each other, so their order cannot be changed freely.
    void dueDateAndTermsStayInStep()
    {
        auto model = editor();
        model->setPaymentTermsText(QStringLiteral("30"));
        QCOMPARE(model->dueDate(), QDate(2026, 3, 31));
        // Negative terms do not move the due date before the issue date, yet the built invoice
        // still carries the typed -5.
        model->setPaymentTermsText(QStringLiteral("-5"));
        QCOMPARE(model->dueDate(), QDate(2026, 3, 1));
        QCOMPARE(model->buildInvoice(QStringLiteral("c1")).paymentTermsDays, -5);
        // Text that is not a number leaves the due date at 1 March, while the built invoice falls
        // back to 14 days.
        model->setPaymentTermsText(QStringLiteral("abc"));
        QCOMPARE(model->dueDate(), QDate(2026, 3, 1));
        QCOMPARE(model->buildInvoice(QStringLiteral("c1")).paymentTermsDays, 14);

        model->setPaymentTermsText(QStringLiteral("14"));
        // From 1 March to 11 March are 10 days, and from here on the due date leads.
        model->pickDueDate(QDate(2026, 3, 11));
        QCOMPARE(model->paymentTermsText(), QStringLiteral("10"));
        QCOMPARE(model->dueSyncMode(), DueSyncMode::fromDue);
        // With the due date leading, a later issue date shortens the terms instead of moving the
        // due date: 11 minus 5 gives 6.
        model->pickIssuedDate(QDate(2026, 3, 5));
        QCOMPARE(model->dueDate(), QDate(2026, 3, 11));
        QCOMPARE(model->paymentTermsText(), QStringLiteral("6"));
        // Typing terms hands the lead back to them: 5 March plus 20 days is 25 March.
        model->setPaymentTermsText(QStringLiteral("20"));
        QCOMPARE(model->dueSyncMode(), DueSyncMode::fromTerms);
        QCOMPARE(model->dueDate(), QDate(2026, 3, 25));
        // A due date before the issue date of 5 March gives 0 days, not -4.
        model->pickDueDate(QDate(2026, 3, 1));
        QCOMPARE(model->paymentTermsText(), QStringLiteral("0"));
    }

    // Each row isolates one rounding rule, with numbers picked so that another order of rounding
    // and adding would print a different cent. The expected values are net, tax and gross.
    void totals_data()
    {
        QTest::addColumn<QList<InvoiceItem>>("items");
        QTest::addColumn<QStringList>("expected");
        // Each VAT rate as "rate: net / tax"; the totals are the sums of what is printed.
        QTest::addColumn<QStringList>("rates");
        // 2 x 10 less 10 % is 18.00, and 19 % of that is 3.42.
        QTest::newRow("discount") << QList{line(2, 10, 19, 10)} << QStringList{"18.00", "3.42", "21.42"}
                                  << QStringList{"19: 18.00 / 3.42"};
        QTest::newRow("half cent up") << QList{line(1, 0.125, 0)} << QStringList{"0.13", "0.00", "0.13"}
                                      << QStringList{"0: 0.13 / 0.00"};
        // Halves round away from zero on both sides, so a credit line mirrors the charge in the
        // row above.
        QTest::newRow("half cent down") << QList{line(1, -0.125, 0)} << QStringList{"-0.13", "0.00", "-0.13"}
                                        << QStringList{"0: -0.13 / 0.00"};
        // Lines are rounded before they are added: 0.13 + 0.13 is 0.26, whereas rounding the raw
        // sum of 0.25 would leave 0.25.
        QTest::newRow("two half cents are two printed cents")
            << QList{line(1, 0.125, 0), line(1, 0.125, 0)} << QStringList{"0.26", "0.00", "0.26"}
            << QStringList{"0: 0.26 / 0.00"};
        // The net prints as 0.01 and its tax as 0.00, so the gross is 0.01. Rounding 0.014 x 1.19
        // = 0.01666 directly would give 0.02.
        QTest::newRow("gross is net plus tax") << QList{line(1, 0.014, 19)} << QStringList{"0.01", "0.00", "0.01"}
                                               << QStringList{"19: 0.01 / 0.00"};
        // Three lines share one 19 % entry: 59.97 x 0.19 = 11.3943, so 11.39. The 7 % line is 5
        // less 50 %, so 2.50 with 0.175 tax, which rounds to 0.18.
        QTest::newRow("mixed rates") << QList{line(1, 19.99, 19), line(1, 19.99, 19), line(1, 19.99, 19), line(1, 5, 7, 50)}
                                     << QStringList{"62.47", "11.57", "74.04"}
                                     << QStringList{"19: 59.97 / 11.39", "7: 2.50 / 0.18"};
        // The taxes are 479.446 and 176.6352, rounded to 479.45 and 176.64, together 656.09.
        // Adding first and rounding later would give 656.08.
        QTest::newRow("tax is the sum of the rates' taxes")
            << QList{line(1, 2523.40, 19), line(1, 2523.36, 7)} << QStringList{"5046.76", "656.09", "5702.85"}
            << QStringList{"19: 2523.40 / 479.45", "7: 2523.36 / 176.64"};
        // The last line is 44.055 and prints as 44.06, so the net is 176.24 and the tax 33.4856,
        // rounded to 33.49. Taxing the unrounded 176.235 would end at 33.48.
        QTest::newRow("a rate's tax comes from its printed net")
            << QList{line(1, 44.06, 19), line(1, 44.06, 19), line(1, 44.06, 19), line(1, 88.11, 19, 50)}
            << QStringList{"176.24", "33.49", "209.73"} << QStringList{"19: 176.24 / 33.49"};
        // As a binary double 1.005 lies slightly below its written value and would round to 1.00.
        // The result 1.01 needs decimal arithmetic on the number as written.
        QTest::newRow("1.005 is exact") << QList{line(1, 1.005, 0)} << QStringList{"1.01", "0.00", "1.01"}
                                        << QStringList{"0: 1.01 / 0.00"};
    }
    void totals()
    {
        QFETCH(QList<InvoiceItem>, items);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, rates);
        // The result is optional, so it is verified before the first dereference.
        const std::optional<InvoiceTotals> totals = computeInvoiceTotals(items);
        QVERIFY(totals);
        QCOMPARE((QStringList{totals->net.toFixed(2), totals->tax.toFixed(2), totals->gross.toFixed(2)}), expected);
        QStringList shown;
        for (const mervane_shared::SalesRateTotals &rate : totals->byRate) {
            shown << QStringLiteral("%1: %2 / %3").arg(QString::number(rate.rate.toDouble()),
                                                       rate.net.toFixed(2), rate.tax.toFixed(2));
            QCOMPARE(rate.gross, rate.net + rate.tax);
        }
        QCOMPARE(shown, rates);
        // Adds up the line nets to prove that the figures printed per line lead exactly to the
        // printed net total.
        mervane_shared::Decimal lineNets;
        for (const mervane_shared::SalesLineTotals &figures : totals->lines) {
            lineNets += figures.net;
            // A net that equals its own two-place rounding has no hidden digits that could make
            // the sum drift.
            QCOMPARE(figures.net, figures.net.rounded(2));
        }
        QCOMPARE(lineNets, totals->net);
    }

    // Only the units lookup gets a reply here; the others run into the default 500, which must not
    // disturb the units.
    void unitsAreDedupedAndFillBlankLines()
    {
        // " h " is trimmed and then equals the second entry, and the blank code is dropped, so "h"
        // and "Stk" remain.
        _fixture->backend().on("GET", "/api/accounting/units/list",
                               reply(200, {{"units", Json::array({{{"code", " h "}}, {{"code", "h"}}, {{"code", " "}},
                                                                  {{"code", "Stk"}, {"is_default", true}}})}}));
        auto model = editor();
        loadAll(*model);
        QCOMPARE(model->units().size(), 2);
        QCOMPARE(model->defaultUnitCode(), QStringLiteral("Stk"));
        // The first line existed before the units arrived, so its blank unit has to be filled
        // afterwards.
        QCOMPARE(model->lines().first().item.unit, QStringLiteral("Stk"));
        QVERIFY(_fixture->requestsTo("accounting/units/list").first().query().endsWith("&include_inactive=false"));
        QCOMPARE(model->paymentAccountId(), std::nullopt); // the lookup failed: silent
    }

    // The customer is checked before anything is sent. A request that did go out would meet the
    // default 500 and change the error text as well.
    void saveWithoutCustomerSendsNothing()
    {
        auto model = editor();
        QVERIFY(!QCoro::waitFor(model->save(true)));
        QCOMPARE(model->error(), QStringLiteral("Kunde ist erforderlich"));
        QCOMPARE(_fixture->requestsTo("accounting/invoices/create").size(), 0);
    }

    // A save that keeps the editor open takes the returned id, so the next save updates it.
    void createBodyThenUpdateWithAdoptedId()
    {
        // Needed before loadAll(), because the test expects the default payment account from these
        // lookups.
        answerLookups();
        _fixture->backend().on("POST", "/api/accounting/invoices/create", reply(200, {{"id", "inv-9"}, {"status", "draft"}}));
        _fixture->backend().on("PUT", "/api/accounting/invoices/update", reply(200, {{"id", "inv-9"}}));
        auto model = editor();
        loadAll(*model);
        QCOMPARE(model->paymentAccountId(), QStringLiteral("p2"));
        // "cust-1" is not in the empty customer list, but the choice stands and goes out trimmed.
        model->chooseCustomer(QStringLiteral(" cust-1 "));
        model->setSubject(QStringLiteral("  Wartung  "));
        // The second line is left untouched, to show what a blank line looks like in the request.
        model->addLine();
        QVERIFY(QCoro::waitFor(model->save(false)));
        const Json create = _fixture->requestsTo("accounting/invoices/create").first().json();
        QCOMPARE(create["company_id"], Json("c1"));
        const Json &invoice = create["invoice"];
        // A new invoice has no id to send; the backend assigns it in its reply.
        QVERIFY(!invoice.contains("id"));
        QCOMPARE(invoice["customer_id"], Json("cust-1"));
        QCOMPARE(invoice["status"], Json("draft"));
        QCOMPARE(invoice["subject"], Json("Wartung"));
        // Empty texts are left out of the body instead of being sent as empty strings.
        QVERIFY(!invoice.contains("header_text"));
        QCOMPARE(invoice["issued_date"], Json("2026-03-01"));
        QCOMPARE(invoice["due_date"], Json("2026-03-15"));
        QCOMPARE(invoice["total_gross"], Json(0.0));
        QCOMPARE(invoice["items"].size(), std::size_t(2));
        // Positions are counted from 1 in the order of the lines.
        QCOMPARE(invoice["items"][1]["position"], Json(2));
        // The added line goes out as plain "Position", unlike the first line, which starts out as
        // "Position 1".
        QCOMPARE(invoice["items"][1]["name"], Json("Position"));
        QCOMPARE(invoice["items"][1]["unit"], Json("pc"));
        QCOMPARE(invoice["items"][1]["line_net"], Json(0.0));
        // From here on the model is no longer new, which turns the next save into an update.
        QCOMPARE(model->invoiceId(), QStringLiteral("inv-9"));

        QVERIFY(QCoro::waitFor(model->save(false)));
        // Still one create request: a second one would have left a duplicate invoice behind.
        QCOMPARE(_fixture->requestsTo("accounting/invoices/create").size(), 1);
        // The id goes out twice, beside the invoice and inside it.
        const Json update = _fixture->requestsTo("accounting/invoices/update").first().json();
        QCOMPARE(update["invoice_id"], Json("inv-9"));
        QCOMPARE(update["invoice"]["id"], Json("inv-9"));
    }

    void failedSaveShowsTheReply()
    {
        // The body is plain text rather than JSON, so the test also covers that the raw body ends
        // up in the message.
        _fixture->backend().on("POST", "/api/accounting/invoices/create", replyRaw(500, "kaputt"));
        auto model = editor();
        model->chooseCustomer(QStringLiteral("cust-1"));
        QVERIFY(!QCoro::waitFor(model->save(true)));
        QCOMPARE(model->error(), QStringLiteral("Exception: HTTP 500: kaputt"));
        // After a failure the model must be usable again and must not have taken an id, so that
        // another save still creates the invoice.
        QVERIFY(!model->busy());
        QVERIFY(model->isNew());
    }

    void loadKeepsStoredDueAndTerms()
    {
        answerLookups();
        // The stored values contradict each other on purpose: 30 days from 1 February would be 3
        // March, not 11 February. The blank title and the position 7 are there to be replaced.
        _fixture->backend().on("GET", "/api/accounting/invoices/get",
                               reply(200, {{"id", "a/b"}, {"customer_id", "k1"}, {"payment_terms_days", 30},
                                           {"issued_date", "2026-02-01"}, {"due_date", "2026-02-11"},
                                           {"language", "en-GB"}, {"currency", "CHF"}, {"title", " "},
                                           {"items", Json::array({{{"name", "B"}, {"position", 7}}})}}));
        auto model = editor(QStringLiteral("a/b"));
        loadAll(*model);
        // The slash in the id has to be escaped as %2F in the query.
        QCOMPARE(_fixture->requestsTo("accounting/invoices/get").first().query(),
                 QByteArray("company_id=c1&invoice_id=a%2Fb"));
        // Loading keeps both stored values as they are; only an edit by the user brings them in
        // step again.
        QCOMPARE(model->paymentTermsText(), QStringLiteral("30"));
        QCOMPARE(model->dueDate(), QDate(2026, 2, 11));
        // A blank stored title counts as none, so the default of the locale shows.
        QCOMPARE(model->title(), QStringLiteral("Rechnung"));
        QCOMPARE(model->lines().size(), 1);
        // Positions are renumbered on load, so the stored 7 becomes 1 for the only line.
        QCOMPARE(model->lines().first().item.position, 1);
        // The stored language and currency win over the locale's "de-DE" and "EUR".
        QCOMPARE(model->buildInvoice(QStringLiteral("c1")).language, QStringLiteral("en-GB"));
        QCOMPARE(model->buildInvoice(QStringLiteral("c1")).currency, QStringLiteral("CHF"));
    }

    void templatesSortByDefaultThenCodePoint()
    {
        QList<DocumentTemplate> list = templatesOf(Json::array({templateJson("1", "alpha2", "invoice", "de-DE", false),
                                                                templateJson("2", "Ärger", "invoice", "de-DE", false),
                                                                templateJson("3", "beta", "invoice", "de-DE", true),
                                                                templateJson("4", "Alpha", "invoice", "de-DE", false)}));
        sortDocumentTemplates(list);
        QStringList names;
        for (const DocumentTemplate &entry : list)
            names << entry.name;
        // The default comes first regardless of its name. The rest follow by code point: "A" (65)
        // before "a" (97) before "Ä" (196), whereas a German collation would put "Ärger" next to
        // the other names with A.
        QCOMPARE(names, (QStringList{"beta", "Alpha", "alpha2", "Ärger"}));
    }

    // An empty expected id means that no template is chosen.
    void companyDefaultRules_data()
    {
        QTest::addColumn<Json>("templates");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // Both are defaults and "En" is listed first, so the rows show whether the sorted order or
        // the listed order counts.
        const Json two = Json::array({templateJson("en", "En", "invoice", "en-US", true),
                                      templateJson("de", "De", "invoice", "de-DE", true)});
        QTest::newRow("type and language") << two << "de-DE" << "de";
        // Both defaults sort by name, so "De" comes first.
        QTest::newRow("third language: first default") << two << "fr-FR" << "de";
        QTest::newRow("type and language, listed second") << two << "en-US" << "en";
        // "Aaa" has no document type and still fits. It wins only because its name sorts before
        // "Standard".
        QTest::newRow("no default: first fitting")
            << Json::array({templateJson("s", "Standard", "invoice", "de-DE", false),
                            templateJson("a", "Aaa", nullptr, "de-DE", false)})
            << "de-DE" << "a";
        // The first is inactive although it is the default and matches in type and language; the
        // second is for another document type. Nothing is left to choose.
        QTest::newRow("inactive never") << Json::array({templateJson("x", "X", "invoice", "de-DE", true, {{"active", false}}),
                                                         templateJson("o", "Offer", "offer", "de-DE", true)})
                                         << "de-DE" << "";
    }
    void companyDefaultRules()
    {
        QFETCH(Json, templates);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QList<DocumentTemplate> list = templatesOf(templates);
        // The choice depends on the list order, so the list has to be sorted first, or the rows
        // that expect a "first" template would fail.
        sortDocumentTemplates(list);
        QCOMPARE(autoTemplateIdForCustomer(list, std::nullopt, QStringLiteral("invoice"), language).value_or(QString()),
                 expected);
        // An assignment counts even for a template that is not loaded.
        Customer customer;
        customer.documentTemplateAssignments = QList{mervane_shared::CustomerDocumentTemplateAssignment{
            QStringLiteral("invoice"), QStringLiteral(" gone ")}};
        // The assignment beats the company default in every row, and its padded id comes back
        // trimmed.
        QCOMPARE(autoTemplateIdForCustomer(list, customer, QStringLiteral("invoice"), language), QStringLiteral("gone"));
    }

    // The automatic template fills only what is empty (and the default title); a chosen one overwrites.
    void autoFillsOnlyEmptyFieldsChosenOverwrites()
    {
        // The first template has no header and the second no footer, so each of these texts shows
        // which template filled it.
        const Json texts = {{"title", "Werkstattrechnung"}, {"subject", "Betreff A"}, {"footer_text", "Fuß A"}};
        const Json other = {{"title", "Andere"}, {"subject", "Betreff B"}, {"header_text", "Kopf B"}};
        answerLookups(Json::array({templateJson("t1", "Standard", "invoice", "de-DE", true, texts),
                                   templateJson("t2", "Kunde", "invoice", "de-DE", false, other)}),
                      Json::array({{{"id", "k1"}, {"company_name", "ACME"},
                                    {"document_template_assignments",
                                     Json::array({{{"doc_type", "invoice"}, {"document_template_id", "t2"}}})}}}));
        auto model = editor();
        // Set before the lookups are answered, so the automatic template finds the subject already
        // taken.
        model->setSubject(QStringLiteral("Mein Betreff"));
        loadAll(*model);
        QCOMPARE(model->title(), QStringLiteral("Werkstattrechnung"));
        QCOMPARE(model->subject(), QStringLiteral("Mein Betreff"));
        QCOMPARE(model->footerText(), QStringLiteral("Fuß A"));
        // The customer's assignment makes t2 the automatic template. Only the empty header is
        // filled, since the title no longer holds the default.
        model->chooseCustomer(QStringLiteral("k1"));
        QCOMPARE(model->title(), QStringLiteral("Werkstattrechnung"));
        QCOMPARE(model->headerText(), QStringLiteral("Kopf B"));
        QCOMPARE(model->autoTemplateId(), QStringLiteral("t2"));
        // Picking the same t2 by hand overwrites title and subject. It brings no footer, so the
        // earlier one stays.
        model->chooseTemplate(QStringLiteral("t2"));
        QCOMPARE(model->title(), QStringLiteral("Andere"));
        QCOMPARE(model->subject(), QStringLiteral("Betreff B"));
        QCOMPARE(model->footerText(), QStringLiteral("Fuß A"));
    }

    // The choice goes out with the save, comes back with the invoice and stands in the reopened
    // editor; the automatic choice is sent as none and reopens as the automatic choice.
    void chosenTemplateSurvivesSaveAndReopen_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("sent");
        QTest::newRow("chosen template") << "t2" << "t2";
        QTest::newRow("automatic") << kAutoTemplateId << "";
        // The picks are separated by commas and made one after the other, so this row first
        // chooses t2 and then takes it back.
        QTest::newRow("chosen, then automatic again") << "t2," + kAutoTemplateId << "";
    }
    void chosenTemplateSurvivesSaveAndReopen()
    {
        QFETCH(QString, picked);
        QFETCH(QString, sent);
        // The second template has no document type, so the test also covers a choice that is not
        // bound to invoices.
        answerLookups(Json::array({templateJson("t1", "Standard", "invoice", "de-DE", true),
                                   templateJson("t2", "Mit Logo", nullptr, "de-DE", false, {{"title", "Logo-Rechnung"}})}));
        FakeBackend &backend = _fixture->backend();
        backend.on("POST", "/api/accounting/invoices/create", reply(200, {{"id", "inv-1"}, {"status", "draft"}}));
        auto model = editor();
        loadAll(*model);
        // Without a customer the save would stop before sending anything.
        model->chooseCustomer(QStringLiteral("k1"));
        for (const QString &choice : picked.split(u','))
            model->chooseTemplate(choice);
        QVERIFY(QCoro::waitFor(model->save(false)));
        const Json invoice = _fixture->requestsTo("accounting/invoices/create").first().json()["invoice"];
        // The automatic choice is expressed by the missing key, not by an empty or special id.
        QCOMPARE(invoice.contains("document_template_id"), !sent.isEmpty());
        if (!sent.isEmpty())
            QCOMPARE(invoice["document_template_id"], Json(sent.toStdString()));

        // Reopened from what the backend keeps: the saved invoice as it was sent.
        Json stored = invoice;
        // The create body carries no id, so it is added before the body can serve as a stored
        // invoice.
        stored["id"] = "inv-1";
        backend.on("GET", "/api/accounting/invoices/get", reply(200, stored));
        answerLookups(Json::array({templateJson("t1", "Standard", "invoice", "de-DE", true),
                                   templateJson("t2", "Mit Logo", nullptr, "de-DE", false, {{"title", "Logo-Rechnung"}})}));
        auto reopened = editor(QStringLiteral("inv-1"));
        loadAll(*reopened);
        // The same state has two forms: the editor shows kAutoTemplateId, while the built invoice
        // holds no id at all.
        QCOMPARE(reopened->selectedTemplateId(), sent.isEmpty() ? kAutoTemplateId : sent);
        QCOMPARE(reopened->buildInvoice(QStringLiteral("c1")).documentTemplateId,
                 sent.isEmpty() ? std::nullopt : std::optional<QString>(sent));
    }

    void existingInvoiceGetsNoAutomaticTexts()
    {
        answerLookups(Json::array({templateJson("t1", "Standard", "invoice", "de-DE", true, {{"subject", "S"}})}));
        // The stored invoice has nothing but an id. Its subject is therefore empty, and a new
        // invoice would take the "S" of the default template.
        _fixture->backend().on("GET", "/api/accounting/invoices/get", reply(200, {{"id", "i1"}}));
        auto model = editor(QStringLiteral("i1"));
        loadAll(*model);
        QCOMPARE(model->subject(), QString());
        // A language change must not bring in template texts by the back door either.
        model->setLanguage(QStringLiteral("en-US"));
        QCOMPARE(model->subject(), QString());
    }

    void inlineCustomerIsChosenWithoutTemplate()
    {
        answerLookups(Json::array({templateJson("t1", "Standard", "invoice", "de-DE", true, {{"header_text", "K"}})}),
                      Json::array({{{"id", "new-1"}, {"company_name", "Neu GmbH"}}}));
        auto model = editor();
        loadAll(*model);
        // Clears what the automatic template may have filled during the load, so a second filling
        // after the new customer is chosen would be noticed.
        model->setHeaderText(QString());
        Customer created;
        created.id = QStringLiteral("new-1");
        // Stands in for the dialog. The returned customer has only an id, so the name checked
        // below has to come from the customer list.
        model->setCreateCustomer([created](QString) -> QCoro::Task<std::optional<Customer>> { co_return created; });
        QVERIFY(QCoro::waitFor(test::finished(model->newCustomerInline())));
        QCOMPARE(model->customerId(), QStringLiteral("new-1"));
        QCOMPARE(model->selectedCustomer()->displayName(), QStringLiteral("Neu GmbH"));
        QCOMPARE(model->headerText(), QString());
        // One request comes from loadAll() and one from the reload after the customer was created.
        QCOMPARE(_fixture->requestsTo("accounting/customers/list").size(), 2);
    }
};

// Provides an event loop without a GUI, which the waiting macros and coroutines need. The moc
// include below belongs to it, since a Q_OBJECT class defined in a source file needs its generated
// code there.
QTEST_GUILESS_MAIN(TestInvoiceEditorViewModel)
#include "tst_invoice_editor_view_model.moc"
