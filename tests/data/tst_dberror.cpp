/*
 * Checks how DbError turns SQLite and PostgreSQL failures into causes, each with the program's own
 * sentence as the text and the backend's message kept as detail. Each test provokes a real failure
 * on a test database through execSql or SqlQuery, catches the DbError and compares its cause,
 * text, detail, driver text and statement. Other tests check the connect-failure classification
 * from a SQLSTATE or message, and the duplicate message for every unique group in the business
 * schema. They also cover a terminated PostgreSQL session, a damaged SQLite file and LIKE searches
 * with backslashes. Lock tests switch the busy wait off and restore it afterwards, so the busy
 * error comes at once.
 */
#include "data/db.h"
#include "data/schema.h"
#include "testdb.h"
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <functional>

// Registers the enum with the meta-type system so it can be a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(Db::ConnectFailure)

namespace {

// Runs a statement that must fail and hands back its error.
DbError failing(const QSqlDatabase& db, const QString& sql)
{
    try {
        execSql(db, sql);
    } catch (const DbError& e) {
        return e;
    }
    // Reached only when no error was thrown: the failure is recorded, and an error built from an
    // empty text is returned so the caller still gets a value.
    QTest::qFail(qPrintable(QStringLiteral("no error from: ") + sql), __FILE__, __LINE__);
    return DbError(QString());
}

using Cause = DbError::Cause;

void checkCause(const char* what, const DbError& e, Cause expected)
{
    // Failure messages carry the backend's code and message, which show what the error actually
    // was.
    const QString info = QStringLiteral("%1: [%2] %3").arg(QLatin1String(what), e.code(), e.driverText());
    QVERIFY2(e.cause() == expected, qPrintable(info));
    QCOMPARE(e.text(), DbError::sentence(expected));
    // A cause the program tells in its own words must still keep the driver's text as detail.
    QVERIFY2(!e.detail().isEmpty(), qPrintable(info));
    // None of these failures is a unique violation, so that flag must stay off.
    QVERIFY(!e.isUniqueViolation());
}

// A SQLite connection that fails at once when the file is locked (the
// program's own waits five seconds first).
QSqlDatabase sqliteNoWait(const QString& name, const QString& path, const QString& options = {})
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // A zero busy timeout makes a statement on a locked file fail at once; the caller passes any
    // extra options starting with their own semicolon.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0") + options);
    if (!db.open())
        QTest::qFail("cannot open the test file", __FILE__, __LINE__);
    return db;
}

} // namespace

class TestDbError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Backend failures a user cannot mend are told in our words; the
    // driver's text stays as the detail.
    void sqliteCauses()
    {
        TestDb t(TestDb::Backend::Sqlite);
        QVERIFY(t.ok());
        execSql(t.db(), QStringLiteral("create table t(v text)"));
        execSql(t.db(), QStringLiteral("insert into t(v) values('a')"));

        {
            // The connection handle lives only inside the braces, so it is gone before
            // removeDatabase below; Qt warns when a connection is removed while still in use.
            QSqlDatabase ro = sqliteNoWait(QStringLiteral("ro"), t.sqlitePath(), QStringLiteral(";QSQLITE_OPEN_READONLY"));
            checkCause("read-only", failing(ro, QStringLiteral("insert into t(v) values('b')")), Cause::ReadOnly);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("ro"));

        {
            QSqlDatabase other = sqliteNoWait(QStringLiteral("other"), t.sqlitePath());
            Db::setBusyWait({0, 0}); // the error itself, without the program's waiting for its turn
            QSqlQuery lock(t.db());
            // The main connection takes the write lock, so the second connection's insert meets a
            // locked file; the rollback below releases the lock.
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            const DbError e = failing(other, QStringLiteral("insert into t(v) values('b')"));
            checkCause("locked", e, Cause::Busy);
            QVERIFY(e.isBusy());
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            // An empty wait restores the default before the later steps run.
            Db::setBusyWait({});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));

        {
            QSqlQuery q(t.db());
            // The current page limit is read first so it can be restored afterwards; under a limit
            // of 8 pages the blob insert runs out of room and must report the disk as full.
            QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count")));
            QVERIFY(q.next());
            const QString before = q.value(0).toString();
            QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count=8")));
            checkCause("full", failing(t.db(), QStringLiteral("insert into t(v) select zeroblob(100000)")),
                       Cause::DiskFull);
            QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count=") + before));
        }

        // Two billion bytes exceed the longest string or blob SQLite allows by default, which it
        // reports as too big.
        checkCause("too big", failing(t.db(), QStringLiteral("select zeroblob(2000000000)")), Cause::ValueTooLong);

        // A fault of the program itself keeps the backend's text.
        const DbError other = failing(t.db(), QStringLiteral("select nosuchcolumn from t"));
        // An unknown column is the program's own mistake: the cause is Other, the text is the
        // backend's message naming the column, and no separate detail is kept.
        QCOMPARE(other.cause(), Cause::Other);
        QVERIFY2(other.text().contains(QLatin1String("nosuchcolumn")), qPrintable(other.text()));
        QVERIFY(other.detail().isEmpty());
        // The failing statement is kept with the error.
        QCOMPARE(other.sql(), QStringLiteral("select nosuchcolumn from t"));
    }

    void postgresCauses()
    {
        TestDb t(TestDb::Backend::Postgres);
        // Without a reachable server the test is skipped, unless PostgreSQL is required, in which
        // case it fails with the reason.
        if (!t.ok()) {
            if (TestDb::pgRequired())
                QFAIL(qPrintable(t.problem()));
            QSKIP(qPrintable(t.problem()));
        }
        const QSqlDatabase db = t.db();
        // varchar(3) rejects 'abcd'; numeric(5,2) holds at most 999.99, so 12345.67 overflows; k
        // is unique for the duplicate check at the end.
        execSql(db, QStringLiteral("create table t(v varchar(3), n numeric(5,2), k varchar(20) unique)"));
        execSql(db, QStringLiteral("insert into t(v,n,k) values('a',1,'x')"));

        checkCause("too long", failing(db, QStringLiteral("insert into t(v) values('abcd')")), Cause::ValueTooLong);
        checkCause("overflow", failing(db, QStringLiteral("insert into t(n) values(12345.67)")),
                   Cause::NumericOverflow);

        {
            QSqlDatabase other = t.openAnother(QStringLiteral("pg_other"));
            // With read-only transactions on, the next insert fails as read-only; the setting is
            // turned off again because the role steps below run on the same connection.
            execSql(other, QStringLiteral("SET default_transaction_read_only = on"));
            checkCause("read-only", failing(other, QStringLiteral("insert into t(v) values('b')")), Cause::ReadOnly);
            execSql(other, QStringLiteral("SET default_transaction_read_only = off"));

            {
                // Someone else holds the table; we give up at once instead of waiting.
                Transaction tx(db);
                // The lock lasts while db's transaction is open inside these braces; the other
                // connection's 10 ms lock timeout and a zero busy wait make its select fail
                // promptly instead of waiting.
                execSql(db, QStringLiteral("lock table t in access exclusive mode"));
                execSql(other, QStringLiteral("SET lock_timeout = '10ms'"));
                Db::setBusyWait({0, 0});
                const DbError busy = failing(other, QStringLiteral("select * from t"));
                Db::setBusyWait({});
                checkCause("locked", busy, Cause::Busy);
                QVERIFY(busy.isBusy());
            }

            // A random suffix keeps the role name from clashing with one left by another run; the
            // role gets no grants, so its insert is refused.
            const QString role = QStringLiteral("velnaro_nogrants_")
                + QUuid::createUuid().toString(QUuid::Id128).left(8);
            execSql(other, QStringLiteral("create role %1").arg(role));
            execSql(other, QStringLiteral("set role %1").arg(role));
            checkCause("no rights", failing(other, QStringLiteral("insert into t(v) values('c')")),
                       Cause::PermissionDenied);
            // Resetting first stops the connection acting as the role, so the role can be dropped.
            execSql(other, QStringLiteral("reset role"));
            execSql(other, QStringLiteral("drop role %1").arg(role));
        }
        // Closed only after the handle's scope has ended, so no copy of the connection is still
        // alive.
        Db::close(QStringLiteral("pg_other"));

        // The refused row's values stay out of the text that is logged and shown.
        try {
            // 'x' was stored at the start, so this insert breaks the unique key on k.
            execSql(db, QStringLiteral("insert into t(k) values(:k)"), {{":k", QStringLiteral("x")}});
            QFAIL("duplicate stored");
        } catch (const DbError& e) {
            QVERIFY(e.isUniqueViolation());
            QCOMPARE(e.cause(), Cause::Duplicate);
            QCOMPARE(e.text(), QStringLiteral("存在相同记录！"));
            // PostgreSQL's detail names the key and value as (k)=(x); the test requires that text
            // to be kept out of the driver text.
            QVERIFY2(!e.driverText().contains(QLatin1String("(k)=(x)")), qPrintable(e.driverText()));
            // The statement is kept with its placeholder, not the bound value.
            QCOMPARE(e.sql(), QStringLiteral("insert into t(k) values(:k)"));
        }
    }

    // Every column the schema keeps unique: a duplicate that reaches the
    // database reads as the windows' duplicate message, naming the field.
    void duplicateNamesTheField_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        // One row per backend and per unique column group of every business table, named after the
        // backend, the table and the columns, e.g. 'sqlite t.a,b' for group {a, b} of table t.
        for (const char* backend : {"sqlite", "postgres"})
            for (const schema::Table& t : schema::businessTables())
                for (const auto& group : t.unique) {
                    QStringList columns;
                    for (const char* c : group)
                        columns << QLatin1String(c);
                    QTest::addRow("%s %s.%s", backend, t.name, qPrintable(columns.join(QLatin1Char(','))))
                        << QString::fromLatin1(backend) << QString::fromLatin1(t.name) << columns;
                }
    }
    void duplicateNamesTheField()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        OPEN_TEST_DB(t);
        // The business tables are created with their unique keys before the insert.
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        QStringList params;
        for (const QString& c : columns)
            params << QLatin1Char(':') + c;
        SqlQuery insert(t.db(), QStringLiteral("insert into %1(%2) values(%3)")
                                    .arg(table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        // Every column of the group gets the same value, so the first execution succeeds and the
        // second repeats the whole key.
        for (const QString& p : params)
            insert.bind(p, QStringLiteral("重复值"));
        insert.exec();
        try {
            insert.exec();
            QFAIL("duplicate stored");
        } catch (const DbError& e) {
            QVERIFY2(e.isUniqueViolation(), qPrintable(e.driverText()));
            QCOMPARE(e.cause(), Cause::Duplicate);
            // The caption is looked up under the table name, a dot and the columns joined by comma
            // and space, e.g. t.a, b. It must exist and be the one named in the duplicate
            // sentence.
            const QString caption = schema::uniqueFieldCaption(table + QLatin1Char('.') + columns.join(QStringLiteral(", ")));
            QVERIFY2(!caption.isEmpty(), "no caption for the field");
            QCOMPARE(e.text(), DbError::duplicateSentence(caption));
            QVERIFY(e.detail().isEmpty());
            // The duplicated value must not appear in the driver text either.
            QVERIFY2(!e.driverText().contains(QLatin1String("重复值")), qPrintable(e.driverText()));
        }
    }

    // A failed connect is told by its reason: the SQLSTATE where the driver
    // has one, else libpq's text with the server's (English or Chinese).
    void connectFailures_data()
    {
        using F = Db::ConnectFailure;
        // An empty code means classification by text alone; the rows give English and Chinese
        // texts as well as SQLSTATEs.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<F>("expected");
        // The prefix libpq writes before the server's message on a TCP connection.
        const QString at = QStringLiteral("connection to server at \"10.0.0.5\", port 10058 failed: ");
        QTest::newRow("no database") << "" << at + "FATAL:  database \"pmlrdb\" does not exist\n" << F::NoDatabase;
        QTest::newRow("no database, zh") << "" << QStringLiteral("连接到\"10.0.0.5\"上的服务器，端口10058失败：致命错误:  数据库 \"pmlrdb\" 不存在") << F::NoDatabase;
        QTest::newRow("no database, code") << "3D000" << "" << F::NoDatabase;
        QTest::newRow("refused") << "" << at + "Connection refused\n\tIs the server running on that host and accepting TCP/IP connections?\n" << F::Unreachable;
        QTest::newRow("refused, zh") << "" << QStringLiteral("连接到\"10.0.0.5\"上的服务器，端口10058失败：拒绝连接\n\t服务器是否在该主机上运行并接受TCP/IP连接?") << F::Unreachable;
        QTest::newRow("timeout") << "" << at + "timeout expired\n" << F::Unreachable;
        QTest::newRow("unknown host") << "" << "could not translate host name \"srv\" to address: Name or service not known\n" << F::Unreachable;
        QTest::newRow("no socket") << "" << "connection to server on socket \"/var/run/postgresql/.s.PGSQL.10058\" failed: No such file or directory\n\tIs the server running locally and accepting connections on that socket?\n" << F::Unreachable;
        QTest::newRow("password") << "" << at + "FATAL:  password authentication failed for user \"sa\"\npassword retrieved from file \"/home/a/.pgpass\"\n" << F::PasswordRefused;
        QTest::newRow("password, zh") << "" << QStringLiteral("致命错误:  用户 \"sa\" Password 认证失败") << F::PasswordRefused;
        QTest::newRow("password, code") << "28P01" << "" << F::PasswordRefused;
        QTest::newRow("no password") << "" << at + "fe_sendauth: no password supplied\n" << F::NoPassword;
        QTest::newRow("unknown user") << "" << at + "FATAL:  role \"sa\" does not exist\n" << F::UnknownUser;
        QTest::newRow("unknown user, zh") << "" << QStringLiteral("致命错误:  角色 \"sa\" 不存在") << F::UnknownUser;
        // Code 28000 appears with two texts, an unknown role and a refused host, so the text
        // decides between them.
        QTest::newRow("unknown user, code") << "28000" << "FATAL:  role \"sa\" does not exist" << F::UnknownUser;
        QTest::newRow("pg_hba") << "" << at + "FATAL:  no pg_hba.conf entry for host \"10.0.0.9\", user \"sa\", database \"pmlrdb\", no encryption\n" << F::HostNotAllowed;
        QTest::newRow("pg_hba, code") << "28000" << "no pg_hba.conf entry for host" << F::HostNotAllowed;
        // 42501 with a permission message is a missing right to create, not a failure to reach the
        // server.
        QTest::newRow("no create right") << "42501" << "ERROR:  permission denied for schema public" << F::NoCreateRight;
        // A refusal of the server not among these is not taken for an unreachable one.
        QTest::newRow("starting up") << "" << at + "FATAL:  the database system is starting up\n" << F::Other;
        QTest::newRow("too many") << "" << at + "FATAL:  sorry, too many clients already\n" << F::Other;
    }
    void connectFailures()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(Db::ConnectFailure, expected);
        QCOMPARE(Db::connectFailureOf(code, text), expected);
    }

    // The server ends the session (a restart, an administrator): the next
    // statement says the connection is lost, and so does every one after it.
    void postgresConnectionLost()
    {
        TestDb t(TestDb::Backend::Postgres);
        if (!t.ok()) {
            if (TestDb::pgRequired())
                QFAIL(qPrintable(t.problem()));
            QSKIP(qPrintable(t.problem()));
        }
        const QSqlDatabase db = t.db();
        // The backend process id of the test's own connection, which a second connection then
        // terminates.
        const QVariant pid = scalar(db, QStringLiteral("select pg_backend_pid()"));
        {
            QSqlDatabase admin = t.openAnother(QStringLiteral("pg_admin"));
            QVERIFY(scalar(admin, QStringLiteral("select pg_terminate_backend(:pid)"), {{":pid", pid}}).toBool());
        }
        Db::close(QStringLiteral("pg_admin"));
        // Two attempts: the first statement after the termination and the one after it must both
        // fail as a lost connection.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                scalar(db, QStringLiteral("select 1"));
                QFAIL("a statement ran on a terminated session");
            } catch (const DbError& e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(QStringLiteral("[%1] %2").arg(e.code(), e.driverText())));
                QCOMPARE(e.text(), DbError::sentence(Cause::ConnectionLost));
                // Qt's "(SQLSTATE)" after the server's text is gone, "()" too.
                QVERIFY2(!e.driverText().endsWith(QLatin1Char(')')), qPrintable(e.driverText()));
            }
        }
    }

    // A damaged file shows as an error, never as a shorter list.
    void damagedFileThrowsOnFetch()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.db"));
        // Enough rows to make the file well over 50 pages, so the pages in the middle hold table
        // data.
        const int rows = 30000;
        {
            QSqlDatabase db = Db::openSqlite(QStringLiteral("damage"), path);
            execSql(db, QStringLiteral("create table items(iid integer primary key, name text)"));
            execSql(db, QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < %1) "
                                       "insert into items(name) select '项目名称 ' || i from c").arg(rows));
        }
        Db::close(QStringLiteral("damage")); // the last close folds the log into the file
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Pages are taken as 4096 bytes, and four pages from the middle are overwritten with a
            // repeated byte; for a 200-page file that is pages 100 to 103.
            const qint64 page = 4096, pages = f.size() / page;
            QVERIFY(pages > 50);
            for (qint64 p = pages / 2; p < pages / 2 + 4; ++p) {
                QVERIFY(f.seek(p * page));
                QCOMPARE(f.write(QByteArray(int(page), char(0x5a))), page);
            }
        }
        int seen = 0;
        try {
            SqlQuery q(Db::openSqlite(QStringLiteral("damage"), path), QStringLiteral("select iid, name from items order by iid"));
            // Forward-only fetching steps through the rows as next() asks for them, so the damage
            // is met while fetching; it must throw there rather than end the loop early.
            q.raw().setForwardOnly(true);
            q.exec();
            while (q.next())
                ++seen;
            QFAIL(qPrintable(QStringLiteral("read %1 of %2 rows without an error").arg(seen).arg(rows)));
        } catch (const DbError& e) {
            QVERIFY2(e.isDamaged(), qPrintable(QStringLiteral("[%1] %2").arg(e.code(), e.driverText())));
            QCOMPARE(e.text(), DbError::sentence(Cause::Damaged));
            // Some rows may be read before the damaged pages are reached.
            QVERIFY(seen < rows);
            qInfo("%d of %d rows read before the error", seen, rows);
        }
        Db::close(QStringLiteral("damage"));
    }

    // A search finds the typed text itself on both backends: a backslash is
    // a backslash, while "%" and "_" stay the wildcards users know.
    void searchTakesBackslashLiterally_data() { addBackendRows(); }
    void searchTakesBackslashLiterally()
    {
        OPEN_TEST_DB(t);
        execSql(t.db(), QStringLiteral("create table names(n varchar(20))"));
        // The stored names are a\b, ab, a\\b, axb and A\B.
        for (const QString& n : {QStringLiteral("a\\b"), QStringLiteral("ab"), QStringLiteral("a\\\\b"),
                                 QStringLiteral("axb"), QStringLiteral("A\\B")})
            execSql(t.db(), QStringLiteral("insert into names(n) values(:n)"), {{":n", n}});
        // Each case gives the typed text and the rows it must find. Matching ignores case (a\b
        // also finds A\B), and _ stands for exactly one character (a_b finds a\b and axb but
        // neither ab nor a\\b).
        const struct {
            QString typed;
            QStringList found;
        } cases[] = {
            {QStringLiteral("a\\b"), {QStringLiteral("A\\B"), QStringLiteral("a\\b")}},
            {QStringLiteral("\\\\"), {QStringLiteral("a\\\\b")}},
            {QStringLiteral("a\\"), {QStringLiteral("A\\B"), QStringLiteral("a\\\\b"), QStringLiteral("a\\b")}},
            {QStringLiteral("a_b"), {QStringLiteral("A\\B"), QStringLiteral("a\\b"), QStringLiteral("axb")}},
            {QStringLiteral("a%b"), {QStringLiteral("A\\B"), QStringLiteral("a\\\\b"), QStringLiteral("a\\b"),
                                     QStringLiteral("ab"), QStringLiteral("axb")}},
        };
        for (const auto& c : cases) {
            SqlQuery q(t.db(), QStringLiteral("select n from names where n like :p order by n"));
            // The typed text is wrapped in % on both sides, so it is searched for anywhere in the
            // name.
            q.bind(QStringLiteral("p"), QLatin1Char('%') + c.typed + QLatin1Char('%')).exec();
            QStringList found;
            while (q.next())
                found << q.text(QStringLiteral("n"));
            found.sort(); // the backends order text differently
            QStringList expected = c.found;
            expected.sort();
            QVERIFY2(found == expected, qPrintable(c.typed + QStringLiteral(" found ") + found.join(QLatin1Char(' '))));
        }
        // Written out, the escape is left as the statement gives it.
        SqlQuery own(t.db(), QStringLiteral("select n from names where n like :p escape '!' order by n"));
        // With ! as the escape, a!_b means the literal text a_b, which no row holds, so nothing
        // may be found.
        own.bind(QStringLiteral("p"), QStringLiteral("a!_b")).exec();
        QVERIFY(!own.next());
    }
};

// No GUI is needed, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDbError)
#include "tst_dberror.moc"
