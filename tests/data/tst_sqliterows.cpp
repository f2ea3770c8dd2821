// Rows written and read through SQLite's own interface: the values must be
// those the driver's statements write and read, or a statement built one
// way differs from one built the other.
#include "data/db.h"
#include "data/sqliterows.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

class TestSqliteRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // init runs before each test function and each data row, and the temporary directory lives as
    // long as the test object. The table is therefore dropped and created again so every run
    // starts with an empty t.
    void init()
    {
        QVERIFY(m_dir.isValid());
        Db::openSqlite(kName, QDir(m_dir.path()).filePath(QStringLiteral("rows.db")));
        execSql(db(), QStringLiteral("drop table if exists t"));
        execSql(db(), QStringLiteral("create table t(k integer primary key, v)"));
    }
    // Closes the named connection so the next init can open it again under the same name.
    void cleanup() { Db::close(kName); }

    // Each stored value through the reader's getters and through SqlQuery.
    void readsAsTheDriver_data()
    {
        // Each literal is spliced into the insert as SQL, so SQLite stores whatever type the
        // expression has: text, NULL, integer, real or blob.
        QTest::addColumn<QString>("literal");
        QTest::newRow("text") << QStringLiteral("'婚庆项目 7'");
        QTest::newRow("empty text") << QStringLiteral("''");
        QTest::newRow("leading FEFF") << QStringLiteral("char(65279) || 'x'");
        QTest::newRow("NULL") << QStringLiteral("null");
        // 9007199254740993 is 2^53 + 1, one past the last integer a double holds exactly, so the
        // integer getter is checked where a round trip through double would change the value.
        QTest::newRow("integer") << QStringLiteral("9007199254740993");
        QTest::newRow("real") << QStringLiteral("1234.5678");
        QTest::newRow("negative real") << QStringLiteral("-0.1");
        QTest::newRow("number as text") << QStringLiteral("' 12.50 '");
        QTest::newRow("no number") << QStringLiteral("'12abc'");
        QTest::newRow("stored date") << QStringLiteral("'2024-11-30 23:59:59'");
        QTest::newRow("date with T") << QStringLiteral("'2024-11-30T08:00'");
        QTest::newRow("day only") << QStringLiteral("'2024-11-30'");
        QTest::newRow("blob") << QStringLiteral("x'41e5a9'");
    }
    void readsAsTheDriver()
    {
        QFETCH(QString, literal);
        execSql(db(), QStringLiteral("insert into t(k, v) values (1, %1)").arg(literal));
        SqlQuery driver(db(), QStringLiteral("select v from t where k = :k"));
        driver.bind(QStringLiteral("k"), 1).exec();
        QVERIFY(driver.next());
        const QVariant expected = driver.value(0);

        SqliteRowReader r(db(), QStringLiteral("select v from t where k = :k"));
        r.bind(QStringLiteral("k"), 1).exec();
        QVERIFY(r.next());
        // Each getter is compared with the driver's value after Db's own conversions, so the
        // reader and SqlQuery must agree on type, nullness, text, number, integer and date.
        QCOMPARE(r.value(0).metaType(), expected.metaType());
        QCOMPARE(r.value(0).isNull(), expected.isNull());
        QCOMPARE(r.text(0), expected.toString());
        QCOMPARE(r.number(0), Db::toNumber(expected));
        QCOMPARE(r.integer(0), expected.toLongLong());
        QCOMPARE(r.dateTime(0), Db::toDateTime(expected));
        // Key 1 matches exactly one row, so a second next() must report the end.
        QVERIFY(!r.next());
    }

    // A run read only in part, as a sum's first row, is bound and run again.
    void runsAgainWhenNotReadToTheEnd()
    {
        execSql(db(), QStringLiteral("insert into t(k, v) values (1, 'a'), (2, 'b'), (3, 'c')"));
        SqliteRowReader r(db(), QStringLiteral("select v from t where k >= :k order by k"));
        // Each pass reads only the first row and then binds again. exec must restart a statement
        // that was left partly read, or the next pass would continue from the old run.
        for (const auto& [from, first] : {std::pair{1, "a"}, std::pair{2, "b"}, std::pair{3, "c"}}) {
            r.bind(QStringLiteral(":k"), from).exec();
            QVERIFY(r.next());
            QCOMPARE(r.text(0), QString::fromUtf8(first));
        }
        r.bind(QStringLiteral("k"), 4).exec();
        QVERIFY(!r.next());
        // An unknown parameter name throws DbError when bound, before exec is called.
        QVERIFY_THROWS_EXCEPTION(DbError, r.bind(QStringLiteral("nosuch"), 1));
    }

    // Texts go in as the driver stores them: empty stays empty text, a
    // leading U+FEFF stays, longer texts after shorter ones whole.
    void writesTextsWhole()
    {
        // The order has a null QString, a leading U+FEFF, and a 300-character text right after the
        // one-character "a". A null QString must come back as empty text, never NULL.
        const QString texts[] = {QStringLiteral("合作公司1"), QString(), QString(QChar(0xFEFF)) + QStringLiteral("x"),
                                 QStringLiteral("a"), QString(300, QChar(u'婚')), QStringLiteral("")};
        {
            // One writer statement is reused, with bindText and run per row, all inside a
            // transaction that commits at the end.
            Transaction tx(db());
            SqliteRowWriter w(db(), QStringLiteral("insert into t(v) values (?)"));
            for (const QString& t : texts) {
                w.bindText(0, t);
                w.run();
            }
            tx.commit();
        }
        // The insert leaves k unset, so the integer primary key numbers rows in insert order, and
        // ordering by k returns them in the order of texts.
        SqlQuery q(db(), QStringLiteral("select v, typeof(v) from t order by k"));
        q.exec();
        for (const QString& t : texts) {
            QVERIFY(q.next());
            QCOMPARE(q.value(1).toString(), QStringLiteral("text"));
            QCOMPARE(q.value(0).toString(), t.isNull() ? QStringLiteral("") : t);
        }
        QVERIFY(!q.next());
    }

private:
    static inline const QString kName = QStringLiteral("rows");
    // Passing false returns the connection already opened under kName without trying to open it.
    static QSqlDatabase db() { return QSqlDatabase::database(kName, false); }
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSqliteRows)
#include "tst_sqliterows.moc"
