/*
 * Tests Money, a fixed-point amount counted in ten-thousandths: 1500 is 15000000 units. Only
 * values below 1e11, that is below kLimitUnits, are kept. parse reports Ok, OutOfRange or
 * NotANumber and leaves the target untouched unless the result is Ok. fromText, fromDouble and the
 * arithmetic return an empty result, tested with ! and read through ->, when the input or the
 * result is out of range. MoneySum takes over for totals past that range.
 */
#include "platform/base/money.h"
#include "platform/base/moneysum.h"
#include <QTest>
#include <limits>

// This registers the Parse enum so it can be a QTest data column.
Q_DECLARE_METATYPE(Money::Parse)

// The one money value: parsed once from the field, exact to 4 decimals,
// refused at 1e11.
class TestMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Money::Parse>("result");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("shown");
        using P = Money::Parse;
        // Texts are decoded as UTF-8 because one row holds a full-width digit.
        const auto row = [](const char* name, const char* text, P p, qint64 units, const char* shown) {
            QTest::newRow(name) << QString::fromUtf8(text) << p << units << QString::fromLatin1(shown);
        };
        row("whole", "1500", P::Ok, 15000000, "1500");
        row("spaces, sign", " -12.5 ", P::Ok, -125000, "-12.5");
        row("point first", ".5", P::Ok, 5000, "0.5");
        row("point last", "5.", P::Ok, 50000, "5");
        row("minus zero", "-0", P::Ok, 0, "0");
        row("four decimals", "0.0001", P::Ok, 1, "0.0001");
        // A fifth decimal rounds on the digits typed, a half to even.
        row("fifth below half", "1.00004", P::Ok, 10000, "1");
        // Rounding works on the typed digits. 1.00025 is 10002.5 units, a half, which goes to the
        // even 10002. 1.00015 is 10001.5 units and also becomes 10002.
        row("fifth half to even down", "1.00025", P::Ok, 10002, "1.0002");
        row("fifth half to even up", "1.00015", P::Ok, 10002, "1.0002");
        // Any digit past the half, however far out, rounds up: 10002.50001 units becomes 10003.
        row("fifth past half", "1.000250001", P::Ok, 10003, "1.0003");
        row("2.675 stays a half", "2.67505", P::Ok, 26750, "2.675");
        row("tiny negative", "-0.00004", P::Ok, 0, "0");
        // 0.00005 is exactly half a unit and rounds to the even 0, while 0.000051 is just above
        // and becomes 1.
        row("half of the unit", "0.00005", P::Ok, 0, "0");
        row("above half of the unit", "0.000051", P::Ok, 1, "0.0001");
        row("exponent", "1.5e3", P::Ok, 15000000, "1500");
        row("negative exponent", "15E-4", P::Ok, 15, "0.0015");
        // The range edges: below 1e11 is kept, 1e11 is refused, also when
        // rounding reaches it.
        row("largest", "99999999999.9999", P::Ok, 999999999999999, "99999999999.9999");
        row("largest negative", "-99999999999.9999", P::Ok, -999999999999999, "-99999999999.9999");
        row("limit", "100000000000", P::OutOfRange, 0, "");
        // 99999999999.99995 is 999999999999999.5 units, which rounds to even at 1000000000000000,
        // the limit, and is refused.
        row("rounded to the limit", "99999999999.99995", P::OutOfRange, 0, "");
        row("negative limit", "-1e11", P::OutOfRange, 0, "");
        row("huge", "1e400", P::OutOfRange, 0, "");
        row("twenty digits", "12345678901234567890", P::OutOfRange, 0, "");
        // An exponent too small to show in four decimals gives 0, not an error.
        row("huge negative exponent", "7e-999999999999", P::Ok, 0, "0");
        row("empty", "", P::NotANumber, 0, "");
        row("comma", "1,5", P::NotANumber, 0, "");
        row("two points", "1.2.3", P::NotANumber, 0, "");
        row("inf", "inf", P::NotANumber, 0, "");
        row("bare exponent", "1e", P::NotANumber, 0, "");
        // Only a leading minus is accepted, not a leading plus.
        row("plus sign", "+1", P::NotANumber, 0, "");
        row("full-width digit", "１", P::NotANumber, 0, "");
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Money::Parse, result);
        QFETCH(qint64, units);
        QFETCH(QString, shown);
        // m starts at 42 units so that a failed parse can be seen to leave it untouched.
        Money m = Money::fromUnits(42);
        QCOMPARE(Money::parse(text, &m), result);
        if (result != Money::Parse::Ok) {
            QCOMPARE(m.units(), 42);   // untouched
            QVERIFY(!Money::fromText(text));
            return;
        }
        QCOMPARE(m.units(), units);
        QCOMPARE(m.text(), shown);
        // The text and the double carry the value unchanged.
        QCOMPARE(Money::fromText(m.text()), m);
        QCOMPARE(Money::fromDouble(m.toDouble()), m);
    }

    void fromDoubleDecidesOnTheBinaryValue()
    {
        // fromDouble rounds the double's exact binary value to the nearest unit. 0.1 lands on
        // 1000, and 1234567.8912 on its exact units.
        QCOMPARE(Money::fromDouble(0.1)->units(), 1000);
        QCOMPARE(Money::fromDouble(1234567.8912)->units(), 12345678912);
        // The double of 0.00015 is a little below the half, that of 1.00025
        // a little above; typed, both are halves.
        QCOMPARE(Money::fromDouble(0.00015)->units(), 1);
        // 1.00025 parsed from text gives 10002, but as a double it lies just above 10002.5 units
        // and so becomes 10003.
        QCOMPARE(Money::fromDouble(1.00025)->units(), 10003);
        QVERIFY(!Money::fromDouble(1e11));
        QVERIFY(!Money::fromDouble(std::numeric_limits<double>::infinity()));
        QVERIFY(!Money::fromDouble(std::numeric_limits<double>::quiet_NaN()));
        // Negative zero shows as "0", not "-0".
        QCOMPARE(Money::fromDouble(-0.0)->text(), QStringLiteral("0"));
    }

    void arithmeticIsExactAndChecked()
    {
        const Money a = *Money::fromText(u"0.1"), b = *Money::fromText(u"0.2");
        QCOMPARE(a.plus(b)->text(), QStringLiteral("0.3"));
        QCOMPARE(a.minus(b)->text(), QStringLiteral("-0.1"));
        const Money largest = Money::fromUnits(Money::kLimitUnits - 1);
        // Going one unit past the limit either way gives an empty result rather than wrapping.
        QVERIFY(!largest.plus(Money::fromUnits(1)));
        QCOMPARE(largest.plus(Money::fromUnits(-1))->units(), Money::kLimitUnits - 2);
        QVERIFY(!largest.negated().minus(Money::fromUnits(1)));
        QVERIFY(!Money::fromUnits(Money::kLimitUnits).plus(Money{}));   // out of range going in
        // Quantity × price to 4 decimals, a half to even.
        QCOMPARE(Money::fromText(u"12.5")->times(*Money::fromText(u"0.0001"))->text(), QStringLiteral("0.0012"));
        QCOMPARE(Money::fromText(u"13.5")->times(*Money::fromText(u"0.0001"))->text(), QStringLiteral("0.0014"));
        QCOMPARE(Money::fromText(u"-3")->times(*Money::fromText(u"33.3333"))->text(), QStringLiteral("-99.9999"));
        // 99999² = 9999800001 is below 1e11. 999999² is about 1e12 and is refused.
        QCOMPARE(Money::fromText(u"99999")->times(*Money::fromText(u"99999"))->text(), QStringLiteral("9999800001"));
        QVERIFY(!Money::fromText(u"999999")->times(*Money::fromText(u"999999")));
        // fixedText rounds a half to even and pads with zeros. 2.5 gives "2", -0.125 gives
        // "-0.12", and 12.5 gives "12.50".
        QCOMPARE(Money::fromText(u"2.5")->fixedText(0), QStringLiteral("2"));
        QCOMPARE(Money::fromText(u"-0.125")->fixedText(2), QStringLiteral("-0.12"));
        QCOMPARE(Money::fromText(u"12.5")->fixedText(2), QStringLiteral("12.50"));
    }

    // Sums of money of 16 digits and more are MoneySum's, every digit kept.
    void sumsPastTheRange()
    {
        // A MoneySum keeps totals past Money's range. 99999999999.9999 + 200.5 =
        // 100000000200.4999, and adding 0.0001 with a count of 3 adds 0.0003, giving
        // 100000000200.5002.
        MoneySum s;
        s.add(Money::fromUnits(Money::kLimitUnits - 1));
        s.add(*Money::fromText(u"200.5"));
        QCOMPARE(s.text(), QStringLiteral("100000000200.4999"));
        s.add(*Money::fromText(u"0.0001"), 3);
        QCOMPARE(s.text(), QStringLiteral("100000000200.5002"));
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
