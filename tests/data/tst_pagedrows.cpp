#include "data/db.h"
#include "data/rowsource.h"
#include "testdb.h"
#include <QSqlDatabase>
#include <QTest>

// A list read a page at a time: on PostgreSQL the pages after the first
// come from a connection and thread of their own, on SQLite and inside a
// transaction from the list's connection. Either way every row once, in
// order, and a failure as the DbError it is.
namespace {

// n from 1 to rows, with its name.
void fill(const QSqlDatabase& db, int rows)
{
    execSql(db, QStringLiteral("create table t(n integer primary key, name varchar(20))"));
    Transaction tx(db);
    for (int n = 1; n <= rows; ++n)
        execSql(db, QStringLiteral("insert into t values(:n, :name)"), {{":n", n}, {":name", QStringLiteral("行%1").arg(n)}});
    tx.commit();
}

// The pages of `select`, which names its columns and may end in a where clause.
PageQuery pages(const QString& select)
{
    return [select](const QVariant& after, int limit) {
        BoundSql b{select, {}};
        if (!after.isNull()) {
            b.sql += select.contains(QLatin1String(" where ")) ? QStringLiteral(" and n > :after") : QStringLiteral(" where n > :after");
            b.params.emplace_back(QStringLiteral(":after"), after);
        }
        b.sql += QStringLiteral(" order by n limit %1").arg(limit);
        return b;
    };
}

QList<int> readAll(GridRowSource& rows)
{
    QList<int> out;
    while (rows.next())
        out << rows.value(0).toInt();
    return out;
}

QList<int> upTo(int last)
{
    QList<int> out;
    for (int n = 1; n <= last; ++n)
        out << n;
    return out;
}

// On PostgreSQL, until the list's own connection for pages has prepared its
// statements (the last of pages of 8) or run a page: the pages after it
// come from there.
void waitForPageConnection(const QSqlDatabase& db)
{
    if (Db::isPostgres(db))
        // A machine busy with other work may take seconds to open it.
        QTRY_VERIFY_WITH_TIMEOUT(scalar(db, QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                                           "and pid <> pg_backend_pid() and state = 'idle' "
                                                           "and (query like '%limit 8' or query like '%pg_class%')"))
                                         .toInt()
                                     > 0,
                                 60000);
}

int pageConnections()
{
    int n = 0;
    for (const QString& name : QSqlDatabase::connectionNames())
        n += name.startsWith(QLatin1String("velnaro-pages")) ? 1 : 0;
    return n;
}

} // namespace

class TestPagedRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyRowOnce_data() { addBackendRows(); }
    void everyRowOnce()
    {
        OPEN_TEST_DB(t);
        fill(t.db(), 100);
        for (const auto& [first, next] : {std::pair{3, 4}, std::pair{1, 1}, std::pair{100, 7}, std::pair{50, 50}}) {
            auto rows = pagedRowSource(t.db(), pages(QStringLiteral("select n, name from t")), QStringLiteral("n"), first, next);
            QCOMPARE(readAll(*rows), upTo(100));
        }
        // The same with the pages from a connection of their own.
        {
            auto rows = pagedRowSource(t.db(), pages(QStringLiteral("select n, name from t")), QStringLiteral("n"), 3, 4);
            waitForPageConnection(t.db());
            QCOMPARE(readAll(*rows), upTo(100));
        }
        // Inside a transaction its own writes are listed too.
        Transaction tx(t.db());
        execSql(t.db(), QStringLiteral("insert into t values(101, 'x')"));
        auto rows = pagedRowSource(t.db(), pages(QStringLiteral("select n, name from t")), QStringLiteral("n"), 3, 4);
        QCOMPARE(readAll(*rows), upTo(101));
    }

    // A statement that fails on a later page fails the list there, as the
    // DbError it is, after the rows before it.
    void laterPageFails_data() { addBackendRows(); }
    void laterPageFails()
    {
        OPEN_TEST_DB(t);
        fill(t.db(), 100);
        // Pages of 3, 4 and 8 rows: from n = 40 on the value is out of range.
        auto rows = pagedRowSource(
            t.db(), pages(QStringLiteral("select n, abs(case when n >= 40 then -9223372036854775807 - 1 else n end) as x from t")),
            QStringLiteral("n"), 3, 4);
        waitForPageConnection(t.db());
        int read = 0;
        try {
            while (rows->next())
                ++read;
            QFAIL("the list ended without its failure");
        } catch (const DbError&) {
        }
        QCOMPARE(read, 39);
    }

    // A list dropped while its pages are read leaves no connection behind,
    // here or on the server; a list read again after it is whole.
    void droppedWhileReading_data() { addBackendRows(); }
    void droppedWhileReading()
    {
        OPEN_TEST_DB(t);
        fill(t.db(), 2000);
        const bool postgres = Db::isPostgres(t.db());
        const QString sessions = QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()");
        const int before = postgres ? scalar(t.db(), sessions).toInt() : 0;
        for (int taken : {0, 5, 300, 1000}) {
            auto rows = pagedRowSource(t.db(), pages(QStringLiteral("select n, name from t")), QStringLiteral("n"), 5, 64);
            for (int i = 0; i < taken; ++i)
                QVERIFY(rows->next());
        }
        QCOMPARE(pageConnections(), 0);
        if (postgres)
            QTRY_COMPARE_WITH_TIMEOUT(scalar(t.db(), sessions).toInt(), before, 60000);
        // A page statement under way when the list goes is stopped with it.
        if (postgres) {
            auto slow = pagedRowSource(t.db(), pages(QStringLiteral("select n, name from t, pg_sleep(case when 1 = 1 then 0.2 end) s")),
                                       QStringLiteral("n"), 5, 64);
            QVERIFY(slow->next());
        }
        QCOMPARE(pageConnections(), 0);
        auto rows = pagedRowSource(t.db(), pages(QStringLiteral("select n, name from t")), QStringLiteral("n"), 5, 64);
        QCOMPARE(readAll(*rows), upTo(2000));
    }
};

QTEST_MAIN(TestPagedRows)
#include "tst_pagedrows.moc"
