/*
 * Checks that creating the schema builds every business and local table and can be repeated
 * without seeding twice. It also checks the database rules the program relies on: pinyin ordering,
 * case-insensitive LIKE, identity keys that are never reused, unique order numbers, date and
 * amount round trips, and rollback of a failed transaction. The data-driven cases take their rows
 * from addBackendRows and open their database through OPEN_TEST_DB, so each one runs on every
 * backend those supply. localDatabase opens a SQLite database of its own.
 */
#include "db.h"
#include "passwords.h"
#include "schema.h"
#include "testdb.h"
#include <QTest>

class TestSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createsOnceAndSeeds_data() { addBackendRows(); }
    void createsOnceAndSeeds()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        schema::ensureBusinessSchema(t.db(), QStringLiteral("2")); // idempotent, keeps the first admin

        // An invalid result means the select failed, so every table that businessTables lists must
        // exist.
        for (const schema::Table& table : schema::businessTables())
            QVERIFY2(scalar(t.db(), QStringLiteral("select count(*) from %1").arg(QLatin1String(table.name))).isValid(), table.name);
        // After two calls there is still exactly one operator, so the second call added no admin
        // of its own.
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from userk")).toInt(), 1);
        const QString pd = scalar(t.db(), QStringLiteral("select pd from userk where dm='admin'")).toString();
        QVERIFY(pd != QLatin1String("1"));
        // The stored pd is not the plain text. It verifies against "1", the first call's argument,
        // and not against "2", so the second call left the seeded admin unchanged.
        QVERIFY(Passwords::verify(pd, QStringLiteral("1")));
        QVERIFY(!Passwords::verify(pd, QStringLiteral("2")));
        QCOMPARE(scalar(t.db(), QStringLiteral("select userid from userk where dm='admin'")).toString(), QStringLiteral("01"));

        // The seeded function catalogue is the rows of scd and fcd together, and admin gets one
        // yhqxb grant per row. That makes the grant count equal to the sum, which must exceed 20.
        const int catalogue = scalar(t.db(), QStringLiteral("select count(*) from scd")).toInt()
                              + scalar(t.db(), QStringLiteral("select count(*) from fcd")).toInt();
        QVERIFY(catalogue > 20);
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from yhqxb where loginuser='admin'")).toInt(), catalogue);
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from scd where funcename='N24'")).toInt(), 1);
        // dd_fzb holds seeded rows under the bz group bound here.
        QVERIFY(scalar(t.db(), QStringLiteral("select count(*) from dd_fzb where bz=:b"), {{":b", QStringLiteral("付款方式")}}).toInt() > 0);
        // The version table's highest entry must match the version this build creates.
        QCOMPARE(scalar(t.db(), QStringLiteral("select max(version) from velnaro_schema")).toInt(), schema::kVersion);

    }

    void localDatabase()
    {
        TestDb local(TestDb::Backend::Sqlite, QStringLiteral("local"));
        schema::ensureLocalSchema(local.db());
        // A second call on a local database that already has its tables must not fail.
        schema::ensureLocalSchema(local.db());
        for (const schema::Table& table : schema::localTables())
            QVERIFY(scalar(local.db(), QStringLiteral("select count(*) from %1").arg(QLatin1String(table.name))).isValid());
    }

    void rulesOfTheDatabase_data() { addBackendRows(); }
    void rulesOfTheDatabase()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();

        // Names sort in pinyin order.
        for (const char* name : {"张三", "阿明", "北京花艺", "Zoe", "陈红"})
            execSql(db, QStringLiteral("insert into h_ddlbb(ddlb) values(:n)"), {{":n", QString::fromUtf8(name)}});
        SqlQuery q(db, QStringLiteral("select ddlb from h_ddlbb order by ddlb"));
        q.exec();
        QStringList order;
        while (q.next())
            order << q.text(QStringLiteral("ddlb"));
        // Where the Latin name falls among the Chinese ones is not checked. Only the order of the
        // four Chinese names is fixed.
        order.removeAll(QStringLiteral("Zoe"));
        QCOMPARE(order, (QStringList{"阿明", "北京花艺", "陈红", "张三"}));

        // LIKE ignores case; equality does not merge distinct texts.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddlbb where ddlb like :p"), {{":p", QStringLiteral("%zo%")}}).toInt(), 1);
        // The LIKE above matched "Zoe" from "%zo%", but equality with "zoe" must find nothing.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddlbb where ddlb = :p"), {{":p", QStringLiteral("zoe")}}).toInt(), 0);

        // Identity keys are assigned and never reused.
        const qint64 last = scalar(db, QStringLiteral("select max(iid) from h_ddlbb")).toLongLong();
        // The deleted row held the highest key, so a larger key after the insert shows the freed
        // value was not handed out again.
        execSql(db, QStringLiteral("delete from h_ddlbb where iid=:i"), {{":i", last}});
        execSql(db, QStringLiteral("insert into h_ddlbb(ddlb) values('x')"));
        QVERIFY(scalar(db, QStringLiteral("select max(iid) from h_ddlbb")).toLongLong() > last);

        // Order numbers are unique.
        execSql(db, QStringLiteral("insert into h_ddhzb(djh) values('H2405070100001')"));
        // The second insert of the same djh must fail with DbError rather than add a duplicate.
        QVERIFY_THROWS_EXCEPTION(DbError, execSql(db, QStringLiteral("insert into h_ddhzb(djh) values('H2405070100001')")));

        // Dates bound from QDate and QDateTime compare alike in range filters.
        execSql(db, QStringLiteral("insert into h_rczcb(djh,drq) values('ZC1',:d)"), {{":d", QDate(2024, 5, 7)}});
        execSql(db, QStringLiteral("insert into h_rczcb(djh,drq) values('ZC2',:d)"), {{":d", QDateTime(QDate(2024, 5, 7), QTime(18, 30))}});
        // The half-open range from 7 May to 8 May must count both the date-only row and the 18:30
        // row. This holds only if both bindings are stored in a comparable form.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_rczcb where drq>=:a and drq<:b"),
                        {{":a", QDate(2024, 5, 7)}, {":b", QDate(2024, 5, 8)}}).toInt(), 2);
        // The time of day survives the round trip through Db::toDateTime.
        QCOMPARE(Db::toDateTime(scalar(db, QStringLiteral("select drq from h_rczcb where djh='ZC2'"))),
                 QDateTime(QDate(2024, 5, 7), QTime(18, 30)));

        // Amounts come back exactly.
        execSql(db, QStringLiteral("insert into h_srmcb(xmmc,dj) values('a',:p)"), {{":p", 1234567.89}});
        // The value has nine significant digits, which the dj column and Db::toNumber must keep.
        QCOMPARE(Db::toNumber(scalar(db, QStringLiteral("select dj from h_srmcb where xmmc='a'"))), 1234567.89);
    }

    void failedSequenceInTransactionLeavesNothing_data() { addBackendRows(); }
    void failedSequenceInTransactionLeavesNothing()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        // The failing insert throws before commit, so tx is destroyed during unwinding, and that
        // must undo the delete. QFAIL is reached only if nothing threw.
        try {
            Transaction tx(t.db());
            execSql(t.db(), QStringLiteral("delete from fcd"));
            execSql(t.db(), QStringLiteral("insert into no_such_table values(1)"));
            tx.commit();
            QFAIL("expected a failure");
        } catch (const DbError&) {
        }
        // fcd still holds its seeded rows, so the delete inside the failed transaction was rolled
        // back.
        QVERIFY(scalar(t.db(), QStringLiteral("select count(*) from fcd")).toInt() > 0);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
