#include "data/amount.h"
#include <QTest>
#include <cmath>

class TestAmount : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundDecimals_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("expected");
        // Exact halves go to the even neighbour.
        QTest::newRow("0.125") << 0.125 << 2 << 0.12;
        QTest::newRow("0.375") << 0.375 << 2 << 0.38;
        QTest::newRow("-0.125") << -0.125 << 2 << -0.12;
        QTest::newRow("1.125") << 1.125 << 2 << 1.12;
        QTest::newRow("2.5 whole") << 2.5 << 0 << 2.0;
        QTest::newRow("3.5 whole") << 3.5 << 0 << 4.0;
        QTest::newRow("-2.5 whole") << -2.5 << 0 << -2.0;
        // Decimal halves the double stores slightly below the half.
        QTest::newRow("2.675") << 2.675 << 2 << 2.67;
        QTest::newRow("1.005") << 1.005 << 2 << 1.0;
        // ... and one stored slightly above it.
        QTest::newRow("1.135") << 1.135 << 2 << 1.14;
        // Values with at most two decimals come back as the nearest double.
        QTest::newRow("0.1") << 0.1 << 2 << 0.1;
        QTest::newRow("19.99") << 19.99 << 2 << 19.99;
        QTest::newRow("-1234567.89") << -1234567.89 << 2 << -1234567.89;
        QTest::newRow("0.3 from sum") << (0.1 + 0.2) << 2 << 0.3;
        // A carry through every digit.
        QTest::newRow("9.996") << 9.996 << 2 << 10.0;
        QTest::newRow("negative decimals") << 2.6 << -3 << 3.0;
        QTest::newRow("six decimals") << 0.1234565 << 6 << 0.123456;
        QTest::newRow("large amount") << 98765432.105 << 2 << 98765432.11;
    }
    void roundDecimals()
    {
        QFETCH(double, x);
        QFETCH(int, n);
        QFETCH(double, expected);
        const double got = ::roundDecimals(x, n);
        QCOMPARE(got, expected);
        QCOMPARE(std::signbit(got), std::signbit(expected));
    }

    void tinyNegativeIsPlainZero()
    {
        const double got = ::roundDecimals(-0.001, 2);
        QCOMPARE(got, 0.0);
        QVERIFY(!std::signbit(got));
    }
};

QTEST_GUILESS_MAIN(TestAmount)
#include "tst_amount.moc"
