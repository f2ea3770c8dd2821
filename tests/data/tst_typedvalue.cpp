/*
 * Checks TypedValue's parsing of typed text into plain numbers, money and date-times. In each
 * data-driven test, the bool-returning converter (toNumber or toDateTime) is run next to the
 * throwing one (money or dateTime). Text that is accepted must give the same value from both.
 * Refused text must throw a ConversionError that carries the input text and a message built around
 * the field label passed in. Money also rounds to four decimals and has a range of absolute value
 * below 1e11, and a double passed to money goes through that same range check.
 */
#include "data/typedvalue.h"
#include <QTest>
#include <cmath>

class TestTypedValue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Accepted here: digits with an optional leading minus, a point with digits on at least one
    // side, surrounding spaces and an exponent. Refused: a plus sign, a comma, inf/nan, hex, an
    // exponent with no digits, full-width digits and any text that overflows a double.
    void number_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "1200" << true << 1200.0;
        QTest::newRow("decimal") << "1000.5" << true << 1000.5;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("negative") << "-30.25" << true << -30.25;
        QTest::newRow("minus zero") << "-0" << true << 0.0;
        QTest::newRow("spaces around") << " 12 " << true << 12.0;
        QTest::newRow("exponent written by the general format") << "1.23456789012346e+10" << true << 1.23456789012346e+10;
        QTest::newRow("small exponent") << "1e-04" << true << 1e-04;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters after") << "12a" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("minus inside") << "1-2" << false << 0.0;
        QTest::newRow("minus alone") << "-" << false << 0.0;
        QTest::newRow("point alone") << "." << false << 0.0;
        QTest::newRow("plus sign") << "+5" << false << 0.0;
        QTest::newRow("comma decimal") << "1,5" << false << 0.0;
        QTest::newRow("thousands separator") << "1,000" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        // 1e999 is beyond the range of a double, so it is refused rather than returned as
        // infinity.
        QTest::newRow("past a double") << "1e999" << false << 0.0;
        QTest::newRow("full-width digits") << QStringLiteral("１２") << false << 0.0;
    }
    void number()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // got starts at -1, so a converter that returns true without writing the value fails the
        // compare.
        double got = -1;
        QCOMPARE(TypedValue::toNumber(text, &got), ok);
        if (ok) {
            QCOMPARE(got, value);
            QVERIFY(!std::signbit(got) || value < 0);
            // Only values below TypedValue::limit are passed on to money, because larger ones are
            // refused for range. For example, "1.23456789012346e+10" is 12345678901.2346, which
            // has four decimals and is under 1e11, so money must give exactly the same double.
            if (std::fabs(value) < TypedValue::limit)
                QCOMPARE(TypedValue::money(text, QStringLiteral("金额")).toDouble(), value);
            return;
        }
        // Refused text must also make money throw, with the text and message checked against the
        // typed input.
        try {
            TypedValue::money(text, QStringLiteral("金额"));
            QFAIL("no conversion error");
        } catch (const ConversionError& e) {
            QCOMPARE(e.text(), text);
            QCOMPARE(e.message(), QStringLiteral("金额 '%1' 不是有效的数值").arg(text));
        }
    }

    // What both backends store: 4 decimals, and less than 1e11 in size.
    void moneyRangeAndPrecision_data()
    {
        QTest::addColumn<QString>("text");
        // Rows whose value is NaN expect a range refusal, and the test tells the two outcomes
        // apart with std::isnan.
        QTest::addColumn<double>("value"); // NaN: refused as out of range
        const double refused = std::nan("");
        QTest::newRow("normal") << "1234.56" << 1234.56;
        // Rounded on the decimal typed: the double of 1.00025 is above the half.
        QTest::newRow("typed half to even") << "1.00025" << 1.0002;
        QTest::newRow("fifth decimal dropped") << "0.00001" << 0.0;
        // 2.00006 has a fifth decimal of 6, so at four decimals it rounds up to 2.0001.
        QTest::newRow("fifth decimal rounds up") << "2.00006" << 2.0001;
        QTest::newRow("negative rounds to zero, not -0") << "-0.00004" << 0.0;
        QTest::newRow("largest kept") << "99999999999.9999" << 99999999999.9999;
        QTest::newRow("largest negative kept") << "-99999999999.9999" << -99999999999.9999;
        // At four decimals 99999999999.99995 rounds up to 100000000000, which is the limit, so the
        // range is checked after rounding, not on the text as typed.
        QTest::newRow("rounds up to the limit") << "99999999999.99995" << refused;
        QTest::newRow("limit") << "100000000000" << refused;
        // Exponent forms far past the limit are refused with the typed text quoted unchanged in
        // the message.
        QTest::newRow("1e15") << "1e15" << refused;
        QTest::newRow("1e16") << "1e16" << refused;
        QTest::newRow("-1e16") << "-1e16" << refused;
        QTest::newRow("1e300") << "1e300" << refused;
    }
    void moneyRangeAndPrecision()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        try {
            const Money m = TypedValue::money(text, QStringLiteral("付款金额"));
            // If a refused row is accepted, the failure prints the money's text.
            QVERIFY2(!std::isnan(value), qPrintable(m.text()));
            QCOMPARE(m.toDouble(), value);
            QVERIFY(!std::signbit(m.toDouble()) || value < 0);
            // The editors' text of the value converts back to it.
            QCOMPARE(TypedValue::money(m.text(), QStringLiteral("付款金额")), m);
        } catch (const ConversionError& e) {
            // An accepted row that throws prints the error message, and the range message quotes
            // the text exactly as typed.
            QVERIFY2(std::isnan(value), qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("付款金额 '%1' 超出范围（绝对值必须小于 1000 亿）").arg(text));
        }
    }

    // A workbook's number cell goes through the same range, quoted by its value.
    void convertedNumber()
    {
        // A NaN double is refused with ConversionError, the same as text that is not a number.
        QVERIFY_THROWS_EXCEPTION(ConversionError, TypedValue::money(std::nan(""), QStringLiteral("单价")));
        // The double 12.34567 is rounded to four decimals, which gives the text 12.3457.
        QCOMPARE(TypedValue::money(12.34567, QStringLiteral("单价")).text(), QStringLiteral("12.3457"));
        try {
            TypedValue::money(-1e16, QStringLiteral("单价"));
            QFAIL("no range error");
        } catch (const ConversionError& e) {
            // A double is quoted by its own number text, so -1e16 shows as '-1e+16' and not as any
            // typed form.
            QCOMPARE(e.message(), QStringLiteral("单价 '-1e+16' 超出范围（绝对值必须小于 1000 亿）"));
        }
    }

    // Accepted: year-month-day with four year digits, a one- or two-digit month and day, and an
    // optional time after a single space. The hour may have one digit, but minutes and seconds
    // need two. Refused: a T separator, fractions of a second, other separators or orders, two
    // spaces, trailing text and impossible dates.
    void dateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value"); // invalid: a conversion error
        // Builds a local QDateTime, with any time parts that are left out defaulting to zero.
        const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
        };
        QTest::newRow("date alone is midnight") << "2024-03-09" << at(2024, 3, 9);
        QTest::newRow("with time") << "2024-03-09 14:05:30" << at(2024, 3, 9, 14, 5, 30);
        QTest::newRow("one-digit hour") << "2024-03-09 9:05:00" << at(2024, 3, 9, 9, 5);
        QTest::newRow("no seconds") << "2026-12-17 18:30" << at(2026, 12, 17, 18, 30);
        QTest::newRow("no leading zeros") << "2024-1-1" << at(2024, 1, 1);
        QTest::newRow("no leading zeros, time") << "2024-5-7 9:05" << at(2024, 5, 7, 9, 5);
        QTest::newRow("mixed zeros") << "2024-01-7 00:00:01" << at(2024, 1, 7, 0, 0, 1);
        QTest::newRow("spaces around") << " 2024-03-09 10:00 " << at(2024, 3, 9, 10, 0);
        QTest::newRow("leap day") << "2024-2-29" << at(2024, 2, 29);
        QTest::newRow("last second") << "2024-12-31 23:59:59" << at(2024, 12, 31, 23, 59, 59);
        // 2023 is not a leap year, so 02-29 is refused, while 2024-2-29 above is accepted.
        QTest::newRow("no leap day") << "2023-02-29" << QDateTime();
        QTest::newRow("month 13") << "2024-13-01" << QDateTime();
        QTest::newRow("month 0") << "2024-0-01" << QDateTime();
        QTest::newRow("day 32") << "2024-1-32" << QDateTime();
        QTest::newRow("three-digit month") << "2024-003-09" << QDateTime();
        QTest::newRow("two-digit year") << "24-03-09" << QDateTime();
        QTest::newRow("slashes") << "2024/03/09" << QDateTime();
        QTest::newRow("day first") << "09-03-2024" << QDateTime();
        QTest::newRow("hour 24") << "2024-03-09 24:00:00" << QDateTime();
        QTest::newRow("minute 60") << "2024-03-09 10:60" << QDateTime();
        QTest::newRow("one-digit minute") << "2024-03-09 10:5" << QDateTime();
        QTest::newRow("one-digit second") << "2024-03-09 10:05:1" << QDateTime();
        QTest::newRow("hour alone") << "2024-03-09 10" << QDateTime();
        QTest::newRow("colon after minutes") << "2024-03-09 10:05:" << QDateTime();
        QTest::newRow("fractions of a second") << "2024-03-09 10:05:00.5" << QDateTime();
        QTest::newRow("T separator") << "2024-03-09T14:05:30" << QDateTime();
        QTest::newRow("two spaces") << "2024-03-09  14:05" << QDateTime();
        QTest::newRow("garbage after") << "2024-03-09x" << QDateTime();
        QTest::newRow("full-width digits") << QStringLiteral("２０２４-03-09") << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void dateTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, value);
        QDateTime parsed;
        // toDateTime must return true exactly when a valid result is expected, and the value it
        // writes to parsed is checked only on success.
        QCOMPARE(TypedValue::toDateTime(text, &parsed), value.isValid());
        try {
            const QDateTime got = TypedValue::dateTime(text, QStringLiteral("服务日期"));
            QVERIFY2(value.isValid(), qPrintable(got.toString(Qt::ISODate)));
            QCOMPARE(got, value);
            QCOMPARE(parsed, value);
        } catch (const ConversionError& e) {
            QVERIFY2(!value.isValid(), qPrintable(e.message()));
            QCOMPARE(e.text(), text);
            QCOMPARE(e.message(), QStringLiteral("服务日期 '%1' 不是有效的日期时间").arg(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestTypedValue)
#include "tst_typedvalue.moc"
