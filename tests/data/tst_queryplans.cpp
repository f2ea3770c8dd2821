// The plans the engines choose for the program's lists and searches, on
// tables with enough rows and statistics for the planner to choose by them.
// The statements are the program's own: each case runs the program's
// function on SQLite and records what it sent, with its values written in.
#include "catalogues/data/cataloguedb.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "data/docnumbers.h"
#include "fakeui.h"
#include "data/grants.h"
#include "shell/login.h"
#include "data/operators.h"
#include "data/schema.h"
#include "data/settings.h"
#include "testdb.h"
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kRows = 20000;

// Statements SQLite runs while a case records them, bound values written in.
QStringList* g_recorded = nullptr;

int recordStatement(unsigned, void*, void* stmt, void*)
{
    if (g_recorded) {
        if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
            g_recorded->append(QString::fromUtf8(sql));
            sqlite3_free(sql);
        }
    }
    return 0;
}

// Runs on every SQLite connection opened after it is registered, the ones a
// login reopens included.
int traceConnection(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, recordStatement, nullptr);
    return SQLITE_OK;
}

// Rows 1..n of a generated table, written the same way on both backends.
void generate(const QSqlDatabase& db, const QString& table, const QString& columns, const QString& values, int n = kRows)
{
    execSql(db, QStringLiteral("insert into %1(%2) with recursive n(i) as (select 1 union all select i + 1 from n where i < %3) "
                               "select %4 from n").arg(table, columns).arg(n).arg(values));
}

void fill(const QSqlDatabase& db)
{
    // Names of the catalogues; one in fifty matches the searches' "XH".
    const QString name = QStringLiteral("'婚庆项目' || i");
    const QString initials = QStringLiteral("case when i % 50 = 0 then 'xh' else 'hqxm' end || i");
    generate(db, QStringLiteral("h_srmcb"), QStringLiteral("xmmc, pyzjh, dj"), name + QLatin1Char(',') + initials + QStringLiteral(", 10"));
    generate(db, QStringLiteral("h_zcmcb"), QStringLiteral("zcmc, pyzjh, dj"), name + QLatin1Char(',') + initials + QStringLiteral(", 10"));
    generate(db, QStringLiteral("h_ygb"), QStringLiteral("xm, pyzjh, jbgz"), name + QLatin1Char(',') + initials + QStringLiteral(", 3000"));
    generate(db, QStringLiteral("h_hzgsmcb"), QStringLiteral("gsbh, zdbh, hzgsmc, pyzjh"),
             QStringLiteral("'G' || i, 'G240501' || i, ") + name + QLatin1Char(',') + initials);
    for (const char* t : {"h_ddlbb(ddlb)", "h_jsfsb(jsfs)", "h_skxmmcb(skxmmc)", "jf_ckb(ckmc)"}) {
        const QString spec = QString::fromLatin1(t);
        const int open = int(spec.indexOf(QLatin1Char('(')));
        generate(db, spec.left(open), spec.mid(open + 1).chopped(1), name);
    }
    // Documents of many days and operators around the numbers drawn here.
    generate(db, QStringLiteral("h_ddhzb"), QStringLiteral("djh"), QStringLiteral("'H2405' || i"));
    generate(db, QStringLiteral("h_rczcb"), QStringLiteral("djh"), QStringLiteral("'ZC2405' || i"));
    generate(db, QStringLiteral("dd_hkb"), QStringLiteral("zddh"), QStringLiteral("'CW2405' || i"));
    // Operators, their grants, and a larger grant catalogue.
    generate(db, QStringLiteral("userk"), QStringLiteral("dm, loginuser, userid"), QStringLiteral("'u' || i, 'user' || i, i"), 500);
    generate(db, QStringLiteral("yhqxb"), QStringLiteral("loginuser, funcename, funccname"),
             QStringLiteral("'u' || (i % 500), 'N' || (i % 40), 'grant'"), 20000);
    generate(db, QStringLiteral("scd"), QStringLiteral("ownerename, funcename, funccname"),
             QStringLiteral("'m' || (i % 40), 'f' || i, 'function'"), 2000);
    execSql(db, QStringLiteral("ANALYZE"));
}

QStringList planOf(const QSqlDatabase& db, const QString& sql)
{
    const bool pg = Db::isPostgres(db);
    SqlQuery q(db, (pg ? QStringLiteral("EXPLAIN (COSTS OFF) ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql);
    q.exec();
    QStringList lines;
    while (q.next())
        lines << q.raw().value(pg ? 0 : 3).toString().trimmed();
    return lines;
}

enum class Shape {
    // Rows found through the index by their key or range, nothing else read.
    IndexSearch,
    // One pass over the table, the rows that pass sorted afterwards.
    ScanThenSort,
    // A whole list in its order: one pass over the table, sorted afterwards
    // or (PostgreSQL, whose index keeps pinyin order) read in index order.
    OrderedList,
};

struct Case {
    QString reads;  // what the statement to check contains
    Shape shape;
    QString table;
    QString index;
    std::function<void(TestApp&)> run;
};

QSqlDatabase business(TestApp& app) { return app.data().business(); }

void runSearch(TestApp& app, Catalogue c)
{
    const BoundSql b = catalogueSearch(c, QStringLiteral("XH"));
    SqlQuery q(business(app), b.sql);
    for (const auto& [name, value] : b.params)
        q.bind(name, value);
    q.exec();
    while (q.next()) {
    }
}

const QDate kToday(2024, 5, 1);

std::map<QString, Case> cases()
{
    std::map<QString, Case> all;
    for (const Catalogue c : {Catalogue::IncomeItems, Catalogue::ExpenseItems, Catalogue::Employees, Catalogue::Partners,
                              Catalogue::OrderCategories, Catalogue::SettlementMethods, Catalogue::ReceiptItems}) {
        const CatalogueMember& m = catalogueMember(c);
        const QString table = QString::fromLatin1(m.table);
        all[QStringLiteral("search ") + table] = {QStringLiteral("from ") + table, Shape::ScanThenSort, table, {},
                                                  [c](TestApp& app) { runSearch(app, c); }};
    }
    const struct {
        DocumentKind kind;
        const char* table;
        const char* index;
    } numbers[] = {{DocumentKind::Order, "h_ddhzb", "ux_h_ddhzb_djh"},
                   {DocumentKind::Partner, "h_hzgsmcb", "ix_h_hzgsmcb_zdbh"},
                   {DocumentKind::Expense, "h_rczcb", "ux_h_rczcb_djh"},
                   {DocumentKind::Payment, "dd_hkb", "ux_dd_hkb_zddh"}};
    for (const auto& n : numbers) {
        const QString table = QString::fromLatin1(n.table);
        const DocumentKind kind = n.kind;
        all[QStringLiteral("number range ") + table] = {QStringLiteral("from ") + table, Shape::IndexSearch, table,
                                                        QString::fromLatin1(n.index), [kind](TestApp& app) {
                                                            newNumber(business(app), kind, kToday, QStringLiteral("01"));
                                                        }};
    }
    all[QStringLiteral("login operator lookup")] = {
        QStringLiteral("from userk where"), Shape::IndexSearch, QStringLiteral("userk"), QStringLiteral("ux_userk_dm"),
        [](TestApp& app) {
            FakeUi ui;
            LoginFlow flow(app.settings(), app.data(), {});
            flow.attempt(app.settings().value(QStringLiteral("server_name")), QStringLiteral("u7"), QStringLiteral("1"));
        }};
    all[QStringLiteral("operator list")] = {QStringLiteral("from userk"), Shape::OrderedList, QStringLiteral("userk"),
                                            QStringLiteral("ux_userk_dm"),
                                            [](TestApp& app) { Operators::all(business(app)); }};
    all[QStringLiteral("grants of an operator")] = {
        QStringLiteral("from yhqxb"), Shape::IndexSearch, QStringLiteral("yhqxb"), QStringLiteral("ix_yhqxb_loginuser"),
        [](TestApp& app) { Grants::grantsOf(business(app), QStringLiteral("u7")); }};
    all[QStringLiteral("functions of a menu")] = {
        QStringLiteral("from scd"), Shape::IndexSearch, QStringLiteral("scd"), QStringLiteral("ix_scd_ownerename"),
        [](TestApp& app) { Grants::subFunctions(business(app), QStringLiteral("m7")); }};
    return all;
}

// "SEARCH t USING INDEX ix (...)" and the like: SQLite's plan lines that touch the table.
QStringList linesOn(const QStringList& plan, const QString& table)
{
    QStringList out;
    for (const QString& l : plan)
        if (l.contains(QLatin1Char(' ') + table + QLatin1Char(' ')) || l.endsWith(QLatin1Char(' ') + table))
            out << l;
    return out;
}

QString checkSqlite(const Case& c, const QStringList& plan)
{
    const QStringList onTable = linesOn(plan, c.table);
    if (onTable.size() != 1)
        return QStringLiteral("the table is read %1 times").arg(onTable.size());
    const QString& read = onTable.front();
    const bool sorts = plan.contains(QStringLiteral("USE TEMP B-TREE FOR ORDER BY"));
    switch (c.shape) {
    case Shape::IndexSearch:
        // A range or key: "(djh>? AND djh<?)" or "(dm=?)", never a walk of the whole index.
        if (!read.startsWith(QStringLiteral("SEARCH ")) || !read.contains(QStringLiteral("INDEX ") + c.index + QStringLiteral(" (")))
            return QStringLiteral("not a search through %1").arg(c.index);
        return {};
    case Shape::ScanThenSort:
    case Shape::OrderedList:
        // The binary index cannot give pinyin order: walking it would read
        // every row in a useless order and sort them all the same.
        if (read != QStringLiteral("SCAN ") + c.table || !sorts)
            return QStringLiteral("not one plain pass and a sort");
        return {};
    }
    return QStringLiteral("unknown shape");
}

QString checkPostgres(const Case& c, const QStringList& plan)
{
    const QString text = plan.join(QLatin1Char('\n'));
    int scans = 0;
    for (const QString& l : plan)
        if (l.contains(QStringLiteral("Scan")) && l.contains(QStringLiteral(" on ") + c.table))
            ++scans;
    const bool seq = text.contains(QStringLiteral("Seq Scan on ") + c.table);
    const bool sorts = text.contains(QStringLiteral("Sort Key:"));
    switch (c.shape) {
    case Shape::IndexSearch:
        if (seq || !text.contains(c.index) || !text.contains(QStringLiteral("Index Cond:")))
            return QStringLiteral("not a search through %1").arg(c.index);
        return {};
    case Shape::ScanThenSort:
        // The filter runs in the pass, so only the rows that pass are sorted.
        if (scans != 1 || !seq || !sorts || !text.contains(QStringLiteral("Filter:")))
            return QStringLiteral("not one filtered pass and a sort");
        return {};
    case Shape::OrderedList:
        if (scans != 1 || (!seq && !text.contains(QStringLiteral("using ") + c.index)) || (seq && !sorts))
            return QStringLiteral("not one pass in order");
        return {};
    }
    return QStringLiteral("unknown shape");
}

} // namespace

class TestQueryPlans : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestApp> m_sqlite;
    std::unique_ptr<TestDb> m_postgres;

private Q_SLOTS:
    void initTestCase()
    {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceConnection));
        m_sqlite = std::make_unique<TestApp>(TestDb::Backend::Sqlite);
        QVERIFY2(m_sqlite->ok(), qPrintable(m_sqlite->problem()));
        m_sqlite->connect();
        fill(m_sqlite->data().business());
        m_postgres = std::make_unique<TestDb>(TestDb::Backend::Postgres, QStringLiteral("plans_pg"));
        if (m_postgres->ok()) {
            schema::ensureBusinessSchema(m_postgres->db(), QStringLiteral("1"));
            fill(m_postgres->db());
        }
    }

    void cleanupTestCase()
    {
        m_postgres.reset();
        m_sqlite.reset();
    }

    // Each list and search the program runs reads only what it needs.
    void plans_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("name");
        for (const auto& [name, c] : cases())
            for (const char* backend : {"sqlite", "postgres"})
                QTest::addRow("%s, %s", qPrintable(name), backend) << QString::fromLatin1(backend) << name;
    }

    void plans()
    {
        QFETCH(QString, backend);
        QFETCH(QString, name);
        const bool pg = backend == QLatin1String("postgres");
        if (pg && !m_postgres->ok()) {
            if (!TestDb::pgRequired())
                QSKIP(qPrintable(m_postgres->problem()));
            QFAIL(qPrintable(m_postgres->problem()));
        }
        const Case c = cases().at(name);

        QStringList recorded;
        g_recorded = &recorded;
        try {
            c.run(*m_sqlite);
        } catch (...) {
            g_recorded = nullptr;
            throw;
        }
        g_recorded = nullptr;
        QStringList statements;
        for (const QString& sql : recorded)
            if (sql.contains(c.reads, Qt::CaseInsensitive) && sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
                statements << sql;
        QVERIFY2(!statements.isEmpty(), qPrintable(QStringLiteral("nothing read %1 in: ").arg(c.reads) + recorded.join(QStringLiteral(" | "))));

        const QSqlDatabase db = pg ? m_postgres->db() : m_sqlite->data().business();
        // Tables this small are read whole when that is cheaper; the point
        // is that the index can serve the search.
        struct SeqScansOff {
            QSqlDatabase db;
            bool on;
            SeqScansOff(const QSqlDatabase& d, bool off) : db(d), on(off)
            {
                if (on)
                    execSql(db, QStringLiteral("SET enable_seqscan = off"));
            }
            ~SeqScansOff()
            {
                if (on)
                    execSql(db, QStringLiteral("RESET enable_seqscan"));
            }
        } seqScansOff(db, pg && c.shape == Shape::IndexSearch);
        for (const QString& sql : statements) {
            const QStringList plan = planOf(db, pg ? Db::adapt(db, sql) : sql);
            const QString fault = pg ? checkPostgres(c, plan) : checkSqlite(c, plan);
            QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(":\n") + sql + QStringLiteral("\n") + plan.join(QLatin1Char('\n'))));
        }
    }

    // A session that searched a table by its index leaves statistics for
    // it when it closes, so the next session's planner has them.
    void closingKeepsStatistics()
    {
        TestDb t(TestDb::Backend::Sqlite, QStringLiteral("stats"));
        QVERIFY2(t.ok(), qPrintable(t.problem()));
        QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        generate(db, QStringLiteral("h_srmcb"), QStringLiteral("xmmc, pyzjh, dj"), QStringLiteral("'item' || i, 'i', 1"), 2000);
        auto analysed = [&] {
            return scalar(t.db(), QStringLiteral("select count(*) from sqlite_master where name = 'sqlite_stat1'")).toInt() > 0
                && scalar(t.db(), QStringLiteral("select count(*) from sqlite_stat1 where tbl = 'h_srmcb'")).toInt() > 0;
        };
        QVERIFY(!analysed());
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_srmcb where xmmc = :n"), {{":n", QStringLiteral("item7")}}).toInt(), 1);
        db = QSqlDatabase();
        Db::close(QStringLiteral("stats"));
        Db::openSqlite(QStringLiteral("stats"), t.sqlitePath());
        QVERIFY(analysed());
    }
};

QTEST_MAIN(TestQueryPlans)
#include "tst_queryplans.moc"
