#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/assets/depreciation_schedule_state.h"
#include "views/desktop/accounting/assets/desktop_depreciation_schedules_content.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

using namespace palvero;
using namespace palvero::test;

namespace {

const QByteArray kScheduleList = "/api/accounting/depreciation-schedules/list";

} // namespace

class TestDepreciationSchedulesPage final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheMonthsRowsAndTotal()
    {
        InvoiceFixture fixture;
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
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("depreciationSchedulesMonth"))->text(),
                 QStringLiteral("Month: 2026-03"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("depreciationSchedulesTotal"))->text(),
                 QStringLiteral("Total: 500.00"));
        const QAbstractItemModel &model = *table->model();
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("2026-03-01 – 2026-03-31"));
        QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("4830"));
        QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("1970-01-01 – 1970-01-01"));
        QCOMPARE(model.index(1, 5).data().toString(), QStringLiteral("—"));

        // The check box stays usable while a load runs; a failure shows in red and keeps the rows.
        fixture.backend().on("GET", kScheduleList, replyRaw(500, "down"));
        page.findChild<QPushButton *>(QStringLiteral("depreciationSchedulesRefreshButton"))->click();
        QTRY_VERIFY(page.findChild<QLabel *>(QStringLiteral("depreciationSchedulesError"))->isVisible());
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("depreciationSchedulesError"))->text(),
                 QStringLiteral("Exception: HTTP 500: down"));
        QCOMPARE(table->model()->rowCount(), 2);
        QVERIFY(page.findChild<QCheckBox *>(QStringLiteral("depreciationSchedulesIncludeInactive"))->isEnabled());
    }
};

QTEST_MAIN(TestDepreciationSchedulesPage)
#include "tst_depreciation_schedules_page.moc"
