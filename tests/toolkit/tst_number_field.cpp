/*
 * Checks how numbers are written as plain text, read under a NumberRule and edited in a
 * NumberField. numberText() and readNumber() are tested from tables and then against each other:
 * what one writes, the other must read as the same double. That is why no exponent may be written,
 * since the reader refuses it. The widget tests that type send real key events, so the field is
 * shown, focused and active first.
 */
#include "toolkit/number_field.h"
#include "toolkit/number_rule.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace palvero;

Q_DECLARE_METATYPE(palvero::NumberRule)
Q_DECLARE_METATYPE(palvero::NumberFault)

namespace {

NumberRule twoDecimals() { return NumberRule::fixed(2); }

} // namespace

class TestNumberField final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesPlainDigits_data();
    void writesPlainDigits();
    void readsOrRefuses_data();
    void readsOrRefuses();
    void everyShownValueReadsBackTheSame_data();
    void everyShownValueReadsBackTheSame();
    void typedDigitStoresWhatTheFieldShows();
    void refusedTextIsMarkedUntilItReads();
    void longValueShowsFromItsStart();
};

void TestNumberField::writesPlainDigits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<NumberRule>("rule");
    QTest::addColumn<QString>("text");
    // Expected under this rule: no exponent however large or small the value, and at least one
    // decimal, so 1.0 does not become 1.
    const NumberRule shortest = NumberRule::shortest();
    QTest::newRow("whole gets one decimal") << 1.0 << shortest << "1.0";
    QTest::newRow("half") << 12.5 << shortest << "12.5";
    QTest::newRow("hundred thousand") << 100000.0 << shortest << "100000.0";
    QTest::newRow("million") << 1000000.0 << shortest << "1000000.0";
    QTest::newRow("ten to the 21st") << 1e21 << shortest << "1000000000000000000000.0";
    QTest::newRow("small") << 0.0001 << shortest << "0.0001";
    QTest::newRow("tiny") << 1.5e-9 << shortest << "0.0000000015";
    QTest::newRow("cents") << 123456789.12 << shortest << "123456789.12";
    QTest::newRow("negative half") << -0.5 << shortest << "-0.5";
    QTest::newRow("negative zero") << -0.0 << shortest << "0.0";
    QTest::newRow("tenth") << 0.1 << shortest << "0.1";
    QTest::newRow("fixed pads") << 19.0 << twoDecimals() << "19.00";
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67; the expected 2.68 comes from rounding the decimal digits.
    QTest::newRow("fixed rounds half up") << 2.675 << twoDecimals() << "2.68";
    QTest::newRow("fixed rounds into whole") << 9.999 << twoDecimals() << "10.00";
    // -0.125 is exact in binary and so a true tie, which goes away from zero to -0.13 and not to
    // the even -0.12.
    QTest::newRow("fixed negative half away") << -0.125 << twoDecimals() << "-0.13";
    QTest::newRow("fixed large") << 1e15 << twoDecimals() << "1000000000000000.00";
    QTest::newRow("no decimals") << 14.0 << NumberRule::fixed(0) << "14";
    QTest::newRow("not finite") << std::nan("") << shortest << "";
}

void TestNumberField::writesPlainDigits()
{
    QFETCH(double, value);
    QFETCH(NumberRule, rule);
    QFETCH(QString, text);
    QCOMPARE(numberText(value, rule), text);
}

void TestNumberField::readsOrRefuses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<NumberRule>("rule");
    QTest::addColumn<NumberFault>("fault");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("digits");
    const NumberRule comma = NumberRule::shortest();
    const NumberRule point = NumberRule::shortest().withComma(false);
    // An accepted row expects the digits in their barest form, without plus sign, padding zeros or
    // an idle point: "5." gives 5 and "007.50" gives 7.5.
    const auto ok = [](const char *name, const QString &typed, const NumberRule &rule, double value, const QString &digits) {
        QTest::newRow(name) << typed << rule << NumberFault::none << value << digits;
    };
    // The value and digits of a refused row are fillers that readsOrRefuses() does not fetch.
    const auto bad = [](const char *name, const QString &typed, const NumberRule &rule, NumberFault fault) {
        QTest::newRow(name) << typed << rule << fault << 0.0 << QString();
    };
    ok("plain", "12.5", comma, 12.5, "12.5");
    ok("blanks around", "  7 ", comma, 7, "7");
    ok("comma as point", "12,50", comma, 12.5, "12.5");
    ok("comma below one", "0,12", comma, 0.12, "0.12");
    ok("leading point", ".5", comma, 0.5, "0.5");
    ok("trailing point", "5.", comma, 5, "5");
    ok("plus sign", "+3", comma, 3, "3");
    ok("negative", "-0.5", comma, -0.5, "-0.5");
    ok("negative zero has no sign", "-0.00", comma, 0, "0");
    ok("leading zeros", "007.50", comma, 7.5, "7.5");
    ok("cents of millions", "123456789.12", comma, 123456789.12, "123456789.12");
    ok("fifteen whole digits", "999999999999999", comma, 999999999999999.0, "999999999999999");
    ok("fixed within decimals", "12.5", twoDecimals(), 12.5, "12.5");
    // Trailing zeros do not count as decimals: 12.500 passes under a rule of two, while 12.505
    // below is refused.
    ok("fixed trailing zeros", "12.500", twoDecimals(), 12.5, "12.5");
    // The bound is inclusive: 100 passes and 100.01 below does not. atMost() leaves the const rule
    // it is called on unchanged, so comma can serve the rows that follow.
    ok("bound itself", "100", comma.atMost(100), 100, "100");
    bad("empty", "   ", comma, NumberFault::empty);
    bad("word", "zwei", comma, NumberFault::unreadable);
    bad("trailing garbage", "1e9x", comma, NumberFault::unreadable);
    bad("exponent", "1e5", comma, NumberFault::unreadable);
    bad("exponent as shown elsewhere", "1e+05", comma, NumberFault::unreadable);
    // A comma can only stand for the decimal point, so grouped numbers are refused and not guessed
    // at.
    bad("grouped with comma", "1.234,56", comma, NumberFault::unreadable);
    bad("grouped with comma, point rule", "1.234,56", point, NumberFault::unreadable);
    bad("comma refused", "12,50", point, NumberFault::unreadable);
    bad("grouped thousands", "99,999,999,999.5", comma, NumberFault::unreadable);
    bad("two points", "1.5.2", comma, NumberFault::unreadable);
    bad("lone comma", ",", comma, NumberFault::unreadable);
    bad("lone sign", "-", comma, NumberFault::unreadable);
    bad("inner blank", "1 000", comma, NumberFault::unreadable);
    bad("infinity", "inf", comma, NumberFault::unreadable);
    bad("hex", "0x10", comma, NumberFault::unreadable);
    // Fifteen whole digits are the limit: 999999999999999 above is read, one more is out of range.
    bad("sixteen whole digits", "1000000000000000", comma, NumberFault::outOfRange);
    bad("more digits than a double holds", "0.12345678901234567", comma, NumberFault::inexact);
    bad("fixed, a third decimal", "12.505", twoDecimals(), NumberFault::inexact);
    // A negative number under notNegative() has a fault of its own, apart from the bounds.
    bad("negative refused", "-0.5", comma.notNegative(), NumberFault::negative);
    bad("above bound", "100.01", comma.atMost(100), NumberFault::outOfRange);
    bad("below bound", "0.5", comma.atLeast(1), NumberFault::outOfRange);
}

void TestNumberField::readsOrRefuses()
{
    QFETCH(QString, typed);
    QFETCH(NumberRule, rule);
    QFETCH(NumberFault, fault);
    const NumberReading read = readNumber(typed, rule);
    QCOMPARE(read.fault, fault);
    QCOMPARE(read.ok(), fault == NumberFault::none);
    if (read.ok()) {
        QFETCH(double, value);
        QFETCH(QString, digits);
        QCOMPARE(*read.value, value);
        QCOMPARE(read.digits, digits);
    } else {
        // A refused text gives no value at all, so a caller cannot mistake it for a zero.
        QVERIFY(!read.value);
    }
}

void TestNumberField::everyShownValueReadsBackTheSame_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<NumberRule>("rule");
    // Values added here may have at most fifteen whole digits: 1e21 can be written but not read.
    // 1.0 / 3.0 needs sixteen decimals, 0.3333333333333333, and must still not count as inexact.
    for (const double value : {100000.0, 1000000.0, 0.0001, 123456789.12, -0.5, 0.1, 0.3, 1.0 / 3.0, 2.5e-7,
                               987654321012345.0}) {
        for (const auto &[name, rule] : {std::pair{"shortest", NumberRule::shortest()},
                                         std::pair{"point only", NumberRule::shortest().withComma(false)}})
            QTest::addRow("%s %.17g", name, value) << value << rule;
    }
}

void TestNumberField::everyShownValueReadsBackTheSame()
{
    QFETCH(double, value);
    QFETCH(NumberRule, rule);
    const QString shown = numberText(value, rule);
    QVERIFY(!shown.contains(u'e'));
    const NumberReading read = readNumber(shown, rule);
    QVERIFY2(read.ok(), qPrintable(shown));
    QCOMPARE(*read.value, value);
}

void TestNumberField::typedDigitStoresWhatTheFieldShows()
{
    NumberField field;
    QList<double> edited;
    connect(&field, &NumberField::valueEdited, this, [&edited](double value) { edited.append(value); });
    field.show();
    field.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    for (const double value : {100000.0, 1000000.0, 0.0001, 123456789.12, -0.5}) {
        field.setValue(value);
        // Puts the cursor behind the last digit with nothing selected, so that the 5 extends the
        // text and does not replace it.
        field.end(false);
        QTest::keyClick(&field, Qt::Key_5);
        const QString shown = field.text();
        QVERIFY(!shown.contains(u'e'));
        QVERIFY(!edited.isEmpty());
        // The list keeps the edits of earlier values, so a missing signal would leave a stale last
        // entry and fail here.
        QCOMPARE(edited.last(), shown.toDouble());
    }
}

void TestNumberField::refusedTextIsMarkedUntilItReads()
{
    NumberField field(NumberRule::fixed(2));
    field.setToolTip(QStringLiteral("Einzelpreis"));
    field.setFaultText(QStringLiteral("Ungültige Zahl"));
    field.setValue(12.0);
    int edits = 0;
    connect(&field, &NumberField::valueEdited, this, [&edits] { ++edits; });
    field.show();
    field.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.end(false);
    QTest::keyClick(&field, Qt::Key_5); // 12.005: a third decimal the field cannot show
    QCOMPARE(field.text(), QStringLiteral("12.005"));
    QVERIFY(field.isRefused());
    QCOMPARE(field.toolTip(), QStringLiteral("Ungültige Zahl"));
    QCOMPARE(field.property("numberRefused").toBool(), true);
    QCOMPARE(edits, 0);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QVERIFY(!field.isRefused());
    QCOMPARE(field.toolTip(), QStringLiteral("Einzelpreis"));
    // Back at 12.00 the text reads again and is reported as one edit, although the value is the
    // one set before.
    QCOMPARE(edits, 1);

    // A cleared field is refused only where a number is required.
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    QVERIFY(!field.isRefused());
    field.setBlankRefused(true);
    field.check();
    QVERIFY(field.isRefused());
}

void TestNumberField::longValueShowsFromItsStart()
{
    NumberField field;
    // Room for about three digits, so the value set below cannot be shown whole and the cursor
    // position decides which end is seen.
    field.setFixedWidth(field.fontMetrics().horizontalAdvance(QStringLiteral("123")) + 20);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.setValue(1234567.89);
    QCOMPARE(field.cursorPosition(), 0);
    field.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.end(false);
    // Leaving the field must bring the cursor back from the end, so that the leading digits are in
    // view again.
    field.clearFocus();
    QCOMPARE(field.cursorPosition(), 0);
}

QTEST_MAIN(TestNumberField)
#include "tst_number_field.moc"
