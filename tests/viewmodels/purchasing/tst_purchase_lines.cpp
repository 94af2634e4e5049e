/*
 * Checks the arithmetic of purchase lines and documents, the texts made from them, and the way
 * between a stored line and the dialog's text form. The functions under test are called directly
 * on local values, with no backend involved. Lines come from a small builder and carry no amounts
 * until a recompute fills them in place. Dialog errors are compared as German texts, so those
 * calls get a language bound to the test object.
 */
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "viewmodels/accounting/purchasing/purchase_lines.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtTest/QTest>

using namespace palvero;
using mervane_shared::PurchaseDocument;
using mervane_shared::PurchaseDocumentItem;

namespace {

// Sets the inputs only; net, tax and gross keep their defaults until a recompute has run on the
// item.
PurchaseDocumentItem line(double quantity, double price, double discount, double vat)
{
    PurchaseDocumentItem item;
    item.name = QStringLiteral("L");
    item.quantity = quantity;
    item.unitPriceNet = price;
    item.discountPercent = discount;
    item.vatRate = vat;
    return item;
}

} // namespace

class TestPurchaseLines final : public QObject {
    Q_OBJECT
    AppLocalizationsDe _german;
    AppLocalizationsEn _english;
    // The callback returns a reference into this object, so the language must not be used once the
    // test object is gone.
    RecordLanguage german() { return RecordLanguage([this]() -> const AppLocalizations & { return _german; }, false); }

private Q_SLOTS:
    void lineValues_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("gross");
        // 20 less 10 % is 18; 19 % of 18 is 3.42, and together they make 21.42.
        QTest::newRow("2 x 10, 10 %, 19 %") << 2.0 << 10.0 << 10.0 << 19.0 << 18.0 << 3.42 << 21.42;
        // Unclamped, 150 % off 20 would give a net of -10. QCOMPARE's tolerance for doubles is
        // relative, so an expected 0.0 matches only an exact zero.
        QTest::newRow("discount 150 clamps to nothing") << 2.0 << 10.0 << 150.0 << 19.0 << 0.0 << 0.0 << 0.0;
        // Unclamped, -10 % would raise 20 to 22. The discount counts as 0 instead, and the tax is
        // 19 % of 20.
        QTest::newRow("discount -10 adds nothing") << 2.0 << 10.0 << -10.0 << 19.0 << 20.0 << 3.8 << 23.8;
        QTest::newRow("0.1 x 3 is exact") << 3.0 << 0.1 << 0.0 << 0.0 << 0.3 << 0.0 << 0.3;
        QTest::newRow("5.5 % VAT") << 1.0 << 100.0 << 0.0 << 5.5 << 100.0 << 5.5 << 105.5;
    }
    void lineValues()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, discount);
        QFETCH(double, vat);
        QFETCH(double, net);
        QFETCH(double, tax);
        QFETCH(double, gross);
        PurchaseDocumentItem item = line(quantity, price, discount, vat);
        recomputePurchaseItem(item);
        // Exact decimals give the double nearest to the decimal result, so == holds.
        QCOMPARE(item.lineNet, net);
        QCOMPARE(item.lineTax, tax);
        QCOMPARE(item.lineGross, gross);
    }

    void totalsAreExactSumsWithBreakdownInFirstSeenOrder()
    {
        PurchaseDocument document;
        // A rate that none of the lines has. It is absent from the expected text, so the recompute
        // must replace an old breakdown and not add to it.
        document.taxBreakdown = {{"16.0", {{"net", 1}, {"tax", 1}}}};
        // Net is 100 + 18 + 50 + 10 = 178 and tax is 7 + 3.42 + 9.50 + 0 = 19.92. The two 19 %
        // lines share one entry: net 68, tax 12.92.
        document.items = {line(1, 100, 0, 7), line(2, 10, 10, 19), line(1, 50, 0, 19), line(1, 10, 0, 0)};
        recomputePurchaseTotals(document);
        QCOMPARE(document.totalNet, 178.0);
        QCOMPARE(document.totalTax, 19.92);
        QCOMPARE(document.totalGross, 197.92);
        // Comparing the dumped text pins the key order too: 7.0, 19.0, 0.0 as the lines bring
        // them, where keys sorted as text would start with 0.0.
        QCOMPARE(QString::fromStdString(document.taxBreakdown.dump()),
                 QStringLiteral(R"({"7.0":{"net":100.0,"tax":7.0},"19.0":{"net":68.0,"tax":12.92},"0.0":{"net":10.0,"tax":0.0}})"));
    }

    // Adding 0.1 ten times in doubles ends at 0.9999999999999999, which the dumped text would
    // show. Rounding each line's tax of 0.019 to cents would make 0.20 in all, not 0.19.
    void tenTimesTenCentsIsOne()
    {
        PurchaseDocument document;
        for (int i = 0; i < 10; ++i)
            document.items.append(line(1, 0.10, 0, 19));
        recomputePurchaseTotals(document);
        QCOMPARE(QString::fromStdString(document.toJson()["total_net"].dump()), QStringLiteral("1.0"));
        QCOMPARE(QString::fromStdString(document.toJson()["total_gross"].dump()), QStringLiteral("1.19"));
        QCOMPARE(QString::fromStdString(document.taxBreakdown.dump()), QStringLiteral(R"({"19.0":{"net":1.0,"tax":0.19}})"));
    }

    void keysAndTexts()
    {
        QCOMPARE(shortestNumberText(19), QStringLiteral("19.0"));
        QCOMPARE(shortestNumberText(0), QStringLiteral("0.0"));
        QCOMPARE(shortestNumberText(5.5), QStringLiteral("5.5"));
        QCOMPARE(purchaseMoneyText(12.5), QStringLiteral("12.50"));
        // The double nearest to 2.675 lies slightly below it, so rounding the binary value would
        // give 2.67; the decimal reading rounds up to 2.68.
        QCOMPARE(purchaseMoneyText(2.675), QStringLiteral("2.68"));
        PurchaseDocumentItem item = line(2, 10, 0, 5.5);
        item.unit = QStringLiteral("Stk");
        // Three number forms meet here: the quantity keeps its shortest form, the price has two
        // decimals, and the rate is rounded to a whole percent, 5.5 to 6.
        QCOMPARE(purchaseLineSubtitle(item), QStringLiteral("2.0 Stk × 10.00 · 6% VAT"));
        QCOMPARE(purchaseDateText(mervane_shared::Timestamp::fromLocal(QDate(2025, 3, 7))), QStringLiteral("2025-03-07"));
        QCOMPARE(purchaseDateText(std::nullopt), QString());
    }

    // A row with an error text expects refusal, and its two wanted numbers are then not compared.
    void dialogForm_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("wantQuantity");
        QTest::addColumn<double>("wantVat");
        QTest::newRow("comma is refused, not read as 1") << "1,5" << "19" << "Ungültige Zahl" << 0.0 << 0.0;
        QTest::newRow("letters in the VAT rate are refused") << "2" << "abc" << "Ungültige Zahl" << 0.0 << 0.0;
        QTest::newRow("exponent refused") << "1e3" << "19" << "Ungültige Zahl" << 0.0 << 0.0;
        QTest::newRow("large plain quantity") << "1000000" << "0.0001" << "" << 1000000.0 << 0.0001;
        QTest::newRow("beyond exact figures") << "1e300" << "19" << "Ungültige Zahl" << 0.0 << 0.0;
        // A blank field is no error: the quantity falls back to 1 and the VAT rate to 0.
        QTest::newRow("cleared fields keep defaults") << " " << "" << "" << 1.0 << 0.0;
        QTest::newRow("point") << "1.5" << "7" << "" << 1.5 << 7.0;
    }
    void dialogForm()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, vat);
        QFETCH(QString, error);
        QFETCH(double, wantQuantity);
        QFETCH(double, wantVat);
        PurchaseLineForm form = purchaseLineFormOf(nullptr);
        form.name = QStringLiteral(" Schrauben ");
        form.quantity = quantity;
        form.vatRate = vat;
        // The result holds either the error text or the finished line, and std::get throws when
        // asked for the other one. That is why the error case returns before the line is read.
        const auto result = purchaseLineFromForm(form, nullptr, 3, german());
        if (!error.isEmpty()) {
            QCOMPARE(std::get<QString>(result), error);
            return;
        }
        const PurchaseDocumentItem &item = std::get<PurchaseDocumentItem>(result);
        QCOMPARE(item.name, QStringLiteral("Schrauben"));
        QCOMPARE(item.position, 3);
        QCOMPARE(item.quantity, wantQuantity);
        QCOMPARE(item.vatRate, wantVat);
    }

    // The stored line goes in twice, once to fill the form and once beside the edited form, so
    // that ids, accounts and cost fields survive an edit of the quantity.
    void dialogKeepsWhatItDoesNotShow()
    {
        PurchaseDocumentItem stored = line(1, 10, 0, 19);
        stored.id = QStringLiteral("i1");
        stored.unit = QStringLiteral("alt");
        stored.productId = QStringLiteral("p1");
        stored.expenseAccount = QStringLiteral("4980");
        stored.costCenter = QStringLiteral("KST1");
        stored.costUnit = QStringLiteral("KTR1");
        PurchaseLineForm form = purchaseLineFormOf(&stored);
        QCOMPARE(form.quantity, QStringLiteral("1.0"));
        // The stored line was never recomputed, so the net of 4 x 10 = 40 checked below must come
        // from the conversion itself.
        form.quantity = QStringLiteral("4");
        const PurchaseDocumentItem item = std::get<PurchaseDocumentItem>(purchaseLineFromForm(form, &stored, 1, german()));
        const Json json = item.toJson();
        QCOMPARE(json["id"], "i1");
        QCOMPARE(json["unit"], "alt");
        QCOMPARE(json["product_id"], "p1");
        QCOMPARE(json["expense_account"], "4980");
        QCOMPARE(json["cost_center"], "KST1");
        QCOMPARE(json["cost_unit"], "KTR1");
        QCOMPARE(item.lineNet, 40.0);
        // A blank name is refused even though the stored line has one; there is no fallback to it.
        form.name = QStringLiteral("  ");
        QCOMPARE(std::get<QString>(purchaseLineFromForm(form, &stored, 1, german())), QStringLiteral("Name ist erforderlich"));
    }
};

QTEST_GUILESS_MAIN(TestPurchaseLines)
#include "tst_purchase_lines.moc"
