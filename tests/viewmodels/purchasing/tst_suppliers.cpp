/*
 * Runs the supplier list and the supplier dialog against a fake backend. A test registers the
 * reply for a route, waits for the coroutine to finish, and then checks both the visible outcome
 * and the request the backend recorded. The list test sends its records through page controller,
 * list model and search proxy in turn, while the dialog tests submit a form and look at the
 * returned supplier, the error and the sent body. The fixture is rebuilt for each test row, so
 * recorded requests do not carry over.
 */
#include "l10n/app_localizations_de.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/purchasing/supplier_dialog_view_model.h"
#include "viewmodels/accounting/purchasing/supplier_page.h"
#include "viewmodels/accounting/records/record_list_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_search_proxy.h"

#include <QtTest/QAbstractItemModelTester>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Supplier;

namespace {

// Fills the three name fields only; the other fields, payment terms among them, keep the form's
// defaults unless the caller sets them.
SupplierForm form(const char *company, const char *first = "", const char *last = "")
{
    SupplierForm f;
    f.companyName = QString::fromUtf8(company);
    f.firstName = QString::fromUtf8(first);
    f.lastName = QString::fromUtf8(last);
    return f;
}

// One record for each way a title is found: the company name, else first and last name, else a
// placeholder when there is only an id. The second has an empty mail address, to show that blank
// parts leave the subtitle.
Json suppliers()
{
    return Json::array({{{"id", "s1"}, {"supplier_no", 3}, {"company_name", "Stahlhandel Nord GmbH"},
                         {"email", "info@stahl-nord.example"}, {"phone", "040 123"}},
                        {{"id", "s2"}, {"supplier_no", 17}, {"first_name", "Petra"}, {"last_name", "Lange"},
                         {"email", ""}, {"phone", "0171 5"}},
                        {{"id", "s3"}}});
}

} // namespace

class TestSuppliers final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    AppLocalizationsDe _german;

    // Each language made here refers back to the texts in this object through the callback, also
    // when it is copied into a lambda.
    RecordLanguage german() { return RecordLanguage([this]() -> const AppLocalizations & { return _german; }, false); }
    FakeBackend &backend() { return _fixture->backend(); }
    // An empty id opens the dialog for a new supplier. A blank but non-empty id is passed on as it
    // is, which lets a test check how the view model treats it.
    std::unique_ptr<SupplierDialogViewModel> dialog(std::optional<Supplier> supplier = {}, QString id = {})
    {
        return std::make_unique<SupplierDialogViewModel>(_fixture->engine.context->api(), german(), QStringLiteral("c1"),
                                                         id.isEmpty() ? std::nullopt : std::optional(id),
                                                         std::move(supplier));
    }

private Q_SLOTS:
    // Qt Test calls this before each data row as well as before each plain test.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    // Runs after a failed check too, so a test that returned early still gives up its fixture.
    void cleanup() { _fixture.reset(); }

    void listQueryEntriesAndSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("blanks show all") << QStringLiteral("  ") << QStringList{"Stahlhandel Nord GmbH", "Petra Lange", "(Supplier)"};
        QTest::newRow("capitals") << QStringLiteral("STAHLHANDEL") << QStringList{"Stahlhandel Nord GmbH"};
        QTest::newRow("number") << QStringLiteral("17") << QStringList{"Petra Lange"};
        QTest::newRow("part of the mail") << QStringLiteral("stahl-nord") << QStringList{"Stahlhandel Nord GmbH"};
        // The record holds no such text, so the search must work on what the entry shows. The open
        // bracket is matched as a plain character, and case does not count.
        QTest::newRow("placeholder name") << QStringLiteral("(suppl") << QStringList{"(Supplier)"};
    }
    void listQueryEntriesAndSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        backend().on("GET", "/api/accounting/suppliers/list", reply(200, {{"suppliers", suppliers()}}));
        RecordPageController page(_fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->log(),
                                  supplierPageParams(german()));
        const RecordLanguage language = german();
        RecordListModel model(page, [language](const Json &record) {
            // A record that cannot be read becomes an empty supplier, so every record still gets
            // an entry.
            return supplierListEntry(Supplier::fromJson(record).value_or(Supplier{}), language);
        });
        // Attached before the reload, so the model's signals are checked while the rows arrive and
        // not just its final state.
        QAbstractItemModelTester tester(&model);
        RecordSearchProxy proxy(RecordListModel::SearchTextRole);
        proxy.setSourceModel(&model);
        QVERIFY(QCoro::waitFor(finished(page.reload())));
        // value(0) gives an empty request if none was sent, so the comparison fails cleanly where
        // an index would be out of range.
        QCOMPARE(_fixture->requestsTo("accounting/suppliers/list").value(0).target,
                 QByteArray("/api/accounting/suppliers/list?company_id=c1&include_inactive=false"));
        QCOMPARE(model.index(0).data(RecordListModel::SubtitleRole).toString(),
                 QStringLiteral("Nr. 3 · info@stahl-nord.example · 040 123"));
        // Number and phone are joined directly: the empty mail address leaves no second separator
        // behind.
        QCOMPARE(model.index(1).data(RecordListModel::SubtitleRole).toString(), QStringLiteral("Nr. 17 · 0171 5"));
        QCOMPARE(model.index(2).data(RecordListModel::SubtitleRole).toString(), QString());
        // Set once the rows are loaded. The proxy filters by the search text role, while the
        // titles collected below come from the display role.
        proxy.setQuery(query);
        QStringList shown;
        for (int row = 0; row < proxy.rowCount(); ++row)
            shown << proxy.index(row, 0).data().toString();
        QCOMPARE(shown, titles);
    }

    // The expected bodies are whole texts, so an extra field, a missing one or a changed key order
    // fails the row.
    void saveBodies_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QByteArray>("body");
        // Blank names are left out of the body, not sent as empty strings.
        QTest::newRow("first name only, create")
            << "Petra" << "" << "14" << false
            << QByteArray(R"({"company_id":"c1","supplier":{"first_name":"Petra","payment_terms_days":14,"active":true}})");
        // Terms that are no whole number are dropped without an error, and the company name is
        // trimmed.
        QTest::newRow("14.5 is no whole number")
            << "" << " Schrauben Meier KG " << "14.5" << false
            << QByteArray(R"({"company_id":"c1","supplier":{"company_name":"Schrauben Meier KG","active":true}})");
        QTest::newRow("emptied terms, edit carries both ids")
            << "" << "Nord" << "" << true
            << QByteArray(R"({"company_id":"c1","supplier_id":"s1","supplier":{"id":"s1","company_name":"Nord","active":true}})");
    }
    void saveBodies()
    {
        QFETCH(QString, first);
        QFETCH(QString, company);
        QFETCH(QString, terms);
        QFETCH(bool, edit);
        QFETCH(QByteArray, body);
        // The supplier handed in for the edit is empty, so the id inside the sent supplier object
        // has to come from the dialog's id.
        auto model = edit ? dialog(Supplier{}, QStringLiteral("s1")) : dialog();
        // The temporary byte arrays live until the end of this statement, which is enough because
        // form() makes its own strings from them.
        SupplierForm f = form(company.toUtf8().constData(), first.toUtf8().constData());
        f.paymentTerms = terms;
        backend().on(edit ? "PUT" : "POST", edit ? "/api/accounting/suppliers/update" : "/api/accounting/suppliers/create",
                     reply(200, {{"id", "s1"}, {"supplier_no", 4}}));
        const std::optional<Supplier> saved = QCoro::waitFor(model->submit(f));
        QVERIFY(saved);
        // The number 4 stands only in the reply, so the returned supplier is built from the reply
        // and not from the form.
        QCOMPARE(saved->supplierNo.value_or(0), qint64(4));
        QCOMPARE(QByteArray::fromStdString(backend().requests().last().json().dump()), body);
    }

    // Blanks count as no name. The check comes before any request, which is why no route is
    // registered here.
    void blankNamesSendNothing()
    {
        auto model = dialog();
        QVERIFY(!QCoro::waitFor(model->submit(form("  ", " ", ""))));
        QCOMPARE(model->error(), QStringLiteral("Name ist erforderlich"));
        QVERIFY(backend().requests().isEmpty());
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("error");
        QTest::newRow("409") << 409 << QByteArray(R"({"error":"exists"})") << false
                             << R"(Exception: HTTP 409: {"error":"exists"})";
        // The success status decides: valid JSON of the wrong shape still closes the dialog,
        // whereas the empty body in the next row cannot be parsed and is an error.
        QTest::newRow("array closes with an empty supplier") << 200 << QByteArray("[1]") << true << QString();
        QTest::newRow("empty body is no JSON") << 200 << QByteArray() << false << "Invalid JSON in reply";
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, closes);
        QFETCH(QString, error);
        backend().on("POST", "/api/accounting/suppliers/create", replyRaw(status, body));
        auto model = dialog();
        const std::optional<Supplier> saved = QCoro::waitFor(model->submit(form("Nord")));
        QCOMPARE(saved.has_value(), closes);
        QCOMPARE(model->error().value_or(QString()), error);
        // The saving flag must be down again after success and failure alike.
        QVERIFY(!model->saving());
    }

    void editFillsTheForm()
    {
        Supplier supplier = *Supplier::fromJson({{"id", "s1"}, {"company_name", "Nord"}, {"note", "n"}});
        // A blank id counts as none, so the dialog creates even though it was given a supplier.
        auto model = dialog(supplier, QStringLiteral(" "));
        QVERIFY(!model->isEdit());
        model = dialog(supplier, QStringLiteral("s1"));
        QVERIFY(model->isEdit());
        QCOMPARE(model->initialForm().companyName, QStringLiteral("Nord"));
        // The record has no payment terms, so the form offers 14. Clearing the field sends no
        // terms at all, as the save rows show.
        QCOMPARE(model->initialForm().paymentTerms, QStringLiteral("14"));
        QCOMPARE(model->initialForm().note, QStringLiteral("n"));
    }
};

QTEST_GUILESS_MAIN(TestSuppliers)
#include "tst_suppliers.moc"
