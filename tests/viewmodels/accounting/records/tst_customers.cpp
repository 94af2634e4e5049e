/*
 * Exercises the customer view models against a fake HTTP backend: list entries and their search,
 * the dialog that creates or updates a customer, its document template rows, and the price lists
 * assigned to a customer. A test registers replies with backend().on(), lets run() or save() wait
 * for the coroutine, then compares the model's state and the requests the backend recorded. The
 * fixture is rebuilt for every test and every data row, so recorded requests and their indices
 * start at zero. Expected texts are partly German and partly English although the models are given
 * german(); the comparisons pin both.
 */
#include "l10n/app_localizations_de.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/customers/customer_dialog_view_model.h"
#include "viewmodels/accounting/customers/customer_list_entry.h"
#include "viewmodels/accounting/customers/customer_price_lists_model.h"
#include "viewmodels/accounting/records/record_list_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_search_proxy.h"

#include <QtTest/QAbstractItemModelTester>

namespace tst_customers {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Customer;
using mervane_shared::CustomerType;

namespace {

const QByteArray kCreate = "/api/accounting/customers/create";
const QByteArray kUpdate = "/api/accounting/customers/update";
const QByteArray kTemplates = "/api/accounting/document-templates/list";
const QByteArray kPriceLists = "/api/accounting/price-lists/list";
const QByteArray kAssigned = "/api/accounting/price-lists/customer/list";

// One entry of the template list reply. The type is passed through as given, so a test can send it
// with blanks around it.
Json templateJson(const char *id, const char *name, const char *docType, bool active = true)
{
    return {{"id", id}, {"name", name}, {"doc_type", docType}, {"active", active}};
}

// A filled-in dialog form. Language and payment terms have fixed values, which is why the expected
// bodies hold "de-DE" and, unless a test overrides the terms, 14.
CustomerForm form(const char *company = "", const char *first = "", const char *last = "")
{
    CustomerForm f;
    f.companyName = QString::fromUtf8(company);
    f.firstName = QString::fromUtf8(first);
    f.lastName = QString::fromUtf8(last);
    f.invoiceLanguage = QStringLiteral("de-DE");
    f.paymentTerms = QStringLiteral("14");
    return f;
}

} // namespace

// QtTest calls the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name without the suffix.
class TestCustomers final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // A member because german() hands out references to it, so it has to outlive the models built
    // with them.
    AppLocalizationsDe _german;

    // The explicit return type matters: without it the lambda would return a copy of the
    // localizations instead of a reference to the member.
    RecordLanguage german() { return RecordLanguage([this]() -> const AppLocalizations & { return _german; }, false); }
    FakeBackend &backend() { return _fixture->backend(); }
    // An empty id becomes nullopt, which makes the dialog create a customer; any other id makes it
    // an edit. The id is separate from the customer, so a prefilled dialog can still create.
    std::unique_ptr<CustomerDialogViewModel> dialog(std::optional<Customer> customer = {}, QString id = {})
    {
        return std::make_unique<CustomerDialogViewModel>(_fixture->engine.context->api(), german(), QStringLiteral("c1"),
                                                         id.isEmpty() ? std::nullopt : std::optional(id),
                                                         std::move(customer));
    }
    // QVERIFY returns from the function it stands in, so a failure here is recorded but the
    // calling test goes on with its next line.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // Submits the form and waits. The result is empty when validation or the request fails; the
    // reason is then in model.error().
    std::optional<Customer> save(CustomerDialogViewModel &model, CustomerForm f)
    {
        return QCoro::waitFor(model.submit(std::move(f)));
    }

private Q_SLOTS:
    // QtTest calls this before each data row too, so no row sees replies or requests of the one
    // before.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        // A query of blanks is trimmed to nothing and matches all five customers, in the order of
        // the reply. The two customers without a name appear under a placeholder for their type.
        QTest::newRow("blanks") << QStringLiteral("   ")
                                << QStringList{"Müller GmbH", "Lena Fischer", "(Company)", "(Private)", "Ohne Mail"};
        // Matching ignores case for umlauts too, and blanks around the query do not count.
        QTest::newRow("MÜLLER with blanks") << QStringLiteral(" MÜLLER ") << QStringList{"Müller GmbH"};
        // Numbers match as substrings: 100 is found in 100 and inside 1100.
        QTest::newRow("100 finds 100 and 1100") << QStringLiteral("100") << QStringList{"Müller GmbH", "Lena Fischer"};
        // The search text keeps the place of the empty e-mail between name and phone, giving "ohne
        // mail", two blanks, "0301". A query with one blank therefore finds nothing, while the
        // next row's two blanks match.
        QTest::newRow("two blanks where the e-mail is empty") << QStringLiteral("ohne mail 0301") << QStringList{};
        QTest::newRow("across the empty e-mail") << QStringLiteral("ohne mail  0301") << QStringList{"Ohne Mail"};
        // The placeholder title is part of the search text, so a customer without a name can be
        // found by it.
        QTest::newRow("(Company)") << QStringLiteral("(company)") << QStringList{"(Company)"};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        // Page, model, proxy and tester refer to one another in this order, so they are declared
        // in it and destroyed in reverse.
        RecordPageController page(_fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->log(),
                                  customerPageParams(german()));
        RecordListModel model(page, [this](const Json &record) {
            return customerListEntry(*Customer::fromJson(record), german());
        });
        RecordSearchProxy proxy(RecordListModel::SearchTextRole);
        proxy.setSourceModel(&model);
        // Watches the proxy during the load and the filtering, and reports a broken model contract
        // as a test failure.
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Customer 3 has a type but no name, customer 4 has neither and is shown as private, and
        // customer 5 has an empty e-mail rather than none.
        const Json customers = Json::array({
            {{"id", "1"}, {"customer_no", 100}, {"company_name", "Müller GmbH"}, {"email", "info@mueller.example"}},
            {{"id", "2"}, {"customer_no", 1100}, {"first_name", "Lena"}, {"last_name", "Fischer"}},
            {{"id", "3"}, {"customer_type", "company"}},
            {{"id", "4"}},
            {{"id", "5"}, {"company_name", "Ohne Mail"}, {"email", ""}, {"phone", "0301"}},
        });
        backend().on("GET", "/api/accounting/customers/list", reply(200, Json{{"customers", customers}}));
        run(page.reload());
        // Set after the load, so the filter has to act on rows that are already there.
        proxy.setQuery(query);
        QStringList shown;
        for (int row = 0; row < proxy.rowCount(); ++row)
            shown.append(proxy.index(row, 0).data().toString());
        QCOMPARE(shown, titles);
        QCOMPARE(backend().lastRequest().query(), QByteArray("company_id=c1"));
    }

    // The subtitle joins number, e-mail and phone with a dot between them. A missing or empty part
    // drops out together with its separator, so an empty e-mail leaves "0301" and a blank customer
    // leaves nothing.
    void subtitles()
    {
        Customer full;
        full.customerNo = 100;
        full.email = QStringLiteral("a@b.example");
        full.phone = QStringLiteral("0301");
        QCOMPARE(customerListEntry(full, german()).subtitle, QStringLiteral("Nr. 100 · a@b.example · 0301"));
        Customer emptyMail;
        emptyMail.email = QString();
        emptyMail.phone = QStringLiteral("0301");
        QCOMPARE(customerListEntry(emptyMail, german()).subtitle, QStringLiteral("0301"));
        QCOMPARE(customerListEntry(Customer{}, german()).subtitle, QString());
    }

    void bodies_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("privateType");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("body");
        // The closing brace ends the customer object, so billing_address_extra, appended after it,
        // sits beside the customer and not inside it.
        const QByteArray tail = R"(,"document_template_assignments":[],"active":true})";
        // The form still holds " Brandt ", but a private customer's body has no company_name. The
        // first name is trimmed to "Lena", and the empty last name is sent as "".
        QTest::newRow("company name left behind by the type switch")
            << false << true << QStringLiteral("14") << QString()
            << QByteArray(R"({"company_id":"c1","customer":{"customer_type":"private","first_name":"Lena","last_name":"","invoice_language":"de-DE","payment_terms_days":14)") +
                   tail + R"(,"billing_address_extra":""})";
        // Blank terms leave payment_terms_days out altogether. The address, unlike the names, goes
        // out with its blanks.
        QTest::newRow("terms blank") << false << false << QString() << QStringLiteral(" Hof 2 ")
                                     << QByteArray(R"({"company_id":"c1","customer":{"customer_type":"company","company_name":"Brandt","invoice_language":"de-DE")") +
                                            tail + R"(,"billing_address_extra":" Hof 2 "})";
        // Text that is not a number is treated like blank terms: the key is left out and the save
        // still succeeds.
        QTest::newRow("terms letters") << false << false << QStringLiteral("abc") << QString()
                                       << QByteArray(R"({"company_id":"c1","customer":{"customer_type":"company","company_name":"Brandt","invoice_language":"de-DE")") +
                                              tail + R"(,"billing_address_extra":""})";
        // " -3 " is trimmed and sent as the number -3, with no lower limit applied. An edit
        // carries the id twice, as customer_id and inside the customer, and sends the address even
        // when it is empty.
        QTest::newRow("edit, terms -3, address untouched")
            << true << false << QStringLiteral(" -3 ") << QString()
            << QByteArray(R"({"company_id":"c1","customer_id":"k7","customer":{"id":"k7","customer_type":"company","company_name":"Brandt","invoice_language":"de-DE","payment_terms_days":-3)") +
                   tail + R"(,"billing_address_extra":""})";
        QTest::newRow("edit, address changed")
            << true << false << QStringLiteral("14") << QStringLiteral("Hof 2")
            << QByteArray(R"({"company_id":"c1","customer_id":"k7","customer":{"id":"k7","customer_type":"company","company_name":"Brandt","invoice_language":"de-DE","payment_terms_days":14)") +
                   tail + R"(,"billing_address_extra":"Hof 2"})";
    }
    void bodies()
    {
        QFETCH(bool, edit);
        QFETCH(bool, privateType);
        QFETCH(QString, terms);
        QFETCH(QString, address);
        QFETCH(QByteArray, body);
        // Stored as inactive on purpose: the expected bodies of the edit rows still say
        // "active":true, so a save does not carry the old flag over.
        Customer inactive;
        inactive.id = QStringLiteral("k7");
        inactive.companyName = QStringLiteral(" Brandt ");
        inactive.active = false;
        auto model = edit ? dialog(inactive, QStringLiteral("k7")) : dialog();
        CustomerForm f = form(" Brandt ");
        if (privateType) {
            model->setCustomerType(CustomerType::private_);
            f.firstName = QStringLiteral(" Lena ");
        }
        f.paymentTerms = terms;
        f.billingAddress = address;
        // A 200 reply whose body is an array instead of a customer still counts as saved; the
        // result then has no id.
        backend().on(edit ? "PUT" : "POST", edit ? kUpdate : kCreate, replyRaw(200, "[]"));
        const std::optional<Customer> saved = save(*model, f);
        QVERIFY(saved);
        QVERIFY(!saved->id);
        // Compared as dumped text, so the order of the keys is part of the expectation, not just
        // their values.
        QCOMPARE(QByteArray::fromStdString(backend().lastRequest().json().dump()), body);
    }

    // A customer with a last name and no type set opens as private. Opening does not trim the name
    // and keeps an empty language as it is, while missing payment terms are shown as "14".
    void openingFieldsAndType()
    {
        Customer person;
        person.lastName = QStringLiteral(" Neumann ");
        person.invoiceLanguage = QString();
        auto model = dialog(person, QStringLiteral("p1"));
        QCOMPARE(model->customerType(), CustomerType::private_);
        QCOMPARE(model->initialForm().lastName, QStringLiteral(" Neumann "));
        QCOMPARE(model->initialForm().invoiceLanguage, QString());
        QCOMPARE(model->initialForm().paymentTerms, QStringLiteral("14"));
        QVERIFY(model->isEdit());
        // The same customer without an id: having data to show does not make the dialog an edit.
        QVERIFY(!dialog(person)->isEdit());
    }

    // Covers a form refused before sending and one refused by the server. Both give an empty
    // result and leave a message in error().
    void failuresKeepTheDialogOpen()
    {
        auto model = dialog();
        model->setCustomerType(CustomerType::private_);
        // For a private customer the company name does not help, and a first name of one blank
        // counts as empty, so nothing is sent.
        QVERIFY(!save(*model, form("Brandt", " ", "")));
        QCOMPARE(model->error().value_or(QString()), QStringLiteral("Bitte die erforderlichen Namensfelder ausfüllen."));
        QVERIFY(backend().requests().isEmpty());
        backend().on("POST", kCreate, replyRaw(409, "taken"));
        // A last name alone passes the check, so this failure comes from the 409 reply.
        QVERIFY(!save(*model, form("", "", "Neumann")));
        QCOMPARE(model->error().value_or(QString()), QStringLiteral("Exception: HTTP 409: taken"));
        // The flag must be cleared after a failure too, or the dialog would go on reporting a save
        // under way.
        QVERIFY(!model->saving());
    }

    // Follows the rows through load, edit and save. Later steps use the row numbers left by
    // earlier ones: row 0 is the offer, rows 1 to 3 are added below.
    void templateRows()
    {
        Customer customer;
        // With no assignments of its own, the customer gets one row from this template. Its type
        // arrives as " offer " and is trimmed to "offer" in the row.
        customer.defaultDocumentTemplateId = QStringLiteral("t-offer");
        auto model = dialog(customer, QStringLiteral("k1"));
        backend().on("GET", kTemplates,
                     reply(200, Json{{"document_templates",
                                      {templateJson("t-inv", "Rechnung", "invoice"), templateJson("t-old", "Alt", "invoice", false),
                                       templateJson("t-offer", "Angebot", " offer ")}}})
                         .repeated());
        run(model->loadTemplates());
        QCOMPARE(backend().lastRequest().query(), QByteArray("company_id=c1&include_inactive=true"));
        // The default template's row, derived again once every row is gone.
        QCOMPARE(model->rows(), (QList<DocTemplateRow>{{QStringLiteral("offer"), QStringLiteral("t-offer")}}));
        model->removeTemplateRow(0);
        run(model->loadTemplates());
        QCOMPARE(model->rows().size(), 1);

        model->addTemplateRow();
        model->setRowDocType(1, QStringLiteral("invoice"));
        // An id that is not among the loaded templates, to see that the row's choice stays visible
        // as "Unknown template".
        model->setRowTemplate(1, QStringLiteral("gone"));
        // No template comes first, then the unknown choice, then the templates of type invoice,
        // inactive ones marked. The offer template is left out because its type differs.
        QCOMPARE(templateChoices(model->rows().at(1), model->templates()),
                 (QList<TemplateChoice>{{std::nullopt, QStringLiteral("Default template")},
                                        {QStringLiteral("gone"), QStringLiteral("Unknown template")},
                                        {QStringLiteral("t-inv"), QStringLiteral("Rechnung")},
                                        {QStringLiteral("t-old"), QStringLiteral("Alt (inactive)")}}));
        // Changing the type clears the template, since the one chosen belonged to the old type.
        model->setRowDocType(1, QStringLiteral("credit_note"));
        QVERIFY(!model->rows().at(1).templateId);
        model->addTemplateRow();
        model->setRowDocType(2, QStringLiteral("custom"));
        model->addTemplateRow();
        model->setRowDocType(3, QStringLiteral("storno"));
        // Four rows are the limit here, even though no row has taken invoice.
        QVERIFY(!model->canAddRow());
        // A row is offered its own type plus those no other row uses. Offer, credit_note and
        // storno are taken, which leaves custom, shown by its raw name, and invoice.
        QCOMPARE(docTypeChoices(model->rows(), 2),
                 (QList<TemplateChoice>{{QStringLiteral("custom"), QStringLiteral("custom")},
                                        {QStringLiteral("invoice"), QStringLiteral("Invoice")}}));
        QCOMPARE(availableDocTypesForRow(model->rows(), 3), (QStringList{"invoice", "storno"}));

        backend().on("PUT", kUpdate, reply(200, Json::object()).repeated());
        // Of the four rows just the offer has a template; rows without one are left out of the
        // body.
        QVERIFY(save(*model, form("Brandt")));
        QCOMPARE(backend().lastRequest().json()["customer"]["document_template_assignments"],
                 (Json::array({{{"doc_type", "offer"}, {"document_template_id", "t-offer"}}})));
        // Counts down so that removing a row does not shift the ones still to be removed.
        for (int row = 3; row >= 0; --row)
            model->removeTemplateRow(row);
        QVERIFY(save(*model, form("Brandt")));
        // With no rows left an empty list is sent, not a missing key, and the default template's
        // row is not derived again on saving.
        QCOMPARE(backend().lastRequest().json()["customer"]["document_template_assignments"], Json::array());
    }

    void priceListSection()
    {
        CustomerPriceListsModel lists(_fixture->engine.context->api(), german(), QStringLiteral("c1"), QStringLiteral("k1"));
        // Just p1 is active, so it is the one list that can be offered for assignment.
        const Json priceLists = {{"price_lists",
                                  {{{"id", "p1"}, {"name", "Standard 2026"}, {"active", true}},
                                   {{"id", "p2"}, {"name", "Aktion"}, {"active", false}}}}};
        const Json assigned = {{"assignments",
                                {{{"price_list_id", "p1"}, {"is_default", true}, {"valid_from", "2026-01-01T00:00:00.000"}},
                                 {{"price_list_id", "gone"}}}}};
        // Repeated because a successful assign loads both lists again.
        backend().on("GET", kPriceLists, reply(200, priceLists).repeated());
        backend().on("GET", kAssigned, reply(200, assigned).repeated());
        run(lists.load());
        QCOMPARE(lists.titleOf(lists.assignments().at(0)), QStringLiteral("Standard 2026"));
        QCOMPARE(lists.periodOf(lists.assignments().at(0)), QStringLiteral("Von 2026-01-01"));
        // An assignment to a list missing from the reply shows the raw id as its title. With
        // neither start nor end date its period is a dash; with a start alone it reads "Von" and
        // the day without the time.
        QCOMPARE(lists.titleOf(lists.assignments().at(1)), QStringLiteral("gone"));
        QCOMPARE(lists.periodOf(lists.assignments().at(1)), QStringLiteral("—"));

        int asked = 0;
        // Stands in for the dialog and picks the first list offered. The id is a parameter of the
        // inner lambda, not a capture: parameters are copied into the coroutine's frame, while
        // captures would go with the temporary lambda.
        CustomerPriceListsModel::AssignDialog pick = [&asked](QList<mervane_shared::AccountingPriceList> offered) {
            ++asked;
            return [](QString id) -> QCoro::Task<std::optional<PriceListAssignment>> {
                co_return PriceListAssignment{id, false, std::nullopt, std::nullopt};
            }(offered.isEmpty() ? QString() : *offered.first().id);
        };
        backend().on("POST", "/api/accounting/price-lists/customer/assign", reply(200, Json::object()));
        run(lists.assign(pick));
        QCOMPARE(asked, 1);
        // Requests 0 and 1 were the two lists of load(), so the assignment is number 2. It names
        // p1, which stays on offer although it is already assigned, and sends the open dates as
        // null.
        const RecordedRequest sent = backend().requests().at(2);
        QCOMPARE(sent.json(), (Json{{"company_id", "c1"},
                                    {"assignment",
                                     {{"customer_id", "k1"}, {"price_list_id", "p1"}, {"is_default", false},
                                      {"valid_from", nullptr}, {"valid_to", nullptr}}}}));
        QCOMPARE(backend().requests().size(), 5); // assign, then both lists again

        backend().on("DELETE", "/api/accounting/price-lists/customer/unassign", reply(200, Json::object()));
        run(lists.unassign(QStringLiteral("p 1")));
        const RecordedRequest removed = backend().requests().at(5);
        // The blank in the id is encoded as %20. The ids travel in the query, while the body is an
        // empty object.
        QCOMPARE(removed.query(), QByteArray("company_id=c1&customer_id=k1&price_list_id=p%201"));
        QCOMPARE(removed.json(), Json::object());
        QVERIFY(!lists.busy());

        backend().clear();
        backend().on("GET", kPriceLists, reply(200, Json{{"price_lists", {{{"id", "p2"}, {"active", false}}}}}));
        backend().on("GET", kAssigned, reply(200, Json::object()));
        run(lists.load());
        run(lists.assign(pick));
        // Still 1: with p2 inactive there is nothing to offer, so the dialog is not opened and an
        // error is set instead.
        QCOMPARE(asked, 1);
        QCOMPARE(lists.error().value_or(QString()), QStringLiteral("Keine aktiven Preislisten verfügbar"));

        // An empty customer id stands for a customer not saved yet; there is nothing to look up,
        // so load() sends no request.
        CustomerPriceListsModel creating(_fixture->engine.context->api(), german(), QStringLiteral("c1"), QString());
        backend().clear();
        run(creating.load());
        QVERIFY(backend().requests().isEmpty());
    }
};

} // namespace tst_customers

// Needs no display, as it runs on a QCoreApplication. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_customers::TestCustomers)
#include "tst_customers.moc"
