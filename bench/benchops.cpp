#include "benchops.h"
#include "benchdata.h"
#include "benchstatement.h"
#include "catalogues/data/cataloguedb.h"
#include "catalogues/cataloguelist.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "common/exportwriters.h"
#include "data/rowsource.h"
#include "catalogues/data/itemimport.h"
#include "platform/base/clock.h"
#include "platform/base/dateformat.h"
#include "platform/listgrid.h"
#include "platform/reportpreview.h"
#include "orders/orderlist.h"
#include "orders/data/orderqueries.h"
#include "data/settings.h"
#include "finance/data/statementbuild.h"
#include "platform/base/workbook.h"
#include "platform/base/xlswriter.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QEvent>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <functional>

namespace {

void report(const QElapsedTimer& t)
{
    std::printf("ms=%.3f\n", double(t.nsecsElapsed()) / 1e6);
}

// Stops the loop at the first paint of a widget that has rows to show.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool()> ready) : m_ready(std::move(ready)) {}
    bool painted = false;
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && m_ready())
            painted = true;
        return QObject::eventFilter(o, e);
    }
private:
    std::function<bool()> m_ready;
};

void waitForPaint(QWidget* viewport, std::function<bool()> ready)
{
    FirstPaint f(std::move(ready));
    viewport->installEventFilter(&f);
    while (!f.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Let the paint that was under way finish.
    QCoreApplication::processEvents();
    viewport->removeEventFilter(&f);
}

// Time until the end of the first paint of a widget that has rows to show:
// the paint is run from here, so nothing after it counts.
class PaintDone : public QObject {
public:
    PaintDone(QWidget* widget, std::function<bool()> ready) : m_widget(widget), m_ready(std::move(ready))
    {
        widget->installEventFilter(this);
    }
    // Runs the event loop until the paint is done; its time since t started.
    double wait(const QElapsedTimer& t)
    {
        m_timer = &t;
        while (m_ms < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return m_ms;
    }
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != m_widget || e->type() != QEvent::Paint || m_ms >= 0 || !m_timer || !m_ready())
            return QObject::eventFilter(o, e);
        m_widget->removeEventFilter(this);
        QCoreApplication::sendEvent(o, e);
        m_ms = double(m_timer->nsecsElapsed()) / 1e6;
        return true;
    }
private:
    QWidget* m_widget;
    std::function<bool()> m_ready;
    const QElapsedTimer* m_timer = nullptr;
    double m_ms = -1;
};

// A SQLite file, or "pg:NAME" for a database on the bench's server.
QSqlDatabase openTarget(const QString& connection, const QString& target)
{
    if (!target.startsWith(QLatin1String("pg:")))
        return Db::openSqlite(connection, target);
    const PgTarget t = pgTarget(target.mid(3));
    return Db::openPostgres(connection, t.host, t.port, t.dbName, t.user);
}

// The program's data module around a business database, as after a login.
struct Program {
    QTemporaryDir dir;
    TGlobal* settings = nullptr;
    Tdbhouse* data = nullptr;
    explicit Program(const QString& target)
    {
        settings = new TGlobal(QDir(dir.path()).filePath(QStringLiteral("velnaro")));
        setGlobal(settings);
        data = new Tdbhouse(*settings);
        setDbhouse(data);
        openTarget(QString::fromLatin1(Tdbhouse::kBusiness), target);
    }
    ~Program()
    {
        delete data;
        setGlobal(nullptr);
        delete settings;
    }
};

BoundSql listQuery() { return catalogueSearch(Catalogue::IncomeItems, QString()); }

// Every row of a statement, each cell as the driver converts it; the number of rows.
size_t readAll(const QSqlDatabase& db, const BoundSql& b)
{
    const std::unique_ptr<GridRowSource> rows = queryRowSource(db, b);
    const int n = int(rows->fields().fields.size());
    std::vector<QVariantList> out;
    while (rows->next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << rows->value(i);
        out.push_back(std::move(row));
    }
    return out.size();
}

int listScreen(int argc, char** argv)
{
    QApplication app(argc, argv);
    Program program(QString::fromLocal8Bit(argv[3]));
    QElapsedTimer t;
    t.start();
    TFormCatalogueList w(Catalogue::IncomeItems);
    w.resize(1000, 700);
    w.show();
    waitForPaint(w.grid()->view()->viewport(), [&] { return w.grid()->rowCount() > 0; });
    report(t);
    return 0;
}

// The list's statement as a bare Qt program runs it: prepared, bound, executed.
QSqlQuery bareListQuery(const QSqlDatabase& db, const BoundSql& b)
{
    QSqlQuery q(db);
    q.prepare(b.sql);
    for (const auto& [name, v] : b.params)
        q.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, v);
    q.exec();
    return q;
}

// What a bare Qt program does with a whole list: QSqlQueryModel on the
// executed query, every row fetched, one money column summed, painted;
// reports the time since t started.
int bareModelLoadsAll(QSqlQuery query, const QString& sumColumn, QSize size, const QElapsedTimer& t)
{
    QSqlQueryModel model;
    model.setQuery(std::move(query));
    QTableView view;
    view.setModel(&model);
    view.resize(size);
    view.show();
    while (model.canFetchMore())
        model.fetchMore();
    const int column = model.record().indexOf(sumColumn);
    double sum = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        sum += model.data(model.index(r, column)).toDouble();
    waitForPaint(view.viewport(), [&] { return model.rowCount() > 0; });
    report(t);
    return sum > 0 ? 0 : 1;
}

// A bare program's view of the model on screen, until its rows are painted.
void showBare(QTableView& view, QSqlQueryModel& model, QSize size)
{
    view.setModel(&model);
    view.resize(size);
    view.show();
    waitForPaint(view.viewport(), [&] { return model.rowCount() > 0; });
}

int listScreenBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QSqlDatabase db = Db::openSqlite(QStringLiteral("bare"), QString::fromLocal8Bit(argv[3]));
    const BoundSql b = listQuery();
    QElapsedTimer t;
    t.start();
    QSqlQueryModel model;
    model.setQuery(bareListQuery(db, b));
    QTableView view;
    showBare(view, model, QSize(1000, 700));
    report(t);
    return 0;
}

// The catalogue list's rows in a grid with a summed money column, until
// every row is in and the footer shows the sum.
ListGridSpec summedListSpec()
{
    ListGridSpec spec;
    spec.name = QStringLiteral("dbgrid1");
    spec.columns << GridColumn(QStringLiteral("xmmc"), QStringLiteral("项目名称"), 200).text().footerLabel(QStringLiteral("合计"))
                 << GridColumn(QStringLiteral("pyzjh"), QStringLiteral("助记"), 100).text()
                 << GridColumn(QStringLiteral("dj"), QStringLiteral("单价"), 80).sum()
                 << GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注"), 200).text();
    return spec;
}

int listAll(int argc, char** argv)
{
    QApplication app(argc, argv);
    QSqlDatabase db = Db::openSqlite(QStringLiteral("bench"), QString::fromLocal8Bit(argv[3]));
    const BoundSql b = listQuery();
    QElapsedTimer t;
    t.start();
    ListGrid grid(summedListSpec());
    grid.resize(1000, 700);
    grid.show();
    grid.load(queryRowSource(db, b));
    waitForPaint(grid.view()->viewport(), [&] { return grid.isComplete(); });
    report(t);
    return grid.model().footerText(2).isEmpty() ? 1 : 0;
}

int listAllBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QSqlDatabase db = Db::openSqlite(QStringLiteral("bare"), QString::fromLocal8Bit(argv[3]));
    const BoundSql b = listQuery();
    QElapsedTimer t;
    t.start();
    return bareModelLoadsAll(bareListQuery(db, b), QStringLiteral("dj"), QSize(1000, 700), t);
}

int listRows(const QSqlDatabase& db)
{
    const BoundSql b = listQuery();
    return readAll(db, b) == 0 ? 1 : 0;
}

int search(const QString& path)
{
    QSqlDatabase db = Db::openSqlite(QStringLiteral("bench"), path);
    QElapsedTimer t;
    t.start();
    const BoundSql b = catalogueSearch(Catalogue::IncomeItems, QStringLiteral("XH"));
    const size_t rows = readAll(db, b);
    report(t);
    return rows == 0 ? 1 : 0;
}

int importBook(const QString& path, const QString& book, bool bare)
{
    QSqlDatabase db = Db::openSqlite(QStringLiteral("bench"), path);
    const Workbook wb(book);
    QElapsedTimer t;
    if (!bare) {
        t.start();
        importItems(db, ItemKind::Income, wb);
        report(t);
        return 0;
    }
    // The same statements the import runs per row, in one transaction.
    std::vector<std::tuple<QString, double, QString>> rows;
    for (int r = 1; r < wb.rowCount(); ++r)
        rows.emplace_back(wb.cell(r, 0).toString().trimmed(), wb.cell(r, 1).toDouble(), wb.cell(r, 2).toString());
    t.start();
    db.transaction();
    QSqlQuery del(db), ins(db);
    del.prepare(QStringLiteral("delete from h_srmcb where xmmc = ?"));
    ins.prepare(QStringLiteral("insert into h_srmcb(xmmc, pyzjh, dj, bzsm) values(?, ?, ?, ?)"));
    for (const auto& [name, price, remark] : rows) {
        del.addBindValue(name);
        del.exec();
        ins.addBindValue(name);
        ins.addBindValue(QString());
        ins.addBindValue(price);
        ins.addBindValue(remark);
        ins.exec();
    }
    db.commit();
    report(t);
    return 0;
}

GridTable exportTable(int n)
{
    GridTable table;
    table.titles = {QStringLiteral("项目名称"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额"),
                    QStringLiteral("备注"), QStringLiteral("日期")};
    table.widths = {200, 80, 60, 90, 240, 120};
    table.numeric = {false, true, true, true, false, false};
    table.rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        table.rows.push_back({QStringLiteral("婚庆花车项目%1").arg(i), QString::number(i % 997 * 1.5),
                              QString::number(i % 7 + 1), QString::number((i % 997) * 1.5 * (i % 7 + 1)),
                              QStringLiteral("备注说明：这是第%1行的备注").arg(i), QStringLiteral("2026-12-17")});
    table.footer = {QStringLiteral("合计"), QString(), QString(), QStringLiteral("123456.5"), QString(), QString()};
    return table;
}

// The head of the program's .xls files (BOF, code page, the built-in number
// formats), taken from an empty file of its writer before the clock starts.
QByteArray xlsHead(const QString& dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("head.xls"));
    XlsHandle h = XlsBeginFile(path);
    XlsEndFile(*h);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw BenchError(QStringLiteral("cannot read ") + path);
    return f.readAll().chopped(4); // EOF
}

// What a plain C writer of the same sheet does: one encoder, whole strings,
// records straight to a buffered file. It writes the program's cells: titles,
// rows and footer, no record for an empty cell, a number where a number
// column's text reads as one.
void bareXls(const GridTable& table, const QByteArray& head, const QString& path)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    auto rec = [f](quint16 type, const QByteArray& body) {
        const quint8 head[4] = {quint8(type), quint8(type >> 8), quint8(body.size()), quint8(body.size() >> 8)};
        std::fwrite(head, 1, 4, f);
        std::fwrite(body.constData(), 1, size_t(body.size()), f);
    };
    auto cellHead = [](int row, int col) {
        QByteArray b(7, '\0');
        b[0] = char(row);
        b[1] = char(row >> 8);
        b[2] = char(col);
        b[3] = char(col >> 8);
        return b;
    };
    QStringEncoder gbk("GBK");
    std::fwrite(head.constData(), 1, size_t(head.size()), f);
    auto label = [&](int row, int col, const QString& s) {
        QByteArray text = gbk.encode(s);
        if (text.size() > 255)
            text.truncate(255);
        QByteArray b = cellHead(row, col);
        b.append(char(text.size()));
        b.append(text);
        rec(0x0004, b);
    };
    auto number = [&](int row, int col, double v) {
        QByteArray b = cellHead(row, col);
        b.append(reinterpret_cast<const char*>(&v), 8);
        rec(0x0003, b);
    };
    auto cells = [&](int row, const QStringList& r) {
        for (int c = 0; c < r.size(); ++c) {
            if (r[c].isEmpty())
                continue;
            bool ok = false;
            const double v = row > 0 && table.numeric[c] ? r[c].toDouble(&ok) : 0;
            if (ok)
                number(row, c, v);
            else
                label(row, c, r[c]);
        }
    };
    int row = 0;
    cells(row, table.titles);
    for (const QStringList& r : table.rows)
        cells(++row, r);
    if (!table.footer.isEmpty())
        cells(++row, table.footer);
    rec(0x000A, {});
    std::fclose(f);
}

int xls(int n, const QString& dir, bool bare)
{
    const GridTable table = exportTable(n);
    const QString path = QDir(dir).filePath(bare ? QStringLiteral("bare.xls") : QStringLiteral("project.xls"));
    const QByteArray head = xlsHead(dir);
    QElapsedTimer t;
    t.start();
    if (bare)
        bareXls(table, head, path);
    else
        writeGridTable(table, ExportFormat::Xls, path);
    report(t);
    return 0;
}

// The whole job as a user starts it: the list's rows into a grid, then the
// grid to a file. Without the file (rowsOnly) it shows what the grid's rows
// alone cost, beside which the export should add little.
int csv(int argc, char** argv, bool rowsOnly)
{
    QApplication app(argc, argv);
    QSqlDatabase db = Db::openSqlite(QStringLiteral("bench"), QString::fromLocal8Bit(argv[3]));
    const int n = QByteArray(argv[4]).toInt();
    ListGridSpec spec;
    spec.name = QStringLiteral("dbgrid1");
    spec.columns << GridColumn(QStringLiteral("xmmc"), QStringLiteral("项目名称"), 200).text()
                 << GridColumn(QStringLiteral("dj"), QStringLiteral("单价"), 80).sum()
                 << GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注"), 200).text()
                 << GridColumn(QStringLiteral("pyzjh"), QStringLiteral("助记"), 100).text();
    ListGrid grid(spec);
    grid.load(queryRowSource(db, {QString::fromLatin1(kCliCsvSql).arg(n), {}}));
    grid.loadAll();
    if (rowsOnly)
        return grid.isEmpty() ? 1 : 0;
    writeGridSheet(GridSheet::of(grid), ExportFormat::Csv,
                   QDir(QString::fromLocal8Bit(argv[5])).filePath(QStringLiteral("project.csv")));
    return 0;
}

// The statement of the largest company, or of every company, for the
// bench's last `months` months: read, built and written into the
// workstation's file of a program folder that keeps it from run to run, as an
// installation does.
int statement(const QSqlDatabase& business, const QString& programDir, bool all, int months)
{
    QDir().mkpath(programDir);
    TGlobal settings(QDir(programDir).filePath(QStringLiteral("velnaro")));
    setGlobal(&settings);
    Tdbhouse data(settings);
    QString why;
    if (!data.openLocal(&why))
        throw BenchError(why);
    const QSqlDatabase local = data.local();
    const StatementPeriod period{statementStart(months), kStatementEnd, QDate::currentDate()};
    QElapsedTimer t;
    t.start();
    const bool built = all ? buildAllStatements(business, local, period, QStringLiteral("bench")) > 0
                           : buildPartnerStatement(business, local, largestPartner(), QStringLiteral("bench"), period,
                                                   QStringLiteral("bench")).rows.size() > 3;
    report(t);
    setGlobal(nullptr);
    return built ? 0 : 1;
}

// The order list as the user has it: shown on its first 30 days, then "查询"
// with both dates cleared. Returns when the first rows are painted.
struct OrderListRun {
    FixedClock clock{QDateTime(DateFormat::parse(QString::fromLatin1(kBenchToday)), QTime(9, 0))};
    TFormOrderList window{orderListConfig(OrderListKind::OrderExpenses)};
    OrderListRun()
    {
        setAppClock(&clock);
        window.resize(1280, 800);
        window.show();
        window.orderGrid()->loadAll();
        QCoreApplication::processEvents();
        window.fromEdit->clear();
        window.toEdit->clear();
        // Settled, as when the user clicks: the first list's lines read, the
        // cleared fields painted.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~OrderListRun() { setAppClock(nullptr); }
    // "查询", timed to the end of the first paint of its rows.
    double query()
    {
        PaintDone painted(window.orderGrid()->view()->viewport(), [this] { return window.orderGrid()->rowCount() > 0; });
        QElapsedTimer t;
        t.start();
        window.queryButton->click();
        return painted.wait(t);
    }
};

int ordersScreen(int argc, char** argv)
{
    QApplication app(argc, argv);
    Program program(QString::fromLocal8Bit(argv[3]));
    OrderListRun run;
    std::printf("ms=%.3f\n", run.query());
    // The first order's lines follow the paint.
    QElapsedTimer wait;
    wait.start();
    while (run.window.linesOrder().isEmpty() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return run.window.linesOrder().isEmpty() ? 1 : 0;
}

int ordersAll(int argc, char** argv)
{
    QApplication app(argc, argv);
    Program program(QString::fromLocal8Bit(argv[3]));
    OrderListRun run;
    ListGrid* grid = run.window.orderGrid();
    QElapsedTimer t;
    t.start();
    run.query();
    // The footer is painted with the last slice.
    PaintDone summed(grid->findChild<QWidget*>(QStringLiteral("footer")), [grid] { return grid->isComplete(); });
    std::printf("ms=%.3f\n", summed.wait(t));
    const QString sum = grid->model().footerText(grid->model().columnOf(QStringLiteral("ddzje")));
    return sum.isEmpty() || !sum.at(0).isDigit() ? 1 : 0;
}

// The same query in a bare Qt program: a QTableView on screen with a list in
// its QSqlQueryModel, as the window has its first thirty days, given the
// program's first page of the list; timed to the end of its paint.
int ordersScreenBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QSqlDatabase db = openTarget(QStringLiteral("bare"), QString::fromLocal8Bit(argv[3]));
    const QString sql = orderListSql(kOrderListFirstPage);
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(sql, db));
    QTableView view;
    showBare(view, model, QSize(1280, 800));
    PaintDone painted(view.viewport(), [&] { return model.rowCount() > 0; });
    QElapsedTimer t;
    t.start();
    model.setQuery(QSqlQuery(sql, db));
    std::printf("ms=%.3f\n", painted.wait(t));
    return 0;
}

// The same rows as a bare Qt program shows them: QSqlQueryModel on the list's
// whole statement, every row fetched, the money column summed and painted.
int ordersAllBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QSqlDatabase db = openTarget(QStringLiteral("bare"), QString::fromLocal8Bit(argv[3]));
    const QString sql = orderListSql(kEveryOrder);
    QElapsedTimer t;
    t.start();
    return bareModelLoadsAll(QSqlQuery(sql, db), QStringLiteral("ddzje"), QSize(1280, 800), t);
}

// A keyboard move to the next order, across the whole list: the median time
// from the key to the end of the paint of the new order's income lines.
int ordersSwitch(int argc, char** argv)
{
    QApplication app(argc, argv);
    Program program(QString::fromLocal8Bit(argv[3]));
    OrderListRun run;
    run.query();
    ListGrid* grid = run.window.orderGrid();
    ListGrid* income = run.window.lineGrid(LineKind::Income);
    grid->loadAll();
    grid->view()->setFocus();
    std::vector<double> ms;
    const int moves = 200;
    for (int i = 0; i < moves; ++i) {
        grid->setCurrent(int(qint64(i) * (grid->rowCount() - 2) / moves));
        QCoreApplication::processEvents();
        const QString before = run.window.linesOrder();
        PaintDone painted(income->view()->viewport(), [&] { return run.window.linesOrder() != before; });
        QElapsedTimer t;
        t.start();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->view(), &down);
        ms.push_back(painted.wait(t));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("ms=%.3f\n", ms[ms.size() / 2]);
    return run.window.lineGrid(LineKind::Expense)->rowCount() == 2 ? 0 : 1;
}

// The export step of the order list as the user has it, every order in:
// the grid's cells written to a file (.csv or .xls), beside a plain writer of
// the same texts (taken from the grid beforehand, not timed). The order
// list's texts hold no comma, quote or line break and none reads as a
// formula, so the plain writer's file is the program's byte for byte.
void bareCsv(const GridTable& table, const QString& path)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    std::fwrite("\xEF\xBB\xBF", 1, 3, f);
    auto row = [f](const QStringList& cells) {
        QByteArray line;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0)
                line += ',';
            line += cells[c].toUtf8();
        }
        line += "\r\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), f);
    };
    row(table.titles);
    for (const QStringList& r : table.rows)
        row(r);
    if (!table.footer.isEmpty())
        row(table.footer);
    std::fclose(f);
}

constexpr qsizetype kXlsExportRows = 60000;

int exportStep(int argc, char** argv, bool xls, bool bare)
{
    QApplication app(argc, argv);
    Program program(QString::fromLocal8Bit(argv[3]));
    const QString path = QDir(QString::fromLocal8Bit(argv[4]))
                             .filePath(QStringLiteral("%1.%2").arg(bare ? QStringLiteral("bare") : QStringLiteral("project"),
                                                                  xls ? QStringLiteral("xls") : QStringLiteral("csv")));
    OrderListRun run;
    run.query();
    ListGrid* grid = run.window.orderGrid();
    grid->loadAll();
    // A .xls sheet holds 65,536 rows: that export takes the first 60k orders.
    const qsizetype rows = xls ? std::min<qsizetype>(grid->rowCount(), kXlsExportRows) : grid->rowCount();
    QElapsedTimer t;
    if (bare) {
        // The anchor writes what the program writes: the texts of the cells as shown.
        GridTable table = GridTable::of(*grid);
        table.rows.resize(size_t(rows));
        const QByteArray head = xlsHead(QString::fromLocal8Bit(argv[4]));
        t.start();
        if (xls)
            bareXls(table, head, path);
        else
            bareCsv(table, path);
    } else {
        GridSheet sheet = GridSheet::of(*grid);
        sheet.rowCount = rows;
        t.start();
        writeGridSheet(sheet, xls ? ExportFormat::Xls : ExportFormat::Csv, path);
    }
    report(t);
    return grid->rowCount() > 0 ? 0 : 1;
}

int dueCount(const QString& target)
{
    QSqlDatabase db = openTarget(QStringLiteral("bench"), target);
    const QDateTime limit = dueLimit(DateFormat::parse(QString::fromLatin1(kBenchToday)), 3);
    dueOrderCount(db, limit); // a session that has read the table before, as after a login
    QElapsedTimer t;
    t.start();
    const int n = dueOrderCount(db, limit);
    report(t);
    return n > 0 ? 0 : 1;
}

// A statement of 300 lines printed to PDF, with a 4000 x 4000 logo drawn
// 10 x 10 forty times in its head, or without pictures.
int printPictures(int argc, char** argv, const QString& dir, bool pictures)
{
    QApplication app(argc, argv);
    const QString logo = QDir(dir).filePath(QStringLiteral("logo.png"));
    if (!QFile::exists(logo)) {
        QImage big(4000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < big.height(); ++y)
            std::fill_n(reinterpret_cast<quint32*>(big.scanLine(y)), big.width(), y < 2000 ? 0xffc02020u : 0xff2020c0u);
        big.save(logo);
    }
    QString html = QStringLiteral("<html><body><p>");
    if (pictures)
        html += QStringLiteral("<img src=\"logo.png\" width=\"10\" height=\"10\">").repeated(40);
    html += QStringLiteral("花艺公司 对账单</p><table border=\"1\" cellspacing=\"0\">"
                           "<tr><th>日期</th><th>订单号</th><th>项目名称</th><th>数量</th><th>金额</th><th>备注说明</th></tr>");
    for (int i = 0; i < 300; ++i)
        html += QStringLiteral("<tr><td>2024-11-%1</td><td>H2411%2</td><td>鲜花布置</td><td>1</td><td>%3.00</td><td>备注</td></tr>")
                    .arg(i % 28 + 1, 2, 10, QLatin1Char('0')).arg(i, 6, 10, QLatin1Char('0')).arg(100 + i);
    html += QStringLiteral("</table></body></html>");
    QElapsedTimer t;
    t.start();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(dir).filePath(QStringLiteral("print.pdf")));
    printer.setPageLayout(reportPageLayout(QPageLayout::Landscape));
    const QStringList leftOut = printReportHtml(&printer, html, dir);
    report(t);
    return leftOut.isEmpty() ? 0 : 1;
}

} // namespace

int runOperation(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QByteArray name = argv[2];
    auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    try {
        if (name == "list-screen")
            return listScreen(argc, argv);
        if (name == "list-screen-bare")
            return listScreenBare(argc, argv);
        if (name == "csv" || name == "csv-rows")
            return csv(argc, argv, name == "csv-rows");
        if (name == "list-all")
            return listAll(argc, argv);
        if (name == "list-all-bare")
            return listAllBare(argc, argv);
        if (name == "orders-screen")
            return ordersScreen(argc, argv);
        if (name == "orders-all")
            return ordersAll(argc, argv);
        if (name == "orders-screen-bare")
            return ordersScreenBare(argc, argv);
        if (name == "orders-all-bare")
            return ordersAllBare(argc, argv);
        if (name == "orders-switch")
            return ordersSwitch(argc, argv);
        // export-*: business (a file or pg:NAME), folder for the file
        if (name == "export-csv" || name == "export-csv-bare" || name == "export-xls" || name == "export-xls-bare")
            return exportStep(argc, argv, name.startsWith("export-xls"), name.endsWith("-bare"));
        QCoreApplication app(argc, argv);
        if (name == "list-rows")
            return listRows(Db::openSqlite(QStringLiteral("bench"), arg(3)));
        if (name == "list-rows-pg") {
            const PgTarget t = pgTarget(arg(3));
            return listRows(Db::openPostgres(QStringLiteral("bench"), t.host, t.port, t.dbName, t.user));
        }
        // statement-*: business, program folder[, months (1)]
        if (name == "statement-single" || name == "statement-batch")
            return statement(Db::openSqlite(QStringLiteral("bench"), arg(3)), arg(4), name == "statement-batch",
                             std::max(1, arg(5).toInt()));
        if (name == "statement-single-pg" || name == "statement-batch-pg") {
            const PgTarget t = pgTarget(arg(3));
            return statement(Db::openPostgres(QStringLiteral("bench"), t.host, t.port, t.dbName, t.user), arg(4),
                             name == "statement-batch-pg", std::max(1, arg(5).toInt()));
        }
        // statement-anchor: single|batch, sqlite|pg, business, the program's local file, months
        if (name == "statement-anchor")
            return statementAnchor(arg(5), arg(4) == QLatin1String("pg"), arg(6), arg(3) == QLatin1String("batch"),
                                   std::max(1, arg(7).toInt()));
        if (name == "search")
            return search(arg(3));
        if (name == "due-count")
            return dueCount(arg(3));
        if (name == "import" || name == "import-bare")
            return importBook(arg(3), arg(4), name == "import-bare");
        // print-pictures[-bare]: a folder to write in
        if (name == "print-pictures" || name == "print-pictures-bare")
            return printPictures(argc, argv, arg(3), name == "print-pictures");
        if (name == "xls" || name == "xls-bare")
            return xls(arg(3).toInt(), arg(4), name == "xls-bare");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name.constData(), e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown operation %s\n", name.constData());
    return 2;
}
