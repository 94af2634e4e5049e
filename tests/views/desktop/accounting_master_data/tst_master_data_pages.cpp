/*
 * Tests the master data pages for currencies, units, number ranges, cost centers and products,
 * from the first list load through the edit dialog to the JSON that is sent. A test registers a
 * list reply, shows the page, waits for the rows, asks for a new or edited record through
 * listLayout() and picks up the dialog with dialogOver(). It then fills in fields, presses save
 * and compares the recorded request. Messages and delete questions go to the fake UI, which
 * records them and returns the answers set beforehand. Request bodies are compared as dumped text,
 * so the order of the keys counts as well as their values.
 */
#include "global/app_settings.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/ledger/ledger_record_dialog.h"
#include "views/desktop/accounting/masterdata/master_data_pages.h"

#include <QtCore/QTimer>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>

using namespace palvero;
using namespace palvero::test;

namespace {

// Builds a list reply body such as {"units": [...]}; the key differs from endpoint to endpoint.
// The double braces matter: a single pair of a string and a value becomes a JSON object with that
// one member.
Json listReply(const char *key, Json records)
{
    return {{key, std::move(records)}};
}

} // namespace

class TestMasterDataPages final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // QtTest runs the test functions on one object, so init() replaces this member to keep the
    // snacks, questions and prepared answers of one test out of the next.
    FakeAccountingUi _ui;

    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }

    /// The dialog named `name` once it is open over `page`.
    LedgerRecordDialog *dialogOver(QWidget &page, const char *name)
    {
        // The search is repeated for up to ten seconds while events are processed, because the
        // dialog may open only after the request returns. It starts at the page's window, which
        // also covers a dialog that is not a child of the page itself. The result of qWaitFor()
        // can be dropped: after a timeout the pointer is still null, and the callers check it with
        // QVERIFY.
        LedgerRecordDialog *dialog = nullptr;
        (void)QTest::qWaitFor(
            [&] { return (dialog = page.window()->findChild<LedgerRecordDialog *>(QString::fromLatin1(name))) != nullptr; },
            10000);
        return dialog;
    }
    // Searches the whole tree below parent, so it does not matter how deeply a dialog nests its
    // fields. Returns null when nothing of that type and name is found.
    template <typename T>
    static T *child(QWidget *parent, const char *name)
    {
        return parent->findChild<T *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        _ui = FakeAccountingUi();
    }
    void cleanup() { _fixture.reset(); }

    void currencyDialogCheckAndSave()
    {
        backend().on("GET", "/api/accounting/currencies/list",
                     reply(200, listReply("currencies", Json::array({{{"id", "c9"}, {"code", "CHF"}, {"decimals", 2}}}))));
        DesktopCurrenciesContent page(context(), true);
        page.setUi(&_ui);
        page.resize(700, 400);
        page.show();
        // Attached before the rows arrive, so it watches the model fill up and fails the test if
        // the model breaks the item model contract, for instance by changing rows without
        // announcing it.
        QAbstractItemModelTester tester(&page.model());
        QTRY_COMPARE(page.model().rowCount(), 1);
        QCOMPARE(page.model().index(0, 2).data().toString(), QStringLiteral("CHF"));
        // Narrower than its table: the card keeps its width and scrolls.
        QCOMPARE(child<QWidget>(&page, "currenciesTableArea")->property("widgetResizable").toBool(), true);
        for (const auto &[name, text] :
             {std::pair{"currenciesNewButton", "Add"},
              std::pair{"currenciesRefreshButton", "Refresh"}}) {
            auto *button = child<QPushButton>(&page, name);
            QCOMPARE(button->text(), QString::fromLatin1(text));
            QVERIFY(!button->icon().isNull());
        }

        // The edited currency without symbol opens with "€" and sends it untouched.
        page.listLayout().editRequested(0);
        LedgerRecordDialog *dialog = dialogOver(page, "currencyDialog");
        QVERIFY(dialog);
        QCOMPARE(child<QLineEdit>(dialog, "currencyDialogSymbol")->text(), QStringLiteral("€"));
        // Four characters are refused: the message goes to the UI as a snack and the dialog stays
        // open with its contents. No reply for the update is registered until the input is valid.
        child<QLineEdit>(dialog, "currencyDialogCode")->setText(QStringLiteral("EURO"));
        child<QPushButton>(dialog, "currencyDialogSave")->click();
        QCOMPARE(_ui.snacks, QStringList{QStringLiteral("code must be exactly 3 chars")});
        QVERIFY(dialog->isVisible());
        // Blanks are cut off and letters raised before the length is checked: " chf " has five
        // characters but passes and is sent as "CHF".
        child<QLineEdit>(dialog, "currencyDialogCode")->setText(QStringLiteral(" chf "));
        backend().on("PUT", "/api/accounting/currencies/update", reply(200, Json::object()));
        child<QPushButton>(dialog, "currencyDialogSave")->click();
        QTRY_COMPARE(_fixture->requestsTo("accounting/currencies/update").size(), 1);
        // The record in the list had just id, code and decimals. The dialog fills the rest, so
        // symbol, active and is_default go out with their defaults.
        QCOMPARE(_fixture->requestsTo("accounting/currencies/update").first().json().dump(),
                 std::string(R"({"company_id":"c1","currency_id":"c9","currency":{"id":"c9","code":"CHF",)"
                             R"("symbol":"€","decimals":2,"active":true,"is_default":false}})"));
        // Lets the page finish its work after the save before it goes out of scope.
        QTRY_VERIFY(!page.state().busy());
    }

    void unitDeleteQuestionAndDefaultStar()
    {
        backend().on("GET", "/api/accounting/units/list",
                     reply(200, listReply("units", Json::array({{{"id", "u1"}, {"code", " h "}, {"name", "Stunde"},
                                                                  {"is_default", true}},
                                                                 {{"id", "u2"}, {"code", "Stk"}, {"name", "Stück"}}}))));
        DesktopUnitsContent page(context(), true);
        page.setUi(&_ui);
        page.show();
        QTRY_COMPARE(page.model().rowCount(), 2);
        QCOMPARE(page.model().index(0, 2).data().toString(), QStringLiteral("h"));
        // The prepared answer declines the question, so the deletion must end without a request.
        _ui.confirmAnswers = {false};
        // remove() is a coroutine; waitFor() runs the event loop until it has finished, and after
        // that the recorded question can be read.
        QVERIFY(QCoro::waitFor(finished(page.remove(0))));
        // The fake UI records a question as title, text and button label joined by "|". The stored
        // code " h " appears trimmed here, as it does in the table.
        QCOMPARE(_ui.confirmations, QStringList{QStringLiteral("Delete unit?|Delete \"h\"?|Delete")});
        QVERIFY(_fixture->requestsTo("accounting/units/delete").isEmpty());

        page.listLayout().newRequested();
        LedgerRecordDialog *dialog = dialogOver(page, "unitDialog");
        QVERIFY(dialog);
        // A new unit opens with a proposed code, so the field has to be overwritten to reach the
        // check for a missing one.
        QCOMPARE(child<QLineEdit>(dialog, "unitDialogCode")->text(), QStringLiteral("pcs"));
        // Blanks alone count as an empty code.
        child<QLineEdit>(dialog, "unitDialogCode")->setText(QStringLiteral("  "));
        child<QPushButton>(dialog, "unitDialogSave")->click();
        QCOMPARE(_ui.snacks, QStringList{QStringLiteral("code is required")});
        child<QPushButton>(dialog, "unitDialogCancel")->click();
        // Both endings are accepted: the dialog may already be deleted or merely hidden.
        QTRY_VERIFY(!dialogOver(page, "unitDialog") || !dialogOver(page, "unitDialog")->isVisible());
        QVERIFY(_fixture->requestsTo("accounting/units/create").isEmpty());
    }

    void numberRangeDialogDefaults()
    {
        backend().on("GET", "/api/accounting/number-ranges/list", reply(200, listReply("number_ranges", Json::array())));
        DesktopNumberRangesContent page(context(), true);
        page.setUi(&_ui);
        page.resize(900, 900);
        page.show();
        QTRY_VERIFY(!page.state().busy());
        backend().on("POST", "/api/accounting/number-ranges/create", reply(200, Json::object()));
        page.listLayout().newRequested();
        LedgerRecordDialog *dialog = dialogOver(page, "numberRangeDialog");
        QVERIFY(dialog);
        // The fields stand whole in a tall window and scroll in a short one, inside the window.
        auto *scroll = child<QScrollArea>(dialog, "numberRangeDialogScroll");
        // A maximum of 0 means the scroll bar has no range, so the fields fit completely. Resizing
        // takes effect through events, which is why this check and the next one wait.
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
        page.resize(900, 380);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The page is the top-level window here, so the dialog's geometry and the page's height
        // are in the same coordinates.
        QVERIFY(dialog->geometry().bottom() < page.height());
        QCOMPARE(child<QLabel>(dialog, "numberRangeDialogNote")->text(),
                 QStringLiteral("Placeholders: {SERIES}, {YYYY}, {YY}, {NNNNNN}"));
        // A padding of 0 is not sent as such: the request below carries 6. The other values in it
        // are the dialog's defaults, as no further field is touched.
        child<QLineEdit>(dialog, "numberRangeDialogPadding")->setText(QStringLiteral("0"));
        child<QPushButton>(dialog, "numberRangeDialogSave")->click();
        QTRY_COMPARE(_fixture->requestsTo("accounting/number-ranges/create").size(), 1);
        QCOMPARE(_fixture->requestsTo("accounting/number-ranges/create").first().json()["number_range"].dump(),
                 std::string(R"({"doc_type":"invoice","series":"INV","reset_policy":"yearly",)"
                             R"("format":"{SERIES}-{YYYY}-{NNNNNN}","padding":6,"start_value":1,)"
                             R"("is_default":false,"active":true})"));
    }

    // Only the shown tab lives: a switch away and back starts it again with the switch off.
    void costTabsAreMadeAnew()
    {
        const FakeReply centers =
            reply(200, listReply("cost_centers", Json::array({{{"id", "k1"}, {"code", "W"}, {"name", "Werk"}}})));
        // The cost centers are loaded three times: on the first show, when inactive records are
        // switched on, and on the return to the tab. One reply is registered for each load.
        for (int load = 0; load < 3; ++load)
            backend().on("GET", "/api/accounting/cost-centers/list", centers);
        backend().on("GET", "/api/accounting/cost-units/list", reply(200, listReply("cost_units", Json::array())));
        DesktopCostCentersContent page(context(), true);
        page.show();
        QTRY_VERIFY(!page.currentTab()->state().busy());
        // Comparing the error with an empty string, instead of testing for its presence, prints
        // the message when the load has failed.
        QCOMPARE(page.currentTab()->state().error().value_or(QString()), QString());
        QCOMPARE(page.currentTab()->model().rowCount(), 1);
        page.currentTab()->state().setShowInactive(true);
        QTRY_VERIFY(!page.currentTab()->state().busy());
        // Drops the requests recorded so far, so the list taken further down holds just those
        // caused by the two tab changes.
        backend().takeRequests();
        page.tabBar()->setCurrentIndex(1);
        QTRY_VERIFY(!page.currentTab()->state().busy());
        QCOMPARE(page.currentTab()->objectName(), QStringLiteral("CostUnitsTab"));
        page.tabBar()->setCurrentIndex(0);
        QTRY_COMPARE(page.currentTab()->model().rowCount(), 1);
        // The flag was set to true before the tab was left, so false shows that this is a new tab
        // state. The query of the second request below confirms it on the wire.
        QVERIFY(!page.currentTab()->state().showInactive());
        const QList<RecordedRequest> requests = backend().takeRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).path(), QByteArray("/api/accounting/cost-units/list"));
        QCOMPARE(requests.at(1).query(), QByteArray("company_id=c1&include_inactive=false"));

        // Editing keeps the record's active flag; the code is checked before the name.
        backend().on("PUT", "/api/accounting/cost-centers/update", reply(200, Json::object()));
        page.currentTab()->listLayout().editRequested(0);
        LedgerRecordDialog *dialog = dialogOver(page, "codeNameDialog");
        QVERIFY(dialog);
        // Both fields are empty, yet just the code is reported, which shows the order of the
        // checks. This dialog puts the error into its own label, not into a snack.
        child<QLineEdit>(dialog, "codeNameDialogCode")->clear();
        child<QLineEdit>(dialog, "codeNameDialogName")->clear();
        child<QPushButton>(dialog, "codeNameDialogSave")->click();
        QCOMPARE(child<QLabel>(dialog, "codeNameDialogError")->text(), QStringLiteral("Code is required"));
        child<QLineEdit>(dialog, "codeNameDialogCode")->setText(QStringLiteral(" W2 "));
        child<QLineEdit>(dialog, "codeNameDialogName")->setText(QStringLiteral("Werk"));
        child<QPushButton>(dialog, "codeNameDialogSave")->click();
        QTRY_COMPARE(_fixture->requestsTo("accounting/cost-centers/update").size(), 1);
        // The code " W2 " is trimmed. The record came without an active flag and is sent back as
        // active.
        QCOMPARE(_fixture->requestsTo("accounting/cost-centers/update").first().json().dump(),
                 std::string(R"({"company_id":"c1","cost_center_id":"k1","cost_center":{"id":"k1","code":"W2",)"
                             R"("name":"Werk","active":true}})"));
    }

    // QtTest pairs this with the test of the same name and runs that once per row. init() and
    // cleanup() run around each row, so the German row sets its locale on a context of its own.
    void productsSpeakBothLanguages_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("de") << false;
        QTest::newRow("en") << true;
    }
    void productsSpeakBothLanguages()
    {
        QFETCH(bool, english);
        // The English row sets nothing and so relies on English being the language of a new
        // context.
        if (!english)
            context().settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
        // The price has more decimals than the table shows: 0.1234 appears as 0.12 but must
        // survive an edit in full.
        backend().on("GET", "/api/accounting/products/list",
                     reply(200, listReply("products", Json::array({{{"id", "p1"}, {"name", "Blech"},
                                                                     {"unit_price_net", 0.1234}, {"vat_rate", 19}}}))));
        DesktopWarehouseStockContent page(context(), true);
        page.setUi(&_ui);
        // Nothing loads before the first frame, not even from a zero timer: ours fires after it.
        QTimer turn;
        // The page exists but is not shown yet. Once this timer has fired, a load started by the
        // constructor or by an earlier zero timer would already be visible in the call count or
        // the requests.
        turn.setSingleShot(true);
        turn.start(0);
        QTRY_VERIFY(!turn.isActive());
        QCOMPARE(context().api().callsUnderWay(), 0);
        QVERIFY(backend().requests().isEmpty());
        page.show();
        QTRY_COMPARE(page.model().rowCount(), 1);
        QCOMPARE(child<QLabel>(&page, "productsHeading")->text(),
                 english ? QStringLiteral("Warehouse / Stock") : QStringLiteral("Lager / Bestand"));
        QVERIFY(child<QLabel>(&page, "productsNote")->text().startsWith(english ? "Note:" : "Hinweis:"));
        QCOMPARE(page.model().index(0, 3).data().toString(), QStringLiteral("0.12"));

        _ui.confirmAnswers = {false};
        QVERIFY(QCoro::waitFor(finished(page.remove(0))));
        // value(0) gives an empty string if no question was asked, so the comparison fails
        // normally where at(0) would assert.
        QCOMPARE(_ui.confirmations.value(0),
                 english ? QStringLiteral("Delete product?|Delete \"Blech\"?|Delete")
                         : QString::fromUtf8("Produkt löschen?|„Blech“ löschen?|Löschen"));

        // Opened and saved untouched, the price stays 0.1234.
        backend().on("PUT", "/api/accounting/products/update", reply(200, Json::object()));
        page.listLayout().editRequested(0);
        LedgerRecordDialog *dialog = dialogOver(page, "productDialog");
        QVERIFY(dialog);
        child<QLineEdit>(dialog, "productDialogRate")->setText(QStringLiteral("inf"));
        child<QPushButton>(dialog, "productDialogSave")->click();
        QCOMPARE(child<QLabel>(dialog, "productDialogError")->text(),
                 english ? QStringLiteral("Invalid VAT rate") : QString::fromUtf8("Ungültiger USt-Satz"));
        // The typed "19.000" is sent as the number 19.0, and the price, which is not touched, goes
        // out as 0.1234.
        child<QLineEdit>(dialog, "productDialogRate")->setText(QStringLiteral("19.000"));
        child<QPushButton>(dialog, "productDialogSave")->click();
        QTRY_COMPARE(_fixture->requestsTo("accounting/products/update").size(), 1);
        QCOMPARE(_fixture->requestsTo("accounting/products/update").first().json()["product"].dump(),
                 std::string(R"({"id":"p1","name":"Blech","unit_price_net":0.1234,"vat_rate":19.0,"active":true})"));
    }
};

QTEST_MAIN(TestMasterDataPages)
#include "tst_master_data_pages.moc"
