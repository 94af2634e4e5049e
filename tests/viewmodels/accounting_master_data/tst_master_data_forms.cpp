/*
 * Checks how typed master-data fields become records or refusals: currencies, code and name pairs,
 * number ranges, units and products, plus the cells of the product table. Most tests are
 * data-driven: a slot ending in _data fills rows, and Qt Test runs the slot of the same name once
 * per row. A form is opened from an optional stored record, changed, and passed to a submit
 * function whose variant result holds either the record or an error text. The record is then
 * compared field by field or as JSON text, where key order and absent keys count too.
 */
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "viewmodels/accounting/masterdata/master_data_forms.h"
#include "viewmodels/accounting/masterdata/master_data_params.h"

#include <QtTest/QTest>

using namespace palvero;
using mervane_shared::AccountingCurrency;
using mervane_shared::AccountingProduct;
using mervane_shared::NumberRange;

namespace {

// Returns the refusal text of a submit result, or a null string when it holds a record. Null and
// empty QStrings compare equal, so a data row expects success by writing "".
template <typename Record>
QString errorOf(const MasterDataSubmit<Record> &outcome)
{
    const QString *message = std::get_if<QString>(&outcome);
    return message ? *message : QString();
}

// Starts from the form of a new product, so the fields not passed here keep their opening values.
ProductForm productForm(const QString &name, const QString &price, const QString &rate)
{
    ProductForm form = productFormFor(std::nullopt);
    form.name = name;
    form.price = price;
    form.vatRate = rate;
    return form;
}

} // namespace

class TestMasterDataForms final : public QObject {
    Q_OBJECT
    AppLocalizationsEn _english;
    AppLocalizationsDe _german;

    // The callback captures this and hands out a reference to a member, so the returned language
    // must not outlive the test object.
    RecordLanguage language(bool english)
    {
        // The return type has to be spelled out: a deduced one would drop the reference and return
        // the localization object by value.
        if (english)
            return RecordLanguage([this]() -> const AppLocalizations & { return _english; }, false);
        return RecordLanguage([this]() -> const AppLocalizations & { return _german; }, false);
    }

private Q_SLOTS:
    // The length is checked after trimming and upper-casing, so " eur " passes with three
    // characters and "ßa", typed as two, passes as "SSA".
    void currencyCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved"); // empty: refused
        QTest::newRow("blanks and lower case") << " eur " << "EUR";
        QTest::newRow("CHF") << "CHF" << "CHF";
        QTest::newRow("four letters") << "EURO" << "";
        QTest::newRow("two letters") << "EU" << "";
        // Three digits pass: the rule counts characters and does not ask for letters.
        QTest::newRow("digits") << "123" << "123";
        // Full case mapping first: the sharp s becomes two letters.
        QTest::newRow("sharp s") << QString::fromUtf8("ßa") << "SSA";
    }
    void currencyCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        CurrencyForm form = currencyFormFor(std::nullopt);
        form.code = typed;
        const auto outcome = submitCurrency(form, std::nullopt);
        // An empty expectation means refusal. The early return matters because std::get below
        // would throw on a result that holds the error text.
        if (saved.isEmpty()) {
            QCOMPARE(errorOf(outcome), QStringLiteral("code must be exactly 3 chars"));
            return;
        }
        QCOMPARE(std::get<AccountingCurrency>(outcome).code, saved);
    }

    // Text without a number falls back to 2 decimals, while a readable negative number becomes 0,
    // so "-1" and "ab" end differently.
    void currencyDecimals_data()
    {
        QTest::addColumn<QString>("typed");
        // Qt Test checks the type of each value against its column, so the rows wrap their
        // literals in qint64; a plain int would be rejected at run time.
        QTest::addColumn<qint64>("saved");
        QTest::newRow("0") << "0" << qint64(0);
        QTest::newRow("8") << " 8 " << qint64(8);
        QTest::newRow("negative") << "-1" << qint64(0);
        QTest::newRow("empty") << "" << qint64(2);
        QTest::newRow("letters") << "ab" << qint64(2);
        QTest::newRow("not whole") << "2.5" << qint64(2);
    }
    void currencyDecimals()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, saved);
        QCOMPARE(currencyDecimalsOf(typed), saved);
    }

    void currencyDefaultsAndSymbol()
    {
        const auto fresh = submitCurrency(currencyFormFor(std::nullopt), std::nullopt);
        // A new currency can be saved untouched. It has no id key, and comparing the dumped text
        // also fixes the order of the keys.
        QCOMPARE(std::get<AccountingCurrency>(fresh).toJson().dump(),
                 std::string(R"({"code":"EUR","symbol":"€","decimals":2,"active":true,"is_default":false})"));
        // An edited currency without symbol opens with "€" and keeps it when saved untouched;
        // clearing the field leaves the symbol out.
        const auto chf = AccountingCurrency::fromJson({{"id", "c1"}, {"company_id", "k"}, {"code", "CHF"}});
        CurrencyForm form = currencyFormFor(chf);
        QCOMPARE(form.symbol, QStringLiteral("€"));
        // The stored record goes in beside the form, and the saved one keeps its id "c1".
        const Json saved = std::get<AccountingCurrency>(submitCurrency(form, chf)).toJson();
        QCOMPARE(saved["symbol"], Json("€"));
        QCOMPARE(saved["id"], Json("c1"));
        // Blanks count as a cleared field: the key is left out, not written as "", and the "€"
        // shown on opening is not put back.
        form.symbol = QStringLiteral("  ");
        QVERIFY(!std::get<AccountingCurrency>(submitCurrency(form, chf)).toJson().contains("symbol"));
    }

    // The first row breaks both rules at once, so it alone proves the order: only the message
    // about the code comes back.
    void codeNameChecksCodeFirst_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("both blank") << "  " << " " << "Code is required";
        QTest::newRow("name blank") << "K1" << "  " << "Name is required";
        QTest::newRow("fine") << "K1" << "Werk" << "";
    }
    void codeNameChecksCodeFirst()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QCOMPARE(codeNameError(code, name).value_or(QString()), error);
    }

    // Padding and start must be above zero: "0", "-3" and unreadable text give 6 and 1, while "12"
    // and "500" are kept. The format is trimmed and falls back to the standard pattern only when
    // nothing is left.
    void numberRangeFallbacks_data()
    {
        QTest::addColumn<QString>("padding");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("savedPadding");
        QTest::addColumn<int>("savedStart");
        QTest::addColumn<QString>("savedFormat");
        const QString standard = QStringLiteral("{SERIES}-{YYYY}-{NNNNNN}");
        QTest::newRow("zero") << "0" << "0" << "  " << 6 << 1 << standard;
        QTest::newRow("negative") << "-3" << "-1" << "" << 6 << 1 << standard;
        // The format "X" is kept although it has no placeholder at all.
        QTest::newRow("empty and letters") << "" << "abc" << "X" << 6 << 1 << "X";
        QTest::newRow("twelve") << "12" << "500" << " R-{NNNNNN} " << 12 << 500 << "R-{NNNNNN}";
    }
    void numberRangeFallbacks()
    {
        QFETCH(QString, padding);
        QFETCH(QString, start);
        QFETCH(QString, format);
        NumberRangeForm form = numberRangeFormFor(std::nullopt);
        form.padding = padding;
        form.start = start;
        form.format = format;
        const NumberRange range = std::get<NumberRange>(submitNumberRange(form, std::nullopt));
        // QTEST looks up the expected value by column name, so these columns need no QFETCH. The
        // member and the column must have the same type, here int and QString.
        QTEST(range.padding, "savedPadding");
        QTEST(range.startValue, "savedStart");
        QTEST(range.format, "savedFormat");
    }

    void numberRangeOpensAndRefuses()
    {
        const Json fresh = std::get<NumberRange>(submitNumberRange(numberRangeFormFor(std::nullopt), std::nullopt)).toJson();
        QCOMPARE(fresh.dump(), std::string(R"({"doc_type":"invoice","series":"INV","reset_policy":"yearly",)"
                                           R"("format":"{SERIES}-{YYYY}-{NNNNNN}","padding":6,"start_value":1,)"
                                           R"("is_default":false,"active":true})"));
        const auto odd = NumberRange::fromJson({{"id", "r1"}, {"doc_type", " receipt "}, {"series", "Q"}});
        // The form does not take over the stored " receipt "; it opens on "invoice", the value a
        // new range starts with.
        QCOMPARE(numberRangeFormFor(odd).docType, QStringLiteral("invoice"));
        NumberRangeForm blank = numberRangeFormFor(odd);
        // A blank series is refused even though the stored record has "Q"; the submit does not
        // fall back to the old value.
        blank.series = QStringLiteral("   ");
        QCOMPARE(errorOf(submitNumberRange(blank, odd)), QStringLiteral("series is required"));
    }

    // The first row leaves both fields blank and expects the code message, so the code is checked
    // first here too. These messages start in lower case, unlike those of codeNameError.
    void unitChecks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("code blank") << "   " << "" << "code is required";
        QTest::newRow("name blank") << "h" << " " << "name is required";
        QTest::newRow("trimmed") << " h " << " Stunde " << "";
    }
    void unitChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, error);
        // The two flags are is_default and then active, as the expected JSON shows. Both are bool,
        // so swapping them would still compile.
        const auto outcome = submitUnit(code, name, false, true, std::nullopt);
        QCOMPARE(errorOf(outcome), error);
        if (error.isEmpty())
            QCOMPARE(std::get<mervane_shared::AccountingUnit>(outcome).toJson().dump(),
                     std::string(R"({"code":"h","name":"Stunde","active":true,"is_default":false})"));
    }

    // The checks run in the order name, price, rate: the first two rows have all three wrong and
    // expect the name message.
    void productChecks_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("error");
        QTest::newRow("name first, en") << true << " " << "x" << "x" << "Name is required";
        QTest::newRow("name first, de") << false << "" << "x" << "x" << "Name ist erforderlich";
        QTest::newRow("empty price, en") << true << "A" << "" << "19" << "Invalid net price";
        QTest::newRow("empty price, de") << false << "A" << " " << "19" << QString::fromUtf8("Ungültiger Nettopreis");
        // A comma is taken as the decimal mark, as in the last row, but not together with a
        // grouping point.
        QTest::newRow("grouped price") << true << "A" << "1.234,50" << "19" << "Invalid net price";
        // Infinity, NaN and numbers too large for a double, such as 1e400, are refused because
        // JSON has no number for them.
        QTest::newRow("infinity price") << true << "A" << "Infinity" << "19" << "Invalid net price";
        QTest::newRow("overflowing price") << true << "A" << "1e400" << "19" << "Invalid net price";
        QTest::newRow("nan rate, en") << true << "A" << "1" << "NaN" << "Invalid VAT rate";
        QTest::newRow("bad rate, de") << false << "A" << "1" << "abc" << QString::fromUtf8("Ungültiger USt-Satz");
        QTest::newRow("comma decimals") << true << "A" << "12,5" << "7,25" << "";
    }
    void productChecks()
    {
        QFETCH(bool, english);
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, rate);
        QFETCH(QString, error);
        const auto outcome = submitProduct(productForm(name, price, rate), std::nullopt, language(english));
        QCOMPARE(errorOf(outcome), error);
        if (!error.isEmpty())
            return;
        const AccountingProduct product = std::get<AccountingProduct>(outcome);
        // The typed "12,5" is stored as 12.5. Display then pads prices to two decimals and rates
        // to three, so 7.25 reads "7.250".
        QCOMPARE(product.toJson()["unit_price_net"].dump(), std::string("12.5"));
        QCOMPARE(productPriceText(product.unitPriceNet), QStringLiteral("12.50"));
        QCOMPARE(productRateText(product.vatRate), QStringLiteral("7.250"));
    }

    // Opening and saving a product changes none of its numbers, however many decimals they carry.
    void untouchedNumbersKeepTheStoredValue()
    {
        const auto stored = AccountingProduct::fromJson(
            {{"id", "p1"}, {"name", "Blech"}, {"sku", "  "}, {"unit_price_net", 0.1234}, {"vat_rate", 7.0004},
             {"active", false}});
        const ProductForm form = productFormFor(stored);
        // The form shows rounded text. Reading it back on save would turn 0.1234 into 0.12 and
        // 7.0004 into 7, so an untouched field must yield the stored number.
        QCOMPARE(form.price, QStringLiteral("0.12"));
        QCOMPARE(form.vatRate, QStringLiteral("7.000"));
        const Json kept = std::get<AccountingProduct>(submitProduct(form, stored, language(true))).toJson();
        // The stored sku of two blanks is left out of the saved record.
        QCOMPARE(kept.dump(), std::string(R"({"id":"p1","name":"Blech","unit_price_net":0.1234,"vat_rate":7.0004,)"
                                          R"("active":false})"));
        ProductForm typed = form;
        // Each number is decided on its own: typing a new price replaces 0.1234 but leaves the
        // rate at 7.0004.
        typed.price = QStringLiteral("0.13");
        const Json changed = std::get<AccountingProduct>(submitProduct(typed, stored, language(true))).toJson();
        QCOMPARE(changed["unit_price_net"].dump(), std::string("0.13"));
        QCOMPARE(changed["vat_rate"].dump(), std::string("7.0004"));
    }

    void productCells()
    {
        const QList<LedgerColumn> columns = masterDataColumns(MasterDataPage::products, language(false));
        const Json product = {{"name", "Buch"}, {"unit_price_net", 12.5}, {"vat_rate", 19}};
        QStringList cells;
        // A column may have no text function. It still adds an empty cell, so that positions match
        // the expected list and the indexes 3 and 4 used below.
        for (const LedgerColumn &column : columns)
            cells.append(column.text ? column.text(product) : QString());
        QCOMPARE(cells, (QStringList{QString::fromUtf8("—"), "Buch", QString::fromUtf8("—"), "12.50", "19.000", "", ""}));
        QCOMPARE(columns.at(3).header(), QStringLiteral("Nettopreis"));
        // A figure far beyond any price is drawn, not failed.
        const Json huge = {{"name", "Groß"}, {"unit_price_net", 1e40}, {"vat_rate", 1e39}};
        QCOMPARE(columns.at(3).text(huge), QStringLiteral("1e+40"));
        QCOMPARE(columns.at(4).text(huge), QStringLiteral("1e+39"));
    }
};

// Runs the slots under a QCoreApplication, without a window system. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMasterDataForms)
#include "tst_master_data_forms.moc"
