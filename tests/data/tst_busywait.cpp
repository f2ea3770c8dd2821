#include "data/db.h"
#include "data/writelock.h"
#include "testdb.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>

// A write that finds another workstation holding the lock waits its turn,
// tells the user it waits, and gives up only after the bound.
namespace {

// Another workstation's connection holding the lock on row k=1 of w until
// release(). Ours gives up each try after a moment (the program's own
// tries last five seconds), so the test waits little.
class Holder {
public:
    explicit Holder(const TestDb& t) : m_other(t, QStringLiteral("holder"))
    {
        const QSqlDatabase db = t.db();
        if (Db::isPostgres(db)) {
            execSql(db, QStringLiteral("set lock_timeout = '20ms'"));
            run(QStringLiteral("begin"));
        } else {
            execSql(db, QStringLiteral("pragma busy_timeout = 20"));
            run(QStringLiteral("begin immediate"));
        }
        run(QStringLiteral("update w set n = n + 1 where k = 1"));
    }
    ~Holder() { release(QStringLiteral("rollback")); }
    void release(const QString& how = QStringLiteral("commit"))
    {
        if (m_holding)
            run(how);
        m_holding = false;
    }

private:
    void run(const QString& sql)
    {
        QSqlQuery q(m_other.db);
        if (!q.exec(sql))
            qFatal("holder: %s", qPrintable(q.lastError().text()));
    }
    OtherWorkstation m_other;
    bool m_holding = true;
};

int n(const QSqlDatabase& db)
{
    return scalar(db, QStringLiteral("select n from w where k = 1")).toInt();
}

} // namespace

class TestBusyWait : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        Db::setBusyWait({});
        Db::setBusyNotice({});
    }

    // The user is told once the wait lasts; the other workstation finishes
    // meanwhile and the write is done once, after its write. A transaction
    // that reads and then writes takes the lock before it reads, so what it
    // read is still so when it writes.
    void writeWaitsItsTurn_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("write");
        for (const char* backend : {"sqlite", "postgres"})
            QTest::addRow("%s statement", backend) << backend << "statement";
        QTest::addRow("sqlite transaction") << "sqlite" << "transaction";
        QTest::addRow("sqlite write transaction") << "sqlite" << "write transaction";
    }
    void writeWaitsItsTurn()
    {
        OPEN_TEST_DB(t);
        QFETCH(QString, write);
        const QSqlDatabase db = t.db();
        execSql(db, QStringLiteral("create table w(k integer primary key, n integer)"));
        execSql(db, QStringLiteral("insert into w(k, n) values(1, 0)"));
        Holder other(t);
        QStringList told;
        Db::setBusyWait({0, 60000});
        Db::setBusyNotice([&](bool waiting) {
            told << (waiting ? QStringLiteral("waiting") : QStringLiteral("done"));
            other.release();
        });
        const auto addTen = [&] {
            const int read = n(db);
            execSql(db, QStringLiteral("update w set n = :n where k = 1"), {{":n", read + 10}});
        };
        if (write == QLatin1String("statement")) {
            execSql(db, QStringLiteral("update w set n = n + 10 where k = 1"));
        } else if (write == QLatin1String("transaction")) {
            Transaction tx(db);
            addTen();
            tx.commit();
        } else {
            WriteTransaction tx(db, QStringLiteral("w"));
            addTen();
            tx.commit();
        }
        QCOMPARE(told, (QStringList{"waiting", "done"}));
        QCOMPARE(n(db), 11);
    }

    // A lock held past the bound: the busy error stands, the notice is taken
    // back, and nothing was written.
    void givesUpAfterTheBound_data() { addBackendRows(); }
    void givesUpAfterTheBound()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        execSql(db, QStringLiteral("create table w(k integer primary key, n integer)"));
        execSql(db, QStringLiteral("insert into w(k, n) values(1, 0)"));
        QStringList told;
        {
            Holder other(t);
            Db::setBusyWait({0, 200});
            Db::setBusyNotice([&](bool waiting) { told << (waiting ? QStringLiteral("waiting") : QStringLiteral("done")); });
            try {
                execSql(db, QStringLiteral("update w set n = n + 10 where k = 1"));
                QFAIL("the write did not give up");
            } catch (const DbError& e) {
                QVERIFY(e.isBusy());
                QCOMPARE(e.text(), DbError::sentence(DbError::Cause::Busy));
            }
        }
        QCOMPARE(told, (QStringList{"waiting", "done"}));
        QCOMPARE(n(db), 0);
    }
};

QTEST_GUILESS_MAIN(TestBusyWait)
#include "tst_busywait.moc"
