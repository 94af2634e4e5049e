/*
 * Tests the desktop accounting screen as a whole: which page an item opens, how pages are cached
 * and retitled, what the sidebar offers, how leaving an edited template page is guarded, and how
 * the first setup runs. A fixture supplies the engine, a scripted backend, the window and an exit
 * controller; tests that need another role or user replace it before opening the screen.
 * Navigation is started by awaiting the screen's own tasks or by clicking widgets, and clicks need
 * a retried check because the work goes on after the click returns. Replies are scripted ahead of
 * the step that asks for them, and checks that something did not happen first let queued work run
 * out.
 */
#include "global/app_settings.h"
#include "l10n/app_localizations.h"
#include "tests/support/task_helpers.h"
#include "viewmodels/accounting/accounting_sidebar_model.h"
#include <QtWidgets/QToolButton>
#include "tests/views/desktop/accounting/accounting_screen_fixture.h"
#include "toolkit/full_screen_blocking_dialog.h"
#include "toolkit/navigator.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/accounting_effective_permissions.h"
#include "viewmodels/accounting/accounting_onboarding.h"
#include "viewmodels/accounting/document_templates_controller.h"
#include "views/desktop/accounting/accounting_module.h"
#include "views/desktop/accounting/accounting_onboarding_dialog.h"
#include "views/desktop/accounting/accounting_page_map.h"
#include "views/desktop/accounting/accounting_placeholder_page.h"
#include "views/desktop/accounting/accounting_sidebar.h"
#include "views/desktop/accounting/accounting_sidebar_entries.h"
#include "views/desktop/home/home_desktop.h"
#include "views/desktop/shell/app_shell.h"

#include <QtCore/QTimer>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace palvero;
using mervane_shared::CompanyRole;
using test::reply;
using Item = AccountingNavItem;

namespace {

// Stands in for the question put to the user about unsaved edits: a coroutine that finishes with
// the given answer as soon as it is awaited. The value is passed by copy, so it lives in the
// coroutine's own frame.
QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

} // namespace

class TstAccountingScreen final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds the default fixture for each test. The screen is not opened here, which leaves a test
    // free to script replies or to swap the fixture first.
    void init() { _fixture = std::make_unique<test::AccountingScreenFixture>(); }
    void cleanup() { _fixture.reset(); }

    // Only the dashboard page exists after opening; other pages are made when they are first
    // selected. The last line asks the exit controller with no edits pending and expects true, and
    // value_or(false) makes an empty result fail too.
    void opensOnTheDashboardWithTheGuardBound()
    {
        DesktopAccountingScreen &screen = _fixture->open();
        QCOMPARE(screen.selectedItem(), Item::dashboard);
        QCOMPARE(screen.cachedItems(), QList<Item>{Item::dashboard});
        QCOMPARE(screen.cachedPage(Item::dashboard)->objectName(), QStringLiteral("DesktopAccountingDashboardContent"));
        auto *title = screen.cachedPage(Item::dashboard)->findChild<QLabel *>(QStringLiteral("dashboardTitle"));
        QCOMPARE(title->text(), QStringLiteral("Dashboard"));
        QVERIFY(QCoro::waitFor(test::caught(_fixture->exitController.confirmExitIfDirty())).value_or(false));
    }

    // The page map: each item opens its page with its arguments.
    void itemOpensItsPage_data()
    {
        // A row names the item by its key, the object name expected of the page, and the
        // properties the page must carry. Properties left out of a row are not checked.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("arguments");
        // Adds embedded = true to each row it makes, so a page opened without that flag fails even
        // where the row lists no arguments.
        const auto row = [](const char *item, const char *page, QVariantMap arguments = {}) {
            arguments.insert(QStringLiteral("embedded"), true);
            QTest::newRow(item) << QString::fromLatin1(item) << QString::fromLatin1(page) << arguments;
        };
        row("quotationsOffers", "DesktopDocumentsContent", {{"title", "Quotations / Offers"}, {"docType", "offer"}});
        row("orders", "DesktopDocumentsContent", {{"title", "Orders"}, {"docType", "sales_order"}});
        row("stornos", "DesktopDocumentsContent", {{"docType", "storno"}});
        row("proformaInvoices", "DesktopDocumentsContent", {{"docType", "proforma_invoice"}});
        // An invalid QVariant is what property() returns for a property that was never set, so
        // this row demands that a plain selection passes no search text on.
        row("invoices", "DesktopInvoicesContent", {{"initialSearch", QVariant()}});
        row("recurringInvoices", "DesktopRecurringInvoicesContent");
        // This item and the next share one kind of page; a later test checks that they still get
        // separate instances.
        row("productsServices", "DesktopWarehouseStockContent");
        row("warehouseStock", "DesktopWarehouseStockContent");
        row("goodsReceipts", "DesktopPurchaseDocumentsContent",
            {{"title", "Goods Receipts"}, {"docType", "goods_receipt"}, {"initialSearch", QVariant()}});
        row("expenses", "DesktopPurchaseDocumentsContent", {{"docType", "expense"}});
        row("bankAccounts", "DesktopPaymentAccountsContent",
            {{"title", "Bank Accounts"}, {"allowedMethods", QStringList{"bankTransfer", "sepaDd"}}, {"freeMethodChoice", false}});
        row("cashAccounts", "DesktopPaymentAccountsContent", {{"allowedMethods", QStringList{"cash"}}});
        // The same page kind serves the bank, cash and payment method items, and only the
        // arguments tell them apart. Here allowedMethods must be unset and the free choice on,
        // where bank accounts has a fixed list and the choice off.
        row("paymentMethods", "DesktopPaymentAccountsContent",
            {{"title", "Payment Methods"}, {"allowedMethods", QVariant()}, {"freeMethodChoice", true}});
        row("paymentsOut", "DesktopPaymentsContent", {{"title", "Payments Out"}, {"direction", "out"}});
        row("sepaPaymentsBatches", "DesktopSepaBatchesContent");
        // Two items open the tax page and differ by the view number alone: 0 here and 4 in the
        // next row.
        row("taxRates", "DesktopVatTaxesContent", {{"view", 0}});
        row("mossOss", "DesktopVatTaxesContent", {{"view", 4}});
        row("ecSalesList", "DesktopEcSalesListContent");
        row("chartOfAccounts", "DesktopLedgerAccountsContent");
        row("costCenters", "DesktopCostCentersContent");
        row("documentTemplates", "DesktopDocumentTemplatesContent");
        // The placeholder rows go around the helper because it would add embedded, which is not
        // expected of these pages. With an empty map just the object name and the visibility are
        // compared.
        QTest::newRow("agedPayables") << "agedPayables" << "AccountingPlaceholderPage" << QVariantMap{};
        QTest::newRow("permissions") << "permissions" << "AccountingPlaceholderPage" << QVariantMap{};
    }
    // Runs once per row, with a new fixture each time, so the page is always built by this
    // selection and never taken from the cache of an earlier row.
    void itemOpensItsPage()
    {
        QFETCH(QString, item);
        QFETCH(QString, page);
        QFETCH(QVariantMap, arguments);
        DesktopAccountingScreen &screen = _fixture->open();
        // The result is dereferenced without a check, so each key in the table has to be one that
        // accountingNavItemFromKey knows.
        const Item navItem = *accountingNavItemFromKey(item);
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(navItem))));
        QWidget *shown = screen.cachedPage(navItem);
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), page);
        QVERIFY(shown->isVisible());
        for (auto it = arguments.begin(); it != arguments.end(); ++it)
            QCOMPARE(shown->property(it.key().toLatin1()), it.value());
    }

    // Orders is selected before the language changes, so the placeholder is hidden at that moment
    // and must take the new text all the same. Both texts are compared straight after setValue, so
    // the update has to happen within that call.
    void placeholderPageFollowsTheLanguage()
    {
        DesktopAccountingScreen &screen = _fixture->open();
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::agedPayables))));
        auto *page = qobject_cast<AccountingPlaceholderPage *>(screen.cachedPage(Item::agedPayables));
        QCOMPARE(page->text(), QStringLiteral("Open \"Aged Payables\" (placeholder)"));
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::orders))));
        _fixture->engine.context->settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
        QCOMPARE(page->text(), QStringLiteral("\"Offene Posten (Kreditoren)\" öffnen (Platzhalter)"));
        QCOMPARE(screen.cachedPage(Item::orders)->property("title"), QVariant(QStringLiteral("Aufträge")));
    }

    // Every page handed a title takes the new one on a language change, the purchase lists too.
    void titledPagesFollowTheLanguage()
    {
        DesktopAccountingScreen &screen = _fixture->open();
        QList<Item> titled;
        for (Item item : allAccountingNavItems()) {
            if (!accountingPageTakesTitle(item))
                continue;
            // Selecting the item builds its page and leaves it in the cache, so by the end of the
            // loop all titled pages exist and a single language change has to reach them together.
            titled << item;
            QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(item))));
        }
        // Makes sure the purchase lists are among the collected items; if the list lacked them, or
        // were empty, the loop below would pass without testing them.
        QVERIFY(titled.contains(Item::supplierInvoices));
        _fixture->engine.context->settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
        const AppLocalizations &texts = _fixture->engine.context->localizations();
        for (Item item : std::as_const(titled)) {
            // The expected title is looked up after the switch, so it comes out in the new
            // language and no list of German titles has to be kept here.
            const QString german = texts.accountingItemTitle(accountingNavKey(item));
            QCOMPARE(screen.cachedPage(item)->property("title"), QVariant(german));
        }
        // The property alone would not show what the user reads, so one page is also checked at
        // its visible label.
        auto *label = screen.cachedPage(Item::supplierInvoices)->findChild<QLabel *>(QStringLiteral("purchaseListTitle"));
        QCOMPARE(label->text(), QStringLiteral("Lieferantenrechnungen"));
    }

    // Each page keeps its state while hidden, and a hidden page takes no click.
    void pagesKeepTheirStateAndOnlyTheShownOneTakesInput()
    {
        DesktopAccountingScreen &screen = _fixture->open();
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::customers))));
        QWidget *customers = screen.cachedPage(Item::customers);
        // The field and the button are added to the page by the test and belong to it as their
        // parent. They give the page some state to keep and something to click, whatever the page
        // itself contains.
        auto *field = new QLineEdit(customers);
        customers->layout()->addWidget(field);
        auto *button = new QPushButton(QStringLiteral("press"), customers);
        customers->layout()->addWidget(button);
        QSignalSpy presses(button, &QPushButton::clicked);
        field->show();
        button->show();
        QTest::keyClicks(field, QStringLiteral("Mueller"));
        // Forces the layout at once. Otherwise the button would not have its final place yet, and
        // the point computed below would miss it.
        customers->layout()->activate();
        const QPoint buttonInWindow = button->mapTo(_fixture->window.get(), button->rect().center());
        // Proves that the point hits the button while the page is shown; without this, the missing
        // click further down could simply come from a wrong point.
        QCOMPARE(_fixture->window->childAt(buttonInWindow), button);

        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::suppliers))));
        QVERIFY(!customers->isVisible());
        QWidget *under = _fixture->window->childAt(buttonInWindow);
        QVERIFY(under && under != button && !customers->isAncestorOf(under));
        // The click goes to the native window and not to a widget, so Qt finds the receiver by
        // position as it does for a real mouse. A click sent to the button directly would skip
        // that search.
        QTest::mouseClick(_fixture->window->windowHandle(), Qt::LeftButton, {}, buttonInWindow);
        QCOMPARE(presses.count(), 0);

        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::customers))));
        QCOMPARE(screen.cachedPage(Item::customers), customers);
        QCOMPARE(field->text(), QStringLiteral("Mueller"));
        // Going back to customers added no second entry, and the pointer compared above is still
        // the first page.
        QCOMPARE(screen.cachedItems(), (QList<Item>{Item::dashboard, Item::customers, Item::suppliers}));
        // The two items of the same page kind get pages of their own.
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::productsServices))));
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::warehouseStock))));
        QVERIFY(screen.cachedPage(Item::productsServices) != screen.cachedPage(Item::warehouseStock));
    }

    // The gap of 6 above the permissions entry goes with it; the sections follow 8 below.
    void sidebarGapsFollowThePermissionsEntry_data()
    {
        // The two rows become two roles: owner is the one that sees the permissions entry, member
        // the one that does not.
        QTest::addColumn<bool>("owner");
        QTest::newRow("owner") << true;
        QTest::newRow("member") << false;
    }
    void sidebarGapsFollowThePermissionsEntry()
    {
        QFETCH(bool, owner);
        // Replaces the fixture from init before anything is opened, since the role has to be known
        // when the screen loads its permissions.
        _fixture = std::make_unique<test::AccountingScreenFixture>(owner ? CompanyRole::owner : CompanyRole::user);
        DesktopAccountingScreen &screen = _fixture->open();
        QTRY_VERIFY(screen.effectivePermissions().isLoaded());
        auto *customize = screen.sidebar().findChild<QWidget *>(QStringLiteral("sidebarCustomize"));
        auto *permissions = screen.sidebar().findChild<QWidget *>(QStringLiteral("sidebarPermissions"));
        QWidget *sales = nullptr;
        QTRY_VERIFY((sales = screen.sidebar().findChild<QWidget *>(QStringLiteral("accountingSection:sales"))));
        // The sidebar lays itself out again for the loaded map.
        QTRY_COMPARE(customize->geometry().top(), 12);
        if (owner) {
            QVERIFY(permissions->isVisible());
            // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row
            // below it. A tile at 12 with a height of 40 has bottom 51, and the next entry then
            // starts at 51 + 1 + 6 = 58.
            QTRY_COMPARE(permissions->geometry().top(), customize->geometry().bottom() + 1 + 6);
            // The section's parent is measured and not the section, because geometry() counts from
            // the direct parent and the two sides must share the same origin.
            QTRY_COMPARE(sales->parentWidget()->geometry().top(), permissions->geometry().bottom() + 1 + 8);
        } else {
            QVERIFY(!permissions->isVisible());
            // With the same example tile the sections start at 51 + 1 + 8 = 60. If the hidden
            // entry left its gap of 6 behind, they would start at 66.
            QTRY_COMPARE(sales->parentWidget()->geometry().top(), customize->geometry().bottom() + 1 + 8);
        }
    }

    // Goes through a real click and not through onItemSelected. The selection is finished later by
    // a task the test has no handle on, hence the retry. The dashboard entry must lose its
    // highlight, so that one entry at a time is marked.
    void sidebarClickSelectsAndHighlights()
    {
        DesktopAccountingScreen &screen = _fixture->open();
        SidebarItemEntry *entry = screen.sidebar().entryOf(Item::bankTransactions);
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        QTRY_COMPARE(screen.selectedItem(), Item::bankTransactions);
        QVERIFY(entry->isHighlighted());
        QVERIFY(!screen.sidebar().entryOf(Item::dashboard)->isHighlighted());
    }

    // Covers both ways of opening a list with a search text. The text is trimmed first, and if
    // nothing is left the screen stays where it is and builds no page. A different text replaces
    // the cached page, while the same text keeps it.
    void openWithSearch()
    {
        DesktopAccountingScreen &screen = _fixture->open();
        QVERIFY(QCoro::waitFor(test::finished(screen.openInvoicesWithSearch(QStringLiteral("   ")))));
        QCOMPARE(screen.selectedItem(), Item::dashboard);
        QVERIFY(!screen.cachedPage(Item::invoices));

        QVERIFY(QCoro::waitFor(test::finished(screen.openInvoicesWithSearch(QStringLiteral(" RE-2024-7 ")))));
        QCOMPARE(screen.selectedItem(), Item::invoices);
        QWidget *first = screen.cachedPage(Item::invoices);
        QCOMPARE(first->property("initialSearch"), QVariant(QStringLiteral("RE-2024-7")));
        // Leaves the invoices first, so that the next call has to bring the cached page back and
        // does not merely find it on show.
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::dashboard))));
        QVERIFY(QCoro::waitFor(test::finished(screen.openInvoicesWithSearch(QStringLiteral("RE-2024-7")))));
        QCOMPARE(screen.cachedPage(Item::invoices), first); // the same search keeps the page
        QVERIFY(QCoro::waitFor(test::finished(screen.openInvoicesWithSearch(QStringLiteral("RE-2024-8")))));
        QWidget *second = screen.cachedPage(Item::invoices);
        QVERIFY(second != first);
        QCOMPARE(second->property("initialSearch"), QVariant(QStringLiteral("RE-2024-8")));
        QVERIFY(second->isVisible());
        // The page for the new search takes the old one's place; the item must not be listed
        // twice.
        QCOMPARE(screen.cachedItems().count(Item::invoices), 1);

        // The type "quote" leads to the supplier invoices, whose docType is then supplier_invoice,
        // not the word passed in. The type below has blanks around it and still reaches the
        // expenses, so it is trimmed like the search text.
        QVERIFY(QCoro::waitFor(test::finished(screen.openPurchaseDocWithSearch(QStringLiteral("quote"), QStringLiteral(" ER-1 ")))));
        QCOMPARE(screen.selectedItem(), Item::supplierInvoices);
        QCOMPARE(screen.cachedPage(Item::supplierInvoices)->property("docType"), QVariant(QStringLiteral("supplier_invoice")));
        QCOMPARE(screen.cachedPage(Item::supplierInvoices)->property("initialSearch"), QVariant(QStringLiteral("ER-1")));
        QVERIFY(QCoro::waitFor(test::finished(screen.openPurchaseDocWithSearch(QStringLiteral(" expense "), QStringLiteral("A-9")))));
        QCOMPARE(screen.selectedItem(), Item::expenses);
        QCOMPARE(screen.cachedPage(Item::expenses)->property("title"), QVariant(QStringLiteral("Expenses")));
        QVERIFY(QCoro::waitFor(test::finished(screen.openPurchaseDocWithSearch(QStringLiteral("expense"), QString()))));
        QCOMPARE(screen.selectedItem(), Item::expenses);
    }

    // With unsaved template edits every way away asks first; "Cancel" stays, "Discard" goes.
    void dirtyTemplatePageIsAskedFirst_data()
    {
        // The flag is the user's answer to the question: false keeps the edits and the page, true
        // gives them up.
        QTest::addColumn<bool>("discard");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Discard") << true;
    }
    void dirtyTemplatePageIsAskedFirst()
    {
        QFETCH(bool, discard);
        DesktopAccountingScreen &screen = _fixture->open();
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::documentTemplates))));
        int asked = 0;
        // The first function says whether there are unsaved edits, the second asks the user. This
        // one reports edits however often it is called, so each attempt to leave must ask again,
        // and the counter shows how often that happened.
        screen.templatesController().bind([] { return true; }, [&asked, discard] {
            ++asked;
            return answer(discard);
        });
        // First way out: closing the program. The answer is passed straight through, and no page
        // changes.
        QCOMPARE(QCoro::waitFor(test::caught(_fixture->exitController.confirmExitIfDirty())), std::optional(discard));
        QVERIFY(QCoro::waitFor(test::finished(screen.openInvoicesWithSearch(QStringLiteral("RE-1")))));
        QCOMPARE(screen.selectedItem(), discard ? Item::invoices : Item::documentTemplates);
        // After "Discard" the screen has moved on, so it must return to the templates for the next
        // attempt to start from there. After "Cancel" it never left. The way back starts on
        // another page and asks nothing.
        if (discard)
            QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::documentTemplates))));
        QVERIFY(QCoro::waitFor(test::finished(screen.openPurchaseDocWithSearch(QStringLiteral("expense"), QStringLiteral("X")))));
        QCOMPARE(screen.selectedItem(), discard ? Item::expenses : Item::documentTemplates);
        if (discard)
            QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::documentTemplates))));
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::units))));
        QCOMPARE(screen.selectedItem(), discard ? Item::units : Item::documentTemplates);
        // One question each for the exit, the invoice search, the purchase search and the plain
        // selection. The count is the same in both rows because the return trips add none.
        QCOMPARE(asked, 4);
        // Not dirty: nothing is asked.
        screen.templatesController().bind([] { return false; }, [&asked] {
            ++asked;
            return answer(false);
        });
        // The row "Cancel" is still on the templates here and the row "Discard" is on the units;
        // this selection brings both to the same page before they leave it.
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::documentTemplates))));
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::dashboard))));
        QCOMPARE(asked, 4);
    }

    // The exit controller belongs to the fixture and outlives the screen. The bound functions
    // would go on reporting edits and refusing, so the change from false to true shows that the
    // end of the screen releases the guard.
    void controllerLetsGoOnceTheScreenEnded()
    {
        DesktopAccountingScreen &screen = _fixture->open();
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::documentTemplates))));
        screen.templatesController().bind([] { return true; }, [] { return answer(false); });
        QCOMPARE(QCoro::waitFor(test::caught(_fixture->exitController.confirmExitIfDirty())), std::optional(false));
        delete _fixture->screen;
        QCOMPARE(QCoro::waitFor(test::caught(_fixture->exitController.confirmExitIfDirty())), std::optional(true));
    }

    // Offers and invoices need their read key; a refused selection falls back to the dashboard.
    void refusedItemFallsBackToTheDashboard()
    {
        _fixture = std::make_unique<test::AccountingScreenFixture>(CompanyRole::user);
        // This map grants the offers and does not mention the invoices; a missing key counts as
        // refused.
        _fixture->engine.backend.on("GET", test::permissionsPath().toUtf8(),
                                    reply(200, Json{{"permissions", {{"accounting.offers.read", true}}}}).repeated());
        DesktopAccountingScreen &screen = _fixture->open();
        QTRY_VERIFY(screen.effectivePermissions().isLoaded());
        QVERIFY(!screen.sidebar().entryOf(Item::invoices));
        QVERIFY(screen.sidebar().entryOf(Item::quotationsOffers));
        // The sidebar has no entry for the invoices, so the item is selected by a direct call, the
        // way other code could still ask for it.
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::invoices))));
        // The fallback may come after the selection's own task has finished, so the check is
        // retried.
        QTRY_COMPARE(screen.selectedItem(), Item::dashboard);
        // The refused item's page is built and cached all the same; it is just not the one on
        // show.
        QVERIFY(screen.cachedPage(Item::invoices) && !screen.cachedPage(Item::invoices)->isVisible());
        QVERIFY(screen.cachedPage(Item::dashboard)->isVisible());
        // isVisibleTo(&screen) asks whether the entry would show if the screen did, so the answer
        // is about the entry's own state and not about a hidden parent.
        QVERIFY(!screen.sidebar().findChild<QWidget *>(QStringLiteral("sidebarPermissions"))->isVisibleTo(&screen));
    }

    // The loaded map reaches the pages the screen hosts: a member who may only read them gets
    // the lists without their buttons for a new document, though his stored map said more.
    void readOnlyMemberGetsTheListsWithoutNewButtons()
    {
        // The user's stored map allows writing, while the reply scripted below denies it. The two
        // disagree on purpose, so the test shows which one decides.
        _fixture = std::make_unique<test::AccountingScreenFixture>(
            CompanyRole::user, test::configuredUser(QStringLiteral("u1"), QMap<QString, bool>{
                                                                            {"accounting.invoices.write", true},
                                                                            {"accounting.offers.write", true}}));
        _fixture->engine.backend.on(
            "GET", test::permissionsPath().toUtf8(),
            reply(200, Json{{"permissions",
                             {{"accounting.invoices.read", true}, {"accounting.offers.read", true},
                              {"accounting.invoices.write", false}, {"accounting.offers.write", false}}}})
                .repeated());
        DesktopAccountingScreen &screen = _fixture->open();
        // Pages must not be judged before the loaded map is in, since the stored one says the
        // opposite about writing.
        QTRY_VERIFY(screen.effectivePermissions().isLoaded());
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::invoices))));
        QVERIFY(!screen.cachedPage(Item::invoices)->findChild<QPushButton *>(QStringLiteral("newInvoiceButton"))->isVisible());
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::quotationsOffers))));
        QWidget *offers = screen.cachedPage(Item::quotationsOffers);
        QVERIFY(!offers->findChild<QPushButton *>(QStringLiteral("newDocumentButton"))->isVisible());
        // The counter-check: estimates still shows the same kind of button for the same member, so
        // the missing ones above come from the two denied keys and not from his role.
        QVERIFY(QCoro::waitFor(test::finished(screen.onItemSelected(Item::estimates))));
        QVERIFY(screen.cachedPage(Item::estimates)->findChild<QPushButton *>(QStringLiteral("newDocumentButton"))->isVisible());
    }

    // Follows customizing from the first click to a failed save. The same tile starts the mode and
    // later saves it, and its title changes in between.
    void customizeModeCoversThePages()
    {
        DesktopAccountingScreen &screen = _fixture->open();
        auto *customize = screen.sidebar().findChild<SidebarTile *>(QStringLiteral("sidebarCustomize"));
        QTest::mouseClick(customize, Qt::LeftButton);
        QVERIFY(screen.isCustomizing());
        QWidget *barrier = screen.findChild<QWidget *>(QStringLiteral("accountingCustomizeBarrier"));
        QVERIFY(barrier->isVisible());
        QCOMPARE(customize->title(), QStringLiteral("Save sidebar"));
        // childAt returns the topmost widget at the point, so this proves that the barrier lies
        // over the pages and catches their clicks, which visibility alone would not.
        QCOMPARE(_fixture->window->childAt(barrier->mapTo(_fixture->window.get(), barrier->rect().center())), barrier);
        // Items take no click now; the eye hides them. The sidebar builds its entries anew for
        // the mode, and a layout shows new children a turn later.
        SidebarItemEntry *units = screen.sidebar().entryOf(Item::units);
        QTRY_VERIFY(units->isVisible());
        // The spy shows that the click did reach the entry. Without it, an unchanged selection
        // could also mean that the click went nowhere.
        QSignalSpy clicked(units, &QAbstractButton::clicked);
        QTest::mouseClick(units, Qt::LeftButton);
        // The sidebar takes the click in full before it returns: a selection would be made by now.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(screen.selectedItem(), Item::dashboard);
        QVERIFY(units->eyeButton()->isVisible());
        QCOMPARE(units->eyeButton()->toolTip(), QStringLiteral("Hide category"));
        QTest::mouseClick(units->eyeButton(), Qt::LeftButton);
        // The entry is looked up anew and not reached through units, because the sidebar may have
        // rebuilt its entries after the click on the eye and the old pointer would then be stale.
        QCOMPARE(screen.sidebar().entryOf(Item::units)->eyeButton()->toolTip(), QStringLiteral("Show category"));
        // The failing reply is in place before the second click on the tile, which sends the save.
        _fixture->engine.backend.on("PUT", "/api/user/preferences/update", reply(500, Json{{"error", "Kaputt"}}));
        QTest::mouseClick(customize, Qt::LeftButton);
        QTRY_VERIFY(!_fixture->engine.backend.requests().isEmpty() && !screen.sidebar().model().isSaving());
        QVERIFY(screen.isCustomizing() && barrier->isVisible()); // a failed save keeps the barrier
    }

    // The shell keeps the same screen while the session changes under it.
    void shellKeepsTheScreenAcrossSessionChanges()
    {
        EngineContext &context = *_fixture->engine.context;
        // Builds the home page from whatever the session holds at that time, with an empty list if
        // no companies are loaded. The context is captured by reference and belongs to the
        // fixture, which outlives this local navigator.
        Navigator navigator([&context](const RouteSettings &) -> QWidget * {
            return new HomeDesktop(context, context.session().user(),
                                   context.session().companies().value_or(QList<mervane_shared::Company>{}),
                                   context.session().selectedCompany());
        });
        navigator.resize(1280, 800);
        navigator.show();
        auto *homePage = qobject_cast<HomeDesktop *>(navigator.topPage());
        QVERIFY(homePage);
        AppShell *home = &homePage->shell();
        home->openModule(QString::fromLatin1(kAccountingModuleId));
        auto *module = qobject_cast<AppShell *>(navigator.topPage());
        // The module gets a shell of its own on top of the home shell; if both were the same
        // object, the checks below would be looking at the wrong page.
        QVERIFY(module && module != home);
        // A QPointer turns null when its object is deleted, so the later check can tell a
        // surviving screen from one that was destroyed.
        QPointer<DesktopAccountingScreen> screen = qobject_cast<DesktopAccountingScreen *>(module->child());
        QVERIFY(screen);
        // User and company are set to the values they already have. Nothing about them differs, so
        // there is no reason for the shell to build a new screen.
        context.session().setUser(context.session().user());
        context.session().setSelectedCompany(context.session().selectedCompany());
        // A rebuild could be queued and happen a turn later; the checks are worth something only
        // after such work has had its chance to run.
        settle();
        QVERIFY(screen);
        QCOMPARE(navigator.topPage(), module);
        QCOMPARE(module->child(), screen.data());
    }

    // First entry: Simple, then Continue stores the choice and marks the module configured.
    void firstRunSetupStoresTheSimplePreset()
    {
        // The last argument makes a user for whom the module is not configured yet, which is what
        // brings up the setup when the screen opens.
        _fixture = std::make_unique<test::AccountingScreenFixture>(
            CompanyRole::owner, test::configuredUser(QStringLiteral("u1"), QMap<QString, bool>{}, false));
        test::FakeBackend &backend = _fixture->engine.backend;
        backend.on("PUT", "/api/user/preferences/update",
                   reply(200, Json{{"preferences", {{"user_id", "u1"},
                                                    {"prefs", {{"accounting", {{"sidebar_hidden_items",
                                                                                Json::array({"units"})}}}}}}}}));
        // This reply is held so that the moment between storing the choice and finishing the setup
        // can be seen, with its overlay still on show.
        test::ReplyHandle marking = backend.on(
            "PUT", "/api/user/plugins/configured",
            reply(200, Json{{"plugin_config", {{"plugin_id", kAccountingPluginId}, {"is_configured", true}}}}).held());
        DesktopAccountingScreen &screen = _fixture->open();
        AccountingPluginOnboardingDialog *setup = nullptr;
        QTRY_VERIFY((setup = _fixture->window->findChild<AccountingPluginOnboardingDialog *>()));
        auto *expert = setup->findChild<QAbstractButton *>(QStringLiteral("setupPresetExpert"));
        auto *simple = setup->findChild<QAbstractButton *>(QStringLiteral("setupPresetSimple"));
        QVERIFY(simple->isChecked() && !expert->isChecked());
        // Show all moves the choice to Expert; the click on Simple after it proves that the way
        // back works and that the preset sets the item switches again.
        QTest::mouseClick(setup->findChild<QAbstractButton *>(QStringLiteral("setupShowAll")), Qt::LeftButton);
        QVERIFY(expert->isChecked() && !simple->isChecked());
        QTest::mouseClick(simple, Qt::LeftButton);
        QVERIFY(!setup->findChild<ToggleSwitch *>(QStringLiteral("setupItem:units"))->isChecked());
        QTest::mouseClick(setup->findChild<QAbstractButton *>(QStringLiteral("setupContinue")), Qt::LeftButton);

        // Once the marking request waits, the choice has already been sent, because the setup
        // stores it first. The search for the update below depends on that order.
        QTRY_VERIFY(marking.isWaiting());
        QVERIFY(_fixture->window->findChild<QWidget *>(QStringLiteral("accountingPreparing")));
        // A local copy, so that begin() and end() belong to the same list and update stays valid
        // while requests go on being recorded.
        const QList<test::RecordedRequest> requests = backend.requests();
        const auto update = std::find_if(requests.begin(), requests.end(),
                                         [](const auto &r) { return r.path() == "/api/user/preferences/update"; });
        QVERIFY(update != requests.end());
        const Json accounting = update->json()["prefs"]["accounting"];
        // The number follows from what the Simple preset hides, so adding an item that Simple
        // hides changes it. The reply scripted above lists a single item and does not affect this
        // count, which is taken from the request.
        QCOMPARE(accounting["sidebar_hidden_items"].size(), std::size_t(48));
        QCOMPARE(accounting["onboarding"], Json({{"version", 1}, {"mode", "simple"}, {"advanced", false}}));
        marking.release();
        QTRY_VERIFY(!_fixture->window->findChild<FullScreenBlockingDialog *>());
        // The session's user must carry the new mark, as this is what the next opening of the
        // module looks at.
        QVERIFY(isAccountingConfigured(*_fixture->engine.context->session().user()));
        QVERIFY(!screen.sidebar().entryOf(Item::units)); // the stored choice shows
    }

    // A lost connection while marking the module: the overlay goes, nothing is shown, the
    // session log has the failure, and the stored choice still reaches the sidebar.
    void setupFailureGoesToTheLogUnshown()
    {
        _fixture = std::make_unique<test::AccountingScreenFixture>(
            CompanyRole::owner, test::configuredUser(QStringLiteral("u1"), QMap<QString, bool>{}, false));
        test::FakeBackend &backend = _fixture->engine.backend;
        backend.on("PUT", "/api/user/preferences/update",
                   reply(200, Json{{"preferences", {{"prefs", {{"accounting", {{"sidebar_hidden_items",
                                                                                 Json::array({"units"})}}}}}}}}));
        // The first request succeeds and the second loses its connection, which leaves the setup
        // half done: choice stored, module not marked.
        backend.on("PUT", "/api/user/plugins/configured", reply(200).dropped());
        DesktopAccountingScreen &screen = _fixture->open();
        AccountingPluginOnboardingDialog *setup = nullptr;
        QTRY_VERIFY((setup = _fixture->window->findChild<AccountingPluginOnboardingDialog *>()));
        // Continue is pressed without touching the presets, so the preselected one is what gets
        // stored.
        QTest::mouseClick(setup->findChild<QAbstractButton *>(QStringLiteral("setupContinue")), Qt::LeftButton);
        QTRY_VERIFY(!_fixture->window->findChild<FullScreenBlockingDialog *>());
        const QString logPath = _fixture->engine.context->log().filePath();
        // Opens the file afresh on each call, because the log grows while the test waits. If it
        // cannot be opened the text is empty, and the retry simply goes on.
        const auto logText = [&logPath] {
            QFile log(logPath);
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        };
        // On failure the message shows the last 400 bytes of the log, or all of it if it is
        // shorter.
        QTRY_VERIFY2(logText().contains("[ERROR] Accounting setup: "), logText().right(400).constData());
        QVERIFY(!_fixture->window->findChild<QWidget *>(QStringLiteral("toast")));
        QVERIFY(!isAccountingConfigured(*_fixture->engine.context->session().user()));
        // The sidebar has taken over the stored choice although the module still counts as not
        // configured; the one does not wait for the other.
        QVERIFY(!screen.sidebar().entryOf(Item::units));
    }

    // Closing the setup by its button must leave no trace at the backend, and the same screen must
    // not offer it a second time. Escape is tried first, and the dialog has to stay both in the
    // window and visible.
    void closedSetupSendsNothing()
    {
        _fixture = std::make_unique<test::AccountingScreenFixture>(
            CompanyRole::owner, test::configuredUser(QStringLiteral("u1"), QMap<QString, bool>{}, false));
        DesktopAccountingScreen &screen = _fixture->open();
        AccountingPluginOnboardingDialog *setup = nullptr;
        QTRY_VERIFY((setup = _fixture->window->findChild<AccountingPluginOnboardingDialog *>()));
        // A back request or Escape does not close it.
        QTest::keyClick(setup, Qt::Key_Escape);
        QVERIFY(_fixture->window->findChild<AccountingPluginOnboardingDialog *>());
        QVERIFY(setup->isVisible());
        QTest::mouseClick(setup->findChild<QAbstractButton *>(QStringLiteral("setupClose")), Qt::LeftButton);
        QTRY_VERIFY(!_fixture->window->findChild<FullScreenBlockingDialog *>());
        // Asks for the setup again by hand. The call has to end on its own, since nobody is there
        // to answer another dialog.
        QVERIFY(QCoro::waitFor(test::finished(screen.ensureAccountingPluginOnboarding()))); // once per screen
        settle();
        QVERIFY(!_fixture->window->findChild<FullScreenBlockingDialog *>());
        // The recorded list covers the whole life of the fixture, so a write sent at any step, and
        // not only after the close, would fail here.
        for (const test::RecordedRequest &request : _fixture->engine.backend.requests())
            QCOMPARE(request.method, QByteArray("GET"));
    }

private:
    /// Lets what the program queued so far run: a zero timer of ours fires after the ones it
    /// started before, and the calls it sent come back to their callers.
    void settle()
    {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        // The retry runs the event loop until the timer has fired; being single shot, it is then
        // no longer active. Waiting for the calls comes second, because queued work may be what
        // sends them.
        QTRY_VERIFY(!turn.isActive());
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
    }

    // Owns the engine, the window and the backend used by a test. Pointers to pages and entries
    // taken from it end with it, so a test that swaps the fixture does so before fetching any.
    std::unique_ptr<test::AccountingScreenFixture> _fixture;
};

QTEST_MAIN(TstAccountingScreen)
#include "tst_accounting_screen.moc"
