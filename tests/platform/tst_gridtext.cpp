#include "platform/base/dateformat.h"
#include "platform/gridtext.h"
#include "platform/gridstore.h"
#include <QRandomGenerator>
#include <QTest>

// The grid's texts are written from the numbers; each must read as Qt's own
// formatting of the same value would, which is what they stood for before.
namespace {

QString qtGeneral(double v)
{
    return v == 0 ? QStringLiteral("0") : QString::number(v, 'g', 15);
}

QString qtDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    const QString day = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.time() == QTime(0, 0) ? day : day + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
}

// Money as the databases keep it, in ten-thousandths, at every magnitude.
std::vector<qint64> moneyUnits()
{
    std::vector<qint64> out{0, 1, -1, 5, 50, 99, 100, 125, 150, -150, 10050, 26750, -26750, 9999, 10000,
                            999999999999999, -999999999999999, 123456789012345};
    QRandomGenerator rng(39);
    for (int i = 0; i < 20000; ++i) {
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

    // A cell kept from the driver's text gives back what the driver makes
    // of it: text as QString::fromUtf8 decodes it (malformed bytes and
    // noncharacters included) but for a U+FEFF at its start, which is kept;
    // integers as the driver reads them.
    void driverTextsKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("abc 123");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("two and three bytes") << QByteArray("Ä花店");
        QTest::newRow("four bytes") << QByteArray("a\xF0\x9F\x98\x80\xF0\xA0\x80\x80" "b");
        QTest::newRow("last character") << QByteArray("\xF4\x8F\xBF\xBD");
        QTest::newRow("noncharacter") << QByteArray("x\xEF\xBF\xBF");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "abc");
        QTest::newRow("beyond the last") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF\xE0\x80\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("cut short") << QByteArray("abc\xE4\xB8");
        QTest::newRow("stray continuation") << QByteArray("\x80z\xFF");
    }
    void driverTextsKept()
    {
        QFETCH(QByteArray, bytes);
        FieldCells text(QMetaType::fromType<QString>(), -1);
        QVERIFY(text.appendText(bytes));
        QVERIFY(text.appendText(bytes));
        const QString stored = bytes.startsWith("\xEF\xBB\xBF") ? QChar(0xFEFF) + QString::fromUtf8(bytes)
                                                                  : QString::fromUtf8(bytes);
        QCOMPARE(text.value(1), QVariant(stored));
        QCOMPARE(text.text(0), stored);
    }

    void driverIntegersKept()
    {
        for (const QByteArray bytes : {"0", "-5", "007", "123456789012345678", "-123456789012345678",
                                       "9223372036854775807", "-9223372036854775808"}) {
            FieldCells big(QMetaType::fromType<qlonglong>(), -1);
            QVERIFY(big.appendText(bytes));
            const QVariant want = bytes.startsWith('-') ? QVariant(bytes.toLongLong()) : QVariant(bytes.toULongLong());
            QCOMPARE(big.value(0), want);
        }
        for (const QByteArray bytes : {"", "-", "1x", "9223372036854775808"})
            QVERIFY(!FieldCells(QMetaType::fromType<qlonglong>(), -1).appendText(bytes));
        FieldCells small(QMetaType::fromType<int>(), -1);
        QVERIFY(small.appendText("-2147483648"));
        QCOMPARE(small.value(0), QVariant(-2147483647 - 1));
        QVERIFY(!small.appendText("2147483648"));
    }
};

QTEST_MAIN(TestGridText)
#include "tst_gridtext.moc"
