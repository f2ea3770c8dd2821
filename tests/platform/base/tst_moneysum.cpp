#include "platform/base/moneysum.h"
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

// The one exact sum of money: the grid's footers and the statement's months
// and openings.
class TestMoneySum : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedAmountsSumExactly()
    {
        MoneySum s;
        for (double v : {0.1, 0.2, -0.3, 1234567.8912, -1234567.8912})
            s.add(v);
        QVERIFY(s.isExact());
        QCOMPARE(s.value(), 0.0);
        QCOMPARE(s.text(), QStringLiteral("0"));
        MoneySum t;
        t.add(0.1);
        t.add(0.025);
        QCOMPARE(t.value(), 0.125);   // a double sum gives 0.12500000000000001
        QCOMPARE(t.text(), QStringLiteral("0.125"));
        QCOMPARE(t.text(2, true), QStringLiteral("0.12"));   // a half to even
    }

    // Sixteen digits and more show and read as every digit: the order list's
    // received total of 99999999999.9999 and 200.5.
    void sumsOfSixteenDigitsAndMore()
    {
        MoneySum s;
        s.add(99999999999.9999);
        s.add(200.5);
        QCOMPARE(s.text(), QStringLiteral("100000000200.4999"));
        QCOMPARE(s.text(2, true), QStringLiteral("100000000200.50"));
        QCOMPARE(s.value(), 100000000200.4999);
        // A stored amount of that size is one too.
        qint64 units = 0;
        QVERIFY(MoneySum::unitsOf(100000000200.4999, &units));
        QCOMPARE(units, Q_INT64_C(1000000002004999));
        // Past 64 bits of ten-thousandths: no wrap, every digit.
        MoneySum huge;
        for (int i = 0; i < 9300; ++i)
            huge.add(99999999999.9999);
        QCOMPARE(huge.text(), QStringLiteral("929999999999999.07"));
        QVERIFY(std::fabs(huge.value() - 929999999999999.07) < 0.2);
        huge.addUnits(-999999999999999, 9300);
        QCOMPARE(huge.value(), 0.0);
        QCOMPARE(huge.text(), QStringLiteral("0"));
        MoneySum wide;
        wide.addUnits(std::numeric_limits<qint64>::max(), 1000);
        wide.addUnits(1);
        QCOMPARE(wide.text(), QStringLiteral("922337203685477580.7001"));
        QCOMPARE(wide.value(), 922337203685477580.7001);
        wide.addUnits(std::numeric_limits<qint64>::min(), 1000);
        QCOMPARE(wide.text(), QStringLiteral("-0.0999"));
    }

    // Amounts of more decimals (older files) count by their exact value, in
    // any order, one by one or as a value and a count.
    void otherAmountsSumExactlyInAnyOrder()
    {
        MoneySum one, counted;
        for (int i = 0; i < 100; ++i)
            one.add(0.00005);
        counted.add(0.00005, 100);
        QVERIFY(!one.isExact());
        // The doubles' exact sum is 0.0050000000000000002396…: above the half cent.
        QCOMPARE(one.value(), 0.005);
        QCOMPARE(counted.value(), one.value());
        QCOMPARE(one.text(), QStringLiteral("0.005"));
        QCOMPARE(one.text(2), QStringLiteral("0.01"));

        std::vector<double> amounts;
        QRandomGenerator rng(7);
        for (int i = 0; i < 2000; ++i) {
            const double odd = double(rng.bounded(2000000)) / 3e5 - 3;   // more than 4 decimals
            amounts.push_back(i % 3 == 0 ? odd : double(qint64(rng.bounded(2000000)) - 1000000) / 10000.0);
        }
        MoneySum forward, backward, shuffled;
        for (double a : amounts)
            forward.add(a);
        for (auto it = amounts.rbegin(); it != amounts.rend(); ++it)
            backward.add(*it);
        std::shuffle(amounts.begin(), amounts.end(), std::mt19937(3));
        for (double a : amounts)
            shuffled.add(a);
        QCOMPARE(backward.value(), forward.value());
        QCOMPARE(shuffled.value(), forward.value());
        QCOMPARE(backward.text(), forward.text());
        QCOMPARE(shuffled.text(), forward.text());

        // A ten-thousandth and an amount of more decimals round together.
        MoneySum mixed;
        mixed.add(0.0001);
        mixed.add(0.00005);
        QCOMPARE(mixed.text(), QStringLiteral("0.0002"));   // 0.00015000000000000000239…
        MoneySum third;
        third.add(1.0 / 3);
        third.add(1);
        QCOMPARE(third.value(), 1.0 / 3 + 1);
        QCOMPARE(third.text(), QStringLiteral("1.3333"));
        QCOMPARE(third.text(2, true), QStringLiteral("1.33"));
        MoneySum below;
        below.add(-1.0 / 3);
        QCOMPARE(below.text(), QStringLiteral("-0.3333"));
        QCOMPARE(below.text(0), QStringLiteral("0"));
    }

    void halvesToEven()
    {
        const auto text = [](double v, int decimals, bool fixed) {
            MoneySum s;
            s.add(v);
            return s.text(decimals, fixed);
        };
        QCOMPARE(text(0.125, 2, true), QStringLiteral("0.12"));
        QCOMPARE(text(0.375, 2, true), QStringLiteral("0.38"));
        QCOMPARE(text(-0.125, 2, true), QStringLiteral("-0.12"));
        QCOMPARE(text(2.5, 0, false), QStringLiteral("2"));
        QCOMPARE(text(3.5, 0, false), QStringLiteral("4"));
        QCOMPARE(text(-0.004, 2, true), QStringLiteral("0.00"));   // no "-0.00"
        QCOMPARE(text(1.5, 2, true), QStringLiteral("1.50"));
        QCOMPARE(text(0.03125, 4, false), QStringLiteral("0.0312"));   // an exact binary half
    }

    void specialValues()
    {
        MoneySum s;
        s.add(std::numeric_limits<double>::infinity());
        s.add(1);
        QVERIFY(std::isinf(s.value()));
        QVERIFY(!s.isExact());
        MoneySum big;
        big.add(1e300);
        big.add(1e300);
        QCOMPARE(big.value(), 2e300);
        MoneySum over;
        over.add(std::numeric_limits<double>::max());
        over.add(std::numeric_limits<double>::max());
        QVERIFY(std::isinf(over.value()));
    }
};

QTEST_GUILESS_MAIN(TestMoneySum)
#include "tst_moneysum.moc"
