/*
 * Drives the fixed assets page the way a user does, with clicks on buttons and on the painted row
 * actions, and checks the drawn texts, the dialogs and the exact requests sent. init() gives each
 * test a new fake backend and fake UI, and shownPage() returns a page whose first load is over. A
 * test then registers the replies its next step needs, acts, waits for the dialog to close or the
 * load to end, and reads the changes with changesSent(). Replies must be registered before the
 * action, since a saved change is followed by a reload of the list.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/date_picker_dialog.h"
#include "viewmodels/accounting/assets/fixed_asset_rules.h"
#include "viewmodels/accounting/assets/fixed_assets_table_model.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "views/desktop/accounting/assets/fixed_asset_dialog.h"
#include "views/desktop/accounting/assets/fixed_assets_desktop.h"
#include "views/desktop/accounting/assets/fixed_assets_table_delegate.h"

#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

namespace tst_fixed_assets_page {

using namespace palvero;
using namespace palvero::test;

namespace {

const QByteArray kAssetList = "/api/accounting/fixed-assets/list";

// Stored values that differ from what is drawn: the day carries a late UTC time and the cost has
// three decimals. There is no "active" key, and the asset already has a disposal day.
const Json kVan = {{"id", "fa-1"},
                   {"company_id", "c1"},
                   {"asset_no", "AV-001"},
                   {"name", "Van"},
                   {"acquisition_date", "2024-01-31T23:30:00Z"},
                   {"acquisition_cost", 1234.567},
                   {"salvage_value", 0},
                   {"useful_life_months", 36},
                   {"depreciation_method", "declining_balance"},
                   {"disposed_at", "2026-02-15T00:00:00.000"}};
/// No id: it can be edited, not disposed of or deleted.
const Json kLathe = {{"asset_no", "AV-002"},       {"name", "Lathe"},
                     {"acquisition_date", "2025-06-01T00:00:00.000"},
                     {"acquisition_cost", 12000}, {"salvage_value", 2000},
                     {"useful_life_months", 60},  {"active", false}};

Json assetList(const QList<Json> &assets)
{
    // Started as an explicit array, because a default Json is null and an empty input would then
    // give null in place of an empty list.
    Json list = Json::array();
    for (const Json &asset : assets)
        list.push_back(asset);
    return {{"fixed_assets", list}};
}

// Reads the display text of each column, so a test can cut out a stretch: mid(3, 3) gives cost,
// life in months and monthly amount.
QStringList rowTexts(const QAbstractItemModel &model, int row)
{
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts.append(model.index(row, column).data().toString());
    return texts;
}

} // namespace

// The fixture and the fake UI are members shared by the helpers, while each page is a local of its
// test. The page is therefore gone before cleanup() drops the fixture it was built on.
class TestFixedAssetsPage final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Pages are given its address. init() assigns a new value in place, so the address stays the
    // same for the whole run while old snacks, confirmations and queued answers are dropped.
    FakeAccountingUi _ui;

    FakeBackend &backend() { return _fixture->backend(); }
    int callsUnderWay() { return _fixture->engine.context->api().callsUnderWay(); }

    // Registers the list, builds the page and waits for the load that the page starts itself. The
    // list needs at least one asset: the wait asks for records as well as for an idle state, since
    // a page that has not begun loading may look idle too, and an empty list would run into the
    // timeout.
    std::unique_ptr<DesktopFixedAssetsContent> shownPage(const Json &list)
    {
        backend().on("GET", kAssetList, reply(200, list));
        auto page = std::make_unique<DesktopFixedAssetsContent>(*_fixture->engine.context, true);
        page->setUi(&_ui);
        page->resize(1100, 600);
        page->show();
        // QTRY_VERIFY leaves its function with a plain return, which does not compile in one that
        // returns a value, hence the lambda. After a timeout the test is marked as failed, but the
        // page is still returned.
        [&] { QTRY_VERIFY(!page->state().busy() && !page->state().records().isEmpty()); }();
        return page;
    }
    /// Clicks the action `hit` of `row` in the table's "Actions" column.
    static void clickAction(DesktopFixedAssetsContent &page, int row, FixedAssetsTableDelegate::Hit hit)
    {
        // The actions are painted by the delegate and are not widgets, so the point is worked out
        // from the cell's rectangle. visualRect() uses viewport coordinates, which is why the
        // click goes to the viewport and not to the table.
        QTableView *table = page.table();
        const QModelIndex index = table->model()->index(row, FixedAssetsTableModel::actions);
        const QPoint at = FixedAssetsTableDelegate::actionRect(table->visualRect(index), hit).center();
        // Makes sure the point really falls in the wanted cell. If the column were scrolled out of
        // view or too narrow, this fails here and no click is sent.
        QCOMPARE(table->indexAt(at), index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    }
    // Waits until a dialog of this type and name is visible under the page's window. After a
    // timeout the last find is returned, which may be null or a dialog still hidden, so callers
    // check it before use.
    template <typename Dialog>
    static Dialog *openDialog(QWidget &page, const char *name)
    {
        Dialog *found = nullptr;
        [&] {
            QTRY_VERIFY((found = page.window()->findChild<Dialog *>(QString::fromLatin1(name))) && found->isVisible());
        }();
        return found;
    }
    // Works on a picker that is about to open as well as on one already open. It returns once the
    // picker is gone, so that a following openDialog() cannot find the old one.
    static void pickDay(QWidget &page, const QDate &day)
    {
        auto *picker = openDialog<DatePickerDialog>(page, "datePickerDialog");
        QVERIFY(picker);
        picker->calendar()->setSelectedDate(day);
        picker->findChild<QPushButton *>(QStringLiteral("datePickerConfirm"))->click();
        QTRY_VERIFY(!page.window()->findChild<DatePickerDialog *>(QStringLiteral("datePickerDialog")));
    }
    // Leaves out the list loads, which come with each page and each reload, so only requests that
    // change data remain. It takes the backend's log, so read it once per step and keep the
    // result.
    QList<RecordedRequest> changesSent()
    {
        QList<RecordedRequest> changes;
        for (const RecordedRequest &request : backend().takeRequests()) {
            if (!request.path().endsWith("/list"))
                changes.append(request);
        }
        return changes;
    }

private Q_SLOTS:
    // QtTest calls this before each test and cleanup() after it, also when the test failed.
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        _ui = FakeAccountingUi();
    }
    void cleanup() { _fixture.reset(); }

    void tableShowsEachAssetWithItsMonthlyAmount()
    {
        auto page = shownPage(assetList({kVan, kLathe}));
        const QAbstractItemModel &model = *page->table()->model();
        // The monthly amount is cost less salvage value over the life: 1234.567 / 36 = 34.29. The
        // day stays 31 January although 23:30 UTC is already 1 February in a zone one hour ahead.
        QCOMPARE(rowTexts(model, 0).mid(0, 6), (QStringList{"AV-001", "Van", "2024-01-31", "1234.57", "36", "34.29"}));
        QCOMPARE(model.index(0, FixedAssetsTableModel::disposed).data().toString(), QStringLiteral("2026-02-15"));
        // (12000 - 2000) / 60 = 166.67, so the salvage value is taken off first.
        QCOMPARE(rowTexts(model, 1).mid(3, 3), (QStringList{"12000.00", "60", "166.67"}));
        QCOMPARE(model.index(1, FixedAssetsTableModel::disposed).data().toString(), QStringLiteral("—"));
        // The van has no "active" key and counts as active; only the lathe's explicit false makes
        // it inactive.
        QVERIFY(model.index(0, FixedAssetsTableModel::active).data(FixedAssetsTableModel::ActiveRole).toBool());
        QVERIFY(!model.index(1, FixedAssetsTableModel::active).data(FixedAssetsTableModel::ActiveRole).toBool());
        // The first request is the page's own load with the box unchecked. The fake reply does not
        // depend on the query, which is why the inactive lathe is in the table all the same.
        QCOMPARE(backend().requests().first().query(), QByteArray("company_id=c1&include_inactive=false&limit=500"));

        // Without an id Dispose and Delete do nothing; Edit still opens the dialog.
        // The view hands a click to its delegate before mouseClick returns, and either action
        // opens its picker or asks its question before its first wait.
        clickAction(*page, 1, FixedAssetsTableDelegate::Hit::dispose);
        clickAction(*page, 1, FixedAssetsTableDelegate::Hit::remove);
        QVERIFY(!page->window()->findChild<DatePickerDialog *>());
        QVERIFY(_ui.confirmations.isEmpty());
        clickAction(*page, 1, FixedAssetsTableDelegate::Hit::edit);
        auto *dialog = openDialog<FixedAssetDialog>(*page, "fixedAssetDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("fixedAssetDialogTitle"))->text(),
                 QStringLiteral("Edit fixed asset"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetNo"))->text(), QStringLiteral("AV-002"));
        dialog->findChild<QPushButton *>(QStringLiteral("fixedAssetDialogCancel"))->click();
        QTRY_VERIFY(!page->window()->findChild<FixedAssetDialog *>());
        QVERIFY(changesSent().isEmpty());
    }

    void headerButtonsAndHugeAmountsAreDrawn()
    {
        // There is no salvage value, which counts as 0: 4e40 / 4 = 1e40. Both amounts are drawn in
        // the short exponent form.
        const Json dam = {{"id", "fa-9"}, {"asset_no", "AV-9"}, {"name", "Dam"}, {"acquisition_cost", 4e40},
                          {"useful_life_months", 4}};
        auto page = shownPage(assetList({dam}));
        const QAbstractItemModel &model = *page->table()->model();
        QCOMPARE(rowTexts(model, 0).mid(3, 3), (QStringList{"4e+40", "4", "1e+40"}));
        QVERIFY(!page->state().busy());
        // Drawn icons beside plain labels, no glyphs in the text.
        for (const auto &[name, text] :
             {std::pair{"fixedAssetsNewButton", "New"},
              std::pair{"fixedAssetsRefreshButton", "Refresh"}}) {
            auto *button = page->findChild<QPushButton *>(QString::fromLatin1(name));
            QCOMPARE(button->text(), QString::fromLatin1(text));
            QVERIFY(!button->icon().isNull());
        }
    }

    void newAssetIsCheckedThenSentWithPickedDays()
    {
        auto page = shownPage(assetList({kVan}));
        backend().takeRequests();
        page->findChild<QPushButton *>(QStringLiteral("fixedAssetsNewButton"))->click();
        auto *dialog = openDialog<FixedAssetDialog>(*page, "fixedAssetDialog");
        QVERIFY(dialog);
        // A new asset starts with a day already filled in, while the start of depreciation is left
        // open.
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("fixedAssetAcquisitionDate"))->text(),
                 QStringLiteral("2026-03-01"));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("fixedAssetStartDate"))->text(), QStringLiteral("—"));
        // The description grows from one line to three, then scrolls.
        auto *description = dialog->findChild<QPlainTextEdit *>(QStringLiteral("fixedAssetDescription"));
        // Heights are compared with each other and not with fixed pixels, so the check holds for
        // any font.
        const int oneLine = description->height();
        description->setPlainText(QStringLiteral("1\n2\n3"));
        QTRY_VERIFY(description->height() > oneLine);
        const int threeLines = description->height();
        description->setPlainText(QStringLiteral("1\n2\n3\n4\n5"));
        // The box has measured the five lines once it lets them scroll.
        QTRY_COMPARE(description->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(description->height(), threeLines);
        description->clear();
        auto *save = dialog->findChild<QPushButton *>(QStringLiteral("fixedAssetDialogSave"));
        save->click();
        // The empty form is refused during the click itself, so no wait is needed, and the dialog
        // stays open for the next attempt.
        QCOMPARE(_ui.snacks, QStringList{fixedAssetFillMessage()});

        // The spaces around the number are cut off and the comma in "12,5" is read as a decimal
        // point; the request below carries "AV-009" and 12.5.
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetNo"))->setText(QStringLiteral(" AV-009 "));
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetName"))->setText(QStringLiteral("Press"));
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetCost"))->setText(QStringLiteral("12,5"));
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetSalvage"))->setText(QStringLiteral("abc"));
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetLife"))->setText(QStringLiteral("12"));
        // Letters as salvage value are refused, not saved as 0; an empty one is 0.
        save->click();
        QCOMPARE(_ui.snacks, (QStringList{fixedAssetFillMessage(), fixedAssetFillMessage()}));
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetSalvage"))->clear();

        dialog->findChild<QPushButton *>(QStringLiteral("fixedAssetAcquisitionDate"))->click();
        // Berlin clocks go forward on this day. Its midnight is 23:00 UTC on 28 March, so a
        // conversion to UTC would send the wrong day.
        pickDay(*page, QDate(2026, 3, 29));
        // The start picker opens on the acquisition day while no start is set.
        dialog->findChild<QPushButton *>(QStringLiteral("fixedAssetStartDate"))->click();
        auto *picker = openDialog<DatePickerDialog>(*page, "datePickerDialog");
        // The picker is left open here; pickDay() below finds the same one and confirms it.
        QCOMPARE(picker->selectedDate(), QDate(2026, 3, 29));
        pickDay(*page, QDate(2026, 4, 1));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("fixedAssetStartDate"))->text(),
                 QStringLiteral("2026-04-01"));

        // Saving sends the create request and then loads the list again, so both replies have to
        // be ready before the click.
        backend().on("POST", "/api/accounting/fixed-assets/create", reply(200, Json::object()));
        backend().on("GET", kAssetList, reply(200, assetList({kVan})));
        save->click();
        QTRY_VERIFY(!page->window()->findChild<FixedAssetDialog *>());
        QTRY_VERIFY(!page->state().busy());
        const QList<RecordedRequest> sent = changesSent();
        // Just one request, so neither of the two refused saves had sent anything.
        QCOMPARE(sent.size(), qsizetype(1));
        // Days at local midnight without a zone, so the day stands under any zone (here Berlin summer time).
        QCOMPARE(sent.first().json().dump(),
                 std::string(R"({"company_id":"c1","fixed_asset":{"asset_no":"AV-009","name":"Press",)"
                             R"("acquisition_date":"2026-03-29T00:00:00.000","acquisition_cost":12.5,)"
                             R"("salvage_value":0.0,"useful_life_months":12,"depreciation_method":"straight_line",)"
                             R"("depreciation_start_date":"2026-04-01T00:00:00.000","active":true}})"));
    }

    void untouchedEditKeepsStoredValuesAndTheDisposal()
    {
        auto page = shownPage(assetList({kVan}));
        backend().takeRequests();
        clickAction(*page, 0, FixedAssetsTableDelegate::Hit::edit);
        auto *dialog = openDialog<FixedAssetDialog>(*page, "fixedAssetDialog");
        // The box shows the cost rounded to 1234.57, yet the request below must carry 1234.567: an
        // untouched field sends the stored value, not its text.
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetCost"))->text(), QStringLiteral("1234.57"));
        backend().on("PUT", "/api/accounting/fixed-assets/update", reply(200, Json::object()));
        backend().on("GET", kAssetList, reply(200, assetList({kVan})));
        dialog->findChild<QPushButton *>(QStringLiteral("fixedAssetDialogSave"))->click();
        // Both conditions are needed. Right after the click the page may not be busy yet, but the
        // dialog is still there and keeps the wait from ending early.
        QTRY_VERIFY(!page->state().busy() && !page->window()->findChild<FixedAssetDialog *>());
        const Json body = changesSent().value(0).json();
        QCOMPARE(body["fixed_asset_id"], Json("fa-1"));
        QCOMPARE(body["fixed_asset"]["acquisition_cost"].get<double>(), 1234.567);
        // Only the day of the stored time is kept; 23:30 UTC becomes midnight of the same date,
        // without a zone.
        QCOMPARE(body["fixed_asset"]["acquisition_date"], Json("2024-01-31T00:00:00.000"));
        QCOMPARE(body["fixed_asset"]["depreciation_method"], Json("straight_line"));
        // Checks only that the key is sent along, not its value. The dialog was not asked about
        // the disposal, so the day has to come from the stored asset.
        QVERIFY(body["fixed_asset"].contains("disposed_at"));
    }

    void dialogOpensBeforeTheCompanyCheck()
    {
        auto page = shownPage(assetList({kVan}));
        // Cleared only after the page has loaded, because the removal further down needs row 0 to
        // exist.
        _fixture->session().setSelectedCompany(std::nullopt);
        backend().takeRequests();
        page->findChild<QPushButton *>(QStringLiteral("fixedAssetsNewButton"))->click();
        auto *dialog = openDialog<FixedAssetDialog>(*page, "fixedAssetDialog");
        QVERIFY(dialog);
        QVERIFY(dialog->width() >= FixedAssetDialog::kWidth);
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetNo"))->setText(QStringLiteral("A1"));
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetName"))->setText(QStringLiteral("Press"));
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetCost"))->setText(QStringLiteral("100"));
        dialog->findChild<QLineEdit *>(QStringLiteral("fixedAssetLife"))->setText(QStringLiteral("10"));
        dialog->findChild<QPushButton *>(QStringLiteral("fixedAssetDialogSave"))->click();
        // The dialog closes on valid input although nothing can be sent for it.
        QTRY_VERIFY(!page->window()->findChild<FixedAssetDialog *>());
        // The question is asked too; with no company nothing is sent either way.
        _ui.confirmAnswers.push_back(true);
        // Calls the removal directly and runs the event loop until its task ends. The answer has
        // to be queued before, as the question comes up during this call.
        QVERIFY(QCoro::waitFor(finished(page->remove(0))));
        QCOMPARE(_ui.confirmations.size(), qsizetype(1));
        // Lets any call still running end first, so that a request sent late would show up in the
        // check below.
        QTRY_COMPARE(callsUnderWay(), 0);
        QVERIFY(changesSent().isEmpty());
    }

    void disposalIsAskedWithADatePickerOnToday()
    {
        auto page = shownPage(assetList({kVan}));
        backend().takeRequests();
        // Cancelled: nothing is sent.
        clickAction(*page, 0, FixedAssetsTableDelegate::Hit::dispose);
        auto *picker = openDialog<DatePickerDialog>(*page, "datePickerDialog");
        // The picker opens on 1 March and not on 15 February, the disposal day the van already
        // has.
        QCOMPARE(picker->selectedDate(), QDate(2026, 3, 1));
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
        picker->findChild<QPushButton *>(QStringLiteral("datePickerCancel"))->click();
        // The old picker must be gone before the next click, or openDialog() could return the
        // cancelled one.
        QTRY_VERIFY(!page->window()->findChild<DatePickerDialog *>(QStringLiteral("datePickerDialog")));
        QVERIFY(changesSent().isEmpty());

        backend().on("POST", "/api/accounting/fixed-assets/dispose", reply(200, Json::object()));
        backend().on("GET", kAssetList, reply(200, assetList({kVan})));
        clickAction(*page, 0, FixedAssetsTableDelegate::Hit::dispose);
        pickDay(*page, QDate(2026, 3, 31));
        QTRY_VERIFY(!page->state().busy());
        // The request names the asset by id and carries the day as local midnight without a zone,
        // nothing else of the asset.
        QCOMPARE(changesSent().value(0).json().dump(),
                 std::string(R"({"company_id":"c1","fixed_asset_id":"fa-1","disposed_at":"2026-03-31T00:00:00.000"})"));
    }

    void deleteAsksWithNumberAndName()
    {
        auto page = shownPage(assetList({kVan}));
        backend().takeRequests();
        clickAction(*page, 0, FixedAssetsTableDelegate::Hit::remove);
        // The fake UI records a question as title, text and button label joined by "|". No answer
        // was queued, and the check below shows that nothing is deleted then.
        QTRY_COMPARE(_ui.confirmations,
                     QStringList{QStringLiteral("Delete fixed asset?|Delete \"AV-001 – Van\"?|Delete")});
        QTRY_COMPARE(callsUnderWay(), 0);
        QVERIFY(changesSent().isEmpty());
    }

    void heldCheckBoxReplyChangesNothingAfterANewerOne()
    {
        auto page = shownPage(assetList({kVan}));
        auto *box = page->findChild<QCheckBox *>(QStringLiteral("fixedAssetsIncludeInactive"));
        // The held reply has two rows and the newer one has one, so the row count alone tells
        // which of them was applied.
        ReplyHandle held = backend().on("GET", kAssetList, reply(200, assetList({kVan, kLathe})).held());
        backend().on("GET", kAssetList, reply(200, assetList({kLathe})));
        box->click();
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(box->isEnabled());
        // During a load the box stays usable so that it can be switched back, but New is blocked.
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("fixedAssetsNewButton"))->isEnabled());
        box->click();
        // The page is idle again while the first call is still held: only the latest load counts.
        QTRY_VERIFY(!page->state().busy());
        QCOMPARE(page->table()->model()->rowCount(), 1);
        QCOMPARE(page->table()->model()->index(0, 0).data().toString(), QStringLiteral("AV-002"));
        held.release();
        // The late reply must have arrived before the rows are checked again, otherwise the test
        // would prove nothing.
        QTRY_COMPARE(callsUnderWay(), 0);
        QCOMPARE(page->table()->model()->rowCount(), 1);
        QVERIFY(!page->state().busy());
        QVERIFY(!box->isChecked());
        // Two clicks leave the box unchecked, and the last request matches that state.
        QCOMPARE(backend().requests().last().query(), QByteArray("company_id=c1&include_inactive=false&limit=500"));
    }

    void failedLoadKeepsTheRowsUnderTheError()
    {
        auto page = shownPage(assetList({kVan}));
        // Replaces the reply only after the first load, so there are rows that the failure could
        // wipe out.
        backend().on("GET", kAssetList, replyRaw(503, "busy"));
        page->findChild<QPushButton *>(QStringLiteral("fixedAssetsRefreshButton"))->click();
        auto *error = page->findChild<QLabel *>(QStringLiteral("fixedAssetsError"));
        QTRY_VERIFY(error->isVisible());
        // The message is made of the status code and the raw body of the reply.
        QCOMPARE(error->text(), QStringLiteral("Exception: HTTP 503: busy"));
        QCOMPARE(page->table()->model()->rowCount(), 1);
    }
};

} // namespace tst_fixed_assets_page

// As the class is defined in this .cpp file, the moc output has to be included after it; the macro
// supplies main() with a QApplication.
QTEST_MAIN(tst_fixed_assets_page::TestFixedAssetsPage)
#include "tst_fixed_assets_page.moc"
