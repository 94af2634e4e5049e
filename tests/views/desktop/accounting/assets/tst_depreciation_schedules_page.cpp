/*
 * Runs the depreciation schedules page against a fake backend and reads the outcome back from its
 * widgets, which are found by object name. In each test the list reply is registered first, then
 * the page is built and loads itself, and the test waits with a QTRY macro until the rows are
 * there. Replies for a later load are registered just before the click that starts it. The cases
 * are the drawn rows and total, a late reply, a failed load and amounts too large for two
 * decimals.
 */
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/assets/depreciation_schedule_state.h"
#include "views/desktop/accounting/assets/desktop_depreciation_schedules_content.h"

#include "toolkit/date_picker_dialog.h"

#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

namespace tst_depreciation_schedules_page {

using namespace palvero;
using namespace palvero::test;

namespace {

const QByteArray kScheduleList = "/api/accounting/depreciation-schedules/list";

// The inner brace pair makes one object and the pair around it a list holding that object; with
// one level fewer, "rows" would be an object and not a list. The number serves as the name too.
Json oneRow(const char *assetNo, double amount)
{
    return {{"rows", {{{"asset_no", assetNo}, {"asset_name", assetNo}, {"amount", amount}}}}};
}

// Searches all descendants, so it also finds a dialog opened under the page, or a button inside
// that dialog. The result is null when either the name or the type does not match, so the object
// names are part of what these tests rely on.
template <typename T>
T *named(QWidget &page, const char *name)
{
    return page.findChild<T *>(QString::fromLatin1(name));
}

} // namespace

// QtTest runs each private slot as one test. The fixture is declared before the page in each of
// them, so the page is destroyed first and the fixture whose context it was built with outlives
// it.
class TestDepreciationSchedulesPage final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheMonthsRowsAndTotal()
    {
        InvoiceFixture fixture;
        // Has to be registered before the page is built, because the page starts its first load
        // without a click. The second row leaves out its period.
        fixture.backend().on("GET", kScheduleList,
                             reply(200, {{"rows",
                                          {{{"asset_no", "AV-1"},
                                            {"asset_name", "Van"},
                                            {"period_start", "2026-03-01"},
                                            {"period_end", "2026-03-31"},
                                            {"amount", 166.67},
                                            {"expense_account_no", "4830"}},
                                           {{"asset_no", "AV-2"}, {"asset_name", "CNC"}, {"amount", 333.33}}}}}));
        DesktopDepreciationSchedulesContent page(*fixture.engine.context, true);
        page.resize(900, 500);
        page.show();
        auto *table = page.findChild<QTableView *>(QStringLiteral("depreciationSchedulesTable"));
        QVERIFY(table);
        QTRY_COMPARE(table->model()->rowCount(), 2);
        // No month was picked: the page starts on March 2026 by itself. The total below is 166.67
        // + 333.33 = 500.00.
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("depreciationSchedulesMonth"))->text(),
                 QStringLiteral("Month: 2026-03"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("depreciationSchedulesTotal"))->text(),
                 QStringLiteral("Total: 500.00"));
        const QAbstractItemModel &model = *table->model();
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("2026-03-01 – 2026-03-31"));
        QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("4830"));
        // Without period days in the reply, both ends of the range are drawn as 1970-01-01 and not
        // as a dash.
        QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("1970-01-01 – 1970-01-01"));
        QCOMPARE(model.index(1, 5).data().toString(), QStringLiteral("—"));
        for (const auto &[name, text] :
             {std::pair{"depreciationSchedulesPickButton", "Pick"},
              std::pair{"depreciationSchedulesRefreshButton", "Refresh"}}) {
            auto *button = named<QPushButton>(page, name);
            QCOMPARE(button->text(), QString::fromLatin1(text));
            QVERIFY(!button->icon().isNull());
        }

        // The check box stays usable while a load runs; a failure shows in red and keeps the rows.
        fixture.backend().on("GET", kScheduleList, replyRaw(500, "down"));
        page.findChild<QPushButton *>(QStringLiteral("depreciationSchedulesRefreshButton"))->click();
        QTRY_VERIFY(page.findChild<QLabel *>(QStringLiteral("depreciationSchedulesError"))->isVisible());
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("depreciationSchedulesError"))->text(),
                 QStringLiteral("Exception: HTTP 500: down"));
        QCOMPARE(table->model()->rowCount(), 2);
        QVERIFY(page.findChild<QCheckBox *>(QStringLiteral("depreciationSchedulesIncludeInactive"))->isEnabled());
    }

    void heldCheckBoxReplyChangesNothingAfterANewerOne()
    {
        InvoiceFixture fixture;
        fixture.backend().on("GET", kScheduleList, reply(200, oneRow("FIRST", 10)));
        DesktopDepreciationSchedulesContent page(*fixture.engine.context, true);
        page.show();
        auto *table = named<QTableView>(page, "depreciationSchedulesTable");
        QTRY_COMPARE(table->model()->rowCount(), 1);
        // The two replies are used in the order of registration: the first click gets the held
        // STALE one, the second click gets NEW.
        ReplyHandle held = fixture.backend().on("GET", kScheduleList, reply(200, oneRow("STALE", 1)).held());
        fixture.backend().on("GET", kScheduleList, reply(200, oneRow("NEW", 2)));
        auto *box = named<QCheckBox>(page, "depreciationSchedulesIncludeInactive");
        box->click();
        // The second click must wait until the first request has reached the backend; otherwise
        // there would be no older load to overtake.
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(box->isEnabled());
        QVERIFY(!named<QPushButton>(page, "depreciationSchedulesPickButton")->isEnabled());
        box->click();
        QTRY_COMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("NEW"));
        // The newer load alone decides when the buttons come back; the older call is still held at
        // this point.
        QVERIFY(named<QPushButton>(page, "depreciationSchedulesRefreshButton")->isEnabled());
        held.release();
        // Waits until the released reply has been taken in. Without this the checks below could
        // pass simply because STALE had not arrived yet.
        QTRY_COMPARE(fixture.engine.context->api().callsUnderWay(), 0);
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("NEW"));
        // STALE would have made this 1.00.
        QCOMPARE(named<QLabel>(page, "depreciationSchedulesTotal")->text(), QStringLiteral("Total: 2.00"));
        QVERIFY(named<QPushButton>(page, "depreciationSchedulesRefreshButton")->isEnabled());
    }

    void failedLoadOfAPickedMonthKeepsTheOldRows()
    {
        InvoiceFixture fixture;
        fixture.backend().on("GET", kScheduleList, reply(200, oneRow("FA-1", 166.67)));
        DesktopDepreciationSchedulesContent page(*fixture.engine.context, true);
        page.show();
        auto *table = named<QTableView>(page, "depreciationSchedulesTable");
        QTRY_COMPARE(table->model()->rowCount(), 1);

        fixture.backend().on("GET", kScheduleList, replyRaw(500, "down"));
        named<QPushButton>(page, "depreciationSchedulesPickButton")->click();
        DatePickerDialog *picker = nullptr;
        // The assignment sits inside the condition, so each retry searches again and the pointer
        // is set once the dialog exists and is shown.
        QTRY_VERIFY((picker = named<DatePickerDialog>(page, "datePickerDialog")) && picker->isVisible());
        QCOMPARE(picker->selectedDate(), QDate(2026, 3, 1));
        // Any day stands for its month: 17 May becomes the range 2026-05-01 to 2026-05-31 in the
        // request below.
        picker->calendar()->setSelectedDate(QDate(2026, 5, 17));
        named<QPushButton>(*picker, "datePickerConfirm")->click();
        auto *error = named<QLabel>(page, "depreciationSchedulesError");
        QTRY_VERIFY(error->isVisible());
        // The month label follows the pick even though its load failed, while the rows and the
        // total further down are still those of the first load.
        QCOMPARE(named<QLabel>(page, "depreciationSchedulesMonth")->text(), QStringLiteral("Month: 2026-05"));
        QCOMPARE(fixture.requestsTo("accounting/depreciation-schedules/list").last().query(),
                 QByteArray("company_id=c1&from_date=2026-05-01&to_date=2026-05-31&include_inactive=false"));
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("FA-1"));
        QCOMPARE(named<QLabel>(page, "depreciationSchedulesTotal")->text(), QStringLiteral("Total: 166.67"));
    }

    void amountsBeyondMoneyAreDrawnAndTheLoadEnds()
    {
        InvoiceFixture fixture;
        // The first two amounts are far beyond what two decimals can usefully show, the third is
        // an ordinary one. One load carries all three, so an odd amount must not stop the rows
        // after it.
        fixture.backend().on("GET", kScheduleList,
                             reply(200, {{"rows",
                                          {{{"asset_no", "BIG"}, {"amount", 1e38}},
                                           {{"asset_no", "HUGE"}, {"amount", 3e300}},
                                           {{"asset_no", "SMALL"}, {"amount", 12.5}}}}}));
        DesktopDepreciationSchedulesContent page(*fixture.engine.context, true);
        page.show();
        auto *table = named<QTableView>(page, "depreciationSchedulesTable");
        QTRY_COMPARE(table->model()->rowCount(), 3);
        // Rows alone do not prove that the load ended; the buttons checked next are usable only
        // once the state is no longer busy.
        QTRY_VERIFY(!page.state().busy());
        QVERIFY(named<QPushButton>(page, "depreciationSchedulesPickButton")->isEnabled());
        QVERIFY(named<QPushButton>(page, "depreciationSchedulesRefreshButton")->isEnabled());
        QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("1e+38"));
        QCOMPARE(table->model()->index(1, 3).data().toString(), QStringLiteral("3e+300"));
        QCOMPARE(table->model()->index(2, 3).data().toString(), QStringLiteral("12.50"));
        // Beside 3e300 the other two amounts are far below the precision of a double, so the sum
        // reads the same as the largest amount.
        QCOMPARE(named<QLabel>(page, "depreciationSchedulesTotal")->text(), QStringLiteral("Total: 3e+300"));
    }
};

} // namespace tst_depreciation_schedules_page

// Supplies main() with a QApplication, which widgets need. The class has Q_OBJECT and lives in a
// .cpp file, so its moc output is included below it.
QTEST_MAIN(tst_depreciation_schedules_page::TestDepreciationSchedulesPage)
#include "tst_depreciation_schedules_page.moc"
