/*
 * Drives the desktop pages for price lists and recurring invoices, and their dialogs, through real
 * widgets, and checks the texts shown, the state of the controls and the requests sent. The page
 * tests talk to a fake backend: a reply is registered for a path before the action that fetches
 * it, and the QTRY macros then run the event loop until its effect shows. The dialog tests need no
 * backend; they pass in the data, the German texts and a fixed date, press Save and read what
 * saved() holds. Widgets are looked up by object name, so renaming one in a view makes the lookup
 * here return null.
 */
#include "l10n/app_localizations_de.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/pricelists/price_list_items_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/customers/assign_price_list_dialog.h"
#include "views/desktop/accounting/pricelists/desktop_price_lists_content.h"
#include "views/desktop/accounting/pricelists/price_list_item_dialog.h"
#include "views/desktop/accounting/recurring/desktop_recurring_invoices_content.h"
#include "views/desktop/accounting/recurring/recurring_invoice_dialog.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingPriceListItem;
using mervane_shared::AccountingProduct;
using mervane_shared::AccountingRecurringInvoice;
using mervane_shared::AccountingUnit;

namespace {

// Bare paths: a reply registered under one of them also answers requests that carry a query
// string, which the tests read separately through query().
const QByteArray kLists = "/api/accounting/price-lists/list";
const QByteArray kItems = "/api/accounting/price-lists/items/list";
const QByteArray kRecurring = "/api/accounting/recurring-invoices/list";

// The order matters, as the tile names end in the row index: "a" is tile 0, active and in EUR, "b"
// is tile 1, inactive and in CHF.
Json twoLists()
{
    return {{"price_lists", Json::array({{{"id", "a"}, {"name", "Standard 2026"}, {"currency", "EUR"}, {"active", true}},
                                         {{"id", "b"}, {"name", "Aktion"}, {"currency", "CHF"}, {"active", false}}})}};
}

// Only the name is read as UTF-8 and may hold umlauts; id and unit code are taken as Latin-1.
AccountingProduct product(const char *id, const char *name, const char *unit, double price)
{
    AccountingProduct made;
    made.id = QString::fromLatin1(id);
    made.name = QString::fromUtf8(name);
    made.unitCode = QString::fromLatin1(unit);
    made.unitPriceNet = price;
    return made;
}

AccountingUnit unit(const char *code)
{
    AccountingUnit made;
    made.code = QString::fromLatin1(code);
    return made;
}

// The texts are static because the lambda returns a reference to them, which has to stay valid for
// as long as a dialog uses the language object.
RecordLanguage german()
{
    static AppLocalizationsDe texts;
    return RecordLanguage([]() -> const AppLocalizations & { return texts; }, false);
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so a test starts
// with a fresh backend and an empty request log. Pages are locals of the test functions and
// therefore die before cleanup() destroys the engine context they were given.
class TestPriceListPages final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    // Tiles with their subtitle and menu; while a change runs the bar shows above panels that
    // stay, the tile menus still work, the other controls wait.
    void priceListsPage()
    {
        backend().on("GET", kLists, reply(200, twoLists()));
        DesktopPriceListsContent page(context(), true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        page.resize(1100, 700);
        // Building the page and giving it its size must not fetch anything; the first request is
        // sent once it is shown.
        QVERIFY(backend().requests().isEmpty());
        page.show();
        QTRY_COMPARE(page.controller().records().size(), 2);
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("priceListTileSubtitle_1"))->text(), QStringLiteral("CHF • Inactive"));
        auto *hint = page.findChild<QLabel *>(QStringLiteral("priceListDetailHint"));
        QVERIFY(hint->isVisible());

        // Registered before the click, since selecting the tile is what asks for the items.
        backend().on("GET", kItems, reply(200, Json{{"items", Json::array({{{"id", "i1"}, {"name", "Montage"}, {"unit_price_net", 58.5}}})}}));
        QTest::mouseClick(page.findChild<QWidget *>(QStringLiteral("priceListTile_0")), Qt::LeftButton);
        QTRY_COMPARE(page.itemsModel().rowCount(), 1);
        // Column 3 holds the net price, and 58.5 is padded to two decimals.
        QCOMPARE(page.itemsModel().index(0, 3).data().toString(), QStringLiteral("58.50"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("priceListDetailSubtitle"))->text(), QStringLiteral("Currency: EUR"));
        QVERIFY(!hint->isVisible());

        // The held reply keeps the change in flight until release(), which gives the checks below
        // a stable moment to look at the busy page.
        ReplyHandle change = backend().on("POST", "/api/accounting/price-lists/set-active", reply(200, Json::object()).held());
        page.findChild<ToggleSwitch *>(QStringLiteral("priceListDetailActive"))->click();
        QTRY_VERIFY(change.isWaiting());
        auto *progress = page.findChild<QProgressBar *>(QStringLiteral("priceListsProgress"));
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->height(), 2);
        QVERIFY(page.itemsTable()->isVisible());
        // List "a" is listed as active, so the switch still shows on although the click asked for
        // off: it follows the loaded record, not the click.
        QVERIFY(page.findChild<ToggleSwitch *>(QStringLiteral("priceListDetailActive"))->isChecked());
        QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("priceListsNewButton"))->isEnabled());
        QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("priceListAddItemButton"))->isEnabled());
        QVERIFY(page.findChild<QToolButton *>(QStringLiteral("priceListTileMenu_1"))->isEnabled());
        // The user's answer is set to "no" before the menu entry is triggered, so the question is
        // asked but the deletion is not confirmed.
        ui.confirmAnswers = {false};
        page.findChild<QMenu *>(QStringLiteral("priceListTileMenuItems_1"))->findChild<QAction *>(QStringLiteral("delete"))->trigger();
        QTRY_COMPARE(ui.confirmations.size(), 1);
        // The fake UI records a question as title, message and button label joined by "|". The
        // name in it shows that the menu of tile 1 acts on "Aktion" although list "a" is selected.
        QCOMPARE(ui.confirmations.first(), QStringLiteral("Delete price list?|Delete \"Aktion\"? This also removes its items.|Delete"));

        // The change itself succeeds; it is the reload of the lists after it that meets this 500.
        // The reply has to be in place before release(), because that sets the reload going.
        backend().on("GET", kLists, reply(500, Json{{"error", "kaputt"}}));
        change.release();
        auto *error = page.findChild<QLabel *>(QStringLiteral("priceListsErrorLine"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral(R"(Exception: HTTP 500: {"error":"kaputt"})"));
        QVERIFY(!progress->isVisible());
        // A failed reload leaves the items already loaded in the table.
        QCOMPARE(page.itemsModel().rowCount(), 1);
    }

    // The items table scrolls vertically only: at any width its columns fill the viewport, the
    // action buttons stay in sight, and a sideways wheel moves nothing.
    void itemsTableNeverScrollsSideways_data()
    {
        // One run per row, with the page 1400 and then 760 pixels wide.
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1400;
        QTest::newRow("narrow") << 760;
    }
    void itemsTableNeverScrollsSideways()
    {
        QFETCH(int, width);
        backend().on("GET", kLists, reply(200, twoLists()));
        DesktopPriceListsContent page(context(), true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        page.resize(width, 700);
        page.show();
        QTRY_COMPARE(page.controller().records().size(), 2);
        backend().on("GET", kItems, reply(200, Json{{"items", Json::array({{{"id", "i1"}, {"name", "Montage"}, {"sku", "M-1"},
                                                                            {"valid_from", "2026-01-01"}, {"valid_to", "2026-12-31"}}})}}));
        QTest::mouseClick(page.findChild<QWidget *>(QStringLiteral("priceListTile_0")), Qt::LeftButton);
        QTRY_COMPARE(page.itemsModel().rowCount(), 1);
        QTableView *table = page.itemsTable();
        // The column widths can be compared only once the table is laid out; before that the
        // viewport may have no width.
        QTRY_VERIFY(table->isVisible() && table->viewport()->width() > 0);
        QHeaderView *columns = table->horizontalHeader();
        // Equality checks both directions: a longer header would need scrolling, a shorter one
        // would leave a gap at the right.
        QTRY_COMPARE(columns->length(), table->viewport()->width());
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        const int actions = PriceListItemsModel::kActionsColumn;
        // The right edge of the actions column, its position plus its width, must lie within the
        // viewport.
        QVERIFY(columns->sectionViewportPosition(actions) + columns->sectionSize(actions) <= table->viewport()->width());
        // Fitting the width must not be bought by squeezing the first column down to nothing.
        QVERIFY(columns->sectionSize(0) > 0);

        const QPoint at = table->viewport()->rect().center();
        // Angle deltas count eighths of a degree, so -240 is 30 degrees, or two notches of a
        // common wheel, here on the horizontal axis.
        QWheelEvent sideways(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(-240, 0), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &sideways);
        // The same distance on the vertical axis with Shift held, the other usual way to scroll
        // sideways.
        QWheelEvent shifted(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::ShiftModifier,
                            Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &shifted);
        QCOMPARE(table->horizontalScrollBar()->value(), 0);
        QCOMPARE(columns->sectionViewportPosition(0), 0);
    }

    void pageSendsWhatTheDialogsReturn()
    {
        backend().on("GET", kLists, reply(200, twoLists()));
        DesktopPriceListsContent page(context(), true);
        page.show();
        QTRY_COMPARE(page.controller().records().size(), 2);
        QList<std::optional<AccountingPriceListItem>> opened;
        // Takes the place of the real dialog, notes which item it was opened with and answers at
        // once with a filled item.
        page.setItemDialog([&opened](std::optional<AccountingPriceListItem> existing, QList<AccountingProduct>, QList<AccountingUnit>) {
            opened.append(existing);
            AccountingPriceListItem item;
            item.name = QStringLiteral("Anfahrt");
            item.unitPriceNet = 35;
            // The item goes in as a by-value parameter and so lives in the coroutine frame. A
            // capture would live in the lambda object, which is a temporary destroyed at the end
            // of this statement.
            return [](AccountingPriceListItem value) -> QCoro::Task<std::optional<AccountingPriceListItem>> { co_return value; }(item);
        });
        backend().on("GET", kItems, reply(200, Json{{"items", Json::array()}}));
        page.selectRow(0);
        // The items request must be out before the count is taken below, or it would be mistaken
        // for one caused by the button.
        QTRY_VERIFY(backend().requests().last().path() == kItems);
        backend().on("POST", "/api/accounting/price-lists/items/create", reply(200, Json::object()));
        // Answers the reload that follows the create.
        backend().on("GET", kItems, reply(200, Json{{"items", Json::array()}}));
        const int before = int(backend().requests().size());
        page.findChild<QPushButton *>(QStringLiteral("priceListAddItemButton"))->click();
        // Exactly two more requests: the POST and the new fetch of the items, in that order, as
        // the next line confirms.
        QTRY_COMPARE(int(backend().requests().size()), before + 2);
        QCOMPARE(backend().requests().last().path(), kItems);
        QCOMPARE(opened.size(), 1);
        // No existing item was handed over, which is how the dialog is opened for adding rather
        // than editing.
        QVERIFY(!opened.first());
        RecordedRequest create;
        for (const RecordedRequest &request : backend().requests()) {
            if (request.method == "POST")
                create = request;
        }
        // Compares the whole body, so key order counts and a field that is sent though it was
        // never set would show up. The minimum quantity of 1.0 was not set above; it is the item's
        // default.
        QCOMPARE(QByteArray::fromStdString(create.json().dump()),
                 QByteArray(R"({"company_id":"c1","price_list_id":"a","item":{"name":"Anfahrt","unit_price_net":35.0,"min_quantity":1.0}})"));
    }

    // Edits an item whose product is no longer among those offered, first with a price that cannot
    // be read and then with a valid one.
    void itemDialog()
    {
        AccountingPriceListItem existing;
        existing.id = QStringLiteral("i1");
        existing.productId = QStringLiteral("not-offered");
        existing.name = QStringLiteral("Alt");
        const QList<AccountingProduct> products{product("p1", "Montagestunde", "h", 65), product("p2", "Schraube", "Stk", 0.45)};
        PriceListItemDialog dialog(existing, products, {unit("h"), unit("Stk"), unit("h"), unit("")}, german(), QDate(2026, 3, 1));
        dialog.show();
        auto *choice = dialog.findChild<QComboBox *>(QStringLiteral("priceListItemProduct"));
        // -1 means nothing is chosen. Falling back to entry 0 would present the item as a custom
        // position and lose the link to its product.
        QCOMPARE(choice->currentIndex(), -1);
        QCOMPARE(choice->itemText(0), QStringLiteral("— Benutzerdefinierte Position —"));
        auto *price = dialog.findChild<QLineEdit *>(QStringLiteral("priceListItemUnitPrice"));
        // The thousands point makes this invalid even in German; only the decimal comma is
        // accepted, so "12,5" below is read as 12.5.
        price->setText(QStringLiteral("1.234,5"));
        dialog.findChild<QPushButton *>(QStringLiteral("priceListItemSave"))->click();
        auto *priceError = dialog.findChild<QLabel *>(QStringLiteral("priceListItemUnitPriceError"));
        QVERIFY(priceError->isVisible());
        QCOMPARE(priceError->text(), QStringLiteral("Ungültige Zahl"));
        // A refused save keeps the dialog open, so the entry can be corrected.
        QVERIFY(dialog.isVisible());
        price->setText(QStringLiteral("12,5"));
        dialog.findChild<QPushButton *>(QStringLiteral("priceListItemSave"))->click();
        QVERIFY(!dialog.isVisible());
        // The product that could not be shown is still saved unchanged, as nobody chose another.
        QCOMPARE(dialog.saved()->productId, QStringLiteral("not-offered"));
        QCOMPARE(dialog.saved()->unitPriceNet, 12.5);
        QCOMPARE(dialog.saved()->id, QStringLiteral("i1"));
    }

    // A period ending before it starts is named at its end and not saved, as the server would refuse it.
    void itemDialogRefusesAReversedPeriod()
    {
        AccountingPriceListItem existing;
        existing.id = QStringLiteral("i1");
        existing.name = QStringLiteral("Alt");
        existing.validFrom = QDate(2026, 3, 10);
        existing.validTo = QDate(2026, 3, 1);
        PriceListItemDialog dialog(existing, {}, {unit("h")}, german(), QDate(2026, 3, 1));
        dialog.show();
        auto *save = dialog.findChild<QPushButton *>(QStringLiteral("priceListItemSave"));
        auto *error = dialog.findChild<QLabel *>(QStringLiteral("priceListItemValidToError"));
        // The period is already reversed on opening, but the message waits for the first attempt
        // to save.
        QVERIFY(!error->isVisible());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Gültig bis liegt vor Gültig ab"));
        QVERIFY(!dialog.saved());
        // The end now equals the start, March 10 for both. A period of a single day is valid; only
        // an end before the start is refused.
        dialog.findChild<InlineDateField *>(QStringLiteral("priceListItemValidTo"))->setDate(QDate(2026, 3, 10));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.saved()->validTo, std::optional<QDate>(QDate(2026, 3, 10)));
    }

    // The codes show as soon as the unit field takes the focus, and a product fills it.
    void itemDialogSuggestsUnitCodes()
    {
        const QList<AccountingProduct> products{product("p1", "Montagestunde", "h", 65)};
        PriceListItemDialog dialog(std::nullopt, products, {unit("Stk"), unit("h"), unit("pauschal"), unit("h")}, german(),
                                   QDate(2026, 3, 1));
        dialog.show();
        // Focus, and with it the popup, needs a window that is really on screen, so the test waits
        // for that before it touches the field.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCompleter *completer = dialog.unitCompleter();
        QVERIFY(completer);
        auto *code = dialog.findChild<QLineEdit *>(QStringLiteral("priceListItemUnitCode"));
        dialog.activateWindow();
        code->setFocus();
        QTRY_VERIFY(completer->popup()->isVisible());
        // Four units were passed in, but "h" is among them twice and is offered once. The first
        // code is still "Stk", so the given order is kept and not sorted.
        QCOMPARE(completer->completionCount(), 3);
        QCOMPARE(completer->model()->index(0, 0).data().toString(), QStringLiteral("Stk"));
        // Capitals find "pauschal", so matching ignores case.
        QTest::keyClicks(code, QStringLiteral("PAU"));
        QCOMPARE(completer->completionCount(), 1);
        code->clear();
        // Entry 0 is the custom position, so the first product sits at index 1.
        dialog.chooseProduct(1);
        QCOMPARE(code->text(), QStringLiteral("h"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("priceListItemUnitPrice"))->text(), QStringLiteral("65.0"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("priceListItemName"))->text(), QStringLiteral("Montagestunde"));
        // A new item starts without a start date, although the dialog was given a day; choosing a
        // product does not fill one in either.
        QVERIFY(!dialog.findChild<InlineDateField *>(QStringLiteral("priceListItemValidFrom"))->date());
    }

    // Rows, and the switch: it keeps showing the listed value until the reload.
    void recurringPage()
    {
        backend().on("GET", "/api/accounting/customers/list", reply(200, Json{{"customers", Json::array()}}));
        backend().on("GET", "/api/accounting/payment-accounts/list", reply(200, Json{{"payment_accounts", Json::array()}}));
        backend().on("GET", "/api/accounting/documents/list", reply(200, Json{{"documents", Json::array()}}));
        const Json schedule = {{"id", "r1"}, {"template_document_id", "d1"}, {"customer_name", "Autohaus Krüger KG"},
                               {"rrule", "FREQ=MONTHLY;INTERVAL=1"}, {"timezone", "Europe/Berlin"},
                               {"next_run_at", "2026-04-01T06:00:00Z"}, {"active", true}};
        backend().on("GET", kRecurring, reply(200, Json{{"recurring_invoices", Json::array({schedule})}}));
        DesktopRecurringInvoicesContent page(context(), true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        // The lookups go out before the page is ever shown.
        QTRY_VERIFY(!backend().requests().isEmpty());
        page.show();
        QTRY_COMPARE(page.model().page().records().size(), 1);
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("recurringRowTitle_0"))->text(), QStringLiteral("Template: d1"));
        // The next run is shown as sent, without seconds and not moved into the schedule's zone:
        // 06:00 UTC would be 08:00 in Berlin in April.
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("recurringRowSubtitle_0"))->text(),
                 QStringLiteral("Customer: Autohaus Krüger KG · Next run: 2026-04-01 06:00 · TZ: Europe/Berlin · RRULE: FREQ=MONTHLY;INTERVAL=1"));
        // Refusing the update shows that the switch depends on the listed value: it reads on right
        // after the click and still does after the failure is reported.
        backend().on("PUT", "/api/accounting/recurring-invoices/update", reply(409, Json{{"error", "nein"}}));
        auto *active = page.findChild<ToggleSwitch *>(QStringLiteral("recurringActive_0"));
        active->click();
        QVERIFY(active->isChecked());
        QTRY_COMPARE(ui.snacks.size(), 1);
        QCOMPARE(ui.snacks.first(), QStringLiteral(R"(Update failed: Exception: HTTP 409: {"error":"nein"})"));
        QVERIFY(active->isChecked());

        // Ticking the box fetches the list again, and this empty reply brings up the message that
        // stands in for the rows.
        backend().on("GET", kRecurring, reply(200, Json{{"recurring_invoices", Json::array()}}));
        page.findChild<QCheckBox *>(QStringLiteral("recurringIncludeInactive"))->click();
        QTRY_VERIFY(page.model().page().records().isEmpty());
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("recurringMessage"))->text(), QStringLiteral("No recurring invoices"));
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("recurringMessage"))->isVisible());
        // The box must reach the server as a parameter; the empty list alone would not prove that
        // it was sent.
        QCOMPARE(backend().requests().last().query(), QByteArray("company_id=c1&include_inactive=true"));
    }

    // The dialog: "—" for no customer, a held template not offered shows no entry, a cancelled
    // time keeps the former next run, and an untouched UTC next run goes back with "Z".
    void recurringDialog()
    {
        RecurringDialogInput input;
        input.title = QStringLiteral("Edit recurring invoice");
        // The template "gone" is missing from the drafts offered below, which hold only "d1".
        input.schedule = AccountingRecurringInvoice::fromJson(
            Json{{"id", "r1"}, {"template_document_id", "gone"}, {"rrule", "FREQ=MONTHLY"}, {"next_run_at", "2026-04-01T06:00:00Z"}});
        mervane_shared::AccountingDocumentListRow row;
        row.id = QStringLiteral("d1");
        row.number = QStringLiteral("RE-1");
        input.drafts = {row};
        RecurringInvoiceDialog dialog(input, german(), QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        // Collects the three dates the date picker is called with: the initial day, then the first
        // and last day allowed.
        QList<QDate> datesAsked;
        std::optional<QTime> timeAnswer;
        dialog.setPickers(
            [&datesAsked](QWidget *, QDate initial, QDate first, QDate last) {
                datesAsked << initial << first << last;
                return [](QDate day) -> QCoro::Task<std::optional<QDate>> { co_return day; }(QDate(2026, 5, 2));
            },
            [&timeAnswer](QWidget *, QTime) {
                return [](std::optional<QTime> time) -> QCoro::Task<std::optional<QTime>> { co_return time; }(timeAnswer);
            });
        dialog.show();
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("recurringTemplateChoice"))->currentIndex(), -1);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("recurringCustomer"))->currentText(), QStringLiteral("—"));
        auto *nextRun = dialog.findChild<QLabel *>(QStringLiteral("recurringNextRun"));
        QCOMPARE(nextRun->text(), QStringLiteral("Nächster Lauf: 2026-04-01 06:00"));
        QVERIFY(QCoro::waitFor(finished(dialog.pickDateTime())));
        // The picker opens on the day of the next run. Its limits lie 3650 days either side of
        // March 1, 2026, the date passed to the dialog; leap days are why they fall on March 3,
        // 2016 and February 27, 2036 and not on March 1.
        QCOMPARE(datesAsked, (QList<QDate>{QDate(2026, 4, 1), QDate(2016, 3, 3), QDate(2036, 2, 27)}));
        // May 2 was picked, but without a time it is dropped: date and time are taken over
        // together or not at all.
        QCOMPARE(nextRun->text(), QStringLiteral("Nächster Lauf: 2026-04-01 06:00"));
        QCOMPARE(dialog.form().templateDocumentId, QStringLiteral("gone"));
        dialog.findChild<QPushButton *>(QStringLiteral("recurringSave"))->click();
        QVERIFY(!dialog.isVisible());
        // The instant is the same as the one received; only the milliseconds are added when it is
        // written out.
        QCOMPARE(QByteArray::fromStdString(dialog.saved()->toJson()["next_run_at"].get<std::string>()),
                 QByteArray("2026-04-01T06:00:00.000Z"));
        QCOMPARE(dialog.saved()->templateDocumentId, QStringLiteral("gone"));
    }

    // With no drafts to choose from, the template is typed into a text field, and the required
    // fields are checked one after the other on Save.
    void recurringDialogWithoutDrafts()
    {
        RecurringDialogInput input;
        RecurringInvoiceDialog dialog(input, german(), QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        dialog.show();
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("recurringTemplateId"))->text(), QString());
        dialog.findChild<QPushButton *>(QStringLiteral("recurringSave"))->click();
        // The missing template is reported first, and the dialog stays open for another try.
        QCOMPARE(dialog.lastMessage(), QStringLiteral("Vorlagen-Dokument ist erforderlich"));
        QVERIFY(dialog.isVisible());
        dialog.findChild<QLineEdit *>(QStringLiteral("recurringTemplateId"))->setText(QStringLiteral("d7"));
        // A lone space counts as empty, so the rule is refused just like a missing one.
        dialog.findChild<QLineEdit *>(QStringLiteral("recurringRrule"))->setText(QStringLiteral(" "));
        dialog.findChild<QPushButton *>(QStringLiteral("recurringSave"))->click();
        QCOMPARE(dialog.lastMessage(), QStringLiteral("RRULE ist erforderlich"));
    }
};

// Supplies main() with an application object and runs the private slots in the order they are
// declared. The include after it is needed because the Q_OBJECT class is defined in this source
// and not in a header.
QTEST_MAIN(TestPriceListPages)
#include "tst_price_list_pages.moc"
