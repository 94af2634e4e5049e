/*
 * Checks that a decimal number type reads doubles by their shortest decimal text, keeps sums and
 * products exact, and throws instead of returning a value it cannot hold. Results are compared
 * mostly as text from toFixed, so both the digits and the padding are pinned. The table function
 * only fills rows; QtTest runs the slot of the same name once for each.
 */
#include "mervane_shared/models/decimal.h"

#include <QtTest/QtTest>

#include <limits>

using mervane_shared::Decimal;
using mervane_shared::DecimalError;

class TstDecimal final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheShortestTextAndRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("expected");
        // The double nearest to 1.005 lies slightly below it, so rounding the binary value would
        // give 1.00. Reading the shortest text, 1.005, makes it a true half, which goes to 1.01.
        QTest::newRow("half cent up") << 1.005 << 2 << "1.01";
        QTest::newRow("half cent down for negatives") << -1.005 << 2 << "-1.01";
        QTest::newRow("binary trap") << 2.675 << 2 << "2.68";
        QTest::newRow("below half") << 1.0049 << 2 << "1.00";
        // A negative value that rounds to zero loses its sign.
        QTest::newRow("negative zero") << -0.004 << 2 << "0.00";
        QTest::newRow("padded") << 1234.5 << 2 << "1234.50";
        QTest::newRow("whole places") << 2.5 << 0 << "3";
        QTest::newRow("exponent form") << 1e22 << 2 << "10000000000000000000000.00";
        QTest::newRow("tiny") << 5e-324 << 2 << "0.00";
    }
    void readsTheShortestTextAndRoundsHalvesAwayFromZero()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::fromDouble(value).toFixed(places), expected);
    }

    void sumsAndProductsAreExact()
    {
        QCOMPARE((Decimal::fromDouble(0.1) + Decimal::fromDouble(0.2)).toFixed(20), QStringLiteral("0.30000000000000000000"));
        QVERIFY(Decimal::fromDouble(0.1) + Decimal::fromDouble(0.2) == Decimal::fromDouble(0.3));
        QCOMPARE((Decimal::fromDouble(10.004) * Decimal::fromDouble(1.0046)).toFixed(8), QStringLiteral("10.05001840"));
        QCOMPARE((Decimal(3) - Decimal::fromDouble(19.99)).toFixed(2), QStringLiteral("-16.99"));
        QCOMPARE(Decimal(19).shiftedRight(2).toFixed(3), QStringLiteral("0.190"));
        QCOMPARE(Decimal::fromDouble(53.973).rounded(2).toFixed(4), QStringLiteral("53.9700"));
        // Past 38 digits a product gives up digits far below a cent, not its whole part.
        const Decimal fine = Decimal::fromDouble(0.30000000000000004);
        // The cube alone needs 50 digits. 0.027 times 123456789.125 is about 3333333.3064, so the
        // cents still come out right after low digits are dropped.
        QCOMPARE((fine * fine * fine * Decimal::fromDouble(123456789.125)).toFixed(2), QStringLiteral("3333333.31"));
    }

    void failsLoudlyWithoutADecimalValue()
    {
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromDouble(std::numeric_limits<double>::infinity()));
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromDouble(1e300));
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromDouble(1e30) * Decimal::fromDouble(1e30));
        // The sum, 1.8e38, has 39 digits, so the addition has to throw rather than wrap.
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromDouble(9e37) + Decimal::fromDouble(9e37));
    }
};

QTEST_GUILESS_MAIN(TstDecimal)
#include "tst_decimal.moc"
