/*
 * Tests the sales document editor, its line rows and the document and invoice lists as real
 * widgets against a fake backend. A test usually registers replies, opens an editor through a
 * helper that waits for its start-up, operates child widgets found by object name, and compares
 * the widgets with the view model or the recorded requests. Replies have to be registered before
 * the action that asks for them. Tests that need another customer rebuild the fixture first,
 * because the default lookups are registered before each test. The list tests run row actions and
 * examine the editors pushed to a fake UI.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/toast.h"
#include "viewmodels/accounting/documents/document_editor_view_model.h"
#include "views/desktop/accounting/documents/desktop_document_editor.h"
#include "views/desktop/accounting/documents/desktop_documents_content.h"
#include "views/desktop/accounting/documents/document_item_editor.h"
#include "views/desktop/accounting/documents/document_lines_view.h"
#include "views/desktop/accounting/invoices/desktop_invoices_content.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"
#include "views/desktop/accounting/invoices/sales_picker_dialog.h"

#include "toolkit/number_field.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

#include <cstdlib>
#include <utility>

namespace tst_document_pages {

using namespace palvero;
using namespace palvero::test;

namespace {

Json stored(const char *type, const char *status = "draft", bool locked = false, int lines = 1)
{
    Json items = Json::array();
    for (int i = 0; i < lines; ++i)
        items.push_back({{"name", "Line " + std::to_string(i + 1)}, {"position", i + 1}, {"quantity", i + 1},
                         {"unit_price_net", 10 * (i + 1)}});
    return {{"id", "d1"}, {"doc_type", type}, {"status", status}, {"locked", locked}, {"customer_id", "k1"},
            {"currency", "EUR"}, {"issued_date", "2026-02-01T00:00:00.000"}, {"items", items}};
}

// Searches the whole tree below `parent`, hidden widgets included, and gives null if nothing
// matches. Most callers dereference the result directly, so a renamed object name crashes the test
// instead of failing a check.
template <typename T>
T *child(QWidget &parent, const char *name)
{
    return parent.findChild<T *>(QString::fromLatin1(name));
}

// The rows in use, from top to bottom. Hidden rows are left out, and the sort by y is needed
// because findChildren() follows the object tree, not the place on screen.
QList<DocumentItemEditor *> rowsOf(QWidget &editor)
{
    QList<DocumentItemEditor *> rows = editor.findChildren<DocumentItemEditor *>();
    rows.removeIf([](DocumentItemEditor *row) { return row->isHidden(); });
    std::sort(rows.begin(), rows.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    return rows;
}

} // namespace

class TestDocumentPages final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<InvoiceFixture> _fixture;

    // Registers the lookup data with a customer known by company name only; lookupsWith() takes a
    // full customer object.
    void lookups(const char *customerName = "ACME") { lookupsWith({{"id", "k1"}, {"company_name", customerName}}); }
    void lookupsWith(const Json &customer)
    {
        // The replies are repeated because one test may open several editors, as typeTable() does.
        // They go to the current fixture, so a test that replaces it has to call this again.
        FakeBackend &backend = _fixture->backend();
        backend.on("GET", "/api/accounting/customers/list", reply(200, {{"customers", Json::array({customer})}}).repeated());
        backend.on("GET", "/api/accounting/units/list", reply(200, {{"units", Json::array({{{"code", "Stk"}}})}}).repeated());
        backend.on("GET", "/api/accounting/currencies/list",
                   reply(200, {{"currencies", Json::array({{{"code", "EUR"}, {"is_default", true}}})}}).repeated());
        backend.on("GET", "/api/accounting/document-templates/list", reply(200, {{"document_templates", Json::array()}}).repeated());
    }
    /// A shown editor whose start-up has ended.
    std::unique_ptr<DesktopDocumentEditor> open(const char *type, std::optional<QString> id = std::nullopt)
    {
        // Without an id the editor starts a new document; with one it loads the stored document,
        // whose reply must already be registered.
        auto editor = std::make_unique<DesktopDocumentEditor>(*_fixture->engine.context, QStringLiteral("Liste"),
                                                              QString::fromLatin1(type), std::move(id));
        editor->resize(1200, 900);
        editor->show();
        // On failure QTRY_VERIFY executes a plain `return;`, which does not compile in a function
        // that returns a value, hence the lambda. A timeout therefore leaves only the lambda: the
        // failure is recorded, but the caller still gets the editor.
        [&] { QTRY_VERIFY(editor->viewModel().started() && !editor->viewModel().busy()); }();
        return editor;
    }

private Q_SLOTS:
    void init()
    {
        // The lookups belong to the fixture, so they are registered anew before each test opens an
        // editor.
        _fixture = std::make_unique<InvoiceFixture>();
        lookups();
    }
    void cleanup() { _fixture.reset(); }

    void typeTable_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("newTitle");
        QTest::addColumn<QString>("editTitle");
        QTest::addColumn<QString>("dueLabel");
        // Whether the field for the related document is shown.
        QTest::addColumn<bool>("reference");
        // Whether the document deals in money; the test ties unit price, VAT, terms, currency and
        // due date to this one flag.
        QTest::addColumn<bool>("prices");
        QTest::newRow("offer") << "offer" << "New offer" << "Offer editor" << "Valid To" << false << true;
        QTest::newRow("estimate") << "estimate" << "New estimate" << "Estimate editor" << "Valid To" << false << true;
        QTest::newRow("sales order") << "sales_order" << "New sales order" << "Sales order editor" << "Due (YYYY-MM-DD)"
                                     << false << true;
        // The one type in this table without prices.
        QTest::newRow("delivery note") << "delivery_note" << "New delivery note" << "Delivery note editor"
                                       << "Due (YYYY-MM-DD)" << false << false;
        QTest::newRow("credit note") << "credit_note" << "New credit note" << "Credit note editor" << "Due (YYYY-MM-DD)"
                                     << true << true;
        // Has no titles of its own and shows the general ones, but takes a reference like a credit
        // note.
        QTest::newRow("storno") << "storno" << "New document" << "Document editor" << "Due (YYYY-MM-DD)" << true << true;
        QTest::newRow("proforma") << "proforma_invoice" << "New proforma invoice" << "Proforma invoice editor"
                                  << "Due (YYYY-MM-DD)" << false << true;
    }
    // Opens each type twice, first as a new document and then as a stored one, since only the
    // title should tell the two apart here.
    void typeTable()
    {
        QFETCH(QString, type);
        QFETCH(QString, newTitle);
        QFETCH(QString, editTitle);
        QFETCH(QString, dueLabel);
        QFETCH(bool, reference);
        QFETCH(bool, prices);
        auto created = open(type.toLatin1().constData());
        QCOMPARE(child<QLabel>(*created, "documentEditorTitle")->text(), newTitle);
        QCOMPARE(child<QPushButton>(*created, "referenceField")->isVisible(), reference);
        QCOMPARE(child<QLineEdit>(*created, "termsField")->isVisible(), prices);
        QCOMPARE(child<QComboBox>(*created, "currencyField")->isVisible(), prices);
        QCOMPARE(child<QPushButton>(*created, "dueDateField")->isVisible(), prices);
        QCOMPARE(child<QLineEdit>(*rowsOf(*created).first(), "itemUnitPrice")->isVisible(), prices);
        QCOMPARE(child<QLineEdit>(*rowsOf(*created).first(), "itemVat")->isVisible(), prices);
        // Each caption stands over its column (once both are laid out); the price captions only
        // where there are prices.
        const auto centreX = [&created](QWidget *widget) { return widget->mapTo(created.get(), widget->rect().center()).x(); };
        DocumentItemEditor *row = rowsOf(*created).first();
        // The first pair gives the list its element type; the plain braces after it are converted
        // to that type.
        for (const auto &[caption, field] : {std::pair{"itemsHeaderQuantity", "itemQuantity"}, {"itemsHeaderUnit", "itemUnit"},
                                             {"itemsHeaderPrice", "itemUnitPrice"}, {"itemsHeaderVat", "itemVat"},
                                             {"itemsHeaderDiscount", "itemDiscount"}}) {
            QLabel *header = child<QLabel>(*created, caption);
            QWidget *column = child<QWidget>(*row, field);
            // Checked for hidden columns too: a delivery note must drop the price caption together
            // with the price field.
            QCOMPARE(header->isVisible(), column->isVisible());
            // A hidden field has no dependable place, so only visible ones are measured. One pixel
            // of difference is allowed because centres are whole numbers.
            if (column->isVisible())
                QTRY_VERIFY2(std::abs(centreX(header) - centreX(column)) <= 1, caption);
        }
        const auto labels = created->findChildren<QLabel *>();
        // findChildren() also returns hidden labels, so the caption is found once even for the
        // delivery note, whose due date field is hidden.
        QCOMPARE(std::count_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == dueLabel; }), 1);
        // Registered only now because the new document above has nothing to load; this reply
        // serves the editor opened next.
        _fixture->backend().on("GET", "/api/accounting/documents/get", reply(200, stored(type.toLatin1().constData())));
        auto existing = open(type.toLatin1().constData(), QStringLiteral("d1"));
        QCOMPARE(child<QLabel>(*existing, "documentEditorTitle")->text(), editTitle);
    }

    // A name from the backend shows on the customer button as typed: its "&" marks no shortcut.
    void customerNameWithAnAmpersandShowsAsTyped()
    {
        // init() has already registered "ACME" as the customer, so a new fixture is needed before
        // other lookups can take its place.
        _fixture = std::make_unique<InvoiceFixture>();
        lookups("Müller & Söhne");
        auto editor = open("offer");
        editor->viewModel().chooseCustomer(QStringLiteral("k1"));
        auto *button = child<QPushButton>(*editor, "customerField");
        // Qt reads a single "&" in a button text as a shortcut mark and draws "&&" as one "&", so
        // the stored text must hold the doubled form.
        QTRY_COMPARE(button->text(), QStringLiteral("Müller && Söhne"));
        QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
        const QFontMetrics metrics(button->font());
        // Measured as a button draws it, the doubled text must be as large as the plain name,
        // which shows that one "&" appears.
        QCOMPARE(metrics.size(Qt::TextShowMnemonic, button->text()),
                 metrics.size(0, QStringLiteral("Müller & Söhne")));
    }

    // Without a customer the reference picker does not open: a message at the foot says why and
    // nothing is loaded; once a customer is chosen it opens on the customer's invoices.
    void referencePickerNeedsACustomerFirst()
    {
        // Of the types in typeTable_data(), only credit note and storno show the reference field.
        auto editor = open("credit_note");
        QVERIFY(!editor->viewModel().customerId());
        child<QPushButton>(*editor, "referenceField")->click();
        QTRY_VERIFY(editor->window()->findChildren<Toast *>().size() == 1);
        QCOMPARE(editor->window()->findChild<Toast *>()->text(), QStringLiteral("Please select a customer first."));
        // Both the dialog and its request must be missing, so the customer check has to come
        // before the loading.
        QVERIFY(!editor->window()->findChild<SalesPickerDialog *>());
        QVERIFY(_fixture->requestsTo("accounting/invoices/list").isEmpty());

        editor->viewModel().chooseCustomer(QStringLiteral("k1"));
        // The list reply is registered after the first click, so that click had no part in loading
        // it.
        _fixture->backend().on("GET", "/api/accounting/invoices/list",
                               reply(200, {{"invoices", Json::array({{{"id", "i1"}, {"customer_id", "k1"}, {"number", "RE-1"}}})}}));
        child<QPushButton>(*editor, "referenceField")->click();
        SalesPickerDialog *picker = nullptr;
        // The assignment sits inside the retried condition, so `picker` is looked up again on each
        // try until the dialog exists.
        QTRY_VERIFY((picker = editor->window()->findChild<SalesPickerDialog *>()));
        // isVisibleTo() asks whether the note would be seen inside the picker, whatever the state
        // of the picker's own window.
        QVERIFY(!child<QLabel>(*picker, "pickerNote")->isVisibleTo(picker));
        QTRY_COMPARE(picker->rows()->count(), 1);
        QCOMPARE(picker->rows()->item(0)->data(SalesPickerDialog::kTitleRole).toString(), QStringLiteral("RE-1"));
        QVERIFY(!picker->rows()->item(0)->data(SalesPickerDialog::kIconRole).isValid()); // dense rows, no icons
        // No invoice matches "zz". The count stays 1 because a dash stands in for the empty
        // result, and that row is disabled so it cannot be chosen.
        QTest::keyClicks(picker->searchField(), QStringLiteral("zz"));
        QCOMPARE(picker->rows()->count(), 1);
        QCOMPARE(picker->rows()->item(0)->text(), QStringLiteral("—"));
        QVERIFY(!(picker->rows()->item(0)->flags() & Qt::ItemIsEnabled));
        picker->reject();
    }

    // Locking must reach the buttons, the pickers and the fields of each row, yet leave the
    // refresh button usable.
    void lockedDocumentIsReadOnlyButRefreshes()
    {
        _fixture->backend().on("GET", "/api/accounting/documents/get", reply(200, stored("storno", "final", true, 2)));
        auto editor = open("storno", QStringLiteral("d1"));
        for (const char *name : {"documentSaveButton", "documentFinalizeButton", "addItemButton", "customerField",
                                 "templateField", "referenceField", "issuedDateField", "dueDateField"})
            QVERIFY2(!child<QPushButton>(*editor, name)->isEnabled(), name);
        for (DocumentItemEditor *row : rowsOf(*editor)) {
            QVERIFY(!child<QLineEdit>(*row, "itemName")->isEnabled());
            QVERIFY(!child<QToolButton>(*row, "itemRemove")->isEnabled());
        }
        // The date fields lose their search icon; the pickers' fields keep theirs.
        for (const char *name : {"issuedDateField", "dueDateField"})
            QVERIFY2(!child<QLabel>(*child<QPushButton>(*editor, name), "tapFieldEnd")->isVisible(), name);
        QVERIFY(child<QLabel>(*child<QPushButton>(*editor, "customerField"), "tapFieldEnd")->isVisible());
        auto *refresh = child<QToolButton>(*editor, "documentRefreshButton");
        QVERIFY(refresh->isEnabled());
        // The new state has one line instead of two and another name, so the check sees both a
        // removed row and a rewritten one.
        Json changed = stored("storno", "final", true, 1);
        changed["items"][0]["name"] = "Vom Server";
        _fixture->backend().on("GET", "/api/accounting/documents/get", reply(200, changed));
        refresh->click();
        QTRY_COMPARE(rowsOf(*editor).size(), 1);
        QCOMPARE(child<QLineEdit>(*rowsOf(*editor).first(), "itemName")->text(), QStringLiteral("Vom Server"));
        // A failed refresh leaves the page as it was.
        const ReplyHandle failing =
            _fixture->backend().on("GET", "/api/accounting/documents/get", replyRaw(500, "boom"));
        refresh->click();
        // Nothing visible is expected to change, so the test needs other signs that the failure
        // has arrived: first the request was matched, then no call is under way. Without these
        // waits the checks below could pass before the reply came.
        QTRY_COMPARE(failing.matchCount(), 1);
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QVERIFY(!child<QLabel>(*editor, "documentEditorError")->isVisible());
        QCOMPARE(rowsOf(*editor).size(), 1);
    }

    void numberEntry()
    {
        auto editor = open("offer");
        DocumentItemEditor *row = rowsOf(*editor).first();
        QLineEdit *quantity = child<QLineEdit>(*row, "itemQuantity");
        // A new line starts with quantity 1, price 0 and 19 % VAT. The quantity shows at least one
        // decimal, the other two show two.
        QCOMPARE(quantity->text(), QStringLiteral("1.0"));
        QCOMPARE(child<QLineEdit>(*row, "itemUnitPrice")->text(), QStringLiteral("0.00"));
        QCOMPARE(child<QLineEdit>(*row, "itemVat")->text(), QStringLiteral("19.00"));
        quantity->selectAll();
        // Refused input stays in the field for the user to correct, while the line keeps its last
        // valid quantity of 1.0.
        quantity->insert(QStringLiteral("2,5"));
        QCOMPARE(editor->viewModel().document()->items.first().quantity, 1.0);
        QCOMPARE(quantity->text(), QStringLiteral("2,5"));
        quantity->selectAll();
        // Blanks around a valid number are ignored: " 2.5 " is stored as 2.5.
        quantity->insert(QStringLiteral(" 2.5 "));
        QCOMPARE(editor->viewModel().document()->items.first().quantity, 2.5);
    }

    void lineNumbersShowPlainAndTakeOnlyWhatTheyShow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("stored");
        // The tag joins field and input, for example "itemQuantity 12,50", so a failing row can be
        // told from its name. For a refused input the stored value is not used, since the test
        // then compares with the value held before.
        const auto row = [](const char *name, const char *typed, bool taken, double stored) {
            QTest::addRow("%s %s", name, typed) << QString::fromLatin1(name) << QString::fromUtf8(typed) << taken << stored;
        };
        // These inputs must behave alike in both fields; the rows after the loop are where the two
        // differ.
        for (const char *name : {"itemQuantity", "itemUnitPrice"}) {
            row(name, "100000", true, 100000);
            row(name, "1000000", true, 1000000);
            row(name, "123456789.12", true, 123456789.12);
            row(name, "-0.5", true, -0.5);
            row(name, "12,50", false, 0);
            row(name, "0,12", false, 0);
            row(name, "1.234,56", false, 0);
            row(name, "zwei", false, 0);
            row(name, "1e9x", false, 0);
        }
        // Four decimals are kept here, while the price refuses the same text below.
        row("itemQuantity", "0.0001", true, 0.0001);
        // Two decimals are all the price shows: a third is refused, not rounded.
        row("itemUnitPrice", "0.0001", false, 0);
        row("itemUnitPrice", "12.505", false, 0);
    }
    // A comma is no decimal point here: it is refused at the field, never read as another amount;
    // what is taken shows again in plain digits when the row is written from its line.
    void lineNumbersShowPlainAndTakeOnlyWhatTheyShow()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(double, stored);
        auto editor = open("offer");
        DocumentItemEditor *row = rowsOf(*editor).first();
        auto *number = child<NumberField>(*row, name.toLatin1().constData());
        // Fetches the line anew on each call, so it reads the current document and holds no
        // reference across edits.
        const auto value = [&] {
            const auto &item = editor->viewModel().document()->items.first();
            return name == u"itemQuantity" ? item.quantity : item.unitPriceNet;
        };
        // For a new line this is 1.0 for the quantity and 0 for the price; a refused input must
        // leave it unchanged.
        const double before = value();
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, typed);
        // The text stays as typed whether it was taken or refused; only the stored value and the
        // refused mark differ.
        QCOMPARE(number->text(), typed);
        QCOMPARE(value(), taken ? stored : before);
        QCOMPARE(number->isRefused(), !taken);
        if (!taken)
            return;

        // Writes the field again from its line, which replaces the typed text by the formatted
        // value.
        row->bind(editor->viewModel().lineKeys().first(), true);
        const QString shown = number->text();
        // A large value such as 1000000 must not turn into exponent notation. The next check makes
        // sure that formatting lost nothing.
        QVERIFY(!shown.contains(u'e'));
        QCOMPARE(shown.toDouble(), stored);
        // After binding, the cursor stands at the start, so End is needed before the next digit
        // can be appended.
        QCOMPARE(number->cursorPosition(), 0);
        QTest::keyClick(number, Qt::Key_End);
        // If a quantity of -0.5 shows as "-0.5", the 7 makes it "-0.57" and the line must hold
        // -0.57. A price shown with two decimals refuses the digit and keeps its stored value.
        QTest::keyClick(number, Qt::Key_7);
        // One more digit: the price has no room for a third decimal, the quantity takes it.
        if (name == u"itemQuantity" || !shown.contains(u'.'))
            QCOMPARE(value(), (shown + u'7').toDouble());
        else
            QVERIFY(number->isRefused() && value() == stored);
    }

    // A line number still refused when Save or Finalize is clicked stops it: the field takes the
    // focus, nothing is sent, and the value held before the typing never goes out as if typed.
    void aRefusedLineNumberStopsTheSave_data()
    {
        // Both buttons must stop in the same way, so each runs through the same steps.
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("save") << QByteArray("documentSaveButton");
        QTest::newRow("finalize") << QByteArray("documentFinalizeButton");
    }
    void aRefusedLineNumberStopsTheSave()
    {
        QFETCH(QByteArray, button);
        _fixture->backend().on("GET", "/api/accounting/documents/get", reply(200, stored("offer", "draft", false, 2)));
        auto editor = open("offer", QStringLiteral("d1"));
        // The second row is used, so the check must look beyond the first line. Its stored price
        // is 20, the value that must not be sent in place of the refused text.
        auto *price = child<NumberField>(*rowsOf(*editor).at(1), "itemUnitPrice");
        price->setFocus();
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("1850,00"));
        QVERIFY(price->isRefused());
        auto *name = child<QLineEdit>(*rowsOf(*editor).first(), "itemName");
        // Moves the focus to another row first. The price field can then have the focus again only
        // if the button click gave it back.
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*editor, button.constData()), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), price);
        QVERIFY(!editor->viewModel().busy());
        // Loading uses GET alone, so another method here would mean that a save or finalize
        // request went out.
        for (const RecordedRequest &request : _fixture->backend().requests())
            QVERIFY2(request.method == "GET", request.target.constData());

        // The same amount written with a point is accepted, which shows that the refusal does not
        // block later saves. This part uses Save for both data rows.
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("1850.00"));
        QTest::mouseClick(child<QPushButton>(*editor, "documentSaveButton"), Qt::LeftButton);
        QTRY_VERIFY(!_fixture->requestsTo("accounting/documents/update").isEmpty());
        // Index 1 is the corrected second line; the request must carry the new 1850, not the 20 it
        // was loaded with.
        QCOMPARE(_fixture->requestsTo("accounting/documents/update").last().json()["document"]["items"][1]["unit_price_net"],
                 Json(1850.0));
    }

    void removingTheFirstOfThreeLines()
    {
        _fixture->backend().on("GET", "/api/accounting/documents/get", reply(200, stored("offer", "draft", false, 3)));
        auto editor = open("offer", QStringLiteral("d1"));
        QList<DocumentItemEditor *> rows = rowsOf(*editor);
        QCOMPARE(rows.size(), 3);
        child<QToolButton>(*rows.first(), "itemRemove")->click();
        QTRY_COMPARE(rowsOf(*editor).size(), 2);
        // The rows are collected again because the earlier list describes the state before the
        // removal.
        rows = rowsOf(*editor);
        QCOMPARE(child<QLineEdit>(*rows[0], "itemName")->text(), QStringLiteral("Line 2"));
        QCOMPARE(child<QLineEdit>(*rows[1], "itemName")->text(), QStringLiteral("Line 3"));
        QCOMPARE(child<QLineEdit>(*rows[1], "itemUnitPrice")->text(), QStringLiteral("30.00"));
        QCOMPARE(child<QLabel>(*rows[0], "itemNumber")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLabel>(*rows[1], "itemNumber")->text(), QStringLiteral("2"));
        // Typing in one row changes only its own line.
        QLineEdit *name = child<QLineEdit>(*rows[1], "itemName");
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Dritte"));
        QCOMPARE(editor->viewModel().document()->items.at(1).name, QStringLiteral("Dritte"));
        QCOMPARE(editor->viewModel().document()->items.at(0).name, QStringLiteral("Line 2"));
    }

    // Only the rows in sight exist; scrolling binds them to the lines at their places.
    void scrollingBindsRowsToTheLinesInSight()
    {
        _fixture->backend().on("GET", "/api/accounting/documents/get", reply(200, stored("offer", "draft", false, 40)));
        auto editor = open("offer", QStringLiteral("d1"));
        auto *lines = editor->findChild<DocumentLinesView *>();
        // Counts hidden row widgets too, unlike rowsOf(), so spare rows kept out of sight are also
        // included in the limit.
        QVERIFY(editor->findChildren<DocumentItemEditor *>().size() < 40);
        lines->verticalScrollBar()->setValue(lines->verticalScrollBar()->maximum());
        // Read straight after the scroll without waiting, so the rows must be bound again within
        // setValue().
        const QList<DocumentItemEditor *> rows = rowsOf(*editor);
        QCOMPARE(child<QLineEdit>(*rows.last(), "itemName")->text(), QStringLiteral("Line 40"));
        QCOMPARE(child<QLabel>(*rows.last(), "itemNumber")->text(), QStringLiteral("40"));
        QLineEdit *name = child<QLineEdit>(*rows.last(), "itemName");
        name->selectAll();
        // The edit must reach the line the row shows now, not one it may have been bound to before
        // the scroll.
        name->insert(QStringLiteral("Letzte"));
        QCOMPARE(editor->viewModel().document()->items.last().name, QStringLiteral("Letzte"));
        lines->verticalScrollBar()->setValue(0);
        QCOMPARE(child<QLineEdit>(*rowsOf(*editor).first(), "itemName")->text(), QStringLiteral("Line 1"));
        // The scroll bar beside the lines does not push the captions off their columns.
        QVERIFY(lines->verticalScrollBar()->isVisible());
        QWidget *column = child<QWidget>(*rowsOf(*editor).first(), "itemDiscount");
        QLabel *caption = child<QLabel>(*editor, "itemsHeaderDiscount");
        // Right edges are compared in the editor's coordinates, since caption and field have
        // different parents. The discount column is used here because the scroll bar stands beside
        // the lines.
        QTRY_COMPARE(caption->mapTo(editor.get(), caption->rect().topRight()).x(),
                     column->mapTo(editor.get(), column->rect().topRight()).x());
    }

    // Finalizing needs a stored document, so the button must follow the first successful save, and
    // it must go off again once the document is locked.
    void finalizeWaitsForTheFirstSave()
    {
        auto editor = open("offer");
        auto *finalize = child<QPushButton>(*editor, "documentFinalizeButton");
        QVERIFY(!finalize->isEnabled());
        QVERIFY(!child<QLabel>(*editor, "documentIdLine")->isVisible());
        // Saving without a customer fails with "Customer is required", so one is chosen first.
        editor->viewModel().chooseCustomer(QStringLiteral("k1"));
        _fixture->backend().on("POST", "/api/accounting/documents/create", reply(200, stored("offer")));
        child<QPushButton>(*editor, "documentSaveButton")->click();
        QTRY_VERIFY(finalize->isEnabled());
        // The title still says "New offer" after the save; only the ID line shows that the
        // document now exists on the server.
        QCOMPARE(child<QLabel>(*editor, "documentEditorTitle")->text(), QStringLiteral("New offer"));
        QCOMPARE(child<QLabel>(*editor, "documentIdLine")->text(), QStringLiteral("ID: d1"));
        // The reply carries the lock; the editor has to take its state from there and switch both
        // buttons off.
        Json final = stored("offer", "final", true);
        _fixture->backend().on("POST", "/api/accounting/documents/finalize", reply(200, final));
        finalize->click();
        QTRY_VERIFY(editor->viewModel().isLocked());
        QVERIFY(!finalize->isEnabled());
        QVERIFY(!child<QPushButton>(*editor, "documentSaveButton")->isEnabled());
    }

    // After a failed start there is no document: Save reports its own failure where the start's
    // stood and sends nothing; no empty form takes the message's place.
    void saveAfterAFailedStartKeepsTheFormAway()
    {
        _fixture->backend().on("GET", "/api/accounting/documents/get", reply(404, Json{{"error", "Not found"}}));
        auto editor = open("offer", QStringLiteral("d1"));
        auto *body = child<QStackedWidget>(*editor, "documentEditorBody");
        auto *message = child<QLabel>(*editor, "documentEditorNoDocument");
        // The body is a stack that shows either the form or this message, so the current widget
        // tells which one the user sees.
        QCOMPARE(body->currentWidget(), message);
        QCOMPARE(message->text(), QStringLiteral(R"(Exception: HTTP 404: {"error":"Not found"})"));
        auto *save = child<QPushButton>(*editor, "documentSaveButton");
        QTest::mouseClick(save, Qt::LeftButton);
        // There is no document and so no customer, and the save fails on that check before it
        // sends anything. Its text replaces the 404 message in the same label.
        QTRY_COMPARE(message->text(), QStringLiteral("Exception: Customer is required"));
        QTRY_VERIFY(!editor->viewModel().busy());
        QCOMPARE(body->currentWidget(), message);
        QVERIFY(!editor->viewModel().document());
        // A create or update request would show up here as a method other than GET.
        for (const RecordedRequest &request : _fixture->backend().requests())
            QVERIFY2(request.method == "GET", request.target.constData());
    }

    // The document's info blocks list the details a customer and the company have; with none they
    // show their placeholder instead of empty lines.
    void infoBlocksListOnlyTheDetailsThatAreThere_data()
    {
        QTest::addColumn<Json>("customer");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("e-mail only") << Json{{"id", "k1"}, {"company_name", "ACME"}, {"email", "a@example.com"}}
                                     << QStringList{"Email: a@example.com"};
        // A detail made of blanks counts as missing just like an empty one, so neither gets a line
        // and the placeholder appears.
        QTest::newRow("blank details") << Json{{"id", "k1"}, {"company_name", "ACME"}, {"email", " "}, {"phone", ""}}
                                       << QStringList{"Select a customer to show details."};
        // Checks the order of the lines as well, and that a number in the JSON comes out as text.
        QTest::newRow("number and VAT ID") << Json{{"id", "k1"}, {"company_name", "ACME"}, {"customer_no", 7}, {"vat_id", "DE1"}}
                                           << QStringList{"Customer No.: 7", "VAT ID: DE1"};
    }
    void infoBlocksListOnlyTheDetailsThatAreThere()
    {
        QFETCH(Json, customer);
        QFETCH(QStringList, lines);
        // The default lookups already name a customer without details, so a new fixture is set up
        // for the one of this data row.
        _fixture = std::make_unique<InvoiceFixture>();
        lookupsWith(customer);
        _fixture->backend().on("GET", "/api/accounting/documents/get", reply(200, stored("offer")));
        auto editor = open("offer", QStringLiteral("d1"));
        auto *block = child<SalesInfoBlock>(*editor, "customerBlock");
        // The title changes once the customer has been found, so waiting for it makes sure that
        // the lines below belong to the loaded customer.
        QTRY_COMPARE(block->title(), QStringLiteral("ACME"));
        QCOMPARE(block->shownLines(), lines);
        // The fixture's company has a name and nothing else.
        QCOMPARE(child<SalesInfoBlock>(*editor, "senderBlock")->shownLines(),
                 QStringList{"Hoffmann Werkstatt GmbH"});
    }

    // The box grows more slowly than the body: 400 gives 280 (70 %), 1000 gives 450 (45 %) and
    // 2000 gives 640 (32 %).
    void linesBoxFollowsTheBody_data()
    {
        QTest::addColumn<int>("body");
        QTest::addColumn<int>("box");
        QTest::newRow("small") << 400 << 280;
        QTest::newRow("middle") << 1000 << 450;
        QTest::newRow("large") << 2000 << 640;
    }
    void linesBoxFollowsTheBody()
    {
        QFETCH(int, body);
        QFETCH(int, box);
        // The height comes from a static function of the body height alone, so no editor has to be
        // opened.
        QCOMPARE(DesktopDocumentEditor::linesBoxHeight(body), box);
    }

    void listPageButtonsAndPermission()
    {
        // Lets the list pages load without a reply for each document type; they simply stay empty.
        _fixture->backend().setDefaultReply(reply(200, {{"documents", Json::array()}}));
        DesktopDocumentsContent storno(*_fixture->engine.context, true, QStringLiteral("Stornos"), QStringLiteral("storno"));
        storno.show();
        auto *button = child<QPushButton>(storno, "newDocumentButton");
        QVERIFY(button->isVisible());
        QVERIFY(button->text().endsWith(QStringLiteral("New document")));
        // Changes the user while the storno page stays open. The new one has the plain user role
        // and an entry for reading offers, but none for writing them.
        signIn(_fixture->session(), accountingUser(QStringLiteral("u2"), QMap<QString, bool>{{"accounting.offers.read", true}}),
               {company(QStringLiteral("c1"), QStringLiteral("Hoffmann"), true, mervane_shared::CompanyRole::user)});
        DesktopDocumentsContent offers(*_fixture->engine.context, true, QStringLiteral("Angebote"), QStringLiteral("offer"));
        offers.show();
        // The right to read offers alone does not bring the button.
        QVERIFY(!child<QPushButton>(offers, "newDocumentButton")->isVisible());
        // The same page must decide again when its type changes: this user gets the button for
        // estimates, though not for offers.
        offers.setDocType(QStringLiteral("estimate"));
        QVERIFY(child<QPushButton>(offers, "newDocumentButton")->isVisible());
        // The storno page from before the change of user keeps its button as well.
        QVERIFY(button->isVisible());
    }

    // Both sales lists: a reset load in flight disables "Aktualisieren" and the new button.
    void refreshAndNewWaitForAResetLoad_data()
    {
        QTest::addColumn<bool>("invoices");
        QTest::newRow("invoice list") << true;
        QTest::newRow("document list") << false;
    }
    void refreshAndNewWaitForAResetLoad()
    {
        QFETCH(bool, invoices);
        const QByteArray path = invoices ? "/api/accounting/invoices/list" : "/api/accounting/documents/list";
        // Held back so that the first load stays in flight while the buttons are checked.
        ReplyHandle held = _fixture->backend().on(
            "GET", path, reply(200, {{invoices ? "invoices" : "documents", Json::array()}}).held());
        // The two pages are handled through QWidget, and the widgets are looked up by names that
        // differ only in their prefix.
        std::unique_ptr<QWidget> page;
        if (invoices)
            page = std::make_unique<DesktopInvoicesContent>(*_fixture->engine.context, true);
        else
            page = std::make_unique<DesktopDocumentsContent>(*_fixture->engine.context, true, QStringLiteral("Angebote"),
                                                             QStringLiteral("offer"));
        page->show();
        // Makes sure that the request has really arrived; otherwise the buttons could be read
        // before loading began.
        QTRY_VERIFY(held.isWaiting());
        const QString prefix = invoices ? QStringLiteral("invoice") : QStringLiteral("document");
        auto *refresh = page->findChild<QToolButton *>(prefix + QStringLiteral("RefreshButton"));
        auto *create = page->findChild<QPushButton *>(invoices ? QStringLiteral("newInvoiceButton")
                                                              : QStringLiteral("newDocumentButton"));
        QVERIFY(!refresh->isEnabled());
        QVERIFY(!create->isEnabled());
        held.release();
        QTRY_VERIFY(refresh->isEnabled());
        // Checked without a retry, so the new button must come back together with the refresh
        // button.
        QVERIFY(create->isEnabled());
    }

    void listRowsOpenTheEditorAndReload()
    {
        // Repeated because opening a row loads the list again. The related id "i1" is what the
        // jump to the cancelled invoice uses.
        _fixture->backend().on("GET", "/api/accounting/documents/list",
                               reply(200, {{"documents", Json::array({{{"id", "s1"}, {"doc_type", "storno"}, {"status", "final"},
                                                                       {"number", "ST-2026-000001"}, {"total_gross", -53.55},
                                                                       {"currency", "EUR"}, {"related_document_id", "i1"}}})}})
                                   .repeated());
        DesktopDocumentsContent page(*_fixture->engine.context, true, QStringLiteral("Stornos"), QStringLiteral("storno"));
        // Watches the model from before the first load, so a wrong signal or index while rows
        // arrive is reported as a failure of this test.
        QAbstractItemModelTester tester(page.table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        FakeAccountingUi ui;
        page.setUi(&ui);
        page.show();
        QTRY_COMPARE(page.table()->model()->rowCount(), 1);
        QCOMPARE(page.table()->model()->index(0, 0).data().toString(), QStringLiteral("ST-2026-000001"));
        QCOMPARE(page.table()->model()->index(0, 3).data().toString(), QStringLiteral("-53.55 EUR"));
        // Taken before the actions, so the checks below count just the reloads they cause.
        const auto lists = _fixture->requestsTo("accounting/documents/list").size();
        // Opens the related document "i1" as an invoice instead of the storno "s1" itself. The
        // list is not loaded again afterwards.
        QVERIFY(QCoro::waitFor(finished(page.runRowAction(0, DocumentRowAction::toCancelledInvoice))));
        auto *invoice = qobject_cast<DesktopDocumentEditor *>(ui.pushedPages.last());
        QVERIFY(invoice);
        QCOMPARE(invoice->viewModel().docType(), QStringLiteral("invoice"));
        QCOMPARE(invoice->viewModel().openedWithId().value_or(QString()), QStringLiteral("i1"));
        QCOMPARE(_fixture->requestsTo("accounting/documents/list").size(), lists);
        // Opening the row's own document does reload the list, exactly once, and the editor takes
        // over the title of the list page.
        QVERIFY(QCoro::waitFor(finished(page.runRowAction(0, DocumentRowAction::open))));
        QCOMPARE(qobject_cast<DesktopDocumentEditor *>(ui.pushedPages.last())->viewModel().pageTitle(), QStringLiteral("Stornos"));
        QTRY_COMPARE(_fixture->requestsTo("accounting/documents/list").size(), lists + 1);
        // The test deletes the pushed editors itself, while the fixture whose context they use
        // still exists.
        qDeleteAll(ui.pushedPages);
    }

    void invoiceListOpensTheStornoDocument()
    {
        // The invoice and its storno have different ids, so the checks can tell which of the two
        // was opened.
        _fixture->backend().on("GET", "/api/accounting/invoices/list",
                               reply(200, {{"invoices", Json::array({{{"id", "i1"}, {"status", "canceled"}, {"locked", true},
                                                                      {"has_storno", true}, {"storno_document_id", "s1"}}})}}));
        DesktopInvoicesContent page(*_fixture->engine.context, true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        page.show();
        QTRY_COMPARE(page.table()->model()->rowCount(), 1);
        // The editor must take its id from `storno_document_id`, "s1", and its type must be
        // "storno" although the action started from an invoice.
        QVERIFY(QCoro::waitFor(finished(page.runRowAction(0, InvoiceRowAction::openStorno, {}))));
        QCOMPARE(ui.pushedPages.size(), 1);
        auto *editor = qobject_cast<DesktopDocumentEditor *>(ui.pushedPages.first());
        QVERIFY(editor);
        QCOMPARE(editor->viewModel().docType(), QStringLiteral("storno"));
        QCOMPARE(editor->viewModel().pageTitle(), QStringLiteral("Storno"));
        QCOMPARE(editor->viewModel().openedWithId().value_or(QString()), QStringLiteral("s1"));
        qDeleteAll(ui.pushedPages);
    }
};

} // namespace tst_document_pages

// The class lies in a namespace, so its qualified name is needed here. The moc file follows
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_document_pages::TestDocumentPages)
#include "tst_document_pages.moc"
