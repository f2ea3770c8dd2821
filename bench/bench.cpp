// Benchmarks of the program's own code beside the bare engine doing the same
// work. Not part of the test suite: bench/run.sh builds and runs it.
//
//   velnaro-bench run DIR [--quick] [--only=OP,...]
//                                     generate the data in DIR and print the table
//                                     (--only: just the measures of those operations)
//   velnaro-bench op NAME ARGS...     one measured operation (run spawns these)
//
// Each figure is measured in a fresh process, the project's side and the
// anchor's in turn (A B A B ...), so a drifting machine affects both alike;
// the ratio is taken pair by pair and reported as min / median / max.
#include "benchdata.h"
#include "benchops.h"
#include "benchstatement.h"
#include "orders/orderlist.h"
#include "platform/base/localzone.h"
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One sample of a side: the figure in milliseconds, and the child's peak resident memory taken
// from its rusage after it exits.
struct Run {
    double ms = 0;    // the figure: reported by the operation, or wall time
    double peakMiB = 0;
};

// One side of a pair: our own operation (reports its figure) or a command
// line tool (timed from outside).
struct Side {
    // This is shown in the anchor column of the table; the project's label is never printed.
    QString label;
    // The first element is looked up on PATH by execvp, so it is either a tool name or this
    // bench's own path followed by "op".
    QStringList argv;
    // When true, the child prints a line containing "ms=" and that number replaces the wall time.
    // When false, the wall time from fork to reap is the figure, and the child's output is read
    // and dropped.
    bool reports = false;
};

// One table row: what is measured, the size text, and the two sides that runMeasure runs
// alternately.
struct Measure {
    QString work;
    QString rows;
    Side project;
    Side anchor;
};

// In the data folder, as everything the run writes; set by runAll.
QByteArray g_stderrFile;

// The child reads this after fork, before exec, so runAll must set it before the first runOnce.
const QByteArray& stderrFile() { return g_stderrFile; }

// Forks and runs the side's command with stdout piped back and stderr sent to the shared file,
// then reaps it with wait4 to get its peak memory. A nonzero or abnormal exit throws BenchError
// with that file's text.
Run runOnce(const Side& side)
{
    int out[2];
    if (pipe(out) != 0)
        throw BenchError(QStringLiteral("pipe failed"));
    // The clock starts before fork, so the wall figure includes process start, exec and teardown
    // as well as the work.
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's stdout becomes the pipe's write end; this is how the parent collects the ms=
        // line.
        dup2(out[1], 1);
        // Qt's chatter would break the table; a failure is reported by its exit status.
        if (const int err = open(stderrFile().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644); err >= 0)
            dup2(err, 2);
        // Both original ends are closed in the child after dup2, so only fd 1 keeps the write side
        // open and the parent sees end of file when the child exits.
        close(out[0]);
        close(out[1]);
        // The byte arrays own the argument texts and argv points into them, so args must stay
        // alive until execvp.
        std::vector<QByteArray> args;
        for (const QString& a : side.argv)
            args.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails; the status 127 then shows up in the parent as a failed run
        // and a BenchError.
        _exit(127);
    }
    // The parent closes its write end; otherwise read would never return 0 and the loop below
    // would not end.
    close(out[1]);
    QByteArray text;
    char buf[65536];
    ssize_t n;
    // The pipe is drained even when the output is not kept, so a chatty child cannot stall on a
    // full pipe.
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        if (side.reports)
            text.append(buf, n);
    close(out[0]);
    int status = 0;
    rusage ru{};
    // wait4 both reaps the child and fills ru with that child's resource use.
    wait4(pid, &status, 0, &ru);
    // Taken after reaping, so the wall figure ends only once the child has fully exited.
    const double wall = double(t.nsecsElapsed()) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile err(QString::fromLocal8Bit(stderrFile()));
        err.open(QIODevice::ReadOnly);
        throw BenchError(QStringLiteral("failed: %1\n%2").arg(side.argv.join(QLatin1Char(' ')),
                                                             QString::fromLocal8Bit(err.readAll())));
    }
    Run r;
    // ru_maxrss is in KiB on Linux, so 524288 becomes 512 MiB.
    r.peakMiB = double(ru.ru_maxrss) / 1024.0;
    r.ms = wall;
    if (side.reports) {
        const int at = text.lastIndexOf("ms=");
        if (at < 0)
            throw BenchError(QStringLiteral("no figure from: %1").arg(side.argv.join(QLatin1Char(' '))));
        r.ms = text.mid(at + 3).trimmed().toDouble();
    }
    return r;
}

// Smallest, middle and largest of one column of samples.
struct Spread {
    double min = 0, median = 0, max = 0;
};

// Takes the vector by value, so sorting leaves the caller's samples as they were. For an even
// count the median is the mean of the middle two: {4,1,3,2} sorts to 1,2,3,4 and gives 2.5. The
// vector must not be empty; runMeasure passes three or five samples.
Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    Spread s;
    s.min = v.front();
    s.max = v.back();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

// Median first, then the range, one decimal each: min 10.04, median 12.26 and max 15 print as
// "12.3 ms (10.0–15.0)".
QString fmtMs(const Spread& s)
{
    return QStringLiteral("%1 ms (%2–%3)").arg(s.median, 0, 'f', 1).arg(s.min, 0, 'f', 1).arg(s.max, 0, 'f', 1);
}

// One discarded run of each side comes first, then pairs rounds of project-then-anchor. Each
// round's ratio is project over anchor, so 2.0 means the project took twice as long in that round.
// The memory columns are medians in MiB.
void runMeasure(const Measure& m, int pairs, QTextStream& out)
{
    runOnce(m.project); // warm-up: page cache, first connection
    runOnce(m.anchor);
    std::vector<double> a, b, ratio, memA, memB;
    for (int i = 0; i < pairs; ++i) {
        const Run ra = runOnce(m.project);
        const Run rb = runOnce(m.anchor);
        a.push_back(ra.ms);
        b.push_back(rb.ms);
        // A zero anchor figure would divide by zero, so that round's ratio is recorded as 0.
        ratio.push_back(rb.ms > 0 ? ra.ms / rb.ms : 0);
        memA.push_back(ra.peakMiB);
        memB.push_back(rb.peakMiB);
    }
    const Spread r = spread(ratio);
    // Against an anchor under a millisecond the ratio says nothing but the timer's grain.
    const QString ratioText = spread(b).median < 1.0
        ? QStringLiteral("—")
        : QStringLiteral("%1 (%2–%3)").arg(r.median, 0, 'f', 2).arg(r.min, 0, 'f', 2).arg(r.max, 0, 'f', 2);
    // One Markdown row matching the header that runAll prints. It is flushed at once, so rows
    // appear while later measures are still running.
    out << "| " << m.work << " | " << m.rows << " | " << fmtMs(spread(a)) << " | " << m.anchor.label << ", "
        << fmtMs(spread(b)) << " | " << ratioText << " | " << QString::number(spread(memA).median, 'f', 0) << " / "
        << QString::number(spread(memB).median, 'f', 0) << " |\n";
    out.flush();
}

// Builds every dataset under dir, reusing those already present with the right row counts. It then
// lists all measures and runs each one the --only filter admits. Any failure surfaces as
// BenchError to main.
int runAll(const QString& dir, bool quick, const QStringList& only)
{
    QTextStream out(stdout);
    // Every file of the run stays in its folder: the operations' temporary
    // program folders and the engines' own temporary files too.
    const QString tmp = QDir(dir).filePath(QStringLiteral("tmp"));
    if (!QDir().mkpath(tmp))
        throw BenchError(QStringLiteral("cannot create ") + tmp);
    // Children inherit TMPDIR, so the operations and the engines put their temporary files under
    // dir/tmp.
    qputenv("TMPDIR", QFile::encodeName(QDir(tmp).absolutePath()));
    // Absolute path shared by every child's stderr. Each run truncates the file, so after a
    // failure it holds the failing child's messages.
    g_stderrFile = QFile::encodeName(QDir(dir).absoluteFilePath(QStringLiteral("velnaro-bench-stderr.txt")));
    const QString self = QCoreApplication::applicationFilePath();
    // Quick mode uses three pairs instead of five and a fifth of every row count below.
    const int pairs = quick ? 3 : 5;
    const int k100 = quick ? 20000 : 100000;
    const int k300 = quick ? 60000 : 300000;
    // Builds the command line for one of this program's own operations: own path, "op", then the
    // arguments. Element 2 is therefore the operation name that the --only filter matches.
    auto op = [&](const QStringList& args) { return QStringList{self, QStringLiteral("op")} + args; };
    // Compacts a count for the rows column: 1000000 gives 1M, 60000 gives 60k, 12345 stays as it
    // is.
    auto rowsText = [](int n) {
        if (n % 1000000 == 0)
            return QStringLiteral("%1M").arg(n / 1000000);
        return n % 1000 == 0 ? QStringLiteral("%1k").arg(n / 1000) : QString::number(n);
    };
    const int orders = quick ? 20000 : 100000;
    const int orders300 = quick ? 60000 : 300000;
    const int importRows = quick ? 2000 : 10000;
    const int exportRows = quick ? 12000 : 60000;

    if (quick) {
        const StatementBenchSize st = statementBenchSize(true);
        out << "Quick run, smaller than the README's figures: catalogues of " << rowsText(k100) << " and "
            << rowsText(k300) << " items (README 100k and 300k), " << rowsText(orders) << " and " << rowsText(orders300)
            << " orders (100k and 300k), a "
            << rowsText(importRows) << "-row workbook (10k), " << rowsText(exportRows) << " exported rows (60k), "
            << "statements on " << rowsText(st.partners) << " partners, " << rowsText(st.lines) << " lines and "
            << rowsText(st.payments) << " payments (1k, 1M, 100k); " << pairs << " pairs (5).\n";
    }
    out << "Preparing data in " << dir << " ...\n";
    out.flush();
    const QString db100 = QDir(dir).filePath(QStringLiteral("items100.db"));
    const QString db300 = QDir(dir).filePath(QStringLiteral("items300.db"));
    // Each maker keeps a file that already holds n rows, so repeated runs reuse the data.
    makeSqliteCatalogue(db100, k100);
    makeSqliteCatalogue(db300, k300);
    // The import replaces items by name, so it works on a database of its own.
    const QString importDb = QDir(dir).filePath(QStringLiteral("import.db"));
    makeSqliteCatalogue(importDb, 1000);
    const QString book = QDir(dir).filePath(QStringLiteral("import10k.xls"));
    makeImportWorkbook(book, importRows);
    const bool pg = pgAvailable();
    PgTarget target;
    if (pg) {
        target = pgTarget(QStringLiteral("velnaro_bench"));
        makePgCatalogue(target, k100);
    }

    // The order list's own figures also on 300k orders; the other order
    // measures on the smaller set.
    const QString ordersDb = QDir(dir).filePath(QStringLiteral("orders.db"));
    const QString orders300Db = QDir(dir).filePath(QStringLiteral("orders300.db"));
    makeSqliteOrders(ordersDb, orders);
    makeSqliteOrders(orders300Db, orders300);
    PgTarget ordersPg, orders300Pg;
    if (pg) {
        ordersPg = pgTarget(QStringLiteral("velnaro_bench_orders"));
        makePgOrders(ordersPg, orders);
        orders300Pg = pgTarget(QStringLiteral("velnaro_bench_orders300"));
        makePgOrders(orders300Pg, orders300);
    }

    const QString listSql = QString::fromLatin1(kCliListSql);
    const QString searchSql = QString::fromLatin1(kCliSearchSql);
    std::vector<Measure> ms;
    // Both catalogue sizes get a row; each pair supplies db and n to the binding.
    for (const auto& [db, n] : {std::pair{db100, k100}, std::pair{db300, k300}})
        ms.push_back({QStringLiteral("list window, first rows on screen (SQLite)"), rowsText(n),
                      {QStringLiteral("project"), op({QStringLiteral("list-screen"), db}), true},
                      {QStringLiteral("QSqlQueryModel + QTableView"), op({QStringLiteral("list-screen-bare"), db}), true}});
    for (const auto& [db, n] : {std::pair{db100, k100}, std::pair{db300, k300}})
        ms.push_back({QStringLiteral("list window, all rows in and footer summed (SQLite)"), rowsText(n),
                      {QStringLiteral("project"), op({QStringLiteral("list-all"), db}), true},
                      {QStringLiteral("QSqlQueryModel + QTableView, every row fetched and summed"),
                       op({QStringLiteral("list-all-bare"), db}), true}});
    // Neither side reports here, so process start and connection time are part of both figures.
    ms.push_back({QStringLiteral("list rows fetched (SQLite)"), rowsText(k100),
                  {QStringLiteral("project"), op({QStringLiteral("list-rows"), db100}), false},
                  {QStringLiteral("sqlite3 command line"), {QStringLiteral("sqlite3"), db100, listSql}, false}});
    if (pg)
        ms.push_back({QStringLiteral("list rows fetched (PostgreSQL)"), rowsText(k100),
                      {QStringLiteral("project"), op({QStringLiteral("list-rows-pg"), target.dbName}), false},
                      {QStringLiteral("psql"), psqlArgs(target, listSql), false}});
    ms.push_back({QStringLiteral("catalogue search \"XH\" (SQLite)"), rowsText(k100),
                  {QStringLiteral("project"), op({QStringLiteral("search"), db100}), true},
                  {QStringLiteral("sqlite3 command line"), {QStringLiteral("sqlite3"), db100, searchSql}, false}});
    // The order lists: each figure beside the engine's own time for the same
    // statements in its command line (.timer, \\timing), rows printed
    // included; they run twice and the second run counts, as the program's
    // own figures are taken on a session that has read those tables before.
    const auto sqliteTimed = [](const QString& db, const QString& sql) {
        return Side{QStringLiteral("sqlite3 command line (.timer)"),
                    {QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("printf '%s;\\n%s;\\n' \"$1\" \"$1\" | sqlite3 -cmd '.timer on' \"$0\" "
                                    "| awk -v k=%1 '/^Run Time:/ { if (++n > k) s += $4 } END { print \"ms=\" s * 1000 }'")
                         .arg(sql.count(QLatin1Char(';')) + 1),
                     db, sql},
                    true};
    };
    // Inserts "-c \timing on -c SQL" before psqlArgs' own -c, so psql runs the statement twice;
    // awk sums only the Time lines after the first. Every argument is single-quoted for sh, with
    // an embedded quote written as '\''.
    const auto psqlTimed = [](const PgTarget& t, const QString& sql) {
        QStringList args = psqlArgs(t, sql);
        const qsizetype at = args.indexOf(QStringLiteral("-c"));
        const QStringList before{QStringLiteral("-c"), QStringLiteral("\\timing on"), QStringLiteral("-c"), sql};
        for (qsizetype i = 0; i < before.size(); ++i)
            args.insert(at + i, before[i]);
        QStringList quoted;
        for (const QString& a : args)
            quoted << QLatin1Char('\'') + QString(a).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
        return Side{QStringLiteral("psql (\\timing)"),
                    {QStringLiteral("sh"), QStringLiteral("-c"),
                     quoted.join(QLatin1Char(' '))
                         + QStringLiteral(" | awk '/^Time:/ { if (++n > 1) s += $2 } END { print \"ms=\" s }'")},
                    true};
    };
    // The line grids are read for the order in the middle of the set: with 100k orders that is
    // 50000, numbered H10050000.
    const QString orderLines = QString::fromLatin1(kCliOrderLinesSql).arg(benchOrderNo(orders / 2));
    // The limit the program takes: the day plus three lead days, midnight.
    const QString dueSql = QString::fromUtf8(kCliDueCountSql)
                               .arg(QDate::fromString(QString::fromLatin1(kBenchToday), Qt::ISODate)
                                        .addDays(3)
                                        .toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    // One engine's two order databases, each with a maker of the anchor side for a given SQL. The
    // PostgreSQL targets carry a "pg:" prefix before the database name.
    struct OrderTarget {
        QString name;
        QString target;
        std::function<Side(const QString&)> anchor;
        QString target300;
        std::function<Side(const QString&)> anchor300;
    };
    // The lambdas capture ordersDb and orders300Db by reference; orderTargets is used only inside
    // runAll, while those locals live.
    std::vector<OrderTarget> orderTargets{{QStringLiteral("SQLite"), ordersDb,
                                           [&](const QString& sql) { return sqliteTimed(ordersDb, sql); }, orders300Db,
                                           [&](const QString& sql) { return sqliteTimed(orders300Db, sql); }}};
    if (pg)
        orderTargets.push_back({QStringLiteral("PostgreSQL"), QStringLiteral("pg:") + ordersPg.dbName,
                                [&](const QString& sql) { return psqlTimed(ordersPg, sql); },
                                QStringLiteral("pg:") + orders300Pg.dbName,
                                [&](const QString& sql) { return psqlTimed(orders300Pg, sql); }});
    for (const OrderTarget& o : orderTargets) {
        // Both sizes share each loop, and n == orders picks the anchor for the smaller set. This
        // relies on orders and orders300 differing, which they do in both modes.
        const std::pair<QString, int> screen[] = {{o.target, orders}, {o.target300, orders300}};
        for (const auto& [target, n] : screen) {
            // Each size gets two rows: the same project operation measured once against the
            // engine's command-line timer, and once against a bare QSqlQueryModel view.
            ms.push_back({QStringLiteral("order list, dates cleared, first screen (%1)").arg(o.name), rowsText(n),
                          {QStringLiteral("project"), op({QStringLiteral("orders-screen"), target}), true},
                          (n == orders ? o.anchor : o.anchor300)(orderListSql(kOrderListFirstPage))});
            ms.push_back({QStringLiteral("order list, dates cleared, first screen (%1)").arg(o.name), rowsText(n),
                          {QStringLiteral("project"), op({QStringLiteral("orders-screen"), target}), true},
                          {QStringLiteral("QSqlQueryModel + QTableView, first rows on screen"),
                           op({QStringLiteral("orders-screen-bare"), target}), true}});
        }
        for (const auto& [target, n] : screen) {
            ms.push_back({QStringLiteral("order list, dates cleared, all rows in and footer summed (%1)").arg(o.name),
                          rowsText(n),
                          {QStringLiteral("project"), op({QStringLiteral("orders-all"), target}), true},
                          (n == orders ? o.anchor : o.anchor300)(orderListSql(kEveryOrder))});
            ms.push_back({QStringLiteral("order list, dates cleared, all rows in and footer summed (%1)").arg(o.name),
                          rowsText(n),
                          {QStringLiteral("project"), op({QStringLiteral("orders-all"), target}), true},
                          {QStringLiteral("QSqlQueryModel + QTableView, every row fetched and summed"),
                           op({QStringLiteral("orders-all-bare"), target}), true}});
        }
        // Switching orders and the due count are measured only on the smaller order set.
        ms.push_back({QStringLiteral("order list, moving to another order: its three line grids (%1)").arg(o.name),
                      rowsText(orders),
                      {QStringLiteral("project"), op({QStringLiteral("orders-switch"), o.target}), true},
                      o.anchor(orderLines)});
        ms.push_back({QStringLiteral("due-order count (%1)").arg(o.name), rowsText(orders),
                      {QStringLiteral("project"), op({QStringLiteral("due-count"), o.target}), true},
                      o.anchor(dueSql)});
    }

    // Both sides report the statement's own time: the command line's timer
    // against the figure the program's search reports.
    ms.push_back({QStringLiteral("catalogue search \"XH\" (SQLite)"), rowsText(k100),
                  {QStringLiteral("project"), op({QStringLiteral("search"), db100}), true},
                  {QStringLiteral("sqlite3, best plan by hand (.timer)"),
                   {QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("printf '%s;\\n' \"$1\" | sqlite3 -cmd '.timer on' \"$0\" | awk '/^Run Time:/ { print \"ms=\" $4 * 1000 }'"),
                    db100, QString::fromLatin1(kCliSearchBestSql)},
                   true}});
    // Both sides read the same workbook and write into the same import database.
    ms.push_back({QStringLiteral("workbook import, store step"), rowsText(importRows),
                  {QStringLiteral("project"), op({QStringLiteral("import"), importDb, book}), true},
                  {QStringLiteral("the same inserts in one transaction"),
                   op({QStringLiteral("import-bare"), importDb, book}), true}});
    ms.push_back({QStringLiteral(".xls export step, 6 columns"), rowsText(exportRows),
                  {QStringLiteral("project"), op({QStringLiteral("xls"), QString::number(exportRows), dir}), true},
                  {QStringLiteral("plain C BIFF2 writer"),
                   op({QStringLiteral("xls-bare"), QString::number(exportRows), dir}), true}});
    ms.push_back({QStringLiteral("statement printed to PDF, a 4000 x 4000 logo drawn 10 x 10 forty times"),
                  QStringLiteral("300 lines"),
                  {QStringLiteral("project"), op({QStringLiteral("print-pictures"), dir}), true},
                  {QStringLiteral("the same statement without pictures"), op({QStringLiteral("print-pictures-bare"), dir}), true}});
    // sh redirects the output into dir/bare.csv. Since reports is false, the figure is wall time
    // including sqlite3's start, as is the project's csv job.
    const Side sqliteCsv{QStringLiteral("sqlite3 -csv"),
                         {QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("sqlite3 -csv -header \"$0\" \"$1\" > \"$2\""), db100,
                          QString::fromLatin1(kCliCsvSql).arg(exportRows), QDir(dir).filePath(QStringLiteral("bare.csv"))},
                         false};
    ms.push_back({QStringLiteral(".csv export, whole job"), rowsText(exportRows),
                  {QStringLiteral("project"), op({QStringLiteral("csv"), db100, QString::number(exportRows), dir}), false},
                  sqliteCsv});
    // The export step of the order list with every order in, from the grid's cells to the file.
    const qsizetype orderColumns = orderListConfig(OrderListKind::OrderExpenses).orderColumns.size();
    // Each format gets a row. The xls rows text is capped at 60000, so 100k orders show as 60k,
    // while csv shows every order.
    for (const auto& [fmt, what] : {std::pair{QStringLiteral("csv"), QStringLiteral(".csv")}, std::pair{QStringLiteral("xls"), QStringLiteral(".xls")}})
        ms.push_back({QStringLiteral("%1 export step, order list, %2 columns (SQLite)").arg(what).arg(orderColumns),
                      rowsText(fmt == QLatin1String("xls") ? std::min(orders, 60000) : orders),
                      {QStringLiteral("project"), op({QStringLiteral("export-") + fmt, ordersDb, dir}), true},
                      {QStringLiteral("a plain writer of the same texts"),
                       op({QStringLiteral("export-") + fmt + QStringLiteral("-bare"), ordersDb, dir}), true}});
    // Same anchor as the whole-job csv row, so both project csv figures compare against one
    // baseline.
    ms.push_back({QStringLiteral(".csv export, the rows into the grid alone (no file)"), rowsText(exportRows),
                  {QStringLiteral("project"), op({QStringLiteral("csv-rows"), db100, QString::number(exportRows), dir}), false},
                  sqliteCsv});

    // The statement of account: 1,000 partners, 1M expense lines, 100k payments.
    static const QStringList statementOps{QStringLiteral("statement-single"), QStringLiteral("statement-single-pg"),
                                          QStringLiteral("statement-batch"), QStringLiteral("statement-batch-pg")};
    // The statement data is built only when there is no filter, or when the filter names a
    // statement operation.
    const bool statements = only.isEmpty() || std::any_of(statementOps.begin(), statementOps.end(),
                                                          [&](const QString& o) { return only.contains(o); });
    if (statements) {
        const StatementBenchSize size = statementBenchSize(quick);
        const QString stmtDb = QDir(dir).filePath(QStringLiteral("statements.db"));
        const QString localDb = QDir(dir).filePath(QStringLiteral("statement-program"));
        out << "Preparing the statement data ...\n";
        out.flush();
        makeSqliteStatements(stmtDb, size);
        PgTarget stmtTarget;
        if (pg) {
            stmtTarget = pgTarget(QStringLiteral("velnaro_bench_stmt"));
            makePgStatements(stmtTarget, size);
        }
        const QString rows = QStringLiteral("%1 partners, %2 lines, %3 payments")
                                 .arg(rowsText(size.partners), rowsText(size.lines), rowsText(size.payments));
        const QString localFile = QDir(localDb).filePath(QStringLiteral("dat/qejdemo.db"));
        struct StatementCase {
            const char* op;
            bool all;
            bool postgres;
            QString what;
        };
        const StatementCase cases[] = {
            {"statement-single", false, false, QStringLiteral("statement of the largest partner (SQLite)")},
            {"statement-batch", true, false, QStringLiteral("statement of every partner (SQLite)")},
            {"statement-single-pg", false, true, QStringLiteral("statement of the largest partner (PostgreSQL)")},
            {"statement-batch-pg", true, true, QStringLiteral("statement of every partner (PostgreSQL)")},
        };
        // Each case runs for one and for three months. PostgreSQL cases are skipped without a
        // server, and cases the filter leaves out are never added.
        for (const int months : {1, 3})
            for (const StatementCase& c : cases) {
                const QString name = QString::fromLatin1(c.op);
                if ((c.postgres && !pg) || (!only.isEmpty() && !only.contains(name)))
                    continue;
                const QStringList project = op({name, c.postgres ? stmtTarget.dbName : stmtDb, localDb, QString::number(months)});
                // The anchor writes again the rows the program's build just before it wrote.
                const Side anchor{QStringLiteral("a C program, each statement prepared once (%1)")
                                      .arg(c.postgres ? QStringLiteral("libpq, sqlite3") : QStringLiteral("sqlite3")),
                                  op({QStringLiteral("statement-anchor"), c.all ? QStringLiteral("batch") : QStringLiteral("single"),
                                      c.postgres ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                                      c.postgres ? stmtTarget.dbName : stmtDb, localFile, QString::number(months)}),
                                  true};
                // months > 1 adds the plural: 1 gives "1 month", 3 gives "3 months".
                ms.push_back({c.what + QStringLiteral(", %1 month%2").arg(months).arg(months > 1 ? "s" : ""), rows,
                              {QStringLiteral("project"), project, true}, anchor});
            }
    }

    // The header and separator start a Markdown table whose six columns match the rows that
    // runMeasure prints.
    out << "\n| work | rows | project, median (min–max) | anchor, median (min–max) | ratio project ÷ anchor, median (min–max) | peak MiB project / anchor |\n";
    out << "|---|---|---|---|---|---|\n";
    out.flush();
    for (const Measure& m : ms)
        if (only.isEmpty() || only.contains(m.project.argv.value(2)))
            runMeasure(m, pairs, out);
    if (!pg)
        out << "\n(PostgreSQL figures left out: no server in VELNARO_PG_HOST/PORT/USER)\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    useWallClockTime();
    // op children branch off before a QCoreApplication is created here; only the run command
    // creates one.
    if (argc >= 2 && QByteArray(argv[1]) == "op")
        return runOperation(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args[1] != QLatin1String("run")) {
        std::fprintf(stderr, "usage: velnaro-bench run DIR [--quick] [--only=OP,...]\n");
        return 2;
    }
    QStringList only;
    // A later --only= replaces an earlier one, and empty items are dropped, so --only=a,,b gives a
    // and b.
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--only=")))
            only = a.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A BenchError from data preparation or from a failed child ends the run with status 1 and its
    // message; usage errors return 2.
    try {
        return runAll(args[2], args.contains(QStringLiteral("--quick")), only);
    } catch (const BenchError& e) {
        std::fprintf(stderr, "velnaro-bench: %s\n", e.what());
        return 1;
    }
}
