/*
 * Drives OrderConvert's text parsers through Qt data-driven tests. Each _data slot adds rows that
 * pair an input text with its expected outcome, and the matching slot fetches each row and checks
 * both the result and the ConversionError path. Numbers go through both toNumber, which reports
 * failure by its return value, and number, which throws. Date-times and dates go only through the
 * throwing calls. Every failing case also pins the error's text and its exact message.
 */
#include "orderconvert.h"
#include <QTest>

class TestOrderConvert : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void number_data()
    {
        // The ok column says whether toNumber must succeed; value is only compared when it does,
        // so failing rows carry 0.0 that is never read.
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
        QTest::newRow("exponent written by the general format") << "1.23456789012346e+17" << true << 1.23456789012346e+17;
        QTest::newRow("small exponent") << "1e-05" << true << 1e-05;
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
        // 1e999 is beyond the range of a double and must be refused like any other bad text.
        QTest::newRow("past a double") << "1e999" << false << 0.0;
        // Full-width digits do not count as digits, even though they render as 12.
        QTest::newRow("full-width digits") << QStringLiteral("１２") << false << 0.0;
    }
    void number()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // Starts at -1, so a conversion that reports success without writing its output fails the
        // comparison below.
        double got = -1;
        QCOMPARE(OrderConvert::toNumber(text, &got), ok);
        if (ok) {
            QCOMPARE(got, value);
            // QCOMPARE treats -0.0 and 0.0 as equal, so the sign bit is checked on its own: in the
            // minus zero row "-0" must come back as positive zero.
            QVERIFY(!std::signbit(got) || value < 0);
            // The throwing form must give the same value as toNumber for every accepted text.
            QCOMPARE(OrderConvert::number(text), value);
            return;
        }
        try {
            OrderConvert::number(text);
            // Reached only when number() returned normally for a text that toNumber refused.
            QFAIL("no conversion error");
        } catch (const ConversionError& e) {
            QCOMPARE(e.text(), text);
            QCOMPARE(e.message(), QStringLiteral("'%1' 不是有效的数值").arg(text));
        }
    }

    void dateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value"); // invalid: a conversion error
        QTest::newRow("date alone is midnight") << "2024-03-09" << QDateTime(QDate(2024, 3, 9), QTime(0, 0));
        QTest::newRow("with time") << "2024-03-09 14:05:30" << QDateTime(QDate(2024, 3, 9), QTime(14, 5, 30));
        // A one-digit hour is accepted, while the one-digit month row below must fail, so hour and
        // month are held to different widths.
        QTest::newRow("one-digit hour") << "2024-03-09 9:05:00" << QDateTime(QDate(2024, 3, 9), QTime(9, 5));
        QTest::newRow("leap day") << "2024-02-29" << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("no leap day") << "2023-02-29" << QDateTime();
        QTest::newRow("month 13") << "2024-13-01" << QDateTime();
        QTest::newRow("one-digit month") << "2024-3-09" << QDateTime();
        QTest::newRow("slashes") << "2024/03/09" << QDateTime();
        QTest::newRow("hour 24") << "2024-03-09 24:00:00" << QDateTime();
        QTest::newRow("no seconds") << "2024-03-09 14:05" << QDateTime();
        QTest::newRow("T separator") << "2024-03-09T14:05:30" << QDateTime();
        QTest::newRow("garbage after") << "2024-03-09x" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void dateTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, value);
        try {
            const QDateTime got = OrderConvert::dateTime(text);
            // On an unexpected success, the converted value is printed as the failure text.
            QVERIFY2(value.isValid(), qPrintable(got.toString(Qt::ISODate)));
            QCOMPARE(got, value);
        } catch (const ConversionError& e) {
            // On an unexpected error, its message is printed as the failure text.
            QVERIFY2(!value.isValid(), qPrintable(e.message()));
            QCOMPARE(e.text(), text);
            QCOMPARE(e.message(), QStringLiteral("'%1' 不是有效的日期时间").arg(text));
        }
    }

    void date()
    {
        QCOMPARE(OrderConvert::date(QStringLiteral("2024-12-31")), QDate(2024, 12, 31));
        // Each of these must throw: a date with a time, unpadded month and day, day-first order,
        // empty text, and 30 February.
        for (const char* bad : {"2024-12-31 10:00:00", "2024-1-5", "31-12-2024", "", "2024-02-30"}) {
            try {
                OrderConvert::date(QString::fromLatin1(bad));
                QFAIL(bad);
            } catch (const ConversionError& e) {
                QCOMPARE(e.message(), QStringLiteral("'%1' 不是有效的日期").arg(QString::fromLatin1(bad)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestOrderConvert)
#include "tst_orderconvert.moc"
