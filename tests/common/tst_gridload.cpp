/*
 * Tests how the list grid loads a query's rows. loadGrid hands a statement and its binds to
 * ListGrid::load. The first slice shows at once and the rest arrive as the event loop turns, until
 * runLoad or loadAll drives the load to its end. Each test checks row counts, cell texts, footer
 * sums and the load state, and the data-driven tests run once per row from addBackendRows. Actions
 * that need every row, a second load during a load, and reads cut off by a rollback or a damaged
 * file are each covered, with FakeUi recording any boxes shown.
 */
#include "data/db.h"
#include "fakeui.h"
#include "common/gridexport.h"
#include "platform/gridfind.h"
#include "data/rowsource.h"
#include "shell/guarded.h"
#include "platform/listgrid.h"
#include "platform/gridtext.h"
#include "data/schema.h"
#include "testdb.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Grid spec shared by the payment tests. Column 0 carries the footer's label, column 2 (hkje) is
// summed into footerText(2), and column 3 is shown as a date, so the tests read amounts at column
// 2 and dates at column 3.
ListGridSpec paymentsGrid()
{
    ListGridSpec s;
    s.name = QStringLiteral("DBGridEh1");
    s.rowSelect = true;
    s.columns = {GridColumn(QStringLiteral("zddh"), QStringLiteral("自动编号"), 147).footerLabel(QStringLiteral("合计：")),
                 GridColumn(QStringLiteral("khmc"), QStringLiteral("合作公司名称"), 197),
                 GridColumn(QStringLiteral("hkje"), QStringLiteral("付款金额"), 138).sum(),
                 GridColumn(QStringLiteral("djrq"), QStringLiteral("日期"), 102).date()};
    return s;
}

// Inserts one payment with bound values. A typed null QVariant as the amount stores NULL, which
// leaves its cell empty and adds nothing to the footer sum.
void addPayment(const QSqlDatabase& db, const QString& no, const QVariant& amount, const QDateTime& when)
{
    execSql(db, QStringLiteral("insert into dd_hkb(zddh,khmc,hkje,djrq,bz) values(:no,:k,:je,:rq,'应付款')"),
            {{":no", no}, {":k", QStringLiteral("花店")}, {":je", amount}, {":rq", when}});
}

// n payments FK000000... of 0.1, 0.2, 0.7 in turn, written by the engine itself.
void addManyPayments(const QSqlDatabase& db, int n)
{
    // The amount is an SQL expression, not a bound value, so the engine computes each one. With n
    // = 50000, i % 3 == 2 holds for 16666 rows, the count that loadsInSlices checks against hkje >
    // 0.5.
    const QString amount = QStringLiteral("case i % 3 when 0 then 0.1 when 1 then 0.2 else 0.7 end");
    // Both branches build six-digit numbers FK000000 up to FK(n-1), so zddh order equals i order.
    // PostgreSQL pads with lpad over generate_series, and SQLite takes the last six characters of
    // '00000' || i from a recursive CTE. For i = 49999 both give FK049999.
    if (Db::isPostgres(db))
        execSql(db, QStringLiteral("insert into dd_hkb(zddh,khmc,hkje,djrq,bz) select 'FK' || lpad(i::text, 6, '0'), "
                                   "'花店', %1, timestamp '2024-06-01', '应付款' from generate_series(0, :last) i")
                        .arg(amount),
                {{":last", n - 1}});
    else
        execSql(db, QStringLiteral("with recursive c(i) as (select 0 union all select i + 1 from c where i < :last) "
                                   "insert into dd_hkb(zddh,khmc,hkje,djrq,bz) select 'FK' || substr('00000' || i, -6), "
                                   "'花店', %1, '2024-06-01 00:00:00', '应付款' from c")
                        .arg(amount),
                {{":last", n - 1}});
}

// Turns of the event loop until the grid's load is over (or a bound is met).
void runLoad(const ListGrid& g)
{
    // Stops on any state other than Loading, Failed included, or after 100000 turns, so a load
    // that never ends fails the later checks instead of hanging the test.
    for (int turns = 0; g.model().loadState() == ListGridModel::Load::Loading && turns < 100000; ++turns)
        QCoreApplication::processEvents();
}

// Ordered by zddh so that row index i holds number i, which the row-position checks rely on.
const QString allPayments = QStringLiteral("select * from dd_hkb order by zddh");

// A statement's rows into the grid, as the data functions hand them over.
void loadGrid(ListGrid& g, const QSqlDatabase& db, const QString& sql, const SqlBinds& binds = {})
{
    // Replaces whatever the grid held with the statement's rows. A statement that fails throws
    // DbError from this call, as the end of loadsEveryRow checks.
    g.load(queryRowSource(db, {sql, binds}));
}

} // namespace

class TestGridLoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Later slices fail into the program's one guard, as in the program.
    void initTestCase() { ListGridModel::setFailureReport(Guard::report); }

    // Every row arrives before the footer is summed; decimals and dates show
    // alike on both backends.
    void loadsEveryRow_data() { addBackendRows(); }
    void loadsEveryRow()
    {
        OPEN_TEST_DB(t);
        // Creates the business tables, dd_hkb among them, before any payment is added.
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        {
            // All inserts share one transaction, which is committed before the load so the grid's
            // query sees all 302 rows.
            Transaction tx(t.db());
            addPayment(t.db(), QStringLiteral("FK0000"), 12.5, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
            // A typed null double, so row 1's amount is NULL: its cell text is empty and the sum
            // skips it.
            addPayment(t.db(), QStringLiteral("FK0001"), QVariant(QMetaType(QMetaType::Double)),
                       QDateTime(QDate(2024, 5, 2), QTime(9, 30)));
            // 300 rows, FK0002 to FK0301, of 0.1 each. With FK0000's 12.5 the footer comes to 12.5
            // + 300 × 0.1 = 42.5.
            for (int i = 2; i < 302; ++i)
                addPayment(t.db(), QStringLiteral("FK%1").arg(i, 4, 10, QLatin1Char('0')), 0.1,
                           QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
            tx.commit();
        }
        ListGrid g(paymentsGrid());
        loadGrid(g, t.db(), QStringLiteral("select * from dd_hkb where djrq>= :d1 order by zddh"),
                 {{QStringLiteral("d1"), QDate(2024, 1, 1)}});
        QVERIFY(g.loadAll());
        QCOMPARE(g.rowCount(), 302);
        const ListGridModel& m = g.model();
        QCOMPARE(m.text(0, 2), QStringLiteral("12.5"));
        // A midnight timestamp shows as the date alone, while row 1's 09:30 timestamp keeps its
        // time.
        QCOMPARE(m.text(0, 3), QStringLiteral("2024-05-01"));
        QCOMPARE(m.text(1, 2), QString());
        QCOMPARE(m.text(1, 3), QStringLiteral("2024-05-02 09:30:00"));
        QCOMPARE(m.text(301, 2), QStringLiteral("0.1"));
        QCOMPARE(m.footerText(2), QStringLiteral("42.5"));
        // iid is not a grid column, yet value() finds it by name, so the model keeps fields beyond
        // the grid's columns.
        QVERIFY(m.value(301, QStringLiteral("iid")).toLongLong() > 0);
        QCOMPARE(g.currentRow(), 0);

        // The date range is bound as a date on both backends.
        loadGrid(g, t.db(), QStringLiteral("select * from dd_hkb where djrq>= :d1 and djrq<= :d2 order by zddh"),
                 {{QStringLiteral("d1"), QDate(2024, 5, 1)}, {QStringLiteral("d2"), QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59))}});
        // Only FK0000 (1 May) and FK0001 (2 May 09:30) fall in the range, and the NULL amount
        // leaves the sum at 12.5.
        QCOMPARE(g.rowCount(), 2);
        QCOMPARE(m.footerText(2), QStringLiteral("12.5"));

        // A failing query leaves the grid as it was.
        QVERIFY_THROWS_EXCEPTION(DbError, loadGrid(g, t.db(), QStringLiteral("select * from no_such_table")));
        QCOMPARE(g.rowCount(), 2);
    }

    // The grid keeps the driver's texts and converts a cell when it is
    // read: every value it gives back is the one the driver gives, of the
    // same type, for every kind of column and NULL; dates sort as dates.
    void keepsWhatTheDriverGives_data() { addBackendRows(); }
    void keepsWhatTheDriverGives()
    {
        OPEN_TEST_DB(t);
        execSql(t.db(), QStringLiteral("create table kinds(n integer, big bigint, money numeric(19,4), plain numeric, "
                                       "real double precision, name varchar(40), note text, stamp timestamp)"));
        // Typed null values, so each NULL is bound with the kind of type its column holds.
        const QVariant noNumber(QMetaType::fromType<double>()), noText(QMetaType::fromType<QString>());
        const QVariant noStamp(QMetaType::fromType<QDateTime>());
        // Values in column order n, big, money, plain, real, name, note, stamp. The third row is
        // all NULL and the fourth holds zeros and an empty name. -2147483647 - 1 is the smallest
        // int, written that way because 2147483648 alone is not an int literal.
        const QList<QVariantList> rows = {
            {1, qlonglong(9007199254740993), QStringLiteral("12.5"), QStringLiteral("0.1"), 0.1, QStringLiteral("花店"),
             QStringLiteral("abc\uFEFF\uFFFF"), QStringLiteral("2024-05-01 00:00:00")},
            {-2147483647 - 1, qlonglong(-5), QStringLiteral("-0.0001"), QStringLiteral("123456789.123456789"), -1e300,
             QStringLiteral("Ä a😀𠀀"), QString(), QStringLiteral("2024-05-02 09:30:05")},
            {QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<qlonglong>()), noNumber, noNumber,
             noNumber, noText, noText, noStamp},
            {0, qlonglong(0), QStringLiteral("0"), QStringLiteral("7"), 2.0, QStringLiteral(""),
             QStringLiteral("第二行"), QStringLiteral("1999-12-31 23:59:59.5")},
        };
        for (const QVariantList& r : rows)
            execSql(t.db(), QStringLiteral("insert into kinds values(:a, :b, :c, :d, :e, :f, :g, :h)"),
                    {{":a", r[0]}, {":b", r[1]}, {":c", r[2]}, {":d", r[3]}, {":e", r[4]}, {":f", r[5]},
                     {":g", r[6]}, {":h", r[7]}});
        const QString sql = QStringLiteral("select * from kinds order by n");
        // The same statement run directly yields the driver's own values, which are read in step
        // with the grid's rows below.
        SqlQuery q(t.db(), sql);
        q.exec();
        ListGridSpec spec;
        for (const char* f : {"n", "big", "money", "plain", "real", "name", "note", "stamp"})
            spec.columns << GridColumn(QString::fromLatin1(f), QString::fromLatin1(f));
        ListGrid g(spec);
        loadGrid(g, t.db(), sql);
        QVERIFY(g.loadAll());
        QCOMPARE(g.rowCount(), int(rows.size()));
        for (int row = 0; q.next(); ++row) {
            for (int f = 0; f < spec.columns.size(); ++f) {
                // raw() is the value the model kept for the cell; it must match the driver's in
                // type, nullness and value.
                const QVariant driver = q.raw().value(f), kept = g.model().raw(row, f);
                QCOMPARE(kept.metaType(), driver.metaType());
                QCOMPARE(kept.isNull(), driver.isNull());
                QCOMPARE(kept, driver);
                // The expected text formats the driver's value the way the grid should. An Auto
                // column of floating-point type uses Number, any date-typed column uses Date, and
                // every other column uses Auto.
                QCOMPARE(g.model().text(row, f), GridText::cell(driver, GridFormat::Auto == spec.columns[f].format
                                                                         && GridText::isFloatType(g.model().fieldType(f))
                                                                     ? GridFormat::Number
                                                                     : GridText::isDateType(g.model().fieldType(f))
                                                                     ? GridFormat::Date
                                                                     : GridFormat::Auto));
            }
        }
        // Clicking the stamp column's title sorts by it. The NULL stamp comes first, then
        // 1999-12-31 (n 0), 2024-05-01 (n 1) and 2024-05-02 (n -2147483648), which gives column 0
        // the order checked below.
        g.titleClicked(7, false);
        QStringList byStamp;
        for (int row = 0; row < g.rowCount(); ++row)
            byStamp << g.model().text(row, 0);
        QCOMPARE(byStamp, (QStringList{QString(), "0", "1", "-2147483648"}));
    }

    // A list of 50,000 rows shows its first rows at once and the rest as the
    // event loop turns; another statement on the connection meanwhile cuts
    // nothing short (PostgreSQL's result is whole at exec). Money sums
    // exactly on both backends.
    void loadsInSlices_data() { addBackendRows(); }
    void loadsInSlices()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        // 50000 rows, with amounts of 0.1 for 16667 of them, 0.2 for 16667 and 0.7 for 16666.
        addManyPayments(t.db(), 50000);
        // Records every box shown; the test ends by checking that none was.
        FakeUi fake;
        ListGrid g(paymentsGrid());
        loadGrid(g, t.db(), allPayments);
        // Right after load() only the first slice is in, between 1 and 1000 rows, and the load is
        // not complete.
        QVERIFY(g.rowCount() > 0);
        QVERIFY(g.rowCount() <= 1000);
        QVERIFY(!g.isComplete());
        // While rows are still arriving, the sum column's footer shows a loading text instead of a
        // partial sum.
        QCOMPARE(g.model().footerText(2), QStringLiteral("加载中…"));
        const int first = g.rowCount();
        // Another statement runs on the same connection between slices, and the load must still
        // reach all 50000 rows afterwards.
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from dd_hkb where hkje > :v"), {{":v", 0.5}}).toInt(), 16666);
        // One turn of the event loop delivers at least one more slice.
        QCoreApplication::processEvents();
        QVERIFY(g.rowCount() > first);
        runLoad(g);
        QVERIFY(g.isComplete());
        QCOMPARE(g.rowCount(), 50000);
        const ListGridModel& m = g.model();
        // 16667 × 0.1 + 16667 × 0.2 + 16666 × 0.7 = 1666.7 + 3333.4 + 11666.2 = 16666.3, compared
        // exactly as text.
        QCOMPARE(m.footerText(2), QStringLiteral("16666.3"));
        // Row 2 holds i = 2, and 2 % 3 selects 0.7.
        QCOMPARE(m.text(2, 2), QStringLiteral("0.7"));
        QCOMPARE(m.text(49999, 0), QStringLiteral("FK049999"));
        QCOMPARE(m.text(49999, 3), QStringLiteral("2024-06-01"));
        // Each value as the driver gives it (decimal text on PostgreSQL).
        QCOMPARE(m.value(1, QStringLiteral("hkje")),
                 scalar(t.db(), QStringLiteral("select hkje from dd_hkb where zddh = 'FK000001'")));
        QVERIFY(fake.shown.empty());
    }

    // Title sort, locate, the last row, find and export each read every row first.
    void actionsCompleteTheLoad_data() { addBackendRows(); }
    void actionsCompleteTheLoad()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        // 20000 rows, so any action that reaches the last rows has to read past the first slice.
        addManyPayments(t.db(), 20000);
        FakeUi fake;
        ListGrid g(paymentsGrid());
        // Each check starts from a fresh, incomplete load, so the action under test is the one
        // that must finish it.
        const auto reload = [&] {
            loadGrid(g, t.db(), allPayments);
            QVERIFY(!g.isComplete());
        };

        reload();
        // Two clicks on the first column's title. After the second, row 0 holds FK019999, the
        // highest number, which only a complete load can put there.
        g.titleClicked(0, false);
        g.titleClicked(0, false);
        QVERIFY(g.isComplete());
        QCOMPARE(g.model().text(0, 0), QStringLiteral("FK019999"));

        reload();
        // The iid of a row near the end. locateIid has to read up to it, and with rows in zddh
        // order it lands on row 19990.
        const qint64 last = scalar(t.db(), QStringLiteral("select iid from dd_hkb where zddh = 'FK019990'")).toLongLong();
        QVERIFY(g.locateIid(last));
        QCOMPARE(g.currentRow(), 19990);

        reload();
        // rowCount() is taken while the load is incomplete, yet the current row ends on 19999, the
        // true last row.
        g.setCurrent(g.rowCount() - 1);
        QCOMPARE(g.currentRow(), 19999);

        reload();
        // Searches for a number near the end; findNext succeeds only once the rows past the first
        // slice are in.
        g.openFind();
        g.findDialog()->textEdit()->setText(QStringLiteral("FK019998"));
        QVERIFY(g.findDialog()->findNext());
        QCOMPARE(g.currentRow(), 19998);
        g.findDialog()->close();

        reload();
        QTemporaryDir dir;
        // The file name and CSV filter are queued on the fake so that the export writes
        // payments.csv into the temporary directory.
        fake.files.push_back(dir.filePath(QStringLiteral("payments.csv")));
        fake.filters.push_back(QStringLiteral("Comma separated values (*.csv)"));
        ExportGridToFile(g, nullptr);
        QFile csv(dir.filePath(QStringLiteral("payments.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll().count('\n'), 1 + 20000 + 1);   // titles, rows, footer
        // The export ends with one Hint box and leaves no override cursor set.
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Hint);
        QVERIFY(!QApplication::overrideCursor());
    }

    // A new search while rows are arriving drops the load under way.
    void reloadMidLoad_data() { addBackendRows(); }
    void reloadMidLoad()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        addManyPayments(t.db(), 20000);
        FakeUi fake;
        ListGrid g(paymentsGrid());
        // The first load gets one slice in, and then a second load with other binds replaces it
        // partway through.
        loadGrid(g, t.db(), allPayments);
        QCoreApplication::processEvents();
        // zddh >= FK019000 keeps FK019000 to FK019999, which is 1000 rows, in descending order.
        loadGrid(g, t.db(), QStringLiteral("select * from dd_hkb where zddh >= :z order by zddh desc"),
                 {{QStringLiteral("z"), QStringLiteral("FK019000")}});
        runLoad(g);
        QVERIFY(g.isComplete());
        QCOMPARE(g.rowCount(), 1000);
        QCOMPARE(g.model().text(0, 0), QStringLiteral("FK019999"));
        // 19000 % 3 is 1, so the 1000 rows hold 334 of 0.2, 333 of 0.7 and 333 of 0.1: 66.8 +
        // 233.1 + 33.3 = 333.2. Any row left over from the first load would change the count or
        // the sum.
        QCOMPARE(g.model().footerText(2), QStringLiteral("333.2"));
        QVERIFY(fake.shown.empty());
    }

    // A ROLLBACK that changed the schema aborts SQLite's pending reads on
    // that connection: the list says so instead of ending early.
    void rollbackMidLoadIsReported()
    {
        // SQLite only, since the aborted read is SQLite's behaviour on that connection.
        TestDb t(TestDb::Backend::Sqlite);
        QVERIFY(t.ok());
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        addManyPayments(t.db(), 20000);
        FakeUi fake;
        ListGrid g(paymentsGrid());
        loadGrid(g, t.db(), allPayments);
        {
            // The transaction creates a table and ends without a commit, so the end of the scope
            // rolls back a schema change while the grid's read is still pending.
            Transaction tx(t.db());
            execSql(t.db(), QStringLiteral("create table scratch(x integer)"));
        }
        // loadAll returns false once a later slice fails. The rows already read stay, and the sum
        // footer shows the incomplete-load text instead of a sum.
        QVERIFY(!g.loadAll());
        QCOMPARE(g.model().loadState(), ListGridModel::Load::Failed);
        QVERIFY(g.rowCount() < 20000);
        QCOMPARE(g.model().footerText(2), QStringLiteral("未加载完"));
        // The failure reaches the user exactly once, as a Stop box, and no override cursor is left
        // behind.
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Stop);
        QVERIFY(!QApplication::overrideCursor());
    }

    // Pages overwritten in the middle of the file: the slice that meets
    // them says the database is damaged; the list shows the rows before
    // them marked incomplete, never as a shorter list.
    void damagedFileIsNoShorterList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.db"));
        {
            QSqlDatabase db = Db::openSqlite(QStringLiteral("damage"), path);
            execSql(db, QStringLiteral("create table items(iid integer primary key, name text)"));
            // 30000 rows, so the file spans many pages. Each name ends with its iid, 1 to 30000.
            execSql(db, QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < 30000) "
                                       "insert into items(name) select '项目名称 ' || i from c"));
        }
        Db::close(QStringLiteral("damage"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // middle is a page index: a file of 1000 pages gives 500, so the overwrite starts at byte
        // 500 × 4096.
        const qint64 page = 4096, middle = f.size() / page / 2;
        QVERIFY(f.seek(middle * page));
        // Four whole pages of one fill byte; the write must report all of its bytes written.
        QCOMPARE(f.write(QByteArray(int(4 * page), char(0x5a))), 4 * page);
        f.close();

        ListGridSpec s;
        s.columns = {GridColumn(QStringLiteral("name"), QStringLiteral("项目名称"))};
        FakeUi fake;
        {
            ListGrid g(s);
            // Reopens the damaged file under the same connection name.
            loadGrid(g, Db::openSqlite(QStringLiteral("damage"), path), QStringLiteral("select * from items order by iid"));
            runLoad(g);
            QCOMPARE(g.model().loadState(), ListGridModel::Load::Failed);
            QVERIFY(g.rowCount() > 0);
            QVERIFY(g.rowCount() < 30000);
            // The last row's name ends with the row count, so the rows kept are exactly the first
            // N, with no gap.
            QCOMPARE(g.model().text(g.rowCount() - 1, 0), QStringLiteral("项目名称 %1").arg(g.rowCount()));
            QCOMPARE(fake.shown.size(), size_t(1));
            QCOMPARE(fake.shown[0].kind, UiServices::Box::Stop);
            QVERIFY(fake.shown[0].text.startsWith(QStringLiteral("数据库文件已损坏，请从备份恢复数据库")));
        }
        // Closed again only after the grid is destroyed at the end of the inner scope.
        Db::close(QStringLiteral("damage"));
    }
};

QTEST_MAIN(TestGridLoad)
#include "tst_gridload.moc"
