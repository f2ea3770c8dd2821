/*
 * Checks that Db and GridText convert stored QVariants to dates and numbers the same way. Each
 * data row goes through both converters and must give the same expected value. A failed date
 * conversion gives an invalid QDateTime, and a failed number gives 0.0 with ok cleared. Stored
 * text is read more loosely than typed input: a T separator and fractions of a second are accepted
 * here.
 */
#include "data/db.h"
#include "platform/gridtext.h"
#include "platform/base/valueconv.h"
#include <QTest>

// Stored dates and numbers: the database code and the list grid must read
// every value alike, or a list shows what a total refuses (or the reverse).
class TestValueConv : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dates_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime morning(QDate(2024, 5, 7), QTime(10, 30));
        const QDateTime midnight(QDate(2024, 5, 7), QTime(0, 0));
        QTest::newRow("text minutes") << QVariant(QStringLiteral("2024-05-07 10:30")) << morning;
        QTest::newRow("text seconds") << QVariant(QStringLiteral("2024-05-07 10:30:00")) << morning;
        // The T separator and fractional seconds, which TypedValue refuses when typed, are
        // accepted in stored text.
        QTest::newRow("text T") << QVariant(QStringLiteral("2024-05-07T10:30:00")) << morning;
        QTest::newRow("text T minutes") << QVariant(QStringLiteral("2024-05-07T10:30")) << morning;
        QTest::newRow("text millis") << QVariant(QStringLiteral("2024-05-07 10:30:00.250"))
                                     << morning.addMSecs(250);
        QTest::newRow("text tenth") << QVariant(QStringLiteral("2024-05-07 10:30:00.5")) << morning.addMSecs(500);
        QTest::newRow("text date") << QVariant(QStringLiteral("2024-05-07")) << midnight;
        QTest::newRow("text spaces") << QVariant(QStringLiteral(" 2024-05-07 10:30:00 ")) << morning;
        QTest::newRow("QDate") << QVariant(QDate(2024, 5, 7)) << midnight;
        QTest::newRow("QDateTime") << QVariant(morning) << morning;
        // A null QVariant of string type stands for a NULL column and gives an invalid QDateTime,
        // not an error.
        QTest::newRow("NULL") << QVariant(QMetaType(QMetaType::QString)) << QDateTime();
        QTest::newRow("empty") << QVariant(QString()) << QDateTime();
        QTest::newRow("no month 13") << QVariant(QStringLiteral("2024-13-07")) << QDateTime();
        QTest::newRow("no 30 February") << QVariant(QStringLiteral("2024-02-30 10:30:00")) << QDateTime();
        QTest::newRow("no hour 24") << QVariant(QStringLiteral("2024-05-07 24:00:00")) << QDateTime();
        // A sign in place of the first year digit is refused, so the year must be digits only.
        QTest::newRow("a sign for a digit") << QVariant(QStringLiteral("+024-05-07")) << QDateTime();
        QTest::newRow("leap day") << QVariant(QStringLiteral("2024-02-29 23:59:59"))
                                  << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
        QTest::newRow("other order") << QVariant(QStringLiteral("07.05.2024")) << QDateTime();
        QTest::newRow("trailing text") << QVariant(QStringLiteral("2024-05-07 10:30 x")) << QDateTime();
        // A numeric value is not taken as a date.
        QTest::newRow("a number") << QVariant(45419.0) << QDateTime();
    }
    void dates()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDateTime, expected);
        QCOMPARE(Db::toDateTime(stored), expected);
        QCOMPARE(GridText::toDateTime(stored), expected);
        // Db::toDate must return the date part of the expected value, which for the refused rows
        // is an invalid QDate.
        QCOMPARE(Db::toDate(stored), expected.date());
    }

    void numbers_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("expected");
        QTest::newRow("double") << QVariant(12.5) << true << 12.5;
        QTest::newRow("integer") << QVariant(qint64(42)) << true << 42.0;
        QTest::newRow("decimal text") << QVariant(QStringLiteral("12.5000")) << true << 12.5;
        QTest::newRow("negative text") << QVariant(QStringLiteral("-0.10")) << true << -0.1;
        QTest::newRow("text spaces") << QVariant(QStringLiteral(" 7 ")) << true << 7.0;
        // An exponent is accepted in stored text, so "1e3" reads as 1000.
        QTest::newRow("exponent") << QVariant(QStringLiteral("1e3")) << true << 1000.0;
        // A NULL double and a QDate both give 0.0 with ok false, so an empty cell or a date never
        // counts as the number zero.
        QTest::newRow("NULL") << QVariant(QMetaType(QMetaType::Double)) << false << 0.0;
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << false << 0.0;
        QTest::newRow("comma") << QVariant(QStringLiteral("12,5")) << false << 0.0;
        QTest::newRow("word") << QVariant(QStringLiteral("abc")) << false << 0.0;
        QTest::newRow("infinite text") << QVariant(QStringLiteral("inf")) << false << 0.0;
        QTest::newRow("nan text") << QVariant(QStringLiteral("nan")) << false << 0.0;
        QTest::newRow("a date") << QVariant(QDate(2024, 5, 7)) << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, isNumber);
        QFETCH(double, expected);
        // ok starts as the opposite of the expected answer, so the compare fails unless toNumber
        // actually sets it.
        bool ok = !isNumber;
        QCOMPARE(GridText::toNumber(stored, &ok), expected);
        QCOMPARE(ok, isNumber);
        QCOMPARE(Db::toNumber(stored), expected);
    }
};

QTEST_GUILESS_MAIN(TestValueConv)
#include "tst_valueconv.moc"
