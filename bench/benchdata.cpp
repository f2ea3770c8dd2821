/*
 * Builds the benchmark's inputs: item catalogues and order sets in SQLite files or PostgreSQL
 * databases, plus a spreadsheet to import. makeSqliteDatabase and makePgDatabase share one
 * pattern: keep a database whose ready check passes, otherwise recreate it, apply the business
 * schema, run a fill function, then checkpoint or vacuum. Catalogue fills draw from a fixed-seed
 * generator, so each rebuild writes the same names and prices. Order fills generate the headers in
 * SQL and derive the line tables from them. PostgreSQL connection details come from environment
 * variables.
 */
#include "benchdata.h"
#include "data/db.h"
#include "data/schema.h"
#include "orders/data/orderqueries.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace {

// Characters of the generated names with their pinyin initials, so the
// generator does not depend on the code it measures.
const struct {
    const char* ch;
    char initial;
} kSyllables[] = {
    {"喜", 'x'}, {"宴", 'y'}, {"婚", 'h'}, {"庆", 'q'}, {"花", 'h'}, {"车", 'c'}, {"摄", 's'}, {"像", 'x'},
    {"礼", 'l'}, {"服", 'f'}, {"化", 'h'}, {"妆", 'z'}, {"主", 'z'}, {"持", 'c'}, {"灯", 'd'}, {"光", 'g'},
    {"音", 'y'}, {"响", 'x'}, {"舞", 'w'}, {"台", 't'}, {"蛋", 'd'}, {"糕", 'g'}, {"酒", 'j'}, {"水", 's'},
};

struct Named {
    QString name;
    QString initials;
};

// Picks two to five characters, since bounded(4) yields 0 to 3, then appends the serial to both
// name and initials. Names are therefore unique within one loop even when the characters repeat.
Named randomName(QRandomGenerator& rng, int serial)
{
    Named n;
    const int len = 2 + int(rng.bounded(4));
    for (int i = 0; i < len; ++i) {
        const auto& s = kSyllables[rng.bounded(int(std::size(kSyllables)))];
        n.name += QString::fromUtf8(s.ch);
        n.initials += QLatin1Char(s.initial);
    }
    n.name += QString::number(serial);
    n.initials += QString::number(serial);
    return n;
}

void fill(const QSqlDatabase& db, int n)
{
    // A fixed seed makes every rebuild produce identical data, so figures from separate runs see
    // equal catalogues.
    QRandomGenerator rng(20261217);
    Transaction tx(db);
    QSqlQuery q(db);
    // Prepared once and bound again for each row; the four values bind in column order.
    q.prepare(QStringLiteral("insert into h_srmcb(xmmc, pyzjh, dj, bzsm) values(?, ?, ?, ?)"));
    for (int i = 1; i <= n; ++i) {
        const Named nm = randomName(rng, i);
        q.addBindValue(nm.name);
        q.addBindValue(nm.initials);
        // A two-decimal price text from 0.00 to 9999.99: a draw of 123456 gives 1234.56.
        q.addBindValue(QString::number(double(rng.bounded(1000000)) / 100.0, 'f', 2));
        q.addBindValue(QStringLiteral("备注 %1").arg(i));
        if (!q.exec())
            throw BenchError(QStringLiteral("insert: ") + q.lastError().text());
    }
    // Two further tables get 200 rows each, drawn from the same generator after the catalogue.
    for (int i = 1; i <= 200; ++i) {
        const Named nm = randomName(rng, i);
        execSql(db, QStringLiteral("insert into h_ygb(xm, pyzjh, jbgz) values(:a, :b, 3000)"),
                {{":a", nm.name}, {":b", nm.initials}});
        execSql(db, QStringLiteral("insert into h_hzgsmcb(gsbh, zdbh, hzgsmc, pyzjh) values(:g, :g, :a, :b)"),
                {{":g", QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'))}, {":a", nm.name}, {":b", nm.initials}});
    }
    tx.commit();
}

// Returns -1 when the query fails, for example on a missing table, so the ready check fails and
// the file is rebuilt.
int itemCount(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from h_srmcb")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

int rowCount(const QSqlDatabase& db, const char* table)
{
    QSqlQuery q(db);
    // The table name is spliced into the text; both callers pass a literal.
    if (!q.exec(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Orders 1..n in order-number order over three years from 2023, every
// third open; the lines are made from the headers.
void fillOrders(const QSqlDatabase& db, int n)
{
    const bool pg = Db::isPostgres(db);
    // Day offset of order i, spread over 1096 days in integer arithmetic: with n = 100000, order
    // 50000 falls on day 548.
    const QString day = QStringLiteral("(i * 1096 / %1)").arg(n);
    const QString drq = pg ? QStringLiteral("timestamp '2023-01-01' + %1 * interval '1 day'").arg(day)
                           : QStringLiteral("datetime('2023-01-01', '+' || %1 || ' days')").arg(day);
    // The second date lies 0 to 89 days after the first, by i modulo 90.
    const QString fwdrq = pg ? QStringLiteral("timestamp '2023-01-01' + (%1 + i %% 90) * interval '1 day'").arg(day)
                             : QStringLiteral("datetime('2023-01-01', '+' || (%1 + i %% 90) || ' days')").arg(day);
    Transaction tx(db);
    // A recursive CTE generates 1..n inside the engine, so all headers go in with one statement.
    // The %% pairs pass through arg() and become SQL's modulo sign afterwards.
    execSql(db, QStringLiteral(
        "insert into h_ddhzb(djh, sgdh, drq, lb, khmc1, khdh1, khdz1, khmc2, khdh2, khdz2, fwdrq, ywy, qbaddr, "
        "srzje, dgje, zkje, ddzje, yskje, qkje, bzsm, ddzt, zcje) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "select 'H' || (10000000 + i), 'S' || i, %2, case i %% 3 when 0 then '婚礼' when 1 then '满月' else '寿宴' end, "
        "'客户' || i, '138' || (10000000 + i), '东街' || (i %% 500) || '号', '伴侣' || i, '139' || (10000000 + i), "
        "'西街' || (i %% 300) || '号', %3, '员工' || (i %% 20), '酒店' || (i %% 50), "
        "3003, 0, 3, 3000, 2000, 1000, '', case when i %% 3 = 0 then '未完结' else '完结' end, 3000 from n")
                    .arg(n).arg(drq, fwdrq).replace(QStringLiteral("%%"), QStringLiteral("%")));
    // A cross join with k = 0..2 gives three lines per order, so n orders make 3n rows.
    execSql(db, QStringLiteral(
        "insert into h_ddsrmxb(djh, sgdh, drq, lb, khmc1, khdh1, srmc, sl, dj, je, bzsm, qbaddr, fwdrq) "
        "select djh, sgdh, drq, lb, khmc1, khdh1, '项目' || k, 1, 1000 + k, 1000 + k, '', qbaddr, fwdrq "
        "from h_ddhzb, (select 0 as k union all select 1 union all select 2) t"));
    execSql(db, QStringLiteral(
        "insert into h_ddskmxb(djh, sgdh, dddrq, skrq, khmc1, khdh1, xmmc, je, jsfs, bzsm, lb, qbaddr, ywy, fwdrq) "
        "select djh, sgdh, drq, drq, khmc1, khdh1, '定金', 2000, '现金', '', lb, qbaddr, ywy, fwdrq from h_ddhzb"));
    // Two rows per order, for k = 1 and 2.
    execSql(db, QStringLiteral(
        "insert into h_ddzcmxb(djh, sgdh, dddrq, zcdrq, zcgsbh, zcgsmc, zcxmmc, sl, dj, je, bzsm, khmc1, khdh1, jsfs) "
        "select djh, sgdh, drq, drq, 'G' || k, '合作公司' || k, '支出' || k, 1, 1500, 1500, '', khmc1, khdh1, '转账' "
        "from h_ddhzb, (select 1 as k union all select 2) t"));
    tx.commit();
    // The statistics a database in use has: the program's connections gather them as they close.
    if (!pg)
        execSql(db, QStringLiteral("ANALYZE"));
}

QString env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

} // namespace

// ready decides whether an existing file is kept. Otherwise the file and its -wal and -shm
// companions are deleted before fill runs on a fresh schema.
void makeSqliteDatabase(const QString& path, const std::function<bool(const QSqlDatabase&)>& ready,
                        const std::function<void(const QSqlDatabase&)>& fill)
{
    const QString conn = QStringLiteral("bench_gen");
    {
        if (QFileInfo::exists(path)) {
            QSqlDatabase db = Db::openSqlite(conn, path);
            const bool done = ready(db);
            db.close();
            if (done) {
                Db::close(conn);
                return;
            }
        }
        Db::close(conn);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QSqlDatabase db = Db::openSqlite(conn, path);
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        fill(db);
        // The truncating checkpoint folds the WAL into the main file, so measured runs start with
        // no pending log.
        execSql(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    Db::close(conn);
}

void makeSqliteCatalogue(const QString& path, int n)
{
    makeSqliteDatabase(path, [n](const QSqlDatabase& db) { return itemCount(db) == n; },
                       [n](const QSqlDatabase& db) { fill(db, n); });
}

// Both host and port must be set.
bool pgAvailable() { return !env("VELNARO_PG_HOST").isEmpty() && !env("VELNARO_PG_PORT").isEmpty(); }

PgTarget pgTarget(const QString& dbName)
{
    PgTarget t;
    t.host = env("VELNARO_PG_HOST");
    // A non-numeric port becomes 0 through toInt.
    t.port = env("VELNARO_PG_PORT").toInt();
    t.user = env("VELNARO_PG_USER");
    t.dbName = dbName;
    return t;
}

void makePgDatabase(const PgTarget& t, const std::function<bool(const QSqlDatabase&)>& ready,
                    const std::function<void(const QSqlDatabase&)>& fill)
{
    const QString conn = QStringLiteral("bench_pg");
    {
        // Creating and dropping a database needs a connection to another database, so an admin
        // connection to postgres is opened.
        QSqlDatabase admin = Db::openPostgres(conn + QStringLiteral("_admin"), t.host, t.port,
                                              QStringLiteral("postgres"), t.user);
        QSqlQuery q(admin);
        q.exec(QStringLiteral("select 1 from pg_database where datname = '%1'").arg(t.dbName));
        const bool exists = q.next();
        if (exists) {
            {
                QSqlDatabase db = Db::openPostgres(conn, t.host, t.port, t.dbName, t.user);
                const bool done = ready(db);
                db.close();
                if (done) {
                    Db::close(conn);
                    admin.close();
                    Db::close(conn + QStringLiteral("_admin"));
                    return;
                }
            }
            Db::close(conn);
            q.exec(QStringLiteral("DROP DATABASE %1").arg(t.dbName));
        }
        // template0 with UTF8 fixes the encoding independently of template1.
        if (!q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(t.dbName)))
            throw BenchError(QStringLiteral("create database: ") + q.lastError().text());
        admin.close();
    }
    Db::close(conn + QStringLiteral("_admin"));
    {
        QSqlDatabase db = Db::openPostgres(conn, t.host, t.port, t.dbName, t.user);
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        fill(db);
        // Runs after fill has committed, leaving fresh statistics for the measured runs.
        execSql(db, QStringLiteral("VACUUM ANALYZE"));
    }
    Db::close(conn);
}

void makeSqliteOrders(const QString& path, int n)
{
    makeSqliteDatabase(path, [n](const QSqlDatabase& db) { return rowCount(db, "h_ddhzb") == n; },
                       [n](const QSqlDatabase& db) { fillOrders(db, n); });
}

void makePgOrders(const PgTarget& t, int n)
{
    makePgDatabase(t, [n](const QSqlDatabase& db) { return rowCount(db, "h_ddhzb") == n; },
                   [n](const QSqlDatabase& db) { fillOrders(db, n); });
}

QString benchOrderNo(int i) { return QStringLiteral("H%1").arg(10000000 + i); }

// Asks the program's own order-list builder for the statement with all states and no other filter,
// so the anchor runs the project's exact SQL. A statement with bound values could not be passed to
// a command-line tool, hence the throw.
QString orderListSql(int limit)
{
    OrderListFilter cleared;
    cleared.state = allStatesText();
    const BoundSql b = orderListPage(cleared, QVariant(), limit);
    if (!b.params.empty())
        throw BenchError(QStringLiteral("the order list's statement binds values: ") + b.sql);
    return b.sql;
}

void makePgCatalogue(const PgTarget& t, int n)
{
    makePgDatabase(t, [n](const QSqlDatabase& db) { return itemCount(db) == n; },
                   [n](const QSqlDatabase& db) { fill(db, n); });
}

// -X skips psqlrc and -q quiets messages. Results go to /dev/null, so terminal printing is not in
// the figure. psqlTimed inserts its own arguments before this -c.
QStringList psqlArgs(const PgTarget& t, const QString& sql)
{
    return {QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), t.host,
            QStringLiteral("-p"), QString::number(t.port), QStringLiteral("-U"), t.user, QStringLiteral("-d"), t.dbName,
            QStringLiteral("-c"), sql, QStringLiteral("-o"), QStringLiteral("/dev/null")};
}

void makeImportWorkbook(const QString& path, int n)
{
    // An existing workbook is kept whatever its row count.
    if (QFileInfo::exists(path))
        return;
    const QString script = QStringLiteral(
        "import sys, xlwt\n"
        "n = int(sys.argv[2])\n"
        "b = xlwt.Workbook(encoding='utf-8'); s = b.add_sheet('Sheet1')\n"
        "for c, t in enumerate(['项目名称', '单价', '备注说明']): s.write(0, c, t)\n"
        "for i in range(1, n + 1):\n"
        "    s.write(i, 0, '导入项目%d' % i); s.write(i, 1, (i % 997) * 1.5); s.write(i, 2, '备注%d' % i)\n"
        "b.save(sys.argv[1])\n");
    QProcess p;
    // Needs python3 at that path with the xlwt module; the header goes in row 0, then n data rows.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, QString::number(n)});
    // Waits up to two minutes; a timeout or a nonzero exit throws with the script's stderr.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        throw BenchError(QStringLiteral("python3-xlwt could not write the workbook: ")
                         + QString::fromLocal8Bit(p.readAllStandardError()));
}
