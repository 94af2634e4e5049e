/*
 * Checks how eight kinds of accounting record are read from JSON and written back, mostly as Qt
 * Test rows. A table maps a short kind name to a read-then-write function, so a row can carry its
 * record type as text and share one test body with other types. Some tests compare the whole
 * written text or a single written key, while others call `fromJson` directly and look at fields
 * and getters that the written form does not show. A last test feeds in values of unexpected kinds
 * and accepts any result except an exception or a failed read.
 */
#include "mervane_shared/models/accounting_cost_center.h"
#include "mervane_shared/models/accounting_cost_unit.h"
#include "mervane_shared/models/accounting_depreciation_schedule_row.h"
#include "mervane_shared/models/accounting_fixed_asset.h"
#include "mervane_shared/models/accounting_tax_code.h"
#include "mervane_shared/models/accounting_tax_period.h"
#include "mervane_shared/models/accounting_tax_rate.h"
#include "mervane_shared/models/accounting_vat_return.h"
#include "mervane_shared/models/json_readers.h"

#include "record_test_support.h"

#include <QtTest/QtTest>

namespace tst_asset_tax_records {

using namespace mervane_shared;
using palvero::test::readWrite;
using palvero::test::sweepWrongKinds;

namespace {

// The names used here are the `kind` values of the test rows. A name that is not in the table
// yields the text "unknown kind", which is different from "FAIL", so a new record type needs its
// entry here before rows can refer to it.
const QHash<QString, palvero::test::ReadWrite> &readers()
{
    // Built on the first call and then reused. The entries are plain function pointers to
    // instances of one template, which lets types without a common base share a table.
    static const QHash<QString, palvero::test::ReadWrite> table{
        {QStringLiteral("asset"), &readWrite<AccountingFixedAsset>},
        {QStringLiteral("schedule"), &readWrite<AccountingDepreciationScheduleRow>},
        {QStringLiteral("center"), &readWrite<AccountingCostCenter>},
        {QStringLiteral("unit"), &readWrite<AccountingCostUnit>},
        {QStringLiteral("rate"), &readWrite<AccountingTaxRate>},
        {QStringLiteral("code"), &readWrite<AccountingTaxCode>},
        {QStringLiteral("period"), &readWrite<AccountingTaxPeriod>},
        {QStringLiteral("return"), &readWrite<AccountingVatReturn>},
    };
    return table;
}

// Binds the shared helper to this table, so the tests pass a kind and its JSON and nothing else.
QByteArray readWriteAs(const QString &kind, const QByteArray &input)
{
    return palvero::test::readWriteAs(readers(), kind, input);
}

// The value comes back as dumped JSON, so a text keeps its quotes: status `open` is returned as
// `"open"` with the quotes included, while a missing key gives the bare word `absent`.
QByteArray writtenField(const QString &kind, const QByteArray &input, const char *key)
{
    return palvero::test::writtenField(readers(), kind, input, key);
}

// Deliberately untidy input shared by three tests: padded texts, a cost given as text, a life with
// a fraction, a blank account, a flag in capitals and a null date. Changing a value here also
// means changing the first row of `readThenWrite_data` and the field checks in
// `incompleteAssetReadsWithNowAndNoDescription`.
constexpr const char *kFullAsset = R"({"id":"fa1","id_companies":"c1","asset_no":" A-1 ","name":" Laptop ","description":"Work","acquisition_date":"2024-03-01","acquisition_cost":"1500.50","salvage_value":100,"useful_life_months":59.9,"depreciation_method":" declining ","depreciation_start_date":"2024-04-01","expense_account_no":" 4830 ","accumulated_depreciation_account_no":"  ","active":"FALSE","disposed_at":null,"created_at":"2024-03-01T08:30:00Z"})";

} // namespace

// Qt Test runs the private slots as tests and calls a slot named with the suffix `_data` first to
// fill the table for its partner. The two names must therefore stay in step when one is renamed.
class TestAssetTaxRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected text is compared byte for byte, so key order, left-out keys and number form all
    // count: an amount of 100 has to appear as 100.0.
    void readThenWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // Values are streamed in the order the columns were added, and their types must match the
        // column types, hence the conversions from plain literals.
        const auto row = [](const char *name, const char *kind, const char *input, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QByteArray(input) << QByteArray(expected);
        };
        // The life of 59.9 months loses its fraction and becomes 59. The blank account and the
        // null disposal date are left out of the output. A date without a zone is written without
        // `Z`, while the creation time given in UTC keeps it.
        row("fixed asset", "asset", kFullAsset,
            R"({"id":"fa1","company_id":"c1","asset_no":"A-1","name":"Laptop","description":"Work","acquisition_date":"2024-03-01T00:00:00.000","acquisition_cost":1500.5,"salvage_value":100.0,"useful_life_months":59,"depreciation_method":"declining","depreciation_start_date":"2024-04-01T00:00:00.000","expense_account_no":"4830","active":false,"created_at":"2024-03-01T08:30:00.000Z"})");
        // Trimming differs by key within one record: `asset_no` keeps its blanks, but the expense
        // account " 4830 " becomes "4830". The numeric id 1 is written as the text "1".
        row("schedule row keeps untrimmed texts", "schedule",
            R"({"asset_id":1,"asset_no":" A-1 ","asset_name":"Laptop","period_start":"2024-03-01","period_end":"2024-03-31T23:59:59Z","amount":"25.5","expense_account_no":" 4830 ","accumulated_depreciation_account_no":""})",
            R"({"asset_id":"1","asset_no":" A-1 ","asset_name":"Laptop","period_start":"2024-03-01T00:00:00.000","period_end":"2024-03-31T23:59:59.000Z","amount":25.5,"expense_account_no":"4830"})");
        row("empty schedule row starts at the epoch", "schedule", "{}",
            R"({"asset_id":"","asset_no":"","asset_name":"","period_start":"1970-01-01T00:00:00.000","period_end":"1970-01-01T00:00:00.000","amount":0.0})");
        // `id_companies` is accepted on reading and written as `company_id`. The flag given as the
        // text "true" is expected to read as false here, whereas a null flag reads as true.
        row("cost center with numeric code", "center",
            R"({"id":"cc1","id_companies":"c1","code":100,"name":" Sales ","active":"true","created_at":"2024-03-01T08:30:00Z"})",
            R"({"id":"cc1","company_id":"c1","code":"100","name":"Sales","active":false,"created_at":"2024-03-01T08:30:00.000Z"})");
        row("cost unit with decimal code and null flag", "unit", R"({"active":null,"code":1.5})",
            R"({"code":"1.5","name":"","active":true})");
        // The rate "abc" cannot be read, so `rate_percent` "7" supplies 7.0. The start given with
        // a time of day is cut to its date, and the country id given as the text "49" is written
        // as a number.
        row("tax rate falls back on an unreadable rate", "rate",
            R"({"id":"tr1","company_id":"c1","code":" U19 ","name":"Standard","rate":"abc","rate_percent":"7","id_countries":"49","valid_from":"2024-01-01T10:30:00","valid_to":"2024-12-31","active":true,"is_default":"true","created_at":"2024-03-01T08:30:00Z"})",
            R"({"id":"tr1","company_id":"c1","code":"U19","name":"Standard","rate":7.0,"country_id":49,"valid_from":"2024-01-01","valid_to":"2024-12-31","active":true,"is_default":false,"created_at":"2024-03-01T08:30:00.000Z"})");
        row("empty tax rate", "rate", "{}",
            R"({"code":"","name":"","rate":0.0,"active":true,"is_default":false})");
        // `tax_key` stands in for a missing `code` and is trimmed, while the account " 1776" keeps
        // its leading blank.
        row("tax code from alternate keys", "code",
            R"({"tax_key":" 9 ","id_tax_rate":"tr1","output_tax_account_no":" 1776","input_tax_account_no":1576,"active":"true"})",
            R"({"code":"9","name":"","tax_rate_id":"tr1","output_tax_account_no":" 1776","input_tax_account_no":"1576","active":false})");
        // The end 23:59:59 at +02:00 is 21:59:59 in UTC, so the date stays 30 June whichever of
        // the two is used.
        row("tax period from alternate keys", "period",
            R"({"id":"tp1","company_id":"c1","kind":" quarterly ","period_year":"2024","period_no":2,"period_start":"2024-04-01","period_end":"2024-06-30T23:59:59+02:00","status":" submitted ","created_at":"2024-07-01T08:00:00Z"})",
            R"({"id":"tp1","company_id":"c1","period_type":"quarterly","period_year":2024,"period_no":2,"date_from":"2024-04-01","date_to":"2024-06-30","status":"submitted","created_at":"2024-07-01T08:00:00.000Z"})");
        // With just a start of 2023-10-01, the year becomes 2023 and the end equals the start. A
        // blank status is written as an empty text, unlike an absent one, which becomes "open".
        row("tax period year and end from its start, blank status stays blank", "period",
            R"({"date_from":"2023-10-01","status":"   "})",
            R"({"period_type":"","period_year":2023,"period_no":1,"date_from":"2023-10-01","date_to":"2023-10-01","status":""})");
        row("vat return with text totals and blank status", "return",
            R"({"id":"v1","id_companies":"c1","id_tax_period":" tp1 ","totals":"{\u0022total_tax\u0022:\u002219.5\u0022}","status":"  ","submitted_at":"2024-07-10T10:00:00Z","reference":"R","file_storage_key":"k","created_at":"2024-07-01T08:00:00Z"})",
            R"({"id":"v1","company_id":"c1","tax_period_id":"tp1","totals":{"total_tax":"19.5"},"status":"draft","submitted_at":"2024-07-10T10:00:00.000Z","reference":"R","file_storage_key":"k","created_at":"2024-07-01T08:00:00.000Z"})");
        // Totals that are a list are replaced by an empty object. The missing tax period id is
        // still written, as an empty text.
        row("vat return with list totals", "return", R"({"totals":[1],"status":"submitted"})",
            R"({"tax_period_id":"","totals":{},"status":"submitted"})");
    }
    void readThenWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWriteAs(kind, input), expected);
    }

    // Each row looks at one written key, so it can leave the rest of the record out of the input.
    // Expected values are JSON, which is why texts carry inner quotes.
    void fieldRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        const auto row = [](const char *name, const char *kind, const char *input, const char *key,
                            const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QByteArray(input) << QByteArray(key)
                                << QByteArray(expected);
        };
        row("asset method of blanks", "asset", R"({"depreciation_method":"  "})", "depreciation_method", R"("straight_line")");
        row("asset method absent", "asset", "{}", "depreciation_method", R"("straight_line")");
        row("asset active text false", "asset", R"({"active":"false"})", "active", "false");
        row("asset active text maybe", "asset", R"({"active":"maybe"})", "active", "true");
        row("asset active absent", "asset", "{}", "active", "true");
        row("asset life as text", "asset", R"({"useful_life_months":"60"})", "useful_life_months", "60");
        // A number with a thousands point and decimal comma is not understood, and the cost falls
        // back to zero.
        row("asset cost unreadable", "asset", R"({"acquisition_cost":"1.500,00"})", "acquisition_cost", "0.0");
        row("asset account of blanks", "asset", R"({"expense_account_no":"  "})", "expense_account_no", "absent");
        row("cost center active null", "center", R"({"active":null})", "active", "true");
        // Cost centers and assets treat flag texts differently: here "true" gives false, while an
        // asset reads the unknown text "maybe" as true.
        row("cost center active text true", "center", R"({"active":"true"})", "active", "false");
        row("tax rate integer rate written as decimal", "rate", R"({"rate":19})", "rate", "19.0");
        row("tax rate blank rate falls back", "rate", R"({"rate":" ","rate_percent":7})", "rate", "7.0");
        row("tax rate percent only", "rate", R"({"rate_percent":"7"})", "rate", "7.0");
        row("tax rate rate wins", "rate", R"({"rate":16,"rate_percent":7})", "rate", "16.0");
        row("tax rate not written as percent", "rate", R"({"rate_percent":"7"})", "rate_percent", "absent");
        // 01:00 on 1 March at +02:00 is 23:00 UTC on the day before, and 2024 is a leap year, so
        // the expected date is 29 February. The offset is applied before the time is cut off.
        row("tax rate valid to with offset", "rate", R"({"valid_to":"2024-03-01T01:00:00+02:00"})", "valid_to", R"("2024-02-29")");
        row("tax rate valid from unreadable", "rate", R"({"valid_from":"01.01.2024"})", "valid_from", "absent");
        row("tax code code wins over tax key", "code", R"({"code":"U","tax_key":"9"})", "code", R"("U")");
        row("tax code tax key not written", "code", R"({"tax_key":"9"})", "tax_key", "absent");
        row("tax period number absent", "period", "{}", "period_no", "1");
        row("tax period status absent", "period", "{}", "status", R"("open")");
        row("tax period year text", "period", R"({"period_year":" 2025 "})", "period_year", "2025");
        row("tax period kind not written", "period", R"({"kind":"monthly"})", "kind", "absent");
        row("vat return status absent", "return", "{}", "status", R"("draft")");
        row("vat return period key not written", "return", R"({"id_tax_period":"tp"})", "id_tax_period", "absent");
    }
    void fieldRules()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        QCOMPARE(writtenField(kind, input, key.constData()), expected);
    }

    // Without number, name or readable acquisition date the asset is still read: acquired now,
    // no description, everything else from its keys.
    void incompleteAssetReadsWithNowAndNoDescription_data()
    {
        // Each row spoils one key of the full asset and leaves the others as they are, so a single
        // bad key is shown to be enough to trigger the fallback.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("empty name") << QByteArray("name") << QByteArray(R"("")");
        QTest::newRow("blank asset number") << QByteArray("asset_no") << QByteArray(R"("  ")");
        QTest::newRow("acquisition date no date") << QByteArray("acquisition_date") << QByteArray(R"("soon")");
        QTest::newRow("acquisition date null") << QByteArray("acquisition_date") << QByteArray("null");
    }
    void incompleteAssetReadsWithNowAndNoDescription()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        Json input = Json::parse(kFullAsset);
        input[key.toStdString()] = Json::parse(value.toStdString());
        // The clock is read on both sides of the call because the fallback time cannot be known
        // exactly; it has to lie between the two readings.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const auto asset = AccountingFixedAsset::fromJson(input);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(asset);
        // The fixture does have a description, "Work", so this shows that it is dropped. Likewise,
        // in the name and number rows the fixture's readable date of 2024-03-01 gives way to the
        // current time.
        QVERIFY(!asset->description);
        // The substituted time is a local one, so it would be written without `Z`.
        QVERIFY(!asset->acquisitionDate.isUtc());
        const qint64 acquired = asset->acquisitionDate.dateTime().toMSecsSinceEpoch();
        QVERIFY(acquired >= before && acquired <= after);
        QCOMPARE(asset->acquisitionCost, 1500.5);
        QCOMPARE(asset->usefulLifeMonths, 59);
        QCOMPARE(asset->depreciationMethod, QStringLiteral("declining"));
        QCOMPARE(asset->expenseAccountNo, std::optional(QStringLiteral("4830")));
        QCOMPARE(asset->active, false);
        QVERIFY(asset->depreciationStartDate);
    }

    // No JSON is read here, which shows that `toJson` applies the default method itself and does
    // not rely on `fromJson` having done so.
    void builtAssetWritesStraightLineForBlankMethod()
    {
        AccountingFixedAsset asset;
        asset.depreciationMethod = QStringLiteral(" ");
        asset.acquisitionDate = Timestamp::fromLocal(QDate(2024, 3, 1));
        const Json out = asset.toJson();
        QCOMPARE(out["depreciation_method"], Json("straight_line"));
        QCOMPARE(out["acquisition_date"], Json("2024-03-01T00:00:00.000"));
    }

    // The start is absent and the end is unreadable, so both become the current date and the year
    // follows from it.
    void taxPeriodWithoutDatesIsToday()
    {
        const QDate today = QDate::currentDate();
        const auto period = AccountingTaxPeriod::fromJson(Json::parse(R"({"date_to":"never"})"));
        QCOMPARE(period->dateFrom, today);
        QCOMPARE(period->dateTo, today);
        QCOMPARE(period->periodYear, today.year());
        QCOMPARE(period->toJson()["date_to"], Json(formatDate(today).toStdString()));
    }

    void vatReturnTotals_data()
    {
        QTest::addColumn<QByteArray>("totals");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("gross");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("currency"); // "<none>" for none
        QTest::addColumn<QByteArray>("breakdown");
        QTest::addColumn<QByteArray>("oss");
        // Numbers may be given as texts, and `oss_breakdown` may be a text holding JSON. The
        // currency keeps its trailing blank, since the getter does not trim it.
        QTest::newRow("numbers, texts and a text breakdown")
            << QByteArray(R"({"total_net":100,"total_tax":"19","total_gross":119.0,"document_count":"12","currency":"EUR ","breakdown":{"19":{"net":100,"tax":19,"gross":119}},"oss_breakdown":"{\u0022AT\u0022:{\u002220\u0022:{\u0022net\u0022:1}}}"})")
            << 100.0 << 19.0 << 119.0 << qint64(12) << QStringLiteral("EUR ")
            << QByteArray(R"({"19":{"net":100,"tax":19,"gross":119}})") << QByteArray(R"({"AT":{"20":{"net":1}}})");
        // A count of 3.0 is not taken as a whole number and gives 0, and "12,5" gives 0.0. The
        // breakdown text does parse, but to a list, so an empty object is returned.
        QTest::newRow("decimal count, blank currency, list breakdown")
            << QByteArray(R"({"document_count":3.0,"currency":"  ","breakdown":"[1]","total_net":"12,5"})")
            << 0.0 << 0.0 << 0.0 << qint64(0) << QStringLiteral("<none>") << QByteArray("{}") << QByteArray("{}");
        // A count given as text may have blanks around it, and a numeric currency is turned into
        // text.
        QTest::newRow("count text with blanks, numeric currency")
            << QByteArray(R"({"document_count":" 7 ","currency":5})")
            << 0.0 << 0.0 << 0.0 << qint64(7) << QStringLiteral("5") << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("no totals")
            << QByteArray("{}") << 0.0 << 0.0 << 0.0 << qint64(0) << QStringLiteral("<none>")
            << QByteArray("{}") << QByteArray("{}");
    }
    void vatReturnTotals()
    {
        QFETCH(QByteArray, totals);
        QFETCH(double, net);
        QFETCH(double, tax);
        QFETCH(double, gross);
        QFETCH(qint64, count);
        QFETCH(QString, currency);
        QFETCH(QByteArray, breakdown);
        QFETCH(QByteArray, oss);
        Json input = Json::object();
        input["totals"] = Json::parse(totals.toStdString());
        const auto vatReturn = AccountingVatReturn::fromJson(input);
        QCOMPARE(vatReturn->totalNet(), net);
        QCOMPARE(vatReturn->totalTax(), tax);
        QCOMPARE(vatReturn->totalGross(), gross);
        QCOMPARE(vatReturn->documentCount(), count);
        // The currency is optional, and the marker lets a row expect its absence through an
        // ordinary text column.
        QCOMPARE(vatReturn->currency().value_or(QStringLiteral("<none>")), currency);
        QCOMPARE(QByteArray::fromStdString(vatReturn->breakdown().dump()), breakdown);
        QCOMPARE(QByteArray::fromStdString(vatReturn->ossBreakdown().dump()), oss);
    }

    // The sweeps look for exceptions alone and would also accept a read that returns nothing, so
    // the loop at the end checks separately that reads succeed.
    void wrongKindsNeverThrowNorFail()
    {
        // Returns a bool so that `QVERIFY` stays in the slot: on failure the macro returns from
        // the function it stands in, which inside this lambda would not end the test. The warning
        // shows the input that threw.
        const auto sweep = [](const char *kind, const QString &problem) {
            if (!problem.isEmpty())
                qWarning("%s: %s", kind, qPrintable(problem));
            return problem.isEmpty();
        };
        QVERIFY(sweep("asset", sweepWrongKinds<AccountingFixedAsset>(Json::parse(kFullAsset))));
        QVERIFY(sweep("schedule", sweepWrongKinds<AccountingDepreciationScheduleRow>(Json::parse(R"({"asset_id":"a","asset_no":"n","asset_name":"n","period_start":"2024-03-01","period_end":"2024-03-31","amount":1,"expense_account_no":"1","accumulated_depreciation_account_no":"2"})"))));
        // The sweep replaces just the keys present in its fixture, so main and alternate names are
        // both listed, and a newly read key should be added. With 7 keys and 21 wrong values, this
        // object leads to 21 × 8 = 168 inputs, counting the bare values.
        const Json costObject = Json::parse(R"({"id":"a","company_id":"c","id_companies":"c","code":"1","name":"n","active":true,"created_at":"2024-03-01"})");
        QVERIFY(sweep("center", sweepWrongKinds<AccountingCostCenter>(costObject)));
        QVERIFY(sweep("unit", sweepWrongKinds<AccountingCostUnit>(costObject)));
        QVERIFY(sweep("rate", sweepWrongKinds<AccountingTaxRate>(Json::parse(R"({"id":"a","company_id":"c","id_companies":"c","code":"1","name":"n","rate":19,"rate_percent":19,"country_id":1,"id_countries":1,"valid_from":"2024-01-01","valid_to":"2024-12-31","active":true,"is_default":true,"created_at":"2024-03-01"})"))));
        QVERIFY(sweep("code", sweepWrongKinds<AccountingTaxCode>(Json::parse(R"({"id":"a","company_id":"c","id_companies":"c","code":"1","tax_key":"1","name":"n","tax_rate_id":"r","id_tax_rate":"r","output_tax_account_no":"1","input_tax_account_no":"2","active":true,"created_at":"2024-03-01"})"))));
        QVERIFY(sweep("period", sweepWrongKinds<AccountingTaxPeriod>(Json::parse(R"({"id":"a","company_id":"c","id_companies":"c","period_type":"monthly","kind":"monthly","period_year":2024,"period_no":1,"date_from":"2024-01-01","period_start":"2024-01-01","date_to":"2024-01-31","period_end":"2024-01-31","status":"open","created_at":"2024-03-01"})"))));
        // `totals` is replaced as a whole here; its inner keys are not swept, which is why the
        // loop below fills them with wrong kinds.
        QVERIFY(sweep("return", sweepWrongKinds<AccountingVatReturn>(Json::parse(R"({"id":"a","company_id":"c","id_companies":"c","tax_period_id":"t","id_tax_period":"t","totals":{"total_net":1,"document_count":1,"currency":"EUR","breakdown":{},"oss_breakdown":{}},"status":"draft","submitted_at":"2024-03-01","reference":"r","file_storage_key":"k","created_at":"2024-03-01"})"))));
        // Nothing here reads strictly, and the totals getters take any shape of value.
        for (const Json &value : palvero::test::wrongKinds()) {
            const Json totals = Json::object({{"total_net", value}, {"document_count", value}, {"currency", value}, {"breakdown", value}, {"oss_breakdown", value}});
            const auto vatReturn = AccountingVatReturn::fromJson(Json::object({{"totals", totals}}));
            // Has to come before the getters, which dereference the optional.
            QVERIFY(vatReturn);
            (void)vatReturn->totalNet();
            (void)vatReturn->documentCount();
            (void)vatReturn->currency();
            (void)vatReturn->breakdown().dump();
            (void)vatReturn->ossBreakdown().dump();
            // One object is given to all eight kinds, with keys that matter to different ones,
            // such as `rate` for tax rates and `totals` for VAT returns. The kind is passed as the
            // message, so a failure names the record type.
            for (const char *kind : {"asset", "schedule", "center", "unit", "rate", "code", "period", "return"})
                QVERIFY2(readWriteAs(QString::fromLatin1(kind), QByteArray::fromStdString(Json::object({{"name", value}, {"rate", value}, {"totals", value}, {"date_from", value}}).dump())) != "FAIL", kind);
        }
    }
};

} // namespace tst_asset_tax_records

// Generates the `main` that runs the slots. The `.moc` include follows because the `Q_OBJECT`
// class is defined in a source file, and the generated code needs that definition above it.
QTEST_MAIN(tst_asset_tax_records::TestAssetTaxRecords)
#include "tst_asset_tax_records.moc"
