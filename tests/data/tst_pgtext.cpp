#include "data/db.h"
#include "data/pgtext.h"
#include "data/rowsource.h"
#include "platform/base/wallclock.h"
#include "testdb.h"
#include <QTest>

// PostgreSQL's texts decoded into the grid's cells: each cell stands for
// exactly the value the driver makes of the same text, and a text of any
// other form is left to the driver.
class TestPgText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Text as QString::fromUtf8 decodes it (malformed bytes and
    // noncharacters included) but for a U+FEFF at its start, which is kept.
    void texts_data()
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
    void texts()
    {
        QFETCH(QByteArray, bytes);
        const QString stored = bytes.startsWith("\xEF\xBB\xBF") ? QChar(0xFEFF) + QString::fromUtf8(bytes)
                                                                  : QString::fromUtf8(bytes);
        PgText::CellReader reader;
        SourceCell cell;
        // Twice: the reader's room is used again.
        for (int pass = 0; pass < 2; ++pass) {
            QVERIFY(reader.read(PgText::Field::Text, bytes, QMetaType::fromType<QString>(), -1, &cell));
            QCOMPARE(cell.kind, SourceCell::Kind::Text);
            QCOMPARE(cell.text.toString(), stored);
        }
    }

    // Integers as the driver reads them: a bigint unsigned unless it has a sign.
    void integers()
    {
        PgText::CellReader reader;
        SourceCell cell;
        const QMetaType bigint = QMetaType::fromType<qlonglong>(), int4 = QMetaType::fromType<int>();
        for (const QByteArray bytes : {"0", "-5", "007", "123456789012345678", "-123456789012345678",
                                       "9223372036854775807", "-9223372036854775808"}) {
            QVERIFY(reader.read(PgText::Field::BigInt, bytes, bigint, -1, &cell));
            QCOMPARE(cell.kind, SourceCell::Kind::Integer);
            QCOMPARE(cell.integer, bytes.toLongLong());
            QCOMPARE(cell.type, QMetaType::fromType<qulonglong>());
        }
        for (const QByteArray bytes : {"", "-", "1x", "9223372036854775808"})
            QVERIFY(!reader.read(PgText::Field::BigInt, bytes, bigint, -1, &cell));
        QVERIFY(reader.read(PgText::Field::Int, "-2147483648", int4, -1, &cell));
        QCOMPARE(cell.integer, qint64(-2147483647 - 1));
        QCOMPARE(cell.type, int4);
        QVERIFY(!reader.read(PgText::Field::Int, "2147483648", int4, -1, &cell));
    }

    // A NUMERIC's text with exactly its scale of decimals; any other form
    // (the server's NaN, another number of decimals, more than 18 digits)
    // is the driver's text.
    void decimals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<qint64>("units");
        QTest::newRow("amount") << QByteArray("12.5000") << 4 << true << qint64(125000);
        QTest::newRow("negative below one") << QByteArray("-0.0050") << 4 << true << qint64(-50);
        QTest::newRow("zero") << QByteArray("0.0000") << 4 << true << qint64(0);
        QTest::newRow("14 whole digits") << QByteArray("12345678901234.5678") << 4 << true << qint64(123456789012345678);
        QTest::newRow("no decimals") << QByteArray("-42") << 0 << true << qint64(-42);
        QTest::newRow("19 digits") << QByteArray("123456789012345.6789") << 4 << false << qint64(0);
        QTest::newRow("too few decimals") << QByteArray("1.5") << 4 << false << qint64(0);
        QTest::newRow("NaN") << QByteArray("NaN") << 4 << false << qint64(0);
        QTest::newRow("negative zero") << QByteArray("-0.0000") << 4 << false << qint64(0);
        QTest::newRow("leading zero") << QByteArray("01.0000") << 4 << false << qint64(0);
        QTest::newRow("no scale declared") << QByteArray("1.5") << -1 << false << qint64(0);
        QTest::newRow("empty") << QByteArray("") << 2 << false << qint64(0);
    }
    void decimals()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, scale);
        QFETCH(bool, decoded);
        QFETCH(qint64, units);
        PgText::CellReader reader;
        SourceCell cell;
        QCOMPARE(reader.read(PgText::Field::Decimal, text, QMetaType::fromType<double>(), scale, &cell), decoded);
        if (decoded) {
            QCOMPARE(cell.kind, SourceCell::Kind::Decimal);
            QCOMPARE(cell.integer, units);
            QCOMPARE(int(cell.scale), scale);
        }
    }

    // Timestamps of whole seconds from the year 1 on, as wall-clock times;
    // fractions, eras and dates alone are the driver's.
    void timestamps()
    {
        PgText::CellReader reader;
        SourceCell cell;
        const QMetaType stamp = QMetaType::fromType<QDateTime>();
        const std::pair<const char*, QDateTime> good[] = {
            {"2024-05-01 09:05:07", QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7))},
            {"0999-01-01 00:00:00", QDateTime(QDate(999, 1, 1), QTime(0, 0))},
            // A time the local clocks skipped stays as it is.
            {"1988-04-17 02:30:00", QDateTime(QDate(1988, 4, 17), QTime(2, 30))}};
        for (const auto& [text, want] : good) {
            QVERIFY(reader.read(PgText::Field::Timestamp, text, stamp, -1, &cell));
            QCOMPARE(cell.kind, SourceCell::Kind::WallClock);
            QCOMPARE(WallClock::date(cell.integer), want.date());
            QCOMPARE(WallClock::time(cell.integer), want.time());
        }
        for (const char* text : {"1999-12-31 23:59:59.5", "0044-03-15 00:00:00 BC", "2024-05-01", "2024-02-30 00:00:00"})
            QVERIFY(!reader.read(PgText::Field::Timestamp, text, stamp, -1, &cell));
    }

    // On PostgreSQL the row source decodes integers, decimals, text and
    // timestamps from the driver's texts and leaves the rest to the driver;
    // SQLite's cells are the driver's values.
    void rowSourceCells_data() { addBackendRows(); }
    void rowSourceCells()
    {
        OPEN_TEST_DB(t);
        execSql(t.db(), QStringLiteral("create table kinds(n integer, big bigint, money numeric(19,4), plain numeric, "
                                       "real double precision, name varchar(40), stamp timestamp)"));
        execSql(t.db(), QStringLiteral("insert into kinds values(1, -5, 12.5, 7, 0.5, '花店', '2024-05-01 00:00:00')"));
        execSql(t.db(), QStringLiteral("insert into kinds(n) values(2)"));
        const std::unique_ptr<GridRowSource> source =
            queryRowSource(t.db(), {QStringLiteral("select * from kinds order by n"), {}});
        const bool postgres = Db::isPostgres(t.db());
        using K = SourceCell::Kind;
        const K kinds[] = {K::Integer, K::Integer, K::Decimal, K::Variant, K::Variant, K::Text, K::WallClock};
        QVERIFY(source->next());
        for (int f = 0; f < 7; ++f) {
            const SourceCell cell = source->cell(f);
            QCOMPARE(cell.kind, postgres ? kinds[f] : K::Variant);
            if (cell.kind == K::Variant)
                QCOMPARE(*cell.variant, source->value(f));
        }
        if (postgres) {
            QCOMPARE(source->cell(1).integer, qint64(-5));
            QCOMPARE(source->cell(2).integer, qint64(125000));
            QCOMPARE(source->cell(5).text.toString(), QStringLiteral("花店"));
            QCOMPARE(WallClock::date(source->cell(6).integer), QDate(2024, 5, 1));
        }
        // NULLs of the declared type, but where the driver reads the field
        // (a double precision).
        QVERIFY(source->next());
        for (int f = 1; postgres && f < 7; ++f) {
            const SourceCell cell = source->cell(f);
            QCOMPARE(cell.kind, f == 4 ? K::Variant : K::Null);
            if (cell.kind == K::Null)
                QCOMPARE(cell.type, source->fields().types.at(f));
        }
        QVERIFY(!source->next());
    }
};

QTEST_MAIN(TestPgText)
#include "tst_pgtext.moc"
