/*
 * Exercises the purchasing pages as single widgets, without an app window: the supplier and
 * document lists, the document editor and the two entry dialogs. A test scripts the backend's
 * replies, builds a page on the fixture's context and then compares widget texts and states with
 * what the backend recorded. Where a page needs its surroundings, FakeAccountingUi collects the
 * messages and pushed pages instead of showing them. Replies have to be registered before the page
 * that asks for them is built or shown. The fixture is renewed for each test, so request counts
 * start again from zero.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/purchasing/purchase_document_editor_view_model.h"
#include "viewmodels/accounting/purchasing/purchase_document_list_view_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/purchasing/desktop_purchase_document_editor.h"
#include "views/desktop/accounting/purchasing/desktop_purchase_documents_content.h"
#include "views/desktop/accounting/purchasing/desktop_suppliers_content.h"
#include "views/desktop/accounting/purchasing/purchase_item_dialog.h"
#include "views/desktop/accounting/purchasing/supplier_create_dialog.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Supplier;

namespace {

const QByteArray kSuppliers = "/api/accounting/suppliers/list";
const QByteArray kPurchases = "/api/accounting/purchase-documents/list";

Json purchaseRows()
{
    return {{"documents", Json::array({{{"id", "d1"}, {"number", "ER-2026-0001"}, {"status", "final"}, {"total_gross", 12.5},
                                        {"currency", "EUR"}}})}};
}

} // namespace

class TestPurchasingPages final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }
    int requestsTo(const QByteArray &path)
    {
        // Compares the path without its query, so a list request counts the same with or without
        // filters such as status=paid.
        int count = 0;
        for (const RecordedRequest &request : backend().requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    // A fresh backend per test is what allows the exact request counts below.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    // "Gespeichert" follows the reload, also a failed one; a cancelled dialog changes nothing.
    void savedSupplierReloadsThenSaysSaved()
    {
        // The second supplier has no id on purpose of the last step below, which tries to edit it.
        backend().on("GET", kSuppliers, reply(200, {{"suppliers", Json::array({{{"id", "s1"}, {"company_name", "Nord"}}, {{"company_name", "Ohne Id"}}})}}));
        DesktopSuppliersContent page(context(), true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        std::optional<Supplier> answer;
        QStringList opened;
        page.setSupplierDialog([&](QString companyId, std::optional<Supplier> supplier, QString supplierId) {
            opened.append(companyId + u'|' + supplierId + u'|' + (supplier ? supplier->displayName() : QString()));
            // The answer is handed over as a parameter because parameters are copied into the
            // coroutine's frame. A capture would live in the temporary lambda and be gone if the
            // coroutine were resumed after this statement.
            return [](std::optional<Supplier> value) -> QCoro::Task<std::optional<Supplier>> { co_return value; }(answer);
        });
        page.show();
        QTRY_COMPARE(page.controller().records().size(), 2);
        // The dialog answers with nothing here, so the count stays at the one initial load and no
        // message appears.
        QVERIFY(QCoro::waitFor(finished(page.newSupplier())));
        QCOMPARE(requestsTo(kSuppliers), 1);
        QVERIFY(ui.snacks.isEmpty());

        answer = Supplier{};
        // The reload after saving fails with this reply. The message must still come, next to the
        // error line, since the supplier itself was saved.
        backend().on("GET", kSuppliers, replyRaw(500, "down"));
        QVERIFY(QCoro::waitFor(finished(page.editSupplier(0))));
        QCOMPARE(opened.last(), QStringLiteral("c1|s1|Nord"));
        QCOMPARE(ui.snacks, QStringList{"Saved"});
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("suppliersErrorLine"))->text(),
                 QStringLiteral("Exception: HTTP 500: down"));
        // Row 1 arrived without an id. The call finishes but opens no dialog, so the two entries
        // from the new supplier and the first edit remain.
        QVERIFY(QCoro::waitFor(finished(page.editSupplier(1))));
        QCOMPARE(opened.size(), 2);
    }

    void supplierDialogTitles()
    {
        // With neither id nor supplier the dialog is in creation mode and prefills the payment
        // terms with 14; with both it switches to the edit title.
        SupplierCreateDialog creating(context(), QStringLiteral("c1"), std::nullopt, std::nullopt);
        QCOMPARE(creating.findChild<QLabel *>(QStringLiteral("supplierDialogTitle"))->text(), QStringLiteral("New Suppliers"));
        QCOMPARE(creating.findChild<QLineEdit *>(QStringLiteral("supplierPaymentTerms"))->text(), QStringLiteral("14"));
        SupplierCreateDialog editing(context(), QStringLiteral("c1"), QStringLiteral("s1"), Supplier{});
        QCOMPARE(editing.findChild<QLabel *>(QStringLiteral("supplierDialogTitle"))->text(),
                 QStringLiteral("Edit Suppliers"));
        QCOMPARE(editing.findChild<QPushButton *>(QStringLiteral("supplierDialogConfirm"))->text(), QStringLiteral("Save"));
    }

    void listLoadsAtCreationAndReloadsWhenTheEditorIsPopped()
    {
        // Repeated because this test causes three loads: at creation, after the editor closes and
        // after the parameters change.
        backend().on("GET", kPurchases, reply(200, purchaseRows()).repeated());
        DesktopPurchaseDocumentsContent page(context(), true, QStringLiteral("Lieferantenrechnungen"),
                                             QStringLiteral("supplier_invoice"), QStringLiteral(" ER-2026 "));
        FakeAccountingUi ui;
        page.setUi(&ui);
        // The page is never shown here, so this load can only stem from its creation.
        QTRY_COMPARE(requestsTo(kPurchases), 1);
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("purchaseSearchField"));
        // The initial search text was passed with a space on either side; the field holds it
        // trimmed.
        QCOMPARE(search->text(), QStringLiteral("ER-2026"));
        auto *list = page.findChild<QListView *>(QStringLiteral("purchaseList"));
        QTRY_COMPARE(list->model()->rowCount(), 1);
        auto *status = page.findChild<QComboBox *>(QStringLiteral("purchaseStatusFilter"));
        QCOMPARE(status->currentIndex(), -1);
        status->setCurrentIndex(status->findData(QStringLiteral("paid")));
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
        // emits it itself.
        Q_EMIT status->activated(status->currentIndex());
        // Choosing a status sends nothing at this point; the choice travels with the next load.
        QCOMPARE(requestsTo(kPurchases), 1);

        // The fake lets the push finish without a user closing the editor, so this returns after
        // the reload that follows the pop.
        QVERIFY(QCoro::waitFor(finished(page.openEditor(QStringLiteral("d1")))));
        QCOMPARE(ui.pushedPages.size(), 1);
        QVERIFY(qobject_cast<DesktopPurchaseDocumentEditor *>(ui.pushedPages.first()));
        // One load at creation plus one after the pop. A load started by the filter would have
        // made it three.
        QCOMPARE(requestsTo(kPurchases), 2);
        QVERIFY(backend().requests().last().target.endsWith("&status=paid"));
        // The pushed pages are left to the test to free. The list keeps the stale pointers, so it
        // must not be read after this.
        qDeleteAll(ui.pushedPages);

        // Changing the document type clears the search and the status before loading. The request
        // therefore ends with the type, with no status behind it.
        page.setParameters(QStringLiteral("Ausgaben"), QStringLiteral("expense"), std::nullopt);
        QCOMPARE(search->text(), QString());
        QCOMPARE(status->currentIndex(), -1);
        QTRY_COMPARE(requestsTo(kPurchases), 3);
        QVERIFY(backend().requests().last().target.endsWith("doc_type=expense"));
    }

    void lockedEditorDisablesItsInputs()
    {
        // The editor also asks for suppliers and units, so both need an answer, even an empty one.
        backend().on("GET", kSuppliers, reply(200, {{"suppliers", Json::array()}}).repeated());
        backend().on("GET", "/api/accounting/units/list", reply(200, {{"units", Json::array()}}).repeated());
        backend().on("GET", "/api/accounting/purchase-documents/get",
                     reply(200, {{"id", "d1"}, {"status", "final"}, {"number", "ER-2026-0001"}, {"currency", "EUR"},
                                 {"total_gross", 21.42},
                                 {"items", Json::array({{{"name", "A"}}, {{"name", "B"}}, {{"name", "C"}}})}}));
        DesktopPurchaseDocumentEditor editor(context(), QStringLiteral("Lieferantenrechnungen"),
                                             QStringLiteral("supplier_invoice"), QStringLiteral("d1"));
        editor.resize(1000, 800);
        editor.show();
        QTRY_VERIFY(editor.viewModel().document().has_value());
        // Waiting for the load to end ties the disabled inputs below to the document's final
        // status, not to work still in progress.
        QTRY_VERIFY(!editor.viewModel().busy());
        QCOMPARE(editor.findChild<QLabel *>(QStringLiteral("purchaseEditorTitle"))->text(), QStringLiteral("ER-2026-0001"));
        // The items carry no prices, so 21.42 can only come from the document's own total_gross.
        QCOMPARE(editor.findChild<QLabel *>(QStringLiteral("purchaseTotalLine"))->text(), QStringLiteral("Total: 21.42 EUR"));
        // The name doubles as the failure message, which tells which widget was still enabled.
        for (const char *name : {"purchaseSaveButton", "purchaseFinalizeButton", "purchaseAddLine"})
            QVERIFY2(!editor.findChild<QPushButton *>(QString::fromLatin1(name))->isEnabled(), name);
        for (const char *name : {"purchaseCurrencyField", "purchaseIssuedField", "purchaseTitleField"})
            QVERIFY2(!editor.findChild<QLineEdit *>(QString::fromLatin1(name))->isEnabled(), name);
        // Line buttons are numbered from 0, so _2 belongs to "C", the last of the three items.
        QVERIFY(!editor.findChild<QToolButton *>(QStringLiteral("purchaseLineDelete_2"))->isEnabled());
        QVERIFY(!editor.findChild<QToolButton *>(QStringLiteral("purchaseIssuedPick"))->isEnabled());
    }

    // The purchase list's search field carries its label above it, not as a hint that typing removes; the
    // buttons show drawn icons beside their texts, no characters standing in for icons.
    void labelsAndIconsAreDrawn()
    {
        backend().on("GET", kPurchases, reply(200, purchaseRows()).repeated());
        backend().on("GET", kSuppliers, reply(200, {{"suppliers", Json::array()}}).repeated());
        backend().on("GET", "/api/accounting/units/list", reply(200, {{"units", Json::array()}}).repeated());
        DesktopPurchaseDocumentsContent list(context(), true, QStringLiteral("Expenses"), QStringLiteral("expense"), std::nullopt);
        DesktopSuppliersContent suppliers(context(), true);
        DesktopPurchaseDocumentEditor editor(context(), QStringLiteral("Expenses"), QStringLiteral("expense"), std::nullopt);
        editor.show();
        QTRY_VERIFY(editor.viewModel().document().has_value());
        // A failing QCOMPARE normally leaves only the function it stands in, here the lambda: the
        // test is marked as failed but carries on.
        const auto searchOf = [](QWidget &page, const char *field, const char *label) {
            QCOMPARE(page.findChild<QLineEdit *>(QString::fromLatin1(field))->placeholderText(), QString());
            QCOMPARE(page.findChild<QLabel *>(QString::fromLatin1(label))->text(), QStringLiteral("Search"));
        };
        searchOf(list, "purchaseSearchField", "purchaseSearchLabel");
        // The supplier list is a record page: its outlined field holds the label while empty and
        // floats it to the top edge once text is typed.
        auto *supplierSearch = suppliers.findChild<QLineEdit *>(QStringLiteral("suppliersSearchField"));
        QCOMPARE(supplierSearch->placeholderText(), QStringLiteral("Search"));
        QTest::keyClicks(supplierSearch, QStringLiteral("me"));
        QCOMPARE(supplierSearch->placeholderText(), QString());
        QCOMPARE(suppliers.findChild<QLabel *>(QStringLiteral("suppliersSearchLabel"))->text(), QStringLiteral("Search"));
        supplierSearch->clear();
        // An empty text marks a button that shows its icon alone.
        const QList<std::tuple<QWidget *, const char *, QString>> buttons = {
            {&list, "purchaseNewButton", QStringLiteral("New")},
            {&list, "purchaseRefreshButton", QString()},
            {&suppliers, "suppliersNewButton", QStringLiteral("New")},
            {&suppliers, "suppliersRefreshButton", QString()},
            {&suppliers, "suppliersSearchClear", QString()},
            {&editor, "purchaseEditorBack", QString()},
            {&editor, "purchaseIssuedPick", QString()},
            {&editor, "purchaseDuePick", QString()},
            {&editor, "purchaseAddLine", QStringLiteral("Add")},
            {&editor, "purchaseLineEdit_0", QString()},
            {&editor, "purchaseLineDelete_0", QString()},
        };
        for (const auto &[page, name, text] : buttons) {
            // QAbstractButton is the common base of push and tool buttons, so one lookup serves
            // both kinds.
            auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(name));
            // Leaves the test when the button is missing, before the pointer is used.
            QVERIFY2(button, name);
            QVERIFY2(!button->icon().isNull(), name);
            QCOMPARE(button->text(), text);
        }
        // A theme switch repolishes every widget; the line rows are drawn anew after it.
        qApp->setStyleSheet(QStringLiteral("QWidget { color: #204060; }"));
        // Looked up afresh, since a pointer from before the switch may belong to a row that has
        // been replaced.
        QTRY_VERIFY(editor.findChild<QAbstractButton *>(QStringLiteral("purchaseLineEdit_0")));
        // The style sheet belongs to the application and would leak into later tests. Taking it
        // off is a second switch, so the next check waits again.
        qApp->setStyleSheet(QString());
        QTRY_VERIFY(!editor.findChild<QAbstractButton *>(QStringLiteral("purchaseLineDelete_0"))->icon().isNull());
    }

    void lineDialogShowsWhyItStaysOpen()
    {
        PurchaseItemDialog dialog(RecordLanguage(), {}, std::nullopt, 1);
        dialog.findChild<QLineEdit *>(QStringLiteral("purchaseItemName"))->setText(QStringLiteral("Kabel"));
        // Two spaces count as no name, so submitting is refused just as for an empty field.
        dialog.findChild<QLineEdit *>(QStringLiteral("purchaseItemName"))->setText(QStringLiteral("  "));
        dialog.submit();
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("purchaseItemError"))->text(), QStringLiteral("Name is required"));
        // The dialog is never shown, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the label would appear along with it.
        QVERIFY(!dialog.result() && dialog.findChild<QLabel *>(QStringLiteral("purchaseItemError"))->isVisibleTo(&dialog));
        dialog.findChild<QLineEdit *>(QStringLiteral("purchaseItemName"))->setText(QStringLiteral("Kabel"));
        // A comma is no decimal point here: refused with the reason, never taken as 1.
        QLineEdit *quantity = dialog.findChild<QLineEdit *>(QStringLiteral("purchaseItemQuantity"));
        // Typing then replaces the old quantity instead of adding to it.
        quantity->selectAll();
        QTest::keyClicks(quantity, QStringLiteral("1,5"));
        dialog.submit();
        QVERIFY(!dialog.result());
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("purchaseItemError"))->text(), QStringLiteral("Invalid number"));
        quantity->selectAll();
        // Checks that a large quantity keeps its fraction: cut to six significant digits it would
        // become 1000000, a difference well beyond the tolerance of QCOMPARE for doubles.
        QTest::keyClicks(quantity, QStringLiteral("1000000.5"));
        dialog.submit();
        QCOMPARE(dialog.result()->quantity, 1000000.5);
    }
};

QTEST_MAIN(TestPurchasingPages)
#include "tst_purchasing_pages.moc"
