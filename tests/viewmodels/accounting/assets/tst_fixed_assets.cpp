/*
 * Covers fixed assets from the typed form to the loaded rows: the monthly depreciation figure, the
 * date and number rules of the form, the requests sent for assets, and the monthly depreciation
 * schedule. A form starts from an asset or from nothing, and buildFixedAsset turns it into an
 * asset or a message. The list and schedule states talk to a FakeBackend, whose replies are
 * registered before the action that needs them and, for one path, are used in the order given. An
 * InvoiceFixture holds the session, engine and backend.
 */
#include "api/api.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/assets/depreciation_schedule_state.h"
#include "viewmodels/accounting/assets/fixed_asset_rules.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/ledger/ledger_money.h"

#include <QtCore/QUrlQuery>

namespace tst_fixed_assets {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingFixedAsset;
using mervane_shared::Timestamp;

namespace {

// An asset with awkward values: the id needs percent-encoding in a query, the UTC acquisition time
// falls on the next day in Berlin, and both amounts have three decimals, one more than money is
// shown with.
AccountingFixedAsset listedVan()
{
    AccountingFixedAsset van;
    van.id = QStringLiteral("fa 1/x");
    van.companyId = QStringLiteral("c1");
    van.assetNo = QStringLiteral("FA-001");
    van.name = QStringLiteral("Van");
    van.acquisitionDate = Timestamp::fromUtc(QDate(2024, 1, 31), QTime(23, 30));
    van.acquisitionCost = 1234.567;
    van.salvageValue = 0.125;
    van.usefulLifeMonths = 60;
    van.depreciationMethod = QStringLiteral("declining_balance");
    van.expenseAccountNo = QStringLiteral("4830");
    van.disposedAt = Timestamp::fromLocal(QDate(2025, 6, 30));
    return van;
}

// Gives the keys in the order the object iterates them, so a test can check both what is sent and
// in which order.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

// The asset number serves as the name too. Other fields, such as the period start, are left out,
// so the defaults used in parsing show up in the tests.
Json scheduleRows(const std::vector<std::pair<const char *, double>> &rows)
{
    Json list = Json::array();
    for (const auto &[no, amount] : rows)
        list.push_back({{"asset_no", no}, {"asset_name", no}, {"amount", amount}});
    return Json{{"rows", list}};
}

// Keeps the order of the rows and any duplicates.
QStringList assetNosOf(const DepreciationScheduleState &state)
{
    QStringList nos;
    for (const auto &row : state.rows())
        nos.append(row.assetNo);
    return nos;
}

} // namespace

class TestFixedAssets final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    FakeBackend &backend() { return _fixture->backend(); }
    // Passes 17 March 2026 as the current day instead of reading the clock, so the schedule opens
    // on March 2026 whenever the test runs.
    std::unique_ptr<DepreciationScheduleState> schedule()
    {
        return std::make_unique<DepreciationScheduleState>(_fixture->session(), _fixture->engine.context->api(),
                                                           _fixture->engine.context->log(), QDate(2026, 3, 17));
    }
    // A QVERIFY that fails here returns from run alone: the test is marked failed, but its next
    // lines still execute.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // If no schedule request was sent, the query is empty and its items read as empty strings.
    QUrlQuery lastScheduleQuery()
    {
        const auto sent = _fixture->requestsTo("accounting/depreciation-schedules/list");
        return sent.isEmpty() ? QUrlQuery() : QUrlQuery(QString::fromUtf8(sent.last().query()));
    }

private Q_SLOTS:
    // Runs before each data row as well, so requests and queued replies do not leak from one row
    // into the next.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    void monthlyAmount_data()
    {
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("salvage");
        QTest::addColumn<int>("months");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12000 over 36") << 12000.0 << 0.0 << 36 << "333.33";
        QTest::newRow("salvage 2000 over 60") << 12000.0 << 2000.0 << 60 << "166.67";
        // A life of zero or less gives 0.00 instead of a division.
        QTest::newRow("no life") << 12000.0 << 0.0 << 0 << "0.00";
        QTest::newRow("negative life") << 12000.0 << 0.0 << -3 << "0.00";
        // The figure is not held at zero: (1000 - 1300) / 12 is -25.00.
        QTest::newRow("salvage above cost") << 1000.0 << 1300.0 << 12 << "-25.00";
        // 0.05 / 2 is 0.025 and shows as 0.03. The next row mirrors it to -0.03, so half cents
        // move away from zero on both sides.
        QTest::newRow("half cent away from zero") << 0.05 << 0.0 << 2 << "0.03";
        QTest::newRow("negative half cent away from zero") << 0.0 << 0.05 << 2 << "-0.03";
        QTest::newRow("tenths exact") << 0.3 << 0.1 << 1 << "0.20";
        // Beyond exact money the figure still shows, as the report pages write it.
        QTest::newRow("beyond money") << 4e40 << 0.0 << 4 << "1e+40";
        // A missing life decides before the size of the amount does, so even 1e40 gives 0.00.
        QTest::newRow("beyond money, no life") << 1e40 << 0.0 << 0 << "0.00";
    }
    void monthlyAmount()
    {
        QFETCH(double, cost);
        QFETCH(double, salvage);
        QFETCH(int, months);
        QFETCH(QString, shown);
        QCOMPARE(monthlyDepreciationText(cost, salvage, months), shown);
    }

    void dateOnlyCountsTheZoneAsSent()
    {
        // 23:30 UTC on 31 January is already 1 February in Berlin: a zoned value keeps its UTC day.
        QCOMPARE(assetDateOnly(Timestamp::fromUtc(QDate(2024, 1, 31), QTime(23, 30))), QStringLiteral("2024-01-31"));
        // A local value keeps the day it was made with. Half an hour after midnight, a shift to
        // UTC would fall back to 31 January in a zone ahead of UTC.
        QCOMPARE(assetDateOnly(Timestamp::fromLocal(QDate(2024, 2, 1), QTime(0, 30))), QStringLiteral("2024-02-01"));
        // The year is padded to four digits, as an ISO date needs.
        QCOMPARE(assetDateOnly(Timestamp::fromLocal(QDate(987, 3, 4))), QStringLiteral("0987-03-04"));
        QCOMPARE(assetDateOnlyOrDash(std::nullopt), QStringLiteral("—"));
    }

    void formChecks_data()
    {
        QTest::addColumn<QString>("assetNo");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("salvage");
        QTest::addColumn<QString>("life");
        QTest::addColumn<QString>("result"); // the message, or "cost/salvage" saved
        // The refusals below share one message, so it is the row name that tells which field is at
        // fault.
        const QString fill = fixedAssetFillMessage();
        // A comma is read as the decimal mark, and an empty salvage value counts as 0.
        QTest::newRow("comma decimal") << "A1" << "12,5" << "" << "12" << "12.5/0";
        // Blanks around a number are ignored.
        QTest::newRow("salvage typed") << "A1" << " 100 " << "2,5" << "12" << "100/2.5";
        QTest::newRow("negative cost accepted") << "A1" << "-10" << "" << "12" << "-10/0";
        // The server takes a life of at most 1200 months.
        QTest::newRow("life 1200") << "A1" << "100" << "" << "1200" << "100/0";
        QTest::newRow("life beyond 1200") << "A1" << "100" << "" << "1201" << fill;
        // Amounts must be plain decimals. An exponent, grouping, inf and nan are refused, here and
        // in the rows below, although a general number parser may accept some of them.
        QTest::newRow("exponent cost") << "A1" << "1e3" << "" << "12" << fill;
        QTest::newRow("blank number") << " " << "100" << "" << "12" << fill;
        QTest::newRow("empty cost") << "A1" << "" << "" << "12" << fill;
        QTest::newRow("grouped cost") << "A1" << "1.234,50" << "" << "12" << fill;
        QTest::newRow("infinite cost") << "A1" << "inf" << "" << "12" << fill;
        QTest::newRow("life zero") << "A1" << "100" << "" << "0" << fill;
        QTest::newRow("life negative") << "A1" << "100" << "" << "-3" << fill;
        QTest::newRow("life fraction") << "A1" << "100" << "" << "12.5" << fill;
        QTest::newRow("life empty") << "A1" << "100" << "" << "" << fill;
        // A salvage value that does not read is refused, never saved as 0.
        QTest::newRow("salvage letters") << "A1" << "100" << "abc" << "12" << fill;
        QTest::newRow("salvage nan") << "A1" << "100" << "nan" << "12" << fill;
    }
    void formChecks()
    {
        QFETCH(QString, assetNo);
        QFETCH(QString, cost);
        QFETCH(QString, salvage);
        QFETCH(QString, life);
        QFETCH(QString, result);
        // The name is fixed and the date comes from the given day, so a refusal is due to the
        // values of the row.
        FixedAssetForm form = fixedAssetFormFor(std::nullopt, QDate(2026, 3, 1));
        form.assetNo = assetNo;
        form.name = QStringLiteral("Lathe");
        form.acquisitionCost = cost;
        form.salvageValue = salvage;
        form.usefulLifeMonths = life;
        const auto built = buildFixedAsset(form, std::nullopt);
        // The result is a variant: a string is the refusal, otherwise it holds the built asset.
        if (const auto *message = std::get_if<QString>(&built)) {
            QCOMPARE(*message, result);
            return;
        }
        const auto &asset = std::get<AccountingFixedAsset>(built);
        // arg prints a double with at most six significant digits and no trailing zeros, so 12.5
        // and 0 give "12.5/0".
        QCOMPARE(QStringLiteral("%1/%2").arg(asset.acquisitionCost).arg(asset.salvageValue), result);
    }

    void newAssetSendsOnlyItsSetKeys()
    {
        FixedAssetForm form = fixedAssetFormFor(std::nullopt, QDate(2026, 3, 1));
        form.assetNo = QStringLiteral(" A1 ");
        form.name = QStringLiteral("Lathe");
        form.acquisitionCost = QStringLiteral("100");
        form.usefulLifeMonths = QStringLiteral("12");
        // Blank text counts as not set, so description is missing from the keys below.
        form.description = QStringLiteral("  ");
        // std::get throws if the form was refused, so a message cannot pass for an asset.
        const Json json = std::get<AccountingFixedAsset>(buildFixedAsset(form, std::nullopt)).toJson();
        QCOMPARE(keysOf(json),
                 QStringList({"asset_no", "name", "acquisition_date", "acquisition_cost", "salvage_value",
                              "useful_life_months", "depreciation_method", "active"}));
        // The asset number was typed with blanks around it and is sent trimmed.
        QCOMPARE(json["asset_no"], Json("A1"));
        // Local midnight without a zone, so the backend stores the picked day under any TZ.
        QCOMPARE(json["acquisition_date"], Json("2026-03-01T00:00:00.000"));
    }

    void editedAssetKeepsUntouchedValuesAndItsIdentity()
    {
        const AccountingFixedAsset van = listedVan();
        FixedAssetForm form = fixedAssetFormFor(van, QDate(2026, 3, 1));
        // The form shows the cost rounded to two decimals, while the asset holds 1234.567.
        QCOMPARE(form.acquisitionCost, QStringLiteral("1234.57"));
        // The form takes the day from the UTC value as sent, so 23:30 on 31 January does not turn
        // into 1 February.
        QCOMPARE(form.acquisitionDate, QDate(2024, 1, 31));
        form.expenseAccount.clear();
        form.depreciationStartDate = QDate(2024, 2, 1);
        const Json json = std::get<AccountingFixedAsset>(buildFixedAsset(form, van)).toJson();
        // The cost text is still the one the form was filled with, so the exact old figure is
        // kept. Parsing the shown 1234.57 would alter the stored amount during an unrelated edit.
        QCOMPARE(json["acquisition_cost"].get<double>(), 1234.567);
        QCOMPARE(json["salvage_value"].get<double>(), 0.125);
        // The listed asset has declining_balance, but the saved one carries straight_line although
        // the test leaves the method alone.
        QCOMPARE(json["depreciation_method"], Json("straight_line"));
        QCOMPARE(json["depreciation_start_date"], Json("2024-02-01T00:00:00.000"));
        QCOMPARE(json["id"], Json("fa 1/x"));
        // Clearing a field removes its key from what is sent. disposed_at, which the test does not
        // touch, is carried over from the old asset.
        QVERIFY(!json.contains("expense_account_no"));
        QVERIFY(json.contains("disposed_at"));

        // 1234.50 differs from the shown 1234.57, so now the typed number counts. The salvage text
        // is untouched and keeps its exact 0.125.
        form.acquisitionCost = QStringLiteral("1234.50");
        const auto retyped = std::get<AccountingFixedAsset>(buildFixedAsset(form, van));
        QCOMPARE(retyped.acquisitionCost, 1234.5);
        QCOMPARE(retyped.salvageValue, 0.125);
    }

    void assetRequestsEncodeIdsAndAskForAtMost500()
    {
        LedgerListParams params;
        params.endpoints = fixedAssetsEndpoints();
        params.setActive = false;
        LedgerListState list(_fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->log(),
                             params);
        const Json van = listedVan().toJson();
        backend().on("GET", "/api/accounting/fixed-assets/list", reply(200, Json{{"fixed_assets", {van}}}));
        run(list.reload());
        QCOMPARE(_fixture->requestsTo("accounting/fixed-assets/list").last().query(),
                 QByteArray("company_id=c1&include_inactive=false&limit=500"));

        backend().on("POST", "/api/accounting/fixed-assets/dispose", reply(200, Json::object()));
        // A step that succeeds loads the list again, so another list reply is queued before it
        // starts.
        backend().on("GET", "/api/accounting/fixed-assets/list", reply(200, Json{{"fixed_assets", {van}}}));
        run(list.recordStep(list.records().first(), QStringLiteral("dispose"), fixedAssetDisposal(QDate(2026, 3, 1))));
        // In a JSON body the id goes out unchanged, with its blank and slash.
        QCOMPARE(_fixture->requestsTo("accounting/fixed-assets/dispose").last().json().dump(),
                 std::string(R"({"company_id":"c1","fixed_asset_id":"fa 1/x","disposed_at":"2026-03-01T00:00:00.000"})"));
        QVERIFY(!list.busy());

        backend().on("DELETE", "/api/accounting/fixed-assets/delete", reply(200, Json::object()));
        backend().on("GET", "/api/accounting/fixed-assets/list", reply(200, Json{{"fixed_assets", Json::array()}}));
        FakeAccountingUi ui;
        // Answers the question that remove asks through the UI before it sends the delete.
        ui.confirmAnswers.push_back(true);
        run(list.remove(list.records().first(), ui, QStringLiteral("Delete fixed asset?"), QStringLiteral("Delete?")));
        // In a query the blank becomes %20 and the slash %2F, so the id arrives as one value.
        QCOMPARE(_fixture->requestsTo("accounting/fixed-assets/delete").last().query(),
                 QByteArray("company_id=c1&fixed_asset_id=fa%201%2Fx"));
    }

    void monthBounds_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("label");
        // The end of the month follows the calendar: the 29th in a leap February, the 28th in the
        // next row.
        QTest::newRow("leap February") << QDate(2024, 2, 14) << "2024-02-01" << "2024-02-29" << "Month: 2024-02";
        QTest::newRow("February") << QDate(2025, 2, 28) << "2025-02-01" << "2025-02-28" << "Month: 2025-02";
        QTest::newRow("December") << QDate(2025, 12, 31) << "2025-12-01" << "2025-12-31" << "Month: 2025-12";
        // The dates sent pad the year to four digits, but the label does not.
        QTest::newRow("unpadded year") << QDate(987, 3, 17) << "0987-03-01" << "0987-03-31" << "Month: 987-03";
    }
    void monthBounds()
    {
        QFETCH(QDate, day);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, label);
        // Takes the part after the question mark, since QUrlQuery expects a bare query and not a
        // path.
        const QUrlQuery query(scheduleListPath(QStringLiteral("c1"), day, false).section(QLatin1Char('?'), 1));
        QCOMPARE(query.queryItemValue(QStringLiteral("from_date")), from);
        QCOMPARE(query.queryItemValue(QStringLiteral("to_date")), to);
        QCOMPARE(scheduleMonthLabel(firstOfMonth(day)), label);
    }

    void scheduleRequestAndTotal()
    {
        auto state = schedule();
        backend().on("GET", "/api/accounting/depreciation-schedules/list",
                     reply(200, scheduleRows({{"FA-1", 166.67}, {"FA-2", 333.33}})));
        run(state->reload());
        QCOMPARE(_fixture->requestsTo("accounting/depreciation-schedules/list").last().query(),
                 QByteArray("company_id=c1&from_date=2026-03-01&to_date=2026-03-31&include_inactive=false"));
        // 166.67 + 333.33 gives exactly 500.00 as money text.
        QCOMPARE(moneyText(scheduleTotal(state->rows())), QStringLiteral("500.00"));
        // The rows came without a period start, and such a row falls back to 1 January 1970
        // instead of failing the load.
        QCOMPARE(state->rows().first().periodStart.date(), QDate(1970, 1, 1));

        // A bare array in place of an object with rows is read as an empty schedule. It replaces
        // the two earlier rows and sets no error.
        backend().on("GET", "/api/accounting/depreciation-schedules/list", reply(200, Json::array()));
        // Changing the check box starts a load by itself, so the test waits for that one and does
        // not call reload.
        state->setIncludeInactive(true);
        QTRY_VERIFY(!state->busy());
        QCOMPARE(lastScheduleQuery().queryItemValue(QStringLiteral("include_inactive")), QStringLiteral("true"));
        QVERIFY(state->rows().isEmpty());
        QVERIFY(!state->error());
    }

    void heldCheckBoxReplyChangesNothingAfterANewerOne()
    {
        auto state = schedule();
        // The first request is held until release while the second is answered at once, so the
        // replies arrive in the reverse order of the requests.
        ReplyHandle held = backend().on("GET", "/api/accounting/depreciation-schedules/list",
                                        reply(200, scheduleRows({{"STALE", 1}})).held());
        backend().on("GET", "/api/accounting/depreciation-schedules/list", reply(200, scheduleRows({{"NEW", 2}})));
        state->setIncludeInactive(true);
        // The second change has to wait until the first request has reached the backend, or the
        // held reply could go to the wrong request.
        QTRY_VERIFY(held.isWaiting());
        state->setIncludeInactive(false);
        QTRY_COMPARE(assetNosOf(*state), QStringList{QStringLiteral("NEW")});
        // busy follows the newest load: it ends with NEW although the older call is still open.
        QVERIFY(!state->busy());
        held.release();
        // Once no call is under way, the late reply has been taken in. Without this wait the next
        // check could pass before STALE had its chance to replace NEW.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(assetNosOf(*state), QStringList{QStringLiteral("NEW")});
        QVERIFY(!state->busy());
    }

    void failedLoadKeepsTheLastRowsAlsoForAnotherMonth()
    {
        auto state = schedule();
        const QByteArray path = "/api/accounting/depreciation-schedules/list";
        backend().on("GET", path, reply(200, scheduleRows({{"FA-1", 100}})));
        // One good load puts FA-1 in place, so there are rows for the failures to keep.
        run(state->reload());
        // The same month failing again keeps its rows.
        backend().on("GET", path, replyRaw(500, "down"));
        run(state->reload());
        QCOMPARE(assetNosOf(*state), QStringList{QStringLiteral("FA-1")});
        QCOMPARE(*state->error(), QStringLiteral("Exception: HTTP 500: down"));
        // Another month failing keeps them too: the label names April, the rows are March's.
        backend().on("GET", path, replyRaw(500, "down"));
        // The picked day is brought back to the first of its month: 9 April is held as 1 April.
        run(state->pickMonth(QDate(2026, 4, 9)));
        QCOMPARE(state->month(), QDate(2026, 4, 1));
        QCOMPARE(assetNosOf(*state), QStringList{QStringLiteral("FA-1")});
        // The total is worked out from the rows still held, so it stays at March's 100.00 under
        // the April label.
        QCOMPARE(scheduleTotalText(state->rows()), QStringLiteral("100.00"));
        // With the old rows still showing, the error is what tells that April did not load.
        QVERIFY(state->error());
    }
};

} // namespace tst_fixed_assets

QTEST_GUILESS_MAIN(tst_fixed_assets::TestFixedAssets)
#include "tst_fixed_assets.moc"
