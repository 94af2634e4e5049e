/*
 * Qt Test cases for VAT rates, codes, periods, returns and the OSS report. The form, label and
 * JSON helpers are called directly, while list loading, row actions and report runs go through
 * state objects to a fake HTTP backend. Such a test registers replies with backend().on(), drives
 * a coroutine to its end through run(), and then compares the recorded requests, the records held
 * and the error text. A new fixture is built for each test function or data row, and section()
 * puts one list state on top of it. Many expectations compare dumped JSON or key lists, so they
 * fix the order of fields as well as their values.
 */
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "mervane_shared/models/json_readers.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/taxes/oss_report_state.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"
#include "viewmodels/accounting/taxes/vat_taxes_sections.h"

namespace tst_vat_taxes {

using namespace palvero;
using namespace palvero::test;
using namespace palvero::vat_taxes;
using mervane_shared::AccountingTaxCode;
using mervane_shared::AccountingTaxPeriod;
using mervane_shared::AccountingTaxRate;
using mervane_shared::AccountingVatReturn;


namespace {

// The trailing slash lets a test append the action, as in kRates + "list". The result is matched
// against request.path(), which leaves out the query, or against request.target, which includes
// it.
const QByteArray kRates = "/api/accounting/tax-rates/";
const QByteArray kCodes = "/api/accounting/tax-codes/";
const QByteArray kPeriods = "/api/accounting/tax-periods/";
const QByteArray kReturns = "/api/accounting/vat-returns/";

// A braced list whose items are pairs starting with a string becomes a JSON object. The same form
// is used for the records and bodies below, where a missing or extra brace level can change the
// shape.
const Json kRate19 = {{"id", "r1"}, {"code", "DE19"}, {"name", "Umsatzsteuer"}, {"rate", 19}, {"is_default", true}};
const Json kPeriod = {{"id", "p1"},           {"period_type", "quarterly"}, {"period_year", 2025},
                      {"period_no", 1},       {"date_from", "2025-01-01"},  {"date_to", "2025-03-31"},
                      {"status", "open"}};

// Builds the reply body of a list request, with the records in an array under one key.
Json list(const char *key, std::initializer_list<Json> records)
{
    // Starting from array() makes an empty record list come out as [] and not as null.
    Json items = Json::array();
    for (const Json &record : records)
        items.push_back(record);
    return {{key, items}};
}

// Reduces records to their ids in list order, so a comparison checks order and count as well.
QStringList ids(const QList<Json> &records)
{
    QStringList out;
    for (const Json &record : records)
        out.append(LedgerListState::idOf(record));
    return out;
}

// Collects the keys in the order the object holds them; tests use it to check both which fields
// are sent and in what order.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

// Makes a dialog that ignores the record it is given, adds one to *opened per call and answers
// with the fixed result. The counter must outlive the dialog; tests use it to prove that a dialog
// was not opened.
LedgerListState::RecordDialog answering(std::optional<Json> result, int *opened)
{
    // This outer lambda is no coroutine, so the count goes up at the call itself, even if the
    // returned task is not awaited yet.
    return [result, opened](std::optional<Json>) -> QCoro::Task<std::optional<Json>> {
        ++*opened;
        // The value is passed as a parameter because a coroutine copies its parameters into its
        // own frame. Captures would stay in the lambda object, which is gone once this statement
        // ends.
        return [](std::optional<Json> value) -> QCoro::Task<std::optional<Json>> { co_return value; }(result);
    };
}

} // namespace

class TestVatTaxes final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Built from parts of _fixture, so it has to go first. Being declared after _fixture gives
    // that order on destruction too.
    std::unique_ptr<LedgerListState> _state;
    AppLocalizationsEn _english;
    AppLocalizationsDe _german;
    bool _useEnglish = true;

    // Hands over a getter instead of a fixed language, so a test can flip _useEnglish after the
    // state is built and the next text follows.
    RecordLanguage language()
    {
        return RecordLanguage([this]() -> const AppLocalizations & {
            // The cast gives both branches the common base type; without it the conditional has
            // two unrelated class types and does not compile. The result is a reference to the
            // member, not a copy.
            return _useEnglish ? static_cast<const AppLocalizations &>(_english) : _german;
        }, false);
    }
    // Builds the list state under test and replaces the earlier one, so a reference from a
    // previous call dangles after the next call or after cleanup().
    LedgerListState &section(LedgerListParams params)
    {
        _state = std::make_unique<LedgerListState>(_fixture->session(), _fixture->engine.context->api(),
                                                   _fixture->engine.context->log(), std::move(params));
        return *_state;
    }
    FakeBackend &backend() { return _fixture->backend(); }
    // Spins the event loop until the task has ended. A failing QVERIFY returns from this helper
    // alone, so the calling test carries on with its next line.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // Picks the recorded requests for one exact path, oldest first. Callers that index [0] rely on
    // at least one match.
    QList<RecordedRequest> sent(const QByteArray &path)
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : backend().requests())
            if (request.path() == path)
                found.append(request);
        return found;
    }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // One test object serves all test functions, and some of them switch to German, so the
        // flag has to be set back here.
        _useEnglish = true;
    }
    void cleanup()
    {
        // The state goes before the fixture whose session, API and log it was built with.
        _state.reset();
        _fixture.reset();
    }

    // ---- rules

    void sections_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        // Out-of-range indexes are clamped: -1 gives the title of section 0, and 9 in the last row
        // gives that of section 4.
        QTest::newRow("-1") << -1 << "taxRates" << "Steuersätze" << "Tax Rates";
        QTest::newRow("0") << 0 << "taxRates" << "Steuersätze" << "Tax Rates";
        QTest::newRow("1") << 1 << "taxCodes" << "Steuercodes" << "Tax Codes";
        QTest::newRow("2") << 2 << "taxPeriods" << "Steuerperioden" << "Tax Periods";
        QTest::newRow("3") << 3 << "vatReturns" << "USt-Voranmeldungen" << "VAT Returns";
        QTest::newRow("4") << 4 << "mossOss" << "MOSS / OSS" << "MOSS / OSS";
        QTest::newRow("9") << 9 << "mossOss" << "MOSS / OSS" << "MOSS / OSS";
    }
    void sections()
    {
        QFETCH(int, section);
        QFETCH(QString, key);
        QCOMPARE(sectionTitleKey(section), key);
        // Both languages are asked directly, so _useEnglish plays no part here.
        QTEST(_german.accountingItemTitle(key), "german");
        QTEST(_english.accountingItemTitle(key), "english");
    }

    void rateParsing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("rate");
        // In the refused rows the rate column is filler, since rateParsing() reads it for valid
        // rows only.
        QTest::newRow("19") << "19" << true << 19.0;
        QTest::newRow("19.5") << " 19.5 " << true << 19.5;
        // A decimal comma is refused outright; "19,5" must not slip through as 19.
        QTest::newRow("comma") << "19,5" << false << 0.0;
        // Blank text counts as a valid rate of 0, unlike text that cannot be read.
        QTest::newRow("blank") << "  " << true << 0.0;
        QTest::newRow("percent sign") << "19 %" << false << 0.0;
        // There is no lower bound: a minus sign is accepted.
        QTest::newRow("negative") << "-3" << true << -3.0;
        // An exponent is refused rather than read as another rate.
        QTest::newRow("exponent") << "1e1" << false << 0.0;
        // Common number parsers accept "inf", so a successful conversion alone would not be enough
        // to refuse it.
        QTest::newRow("inf") << "inf" << false << 0.0;
    }
    void rateParsing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        // The members are filled by position: code, name, rate text, country, two empty dates and
        // the default flag. A member inserted in between would shift these values.
        const TaxRateForm form{QStringLiteral("DE"), QStringLiteral("Rate"), typed, {}, {}, {}, false};
        const TaxRateSave save = saveTaxRate(form);
        // The two outcomes are opposites here because code and name are filled. A blank code gives
        // neither a result nor rateInvalid, as rateDialogTexts() checks.
        QCOMPARE(save.rateInvalid, !valid);
        QCOMPARE(save.result.has_value(), valid);
        if (valid)
            QTEST(save.result->rate, "rate");
    }

    void rateDialogTexts()
    {
        AccountingTaxRate seven;
        seven.rate = 7;
        seven.countryId = 40;
        // The dialog text keeps one decimal for a whole rate, 7 becoming "7.0", while
        // twoDecimals() gives "7.00" for display.
        QCOMPARE(TaxRateForm::of(seven).rate, QStringLiteral("7.0"));
        QCOMPARE(TaxRateForm::of(seven).countryId, QStringLiteral("40"));
        QCOMPARE(TaxRateForm::of(std::nullopt).rate, QStringLiteral("0.0"));
        QCOMPARE(twoDecimals(7), QStringLiteral("7.00"));
        // As a double, 1.005 is slightly less than 1.005, so plain two-digit formatting of the
        // exact value would give "1.00". Expecting "1.01" means the rounding has to work on the
        // decimal value.
        QCOMPARE(twoDecimals(1.005), QStringLiteral("1.01"));
        QCOMPARE(twoDecimals(-2.5), QStringLiteral("-2.50"));
        // A blank code keeps the dialog open without a message.
        const TaxRateSave blank = saveTaxRate({QStringLiteral("  "), QStringLiteral("Name"), QStringLiteral("19"), {}, {}, {}, false});
        QVERIFY(!blank.result && !blank.rateInvalid);
        // Trailing letters make the whole country id unreadable; "12a" is not cut down to 12.
        // Spaces around a number are allowed.
        QVERIFY(!parseCountryId(QStringLiteral("12a")));
        QCOMPARE(parseCountryId(QStringLiteral(" 40 ")), 40);
    }

    void taxRateObject_data()
    {
        QTest::addColumn<Json>("existing");
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("withDates");
        QTest::addColumn<QString>("sent");
        // Country and dates that were not filled in are left out of the object, not sent as null,
        // and a new rate starts as active.
        QTest::newRow("new, nothing optional") << Json() << QString() << false
                                               << R"({"code":"AT20","name":"Österreich","rate":20.0,"active":true,"is_default":true})";
        // An edit carries id, company_id and the stored active=false over from the existing rate,
        // takes the other fields from the form and drops created_at. Saving the dialog therefore
        // does not reactivate an inactive rate.
        QTest::newRow("inactive edited")
            << Json{{"id", "r9"}, {"company_id", "c1"}, {"code", "x"}, {"active", false}, {"created_at", "2024-01-01T00:00:00Z"}}
            << "40" << true
            << R"({"id":"r9","company_id":"c1","code":"AT20","name":"Österreich","rate":20.0,"country_id":40,"valid_from":"2024-01-01","valid_to":"2024-12-31","active":false,"is_default":true})";
    }
    void taxRateObject()
    {
        QFETCH(Json, existing);
        QFETCH(QString, country);
        QFETCH(bool, withDates);
        std::optional<AccountingTaxRate> edited;
        // A null "existing" column means a new rate, so edited stays empty and no id is sent.
        if (!existing.is_null())
            edited = AccountingTaxRate::fromJson(existing);
        // The spaces around the code are there to show trimming: " AT20 " is sent as "AT20".
        TaxRateForm form{QStringLiteral(" AT20 "), QStringLiteral("Österreich"), QStringLiteral("20"), country, {}, {}, true};
        if (withDates) {
            form.validFrom = QDate(2024, 1, 1);
            form.validTo = QDate(2024, 12, 31);
        }
        const TaxRateSave save = saveTaxRate(form);
        QVERIFY(save.result);
        // The comparison is on the dumped text, so key order counts, and the typed "20" must
        // appear as 20.0 because the rate is a floating-point number.
        QTEST(QString::fromStdString(taxRateToSend(edited, *save.result).dump()), "sent");
    }

    void taxCodeObjectAndChoices()
    {
        QList<AccountingTaxRate> rates;
        // Three cases for the lookup: id r1 at 16 percent, a rate without an id, and r1 again at
        // 19 percent and inactive. The label "DE19 (19.00%)" below shows that inactive rates can
        // still be resolved.
        for (const Json &json : {Json{{"id", "r1"}, {"code", "DE19"}, {"name", "Alt"}, {"rate", 16}},
                                 Json{{"code", "NOID"}, {"name", "No id"}, {"rate", 5}},
                                 Json{{"id", "r1"}, {"code", "DE19"}, {"name", "Umsatzsteuer"}, {"rate", 19}, {"active", false}}})
            rates.append(*AccountingTaxRate::fromJson(json));
        const auto lookup = rateLookup(rates);
        AccountingTaxCode code;
        code.taxRateId = QStringLiteral("r1");
        // Of a repeated id the last rate counts.
        QCOMPARE(taxCodeRateText(code, lookup), QStringLiteral("DE19 (19.00%)"));
        // A rate id that is not in the lookup is shown as it stands, so the row does not go blank;
        // an empty id gives empty text.
        code.taxRateId = QStringLiteral("gone");
        QCOMPARE(taxCodeRateText(code, lookup), QStringLiteral("gone"));
        code.taxRateId.clear();
        QCOMPARE(taxCodeRateText(code, lookup), QString());
        QCOMPARE(rateChoiceLabel(rates.last()), QStringLiteral("DE19 · Umsatzsteuer (19.00%)"));

        // A new code starts on r1 when rates are at hand and on an empty choice when there are
        // none.
        QCOMPARE(TaxCodeForm::of(std::nullopt, rates).taxRateId, QStringLiteral("r1"));
        QCOMPARE(TaxCodeForm::of(std::nullopt, {}).taxRateId, QString());
        AccountingTaxCode held;
        held.taxRateId = QStringLiteral("unknown");
        // A stored rate id missing from the list is kept. Swapping it for a known rate would
        // change the code's rate when the user merely opens and saves the dialog.
        QCOMPARE(TaxCodeForm::of(held, rates).taxRateId, QStringLiteral("unknown"));

        // The fourth field holds spaces and its key is missing from the JSON below; the fifth is
        // trimmed to "1576" and sent as input_tax_account_no.
        TaxCodeForm form{QStringLiteral("USt19"), QStringLiteral("Umsatzsteuer"), QStringLiteral("r1"), QStringLiteral("   "),
                         QStringLiteral(" 1576 ")};
        const std::optional<TaxCodeDialogResult> result = saveTaxCode(form);
        QVERIFY(result);
        QCOMPARE(QString::fromStdString(taxCodeToSend(std::nullopt, *result).dump()),
                 QStringLiteral(R"({"code":"USt19","name":"Umsatzsteuer","tax_rate_id":"r1","input_tax_account_no":"1576","active":true})"));
        const AccountingTaxCode inactive =
            *AccountingTaxCode::fromJson({{"id", "k1"}, {"company_id", "c1"}, {"active", false}, {"created_at", "2024-01-01T00:00:00Z"}});
        // Editing adds id and company_id in front of the form's fields, drops created_at and
        // leaves active at the stored false.
        QCOMPARE(keysOf(taxCodeToSend(inactive, *result)),
                 (QStringList{"id", "company_id", "code", "name", "tax_rate_id", "input_tax_account_no", "active"}));
        QCOMPARE(taxCodeToSend(inactive, *result)["active"], Json(false));
        // A rate is required: an id made of spaces counts as missing, and nothing is returned to
        // send.
        form.taxRateId = QStringLiteral(" ");
        QVERIFY(!saveTaxCode(form));
    }

    void periodTexts()
    {
        AccountingTaxPeriod period = *AccountingTaxPeriod::fromJson(kPeriod);
        // The label uses the stored type word and the date range, joined by an en dash.
        // periodName() translates the type and leaves the dates out.
        QCOMPARE(periodLabel(period), QStringLiteral("quarterly 2025/1 (2025-01-01\u20132025-03-31)"));
        period.periodYear = 2024;
        period.periodNo = 2;
        QCOMPARE(periodName(period, true), QStringLiteral("Quarterly 2024/2"));
        QCOMPARE(periodName(period, false), QStringLiteral("Vierteljährlich 2024/2"));
        // A type word with no translation is shown unchanged, even in the English name, where
        // known words get a capital.
        period.periodType = QStringLiteral("weekly");
        QCOMPARE(periodName(period, true), QStringLiteral("weekly 2024/2"));
        QCOMPARE(toggledStatus(QStringLiteral("open")), QStringLiteral("closed"));
        QCOMPARE(toggledStatus(QStringLiteral("closed")), QStringLiteral("open"));
        // The toggle is not a plain swap of two words: "open" becomes "closed", and "submitted"
        // goes to "open" just as "closed" does.
        QCOMPARE(toggledStatus(QStringLiteral("submitted")), QStringLiteral("open"));
        QCOMPARE(_german.statusValue(QStringLiteral("submitted")), QStringLiteral("Eingereicht"));
        QCOMPARE(_english.statusValue(QStringLiteral("generated")), QStringLiteral("generated"));
    }

    void periodDialog_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("savedYear");
        QTest::addColumn<int>("savedNumber");
        QTest::newRow("unchanged") << "2026" << "1" << 2026 << 1;
        // Unreadable input falls back to a default without an error: the year to that of today,
        // 2026, and in the next row "2.5" to period number 1.
        QTest::newRow("year abc") << "abc" << "1" << 2026 << 1;
        QTest::newRow("number 2.5") << "2025" << "2.5" << 2025 << 1;
        // The number is not checked against the period type, so 13 passes for a monthly period.
        // Spaces around the year are trimmed.
        QTest::newRow("number 13 kept") << " 2025 " << "13" << 2025 << 13;
    }
    void periodDialog()
    {
        QFETCH(QString, year);
        QFETCH(QString, number);
        // The date is passed in, so the defaults do not depend on the clock of the machine.
        const QDate today(2026, 3, 1);
        TaxPeriodForm form = TaxPeriodForm::of(std::nullopt, today);
        QCOMPARE(form.type, QStringLiteral("monthly"));
        // The default range spans the whole year of today, although the default type is monthly.
        QCOMPARE(form.dateFrom, QDate(2026, 1, 1));
        QCOMPARE(form.dateTo, QDate(2026, 12, 31));
        QCOMPARE(form.status, QStringLiteral("open"));
        form.year = year;
        form.number = number;
        const Json sent = taxPeriodToSend(std::nullopt, saveTaxPeriod(form, today));
        // A new period has no id or company_id among its keys.
        QCOMPARE(keysOf(sent), (QStringList{"period_type", "period_year", "period_no", "date_from", "date_to", "status"}));
        QTEST(sent["period_year"].get<int>(), "savedYear");
        QTEST(sent["period_no"].get<int>(), "savedNumber");
    }

    void periodDialogKeepsUnknownWords()
    {
        // Both words lie outside the sets used elsewhere in these tests, and the record has no
        // year, number or dates.
        const AccountingTaxPeriod stored =
            *AccountingTaxPeriod::fromJson({{"id", "p7"}, {"company_id", "c1"}, {"period_type", "weekly"}, {"status", "archived"}});
        const TaxPeriodForm form = TaxPeriodForm::of(stored, QDate(2026, 3, 1));
        // The record passes through the form and back. Unknown type and status words must come out
        // unchanged, or saving an untouched dialog would rewrite them.
        const Json sent = taxPeriodToSend(stored, saveTaxPeriod(form, QDate(2026, 3, 1)));
        QCOMPARE(sent["period_type"], Json("weekly"));
        QCOMPARE(sent["status"], Json("archived"));
        QCOMPARE(sent["id"], Json("p7"));
        // The input held no created_at, so none may turn up in what is sent.
        QVERIFY(!sent.contains("created_at"));
    }

    void submittedAt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utc ms") << "2025-04-10T08:15:30.123Z" << "2025-04-10T08:15:30.123Z";
        // A six-digit fraction is kept in full and not cut to milliseconds.
        QTest::newRow("utc micro") << "2025-04-10T08:15:30.123456Z" << "2025-04-10T08:15:30.123456Z";
        // An offset is converted to UTC: 10:15:30 at +02:00 is 08:15:30Z. A missing fraction is
        // filled up to three digits.
        QTest::newRow("offset to utc") << "2025-04-10T10:15:30+02:00" << "2025-04-10T08:15:30.000Z";
        // A time without a zone is not converted and gets no Z, so it stays recognisable as local.
        QTest::newRow("local") << "2025-04-10T08:15:30" << "2025-04-10T08:15:30.000";
        QTest::newRow("none") << "" << "";
    }
    void submittedAt()
    {
        QFETCH(QString, stored);
        const AccountingVatReturn vatReturn = *AccountingVatReturn::fromJson({{"submitted_at", stored.toStdString()}});
        QTEST(submittedAtText(vatReturn), "shown");
    }

    void returnRows()
    {
        const QList<AccountingTaxPeriod> periods{*AccountingTaxPeriod::fromJson(kPeriod)};
        AccountingVatReturn vatReturn = *AccountingVatReturn::fromJson({{"tax_period_id", "p1"}});
        QCOMPARE(returnPeriodText(vatReturn, periods), periodLabel(periods.first()));
        // When no loaded period has the id, the row shows the id itself.
        vatReturn.taxPeriodId = QStringLiteral("elsewhere");
        QCOMPARE(returnPeriodText(vatReturn, periods), QStringLiteral("elsewhere"));
        QVERIFY(!isSubmitted(*AccountingVatReturn::fromJson(Json::object())));
        QVERIFY(isSubmitted(*AccountingVatReturn::fromJson({{"status", "submitted"}})));
        // A period without an id cannot be referred to in a request, so it yields no initial
        // choice.
        QCOMPARE(firstPeriodChoice({*AccountingTaxPeriod::fromJson({{"period_type", "monthly"}})}), QString());
        QCOMPARE(generateFields(QStringLiteral("p1"), QStringLiteral("EUR"), true).dump(),
                 std::string(R"({"tax_period_id":"p1","currency":"EUR","include_oss":true})"));
        // A blank reference leaves the key out altogether, giving {} and not an empty string under
        // "reference".
        QCOMPARE(submitFields(QStringLiteral("  ")).dump(), std::string("{}"));
        QCOMPARE(submitFields(QStringLiteral(" REF-1 ")).dump(), std::string(R"({"reference":"REF-1"})"));
    }

    void figures_data()
    {
        QTest::addColumn<Json>("breakdown");
        QTest::addColumn<QStringList>("row");
        // Figures are shown with the digits that were received: 19.095 is not rounded to two
        // decimals.
        QTest::newRow("as received") << Json{{"19", {{"net", 100.5}, {"tax", 19.095}, {"gross", 119.595}}}}
                                     << QStringList{"19", "100.5", "19.095", "119.595"};
        // An integer stays without a fraction, 7.0 keeps its zero, and a figure sent as text
        // passes through as text.
        QTest::newRow("whole and zero fraction") << Json{{"7", {{"net", 100}, {"tax", 7.0}, {"gross", "107"}}}}
                                                 << QStringList{"7", "100", "7.0", "107"};
        // A null or missing figure becomes "0". In the next row an entry that is not an object
        // still yields its row, with zeros.
        QTest::newRow("missing and null") << Json{{"0", {{"net", nullptr}}}} << QStringList{"0", "0", "0", "0"};
        QTest::newRow("not an object") << Json{{"20", 5}} << QStringList{"20", "0", "0", "0"};
    }
    void figures()
    {
        QFETCH(Json, breakdown);
        QFETCH(QStringList, row);
        const QList<BreakdownRow> rows = breakdownRows(breakdown);
        QCOMPARE(rows.size(), 1);
        QCOMPARE((QStringList{rows[0].key, rows[0].net, rows[0].tax, rows[0].gross}), row);
    }

    void countriesKeepTheirOrder()
    {
        // FR stands before AT on purpose, since a map sorted by key would turn them round. IT
        // holds a number in place of rates: the country stays in the result, with no rows.
        const Json oss = Json::parse(R"({"FR":{"20":{"net":1}},"AT":{"20":{"net":2},"10":{}},"IT":3})");
        const auto countries = countryBreakdowns(oss);
        QCOMPARE(countries.size(), 3);
        QCOMPARE(countries[0].first, QStringLiteral("FR"));
        // The empty "10" entry counts as a row of its own, so AT has two.
        QCOMPARE(countries[1].second.size(), 2);
        QVERIFY(countries[2].second.isEmpty());
    }

    void ossPeriod_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // The end is the real last day of the month, here 29 February of a leap year; the December
        // row shows that the range stays within its year.
        QTest::newRow("leap february") << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("december") << QDate(2023, 12, 5) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
    }
    void ossPeriod()
    {
        QFETCH(QDate, today);
        const auto [start, end] = monthOf(today);
        QTEST(start, "start");
        QTEST(end, "end");
    }

    // ---- the frame on the list state

    void listReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        // A bare empty array is taken as a list without records: "old" disappears and no error is
        // set. The failing rows below keep "old".
        QTest::newRow("[]") << QByteArray("[]") << 200 << false << QStringList{} << QString();
        QTest::newRow("text under key") << QByteArray(R"({"tax_rates":"x"})") << 200 << false << QStringList{"old"}
                                        << "\"tax_rates\" is not a list";
        QTest::newRow("500 oops") << QByteArray("oops") << 500 << false << QStringList{"old"} << "Exception: HTTP 500: oops";
        // The text for a broken connection is not fixed, so this row leaves the error column empty
        // and the test checks the prefix alone.
        QTest::newRow("dropped") << QByteArray() << 0 << true << QStringList{"old"} << QString();
    }
    void listReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, drop);
        LedgerListState &rates = section(taxRatesParams(language()));
        // The first load puts "old" in place, so the second can show whether its reply replaces
        // the records or leaves them.
        backend().on("GET", kRates + "list", reply(200, list("tax_rates", {{{"id", "old"}}})));
        run(rates.reload());
        backend().on("GET", kRates + "list", drop ? reply(200).dropped() : replyRaw(status, body));
        run(rates.reload());
        QTEST(ids(rates.records()), "ids");
        // Checked in each row, because a failed load has to release the busy flag as well.
        QVERIFY(!rates.busy());
        // HTTP status errors carry the prefix "Exception: "; a dropped connection must give a
        // message without it.
        if (drop)
            QVERIFY(rates.error() && !rates.error()->startsWith(QStringLiteral("Exception: ")));
        else
            QTEST(rates.error().value_or(QString()), "error");
    }

    void twoReplies_data()
    {
        QTest::addColumn<int>("ratesStatus");
        QTest::addColumn<int>("codesStatus");
        QTest::addColumn<QString>("error");
        QTest::newRow("both fine") << 200 << 200 << QString();
        // If both requests fail, the error of the rates is reported, not that of the codes.
        QTest::newRow("rates 500, codes 404") << 500 << 404 << "Exception: HTTP 500: {\"error\":\"rates\"}";
        QTest::newRow("codes 404") << 200 << 404 << "Exception: HTTP 404: {\"error\":\"codes\"}";
    }
    void twoReplies()
    {
        QFETCH(int, ratesStatus);
        QFETCH(int, codesStatus);
        QFETCH(QString, error);
        LedgerListState &codes = section(taxCodesParams(language()));
        // Ids r0 and k0 mark the earlier load, r1 and k1 the second, which tells old records from
        // new at the end.
        backend().on("GET", kRates + "list", reply(200, list("tax_rates", {{{"id", "r0"}}})));
        backend().on("GET", kCodes + "list", reply(200, list("tax_codes", {{{"id", "k0"}}})));
        run(codes.reload());
        // Empties the request log so that the indexes below count from the second load.
        backend().takeRequests();
        backend().on("GET", kRates + "list",
                     ratesStatus == 200 ? reply(200, list("tax_rates", {kRate19})) : reply(ratesStatus, {{"error", "rates"}}));
        backend().on("GET", kCodes + "list",
                     codesStatus == 200 ? reply(200, list("tax_codes", {{{"id", "k1"}}})) : reply(codesStatus, {{"error", "codes"}}));
        // Changing the filter starts a reload by itself. There is no task to hand to run(), so the
        // next line polls until busy() falls.
        codes.setShowInactive(true);
        QTRY_VERIFY(!codes.busy());
        // The codes are asked for even when the rates failed; the rates always with inactive ones.
        const QList<RecordedRequest> requests = backend().requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].target, QByteArray("/api/accounting/tax-rates/list?company_id=c1&include_inactive=true"));
        QCOMPARE(requests[1].target, QByteArray("/api/accounting/tax-codes/list?company_id=c1&include_inactive=true"));
        QCOMPARE(codes.error().value_or(QString()), error);
        const bool fine = error.isEmpty();
        // Both lists change together or not at all. In the "codes 404" row the new rate r1 does
        // arrive, yet r0 stays because the codes failed.
        QCOMPARE(ids(codes.companionRecords()), fine ? QStringList{"r1"} : QStringList{"r0"});
        QCOMPARE(ids(codes.records()), fine ? QStringList{"k1"} : QStringList{"k0"});
    }

    void changesSendIdsAndSkipIdless()
    {
        LedgerListState &rates = section(taxRatesParams(language()));
        backend().on("GET", kRates + "list", reply(200, list("tax_rates", {kRate19})).repeated());
        FakeAccountingUi ui;
        // The answers are used in turn: the first removal is declined and must leave no request,
        // busy flag or error; the second is confirmed.
        ui.confirmAnswers = {false, true};
        run(rates.remove(kRate19, ui, QStringLiteral("t"), QStringLiteral("q")));
        QVERIFY(sent(kRates + "delete").isEmpty());
        QVERIFY(!rates.busy() && !rates.error());
        run(rates.remove(kRate19, ui, QStringLiteral("t"), QStringLiteral("q")));
        const QList<RecordedRequest> deletes = sent(kRates + "delete");
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes[0].method, QByteArray("DELETE"));
        // The target has no query: even for DELETE, the company and record ids travel in the body.
        QCOMPARE(deletes[0].target, kRates + "delete");
        QCOMPARE(deletes[0].json(), (Json{{"company_id", "c1"}, {"tax_rate_id", "r1"}}));

        backend().takeRequests();
        // Without an id an action could not name its record, so each call below has to end before
        // it sends a request.
        const Json idless = {{"id", ""}, {"code", "X"}};
        run(rates.setActive(idless, false));
        run(rates.setDefault(idless));
        run(rates.remove(idless, ui, QStringLiteral("t"), QStringLiteral("q")));
        // A rates list serves for the period and return actions here, because the id check ends
        // them before the kind of list matters.
        run(vat_taxes::togglePeriodStatus(rates, idless));
        int opened = 0;
        const VatReturnSubmitDialog submitDialog = [&opened](QString) -> QCoro::Task<std::optional<QString>> {
            ++opened;
            return []() -> QCoro::Task<std::optional<QString>> { co_return QString(); }();
        };
        run(vat_taxes::submitVatReturn(rates, idless, submitDialog));
        QVERIFY(backend().requests().isEmpty());
        QCOMPARE(opened, 0);
        // Both confirmations come from kRate19. The removal without an id ended before the user
        // was asked.
        QCOMPARE(ui.confirmations.size(), 2);
    }

    void codesNeedARateFirst()
    {
        LedgerListState &codes = section(taxCodesParams(language()));
        backend().on("GET", kRates + "list", reply(200, list("tax_rates", {})).repeated());
        backend().on("GET", kCodes + "list", reply(200, list("tax_codes", {{{"id", "k1"}}})).repeated());
        run(codes.reload());
        backend().takeRequests();
        int opened = 0;
        // The check covers a new code and the editing of a stored one; both need at least one rate
        // to choose from.
        for (const std::optional<Json> &existing : {std::optional<Json>(), std::optional<Json>(codes.records().first())}) {
            run(vat_taxes::createOrUpdateTaxCode(codes, existing, answering(Json{{"code", "X"}}, &opened)));
            QCOMPARE(codes.error().value_or(QString()), QStringLiteral("Create a tax rate first."));
            QVERIFY(!codes.busy());
        }
        // Switched after the state was built: the German text below shows that the language is
        // looked up when the error is set.
        _useEnglish = false;
        run(vat_taxes::createOrUpdateTaxCode(codes, std::nullopt, answering(Json{{"code", "X"}}, &opened)));
        QCOMPARE(codes.error().value_or(QString()), QStringLiteral("Bitte zuerst einen Steuersatz anlegen."));
        QCOMPARE(opened, 0);
        // The log was emptied after the first load, so this shows that a refused action does not
        // reload either.
        QVERIFY(backend().requests().isEmpty());
    }

    void noCompanyTexts_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("german");
        // The expected texts differ although German is active: rates and returns give a translated
        // message, while codes and periods give the English one.
        QTest::newRow("rates") << 0 << "Keine Firma ausgewählt";
        QTest::newRow("codes") << 1 << "No company selected";
        QTest::newRow("periods") << 2 << "No company selected";
        QTest::newRow("returns") << 3 << "Keine Firma ausgewählt";
    }
    void noCompanyTexts()
    {
        QFETCH(int, which);
        _useEnglish = false;
        const LedgerListParams params[] = {taxRatesParams(language()), taxCodesParams(language()),
                                           taxPeriodsParams(language()), vatReturnsParams(language())};
        LedgerListState &list = section(params[which]);
        // The company is removed after the state is built and before loading; reload() must then
        // report an error without sending a request.
        _fixture->session().setSelectedCompany(std::nullopt);
        run(list.reload());
        QTEST(list.error().value_or(QString()), "german");
        QVERIFY(backend().requests().isEmpty());
    }

    void periodsStartWithClosedAndToggle()
    {
        LedgerListState &periods = section(taxPeriodsParams(language()));
        // Periods start with closed ones included, which appears in the query below as
        // include_closed=true.
        QVERIFY(periods.showInactive());
        backend().on("GET", kPeriods + "list", reply(200, list("tax_periods", {kPeriod})).repeated());
        backend().on("POST", kPeriods + "set-status", reply(200, Json::object()));
        run(periods.reload());
        // The new status is worked out from the record passed in: kPeriod is open, so "closed" is
        // sent.
        run(vat_taxes::togglePeriodStatus(periods, periods.records().first()));
        const QList<RecordedRequest> requests = backend().requests();
        QCOMPARE(requests[0].target, kPeriods + "list?company_id=c1&include_closed=true");
        QCOMPARE(sent(kPeriods + "set-status")[0].json(),
                 (Json{{"company_id", "c1"}, {"tax_period_id", "p1"}, {"status", "closed"}}));
        // A successful change is followed by a reload, so the list request comes last.
        QCOMPARE(requests.last().path(), kPeriods + "list");
    }

    void returnsGenerateAndSubmit()
    {
        LedgerListState &returns = section(vatReturnsParams(language()));
        // The first load brings no periods, which is what makes the generate action refuse below
        // without opening its dialog.
        backend().on("GET", kPeriods + "list", reply(200, list("tax_periods", {})));
        backend().on("GET", kReturns + "list", reply(200, list("vat_returns", {})));
        run(returns.reload());
        int opened = 0;
        const VatReturnGenerateDialog generateDialog = [&opened]() -> QCoro::Task<std::optional<VatReturnGenerateResult>> {
            ++opened;
            return []() -> QCoro::Task<std::optional<VatReturnGenerateResult>> {
                co_return VatReturnGenerateResult{QStringLiteral("p1"), QStringLiteral("EUR"), true};
            }();
        };
        run(vat_taxes::generateVatReturn(returns, generateDialog));
        QCOMPARE(returns.error().value_or(QString()), QStringLiteral("Create a tax period first."));
        QCOMPARE(opened, 0);

        const Json draft = {{"id", "v1"}, {"tax_period_id", "p1"}, {"reference", "OLD"}};
        backend().on("GET", kPeriods + "list", reply(200, list("tax_periods", {kPeriod})).repeated());
        backend().on("GET", kReturns + "list", reply(200, list("vat_returns", {draft})).repeated());
        run(returns.reload());
        // The returns are requested after the periods, and their query has no flag for inactive or
        // closed records.
        QCOMPARE(backend().requests().last().target, kReturns + "list?company_id=c1");
        backend().on("POST", kReturns + "generate", reply(200, Json::object()));
        run(vat_taxes::generateVatReturn(returns, generateDialog));
        // The raw body is compared, so company_id has to come first, followed by the fields in the
        // order generateFields() gives them.
        QCOMPARE(sent(kReturns + "generate")[0].body,
                 QByteArray(R"({"company_id":"c1","tax_period_id":"p1","currency":"EUR","include_oss":true})"));

        QStringList offered;
        // Two submissions of the same draft, one with a blank reference and one with text.
        for (const char *typed : {"  ", " REF-7 "}) {
            const QString answer = QString::fromLatin1(typed);
            const VatReturnSubmitDialog submitDialog = [&offered, answer](QString stored) -> QCoro::Task<std::optional<QString>> {
                offered.append(stored);
                // The dialog does the trimming here: "  " becomes an empty answer and " REF-7 "
                // becomes "REF-7".
                return [](QString value) -> QCoro::Task<std::optional<QString>> { co_return value.trimmed(); }(answer);
            };
            backend().on("POST", kReturns + "submit", reply(200, Json::object()));
            run(vat_taxes::submitVatReturn(returns, draft, submitDialog));
        }
        const QList<RecordedRequest> submits = sent(kReturns + "submit");
        // An empty answer leaves the reference out. The stored "OLD" is offered to the dialog but
        // does not creep back into the body.
        QCOMPARE(submits[0].body, QByteArray(R"({"company_id":"c1","vat_return_id":"v1"})"));
        QCOMPARE(submits[1].body, QByteArray(R"({"company_id":"c1","vat_return_id":"v1","reference":"REF-7"})"));
        QCOMPARE(offered, (QStringList{"OLD", "OLD"}));
    }

    // ---- OSS report

    void ossRunBodyAndShapes()
    {
        OssReportState oss(_fixture->session(), _fixture->engine.context->api(), language(), QDate(2025, 3, 14));
        // Building the state sends nothing; a request goes out when run() is called.
        QVERIFY(backend().requests().isEmpty());
        // The period is preset to the full month of the given day, so 14 March becomes 1 to 31
        // March.
        QCOMPARE(oss.periodStart(), QDate(2025, 3, 1));
        QCOMPARE(oss.periodEnd(), QDate(2025, 3, 31));
        // Valid JSON that is not an object counts as an empty report and not as an error.
        backend().on("POST", "/api/accounting/oss/report", replyRaw(200, "[1,2]"));
        run(oss.run());
        QCOMPARE(backend().requests()[0].body,
                 QByteArray(R"({"company_id":"c1","period_start":"2025-03-01","period_end":"2025-03-31","currency":"EUR"})"));
        QVERIFY(oss.report() && oss.report()->body == Json::object());
        QVERIFY(!oss.error());
        // A body that is not JSON sets an error, but the report of the run before stays.
        backend().on("POST", "/api/accounting/oss/report", replyRaw(200, "not json"));
        run(oss.run());
        QVERIFY(oss.error() && !oss.error()->startsWith(QStringLiteral("Exception")));
        QVERIFY(oss.report());
        _fixture->session().setSelectedCompany(std::nullopt);
        run(oss.run());
        // Running without a company clears the report, unlike a failed request, which keeps it.
        QVERIFY(!oss.report());
        QCOMPARE(oss.error().value_or(QString()), QStringLiteral("No company selected"));
    }

    void ossFailedRunKeepsTheEarlierReport_data()
    {
        QTest::addColumn<bool>("otherPeriod");
        QTest::newRow("same period") << false;
        QTest::newRow("period changed before the run") << true;
    }
    void ossFailedRunKeepsTheEarlierReport()
    {
        QFETCH(bool, otherPeriod);
        OssReportState oss(_fixture->session(), _fixture->engine.context->api(), language(), QDate(2025, 3, 14));
        backend().on("POST", "/api/accounting/oss/report", reply(200, {{"total_net", 100}}));
        run(oss.run());
        if (otherPeriod)
            oss.setPeriod(QDate(2025, 4, 1), QDate(2025, 4, 30));
        // Changing the period does not discard the report, so until the next successful run it can
        // belong to other dates than those selected.
        QVERIFY(oss.report());
        backend().on("POST", "/api/accounting/oss/report", replyRaw(500, "oops"));
        run(oss.run());
        QCOMPARE(oss.error().value_or(QString()), QStringLiteral("Exception: HTTP 500: oops"));
        QVERIFY(oss.report());
        // After the failure the old figures must still be there, next to the new error, in both
        // rows.
        QCOMPARE(oss.report()->body, Json({{"total_net", 100}}));
    }
};

} // namespace tst_vat_taxes

// Generates main(). Because the Q_OBJECT class is defined in a .cpp file, the moc output has to be
// included below, after the class.
QTEST_MAIN(tst_vat_taxes::TestVatTaxes)
#include "tst_vat_taxes.moc"
