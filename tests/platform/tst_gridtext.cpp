/*
 * Checks GridText's number and decimal texts and DateFormat's date texts against Qt's formatting
 * of the same values. The inputs are fixed edge values plus 20000 seeded random money amounts.
 */
#include "platform/base/dateformat.h"
#include "platform/gridtext.h"
#include <QRandomGenerator>
#include <QTest>

// The grid's texts are written from the numbers; each must read as Qt's own
// formatting of the same value would, which is what they stood for before.
namespace {

QString qtGeneral(double v)
{
    // -0.0 compares equal to 0, so it also yields "0".
    return v == 0 ? QStringLiteral("0") : QString::number(v, 'g', 15);
}

QString qtDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    const QString day = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    // Midnight prints the date alone; any other time, even 00:00:00.500, adds hours to seconds
    // with milliseconds dropped.
    return dt.time() == QTime(0, 0) ? day : day + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
}

// Money as the databases keep it, in ten-thousandths, at every magnitude.
std::vector<qint64> moneyUnits()
{
    // Fixed edge values come first: zero, ±1, amounts of half a cent such as 50 and 150 units, and
    // the largest 15-digit values.
    std::vector<qint64> out{0, 1, -1, 5, 50, 99, 100, 125, 150, -150, 10050, 26750, -26750, 9999, 10000,
                            999999999999999, -999999999999999, 123456789012345};
    // A fixed seed gives the same 20000 values on every run.
    QRandomGenerator rng(39);
    for (int i = 0; i < 20000; ++i) {
        // 1 + i % 15 cycles the bound from 10^1 to 10^15, so every magnitude gets an equal share;
        // every third value is negated.
        const qint64 limit = GridText::pow10(1 + i % 15);
        out.push_back(qint64(rng.bounded(quint64(limit))) * (i % 3 == 0 ? -1 : 1));
    }
    return out;
}

} // namespace

class TestGridText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbersReadAsQtWritesThem()
    {
        // These include decimals that binary cannot hold exactly, such as 2.675 and 1.005, along
        // with -0.0, the smallest subnormal and 1e300.
        std::vector<double> values{0.1 + 0.2, 1.0 / 3, 2.675, 1.005, 0.125, -0.125, -0.004, -0.005, 0.005, 0.015,
                                   1e-5, 0.00012, 1e11, 123456789012.5, 99999999999.9999, 1e15, 1e16, 5e-324,
                                   -0.0, 1e300, -2.5};
        for (qint64 u : moneyUnits())
            values.push_back(double(u) / 10000.0);
        for (double v : values) {
            QCOMPARE(GridText::general(v), qtGeneral(v));
            QCOMPARE(GridText::fixed2(v), QString::number(v, 'f', 2));
        }
    }

    void decimalsReadAsTheirDoubles()
    {
        // Up to 15 significant digits a stored decimal shows as its double does.
        for (qint64 u : moneyUnits())
            for (int scale : {0, 2, 4}) {
                const double d = GridText::decimalToDouble(u, scale);
                // Only amounts below 10^15 units are compared, the 15-significant-digit range the
                // claim covers.
                if (std::abs(u) < GridText::pow10(15))
                    QCOMPARE(GridText::general(u, scale), qtGeneral(d));
            }
    }

    void decimalText_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole and fraction") << qint64(12345) << 2 << "123.45";
        QTest::newRow("fraction only") << qint64(-5) << 3 << "-0.005";
        QTest::newRow("zeros kept") << qint64(0) << 2 << "0.00";
        QTest::newRow("no scale") << qint64(-7) << 0 << "-7";
        // A scale of 20 still gives all 20 decimals: 18 zeros and then 15.
        QTest::newRow("scale beyond the buffer") << qint64(15) << 20 << "0.00000000000000000015";
    }
    void decimalText()
    {
        QFETCH(qint64, units);
        QFETCH(int, scale);
        QFETCH(QString, text);
        QCOMPARE(GridText::decimalText(units, scale), text);
    }

    void datesReadAsTheFormatsWriteThem()
    {
        // Years before 1000, negative years, years past 9999 and an invalid date must also match
        // Qt's yyyy-MM-dd output.
        const QDate days[] = {QDate(2024, 2, 29), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(999, 5, 6),
                              QDate(10000, 1, 1), QDate(-44, 3, 15), QDate()};
        const QTime times[] = {QTime(0, 0), QTime(9, 5, 7), QTime(10, 0), QTime(23, 59, 59), QTime(0, 0, 0, 500),
                               QTime(0, 0, 1)};
        for (const QDate& d : days) {
            QCOMPARE(DateFormat::text(d), d.toString(QStringLiteral("yyyy-MM-dd")));
            for (const QTime& t : times) {
                const QDateTime dt(d, t);
                QCOMPARE(DateFormat::text(dt), qtDateTime(dt));
            }
        }
    }
};

QTEST_MAIN(TestGridText)
#include "tst_gridtext.moc"
