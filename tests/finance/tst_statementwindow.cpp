// The statement window through the recording UI fake, on SQLite: both
// pages' buttons, grids and colours; then the window as a new user reaches
// it, from the main window with orders and a payment entered.
#include "testclock.h"
#include "moneyliteral.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "fakeui.h"
#include "platform/listgrid.h"
#include "shell/login.h"
#include "shell/mainwindow.h"
#include "wiring/programmenu.h"
#include "orders/data/orderdb.h"
#include "orders/pickdialog.h"
#include "pyfixture.h"
#include "testfiles.h"
#include "data/statementfixture.h"
#include "finance/data/statementtables.h"
#include "finance/statementwindow.h"
#include "testdb.h"
#include "data/grants.h"
#include "data/operators.h"
#include "data/passwords.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The fixed day that the scoped clock reports. The date fields that singlePage expects to find
// filled at opening are checked against values that sit around this day.
const QDate kToday(2024, 6, 30);

// A logged-in program on a fresh SQLite database with its local file open.
struct Program {
    // The members are built in declaration order, so the SQLite-backed app exists before the fake
    // UI and the clock. They are destroyed in reverse order when a test slot returns.
    TestApp app{TestDb::Backend::Sqlite};
    FakeUi fake;
    // For the whole life of a Program, the clock reads 9:00 on kToday.
    ScopedClock clock{QDateTime(kToday, QTime(9, 0))};
    Program()
    {
        // The business connection comes first and then the local file. The statement tables live
        // in the local file, because the tests count and query x_cwhzb and x_cwmxb through
        // local().
        app.connect();
        QVERIFY(app.data().openLocal());
        // The summary rows record this operator name as zdr; batchPage checks for it in the first
        // summary row.
        programValues().OperatorName = QStringLiteral("张会计");
        resetFixtureSerials();
    }
    // Partners, orders and payments are written here by the fixtures; the statements built from
    // them are read back through local().
    QSqlDatabase business() { return app.data().business(); }
    QSqlDatabase local() { return app.data().local(); }
};

// What a column shows, row by row.
QStringList shown(const ListGrid* g, const QString& field)
{
    // columnOf gives a negative index when the field is not a grid column. The fallback then reads
    // the raw model value, so a hidden field such as khbh can still be compared, while a shown
    // field gives its formatted text, such as "30.00".
    const int c = g->model().columnOf(field);
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (c >= 0 ? g->model().text(r, c) : g->model().value(r, field).toString());
    return out;
}

// The foreground colour of column 0, one entry per row, as "#rrggbb". A row with no colour set
// yields an invalid QColor, whose name() is "#000000", so it reads the same as explicit black.
QStringList colours(const ListGrid* g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->model().data(g->model().index(r, 0), Qt::ForegroundRole).value<QColor>().name();
    return out;
}

// Chooses the partner of the given number in the pick dialog.
std::function<int(QDialog*)> choosePartner(const QString& number)
{
    // The number is captured by value, so the returned handler outlives the caller's string. It is
    // installed as the fake UI's modal handler and is called with the pick dialog.
    return [number](QDialog* d) {
        auto* p = static_cast<TPickDialog*>(d);
        const QAbstractItemModel* m = p->grid->model();
        // Every row whose first column equals the number gets selected. When nothing matches, OK
        // is still clicked with no selection.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == number)
                p->grid->selectRow(r);
        p->okButton->click();
        // The dialog's result is returned as the value the modal call yields, the same way a real
        // exec() would.
        return p->result();
    };
}

// Every row of every exported file, as LibreOffice reads it back.
QJsonObject readBack(const QString& folder)
{
    QByteArray out;
    // The script path is resolved from this source file's own location, so the fixture is found
    // whatever the working directory is.
    const QString script = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/readexports.py"));
    // runPython returns an empty string on success and otherwise a problem text. The script's
    // standard output is collected in out.
    const QString problem = runPython(QString::fromUtf8(readFile(script)), {folder}, &out);
    if (!problem.isEmpty())
        qWarning("%s", qPrintable(problem));
    // Output that is not valid JSON gives a null document, whose object() is empty.
    return QJsonDocument::fromJson(out).object();
}

// The row of a sheet whose first cell is the text given.
QStringList sheetRow(const QJsonObject& files, const QString& file, const QString& first)
{
    // The JSON is expected to map each file name to an object whose "soffice" key holds an array
    // of rows, each an array of cell strings.
    for (const QJsonValue& row : files.value(file).toObject().value(QStringLiteral("soffice")).toArray()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray())
            cells << c.toString();
        if (!cells.isEmpty() && cells.first() == first)
            return cells;
    }
    // No match gives an empty list. Callers then get an empty string from value() and an empty
    // list from mid(), so the comparison itself reports the miss.
    return {};
}

const QStringList kBlack3{"#000000", "#000000", "#000000"};

} // namespace

// Each slot builds its own Program, with a fresh database, fake UI and clock. No data carries from
// one slot to the next.
class TestStatementWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Covers the single-company page: defaults, company pick, build with subtotals and colours,
    // rejection of a bad date, export, print, template design, the page switch and the confirmed
    // delete.
    void singlePage()
    {
        Program p;
        // Seeds the business database with the partners, orders and payments that the expected
        // rows below are built from.
        workedExample(p.business());
        TFormStatement w;
        int printed = 0, designed = 0;
        // printed counts only the calls whose parent widget is the window itself, so a print with
        // another parent would leave it at 0.
        w.printSingle = [&](QWidget* from) { printed += from == &w; };
        w.designTemplate = [&](QWidget*) { ++designed; };
        w.resize(1200, 800);
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("TFormcwskgl_fk"));
        QCOMPARE(w.startEdit->text(), QStringLiteral("2024-05-31"));
        QCOMPARE(w.endEdit->text(), QStringLiteral("2024-06-30"));
        QCOMPARE(w.batchStartEdit->text(), QStringLiteral("2024-05-01"));
        QCOMPARE(w.batchEndEdit->text(), QStringLiteral("2024-06-30"));
        QCOMPARE(w.pages->currentWidget(), w.singlePage);
        QVERIFY(w.lineGrid->isEmpty());

        // Nothing happens without a company; nothing to export, print or delete.
        w.buildButton->click();
        w.exportButton->click();
        w.printButton->click();
        w.deleteButton->click();
        QCOMPARE(p.fake.texts(), QStringList{QStringLiteral("合作公司编号不能为空！")});
        QVERIFY(p.fake.asked.isEmpty());
        QCOMPARE(printed, 0);

        // The pick lists the companies whose number or name holds the text.
        w.nameEdit->setText(QStringLiteral("花艺"));
        int listed = 0;
        // The handler records how many rows the pick dialog offered before choosing G001. Two rows
        // means both companies whose text holds the typed fragment were listed.
        p.fake.onModal = [&](QDialog* d) {
            listed = static_cast<TPickDialog*>(d)->rowCount();
            return choosePartner(QStringLiteral("G001"))(d);
        };
        w.companyButton->click();
        QCOMPARE(listed, 2);
        QCOMPARE(w.numberEdit->text(), QStringLiteral("G001"));
        QCOMPARE(w.nameEdit->text(), QStringLiteral("花艺公司"));
        // Once a company is picked, the number can no longer be typed, so only the pick sets it.
        QVERIFY(w.numberEdit->isReadOnly());

        // A name typed after the pick clears the number: no statement of
        // G001 under another company's name.
        w.startEdit->setText(QStringLiteral("2024-01-01"));
        w.endEdit->setText(QStringLiteral("2024-03-31"));
        w.nameEdit->setFocus();
        w.nameEdit->end(false);
        // The character is typed through key events, a real user edit, rather than set with
        // setText.
        QTest::keyClicks(w.nameEdit, QStringLiteral("2"));
        QCOMPARE(w.nameEdit->text(), QStringLiteral("花艺公司2"));
        QCOMPARE(w.numberEdit->text(), QString());
        p.fake.clear();
        w.buildButton->click();
        QCOMPARE(p.fake.texts(), QStringList{QStringLiteral("合作公司编号不能为空！")});
        // The refused build stored nothing: the local statement tables hold no company.
        QCOMPARE(statementCompanyCount(p.local()), 0);
        // Picked again, name and number agree.
        w.nameEdit->setText(QStringLiteral("G001"));
        p.fake.onModal = choosePartner(QStringLiteral("G001"));
        w.companyButton->click();
        QCOMPARE(w.numberEdit->text(), QStringLiteral("G001"));
        p.fake.clear();
        w.buildButton->click();
        QCOMPARE(p.fake.texts(), QStringList());
        // The build produces an opening balance row, January lines, a subtotal, March lines, a
        // subtotal, one more row, and the total, eleven rows in all.
        QCOMPARE(shown(w.lineGrid, QStringLiteral("strdrq")),
                 (QStringList{"上期余额(欠款)", "2024-01-05", "2024-01-10", "2024-01-20", "小计", "2024-03-03", "2024-03-20",
                              "2024-03-31 18:30:00", "小计", "2024-02-15", "总计"}));
        // Worked: the first subtotal is 100 + 50 = 150, the second is 200 + 25 = 225, and the
        // total is 150 + 225 = 375. The opening balance of 30 is left out of it, and rows with an
        // empty je add nothing.
        QCOMPARE(shown(w.lineGrid, QStringLiteral("je")),
                 (QStringList{"30.00", "100.00", "", "50.00", "150.00", "200.00", "", "25.00", "225.00", "", "375.00"}));
        // The amount still owed sits in the last row's qkje.
        QCOMPARE(shown(w.lineGrid, QStringLiteral("qkje")).last(), QStringLiteral("175.00"));
        // Subtotal rows are magenta, the total row is red, and every other row is black.
        QCOMPARE(colours(w.lineGrid),
                 (QStringList{"#000000", "#000000", "#000000", "#000000", "#ff00ff", "#000000", "#000000", "#000000",
                              "#ff00ff", "#000000", "#ff0000"}));
        QCOMPARE(shown(w.lineGrid, QStringLiteral("khmc")), QStringList(11, QStringLiteral("花艺公司")));
        // The progress bar returns to 0 once the build is done.
        QCOMPARE(w.progress->value(), 0);

        // A date that is no date: the box, and the statement stays.
        w.endEdit->setText(QStringLiteral("2024-02-30"));
        w.buildButton->click();
        QCOMPARE(p.fake.shown.size(), size_t(1));
        QCOMPARE(p.fake.shown[0].kind, UiServices::Box::Stop);
        QCOMPARE(w.lineGrid->rowCount(), 11);
        QCOMPARE(statementCompanyCount(p.local()), 1);

        QTemporaryDir out;
        // The fake UI hands this queued path to the export in place of a file dialog.
        p.fake.files.push_back(QDir(out.path()).filePath(QStringLiteral("single.xls")));
        w.exportButton->click();
        QVERIFY(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("single.xls"))));
        w.printButton->click();
        w.designButton->click();
        // Print went through printSingle with the window as parent, and design called
        // designTemplate exactly once.
        QCOMPARE(printed, 1);
        QCOMPARE(designed, 1);

        // The batch page shows what it read at the opening until a filter
        // reads the tables again: the single statement's one summary row.
        w.pages->setCurrentWidget(w.batchPage);
        QVERIFY(w.summaryGrid->isEmpty());
        w.allRadio->click();
        QCOMPARE(shown(w.summaryGrid, QStringLiteral("khbh")), QStringList{QStringLiteral("G001")});
        QCOMPARE(w.companyLineGrid->rowCount(), 11);
        // Another page and back: the grid is empty, the tables are not.
        w.pages->setCurrentWidget(w.singlePage);
        QVERIFY(w.lineGrid->isEmpty());
        p.fake.clear();
        w.deleteButton->click();
        QVERIFY(p.fake.asked.isEmpty());

        // Opened again, the window shows the stored statement as it was built.
        TFormStatement again;
        again.show();
        // A new window reads the stored rows back. The order asserted here is the read-back order,
        // which differs from the order at build time.
        QCOMPARE(shown(again.lineGrid, QStringLiteral("strdrq")),
                 (QStringList{"上期余额(欠款)", "2024-01-05", "2024-01-20", "2024-01-10", "小计", "2024-03-03",
                              "2024-03-31 18:30:00", "2024-02-15", "2024-03-20", "小计", "总计"}));
        // The answers queue supplies the replies to confirmation questions. A "no" keeps all 11
        // rows, and the question defaults to No.
        p.fake.answers = {false};
        again.deleteButton->click();
        QCOMPARE(p.fake.asked, QStringList{QStringLiteral("询问|您确定要删除当前对账数据吗？")});
        QCOMPARE(p.fake.askedDefaults, std::vector<UiServices::Default>{UiServices::Default::No});
        QCOMPARE(again.lineGrid->rowCount(), 11);
        // A "yes" reports success, clears the grid and leaves no company stored.
        p.fake.answers = {true};
        again.deleteButton->click();
        QCOMPARE(p.fake.lastText(), QStringLiteral("数据删除成功！"));
        QVERIFY(again.lineGrid->isEmpty());
        QCOMPARE(statementCompanyCount(p.local()), 0);
    }

    // Covers the batch page: progress, per-company balances, keyboard navigation, filters,
    // exports, rejection of a bad date, rollback of a failed build, and delete.
    void batchPage()
    {
        Program p;
        const QSqlDatabase db = p.business();
        partner(db, QStringLiteral("G001"), QStringLiteral("花艺公司"));
        partner(db, QStringLiteral("G002"), QStringLiteral("灯光\U00020BB7"));   // a character GBK lacks
        partner(db, QStringLiteral("G003"), QStringLiteral("车队"));
        partner(db, QStringLiteral("G004"), QStringLiteral("花艺公司"));
        // Worked balances: G001 owes 100 − 30 = 70; G002 has no movement and owes 0; G003 is
        // overpaid by 40 − 50, so its bqjyje shows 0.00 and its ye shows 10.00; G004 owes 8.
        expense(db, QStringLiteral("G001"), "2024-01-05", 100);
        payment(db, QStringLiteral("G001"), "2024-01-06", 30);
        expense(db, QStringLiteral("G003"), "2024-03-01", 40);
        payment(db, QStringLiteral("G003"), "2024-03-02", 50);
        expense(db, QStringLiteral("G004"), "2024-01-09", 8);

        TFormStatement w;
        QStringList printedFor;
        w.printBatch = [&](const QString& khbh, QWidget*) { printedFor << khbh; };
        w.resize(1200, 900);
        w.show();
        w.pages->setCurrentWidget(w.batchPage);
        // With the start date cleared, the build refuses with the empty-start-date message.
        w.batchStartEdit->clear();
        w.batchBuildButton->click();
        QCOMPARE(p.fake.texts(), QStringList{QStringLiteral("账期开始日期不能为空！")});

        w.batchStartEdit->setText(QStringLiteral("2024-01-01"));
        w.batchEndEdit->setText(QStringLiteral("2024-03-31"));
        QList<int> steps;
        // Each progress change records the value together with the maximum at that moment.
        connect(w.batchProgress, &QProgressBar::valueChanged, &w,
                [&](int v) { steps << v << w.batchProgress->maximum(); });
        w.batchBuildButton->click();
        // Companies done of companies, then back to 0.
        QCOMPARE(steps, (QList<int>{1, 4, 2, 4, 3, 4, 4, 4, 0, 4}));
        QCOMPARE(shown(w.summaryGrid, QStringLiteral("khbh")), (QStringList{"G001", "G002", "G003", "G004"}));
        QCOMPARE(shown(w.summaryGrid, QStringLiteral("bqjyje")), (QStringList{"70.00", "0.00", "0.00", "8.00"}));
        QCOMPARE(shown(w.summaryGrid, QStringLiteral("ye")), (QStringList{"", "", "10.00", ""}));
        QCOMPARE(shown(w.summaryGrid, QStringLiteral("ksrq")).first(), QStringLiteral("2024-01-01"));
        QCOMPARE(shown(w.summaryGrid, QStringLiteral("zdr")).first(), QStringLiteral("张会计"));
        // G004 shares G001's name, not its lines.
        QCOMPARE(shown(w.companyLineGrid, QStringLiteral("strdrq")),
                 (QStringList{"上期余额(欠款)", "2024-01-05", "2024-01-06", "小计", "总计"}));
        QCOMPARE(colours(w.companyLineGrid), (QStringList{"#000000", "#000000", "#000000", "#ff00ff", "#ff0000"}));
        QCOMPARE(w.batchProgress->value(), 0);

        // An arrow key moves to the next company, and its lines follow.
        w.summaryGrid->view()->setFocus();
        QTest::keyClick(w.summaryGrid->view(), Qt::Key_Down);
        QCOMPARE(w.summaryGrid->currentRow(), 1);
        QCOMPARE(shown(w.companyLineGrid, QStringLiteral("khbh")), (QStringList(3, QStringLiteral("G002"))));
        QTest::keyClick(w.summaryGrid->view(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(shown(w.companyLineGrid, QStringLiteral("strdrq")), (QStringList{"上期余额(欠款)", "2024-01-09", "小计", "总计"}));
        // printBatch receives the number of the current summary row.
        w.batchPrintButton->click();
        QCOMPARE(printedFor, QStringList{QStringLiteral("G004")});

        const struct {
            QRadioButton* radio;
            QStringList companies;
        } filters[] = {{w.owingRadio, {"G001", "G004"}}, {w.settledRadio, {"G002", "G003"}}, {w.allRadio, {"G001", "G002", "G003", "G004"}}};
        for (const auto& f : filters) {
            f.radio->click();
            QCOMPARE(shown(w.summaryGrid, QStringLiteral("khbh")), f.companies);
            QCOMPARE(shown(w.companyLineGrid, QStringLiteral("khbh")).first(), f.companies.first());
        }

        QTemporaryDir out;
        // The two queued paths are used in click order: the summary export takes the first and the
        // lines export the second.
        p.fake.files = {QDir(out.path()).filePath(QStringLiteral("summary.xls")), QDir(out.path()).filePath(QStringLiteral("lines.xls"))};
        p.fake.clear();
        w.summaryExportButton->click();
        w.linesExportButton->click();
        // The summary's name the .xls cannot hold is told, never dropped silently.
        QCOMPARE(p.fake.texts().value(0), QStringLiteral("数据导出完毕！（其中 1 个单元格的内容被截断或含无法保存的字符）"));
        QVERIFY(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("summary.xls"))));
        QVERIFY(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("lines.xls"))));

        // A batch in the tables: a window opened now leaves its first page empty.
        {
            TFormStatement other;
            other.show();
            QVERIFY(other.lineGrid->isEmpty());
            QCOMPARE(other.summaryGrid->rowCount(), 4);
        }

        // A date that is no date stops the build before anything changes.
        w.batchEndEdit->setText(QStringLiteral("2024-13-01"));
        p.fake.clear();
        w.batchBuildButton->click();
        QCOMPARE(p.fake.shown.size(), size_t(1));
        QCOMPARE(p.fake.shown[0].kind, UiServices::Box::Stop);
        QCOMPARE(w.summaryGrid->rowCount(), 4);
        QCOMPARE(statementCompanyCount(p.local()), 4);

        // A build that fails leaves the previous statement, and the page shows it.
        execSql(p.local(), QStringLiteral("create trigger fail_company before insert on x_cwmxb when new.khbh = 'G003' "
                                          "begin select raise(abort, 'injected'); end"));
        w.batchEndEdit->setText(QStringLiteral("2024-02-29"));
        p.fake.clear();
        w.batchBuildButton->click();
        QCOMPARE(p.fake.shown.size(), size_t(1));
        QCOMPARE(p.fake.shown[0].kind, UiServices::Box::Stop);
        // Every row still carries the previous end date: the failed build kept none of its earlier
        // companies, and the page shows the old batch.
        QCOMPARE(shown(w.summaryGrid, QStringLiteral("jsrq")), QStringList(4, QStringLiteral("2024-03-31")));
        // The trigger is dropped so that the delete below runs against ordinary tables.
        execSql(p.local(), QStringLiteral("drop trigger fail_company"));

        // Delete asks, empties both tables and lists "所有" again.
        w.owingRadio->click();
        p.fake.clear();
        p.fake.answers = {true};
        w.batchDeleteButton->click();
        QCOMPARE(p.fake.asked, QStringList{QStringLiteral("询问|您确定要删除当前对账数据吗？")});
        QCOMPARE(p.fake.lastText(), QStringLiteral("数据删除成功！"));
        QVERIFY(w.summaryGrid->isEmpty());
        QVERIFY(w.companyLineGrid->isEmpty());
        // The lines table is empty as well, not just the grids.
        QCOMPARE(scalar(p.local(), QStringLiteral("select count(*) from x_cwmxb")).toInt(), 0);
    }

    // The operator signed in is deleted at another workstation: a batch is
    // refused like every other write, records no 对账人 and signs out; so is
    // a single statement. The previous batch stays as it was.
    void deletedOperatorBuildsNoStatement()
    {
        Program p;
        {
            // The login opens the connection anew: no handle of it is kept.
            const QSqlDatabase db = p.business();
            workedExample(db);
            // This adds a second operator with a hashed password. The grant gives that operator
            // the N35 item, which is what opens this window.
            execSql(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx) values('li','李会计',:pd,'07',1)"),
                    {{":pd", Passwords::hash(QStringLiteral("7"))}});
            Grants::addGrant(db, QStringLiteral("li"), {QStringLiteral("N35"), QStringLiteral("财务对账管理")});
        }
        int logins = 0;
        // The first login signs in as the new operator. The second one, raised after the forced
        // sign-out, is rejected, which lets the main window close.
        p.fake.onModal = [&](QDialog* d) {
            if (++logins > 1)
                return int(QDialog::Rejected); // the login after the sign-out: given up
            auto* login = static_cast<TFormLogin*>(d);
            login->codeEdit->setText(QStringLiteral("li"));
            login->passwordEdit->setText(QStringLiteral("7"));
            login->attemptButton->click();
            return login->result();
        };
        TFormMain main(p.app.settings(), p.app.data(), programMenu());
        main.show();
        // The login runs asynchronously after show(), so the test waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(programValues().LoginOk, 5000);
        // Opening N35 makes the statement window the main window's current child.
        main.openItem(QStringLiteral("N35"));
        auto* w = qobject_cast<TFormStatement*>(main.currentChild());
        QVERIFY(w);
        w->pages->setCurrentWidget(w->batchPage);
        w->batchStartEdit->setText(QStringLiteral("2024-01-01"));
        w->batchEndEdit->setText(QStringLiteral("2024-03-31"));
        w->batchBuildButton->click();
        QVERIFY(p.fake.shown.empty());
        const int companies = statementCompanyCount(p.local());
        QVERIFY(companies > 1);
        // Every summary row written by the first batch carries the signed-in operator's name as
        // zdr.
        QCOMPARE(scalar(p.local(), QStringLiteral("select count(*) from x_cwhzb where zdr <> '李会计'")).toInt(), 0);

        // Another workstation deletes li.
        execSql(p.local(), QStringLiteral("update x_cwhzb set zdr='before'"));
        {
            // The other workstation's connection exists only inside this block. The deletion is
            // done through it, not through this program.
            const OtherWorkstation other(p.app, QStringLiteral("other"));
            execSql(other.db, QStringLiteral("delete from userk where dm='li'"));
        }
        w->batchEndEdit->setText(QStringLiteral("2024-02-29"));
        w->batchBuildButton->click();
        // The first message shown is the deleted-operator error text, ending in a full stop.
        QCOMPARE(p.fake.texts().value(0), UiServices::withFullStop(Operators::DeletedError().text()));
        // The same number of companies and no rewritten zdr: the refused batch changed nothing.
        QCOMPARE(statementCompanyCount(p.local()), companies);
        QCOMPARE(scalar(p.local(), QStringLiteral("select count(*) from x_cwhzb where zdr <> 'before'")).toInt(), 0);
        QVERIFY(!programValues().LoginOk);
        // The main window hides once the second login has been given up.
        QTRY_VERIFY_WITH_TIMEOUT(!main.isVisible(), 5000); // the login was given up

        // The single statement, as li signed in again somewhere would build it.
        p.app.data().signIn(QStringLiteral("li"));
        QVERIFY_THROWS_EXCEPTION(Operators::DeletedError,
                                 buildPartnerStatement(p.business(), p.local(), QStringLiteral("G001"),
                                                       QStringLiteral("花艺公司"), kFirstQuarter, QStringLiteral("李会计")));
        p.app.data().signOut();
        QCOMPARE(scalar(p.local(), QStringLiteral("select count(*) from x_cwhzb where zdr <> 'before'")).toInt(), 0);
    }

    // As a new user: log in, enter two orders with expense lines for two
    // partners and a payment to one of them, open the window from the
    // navigation panel, build both pages and open the exports.
    void newUser()
    {
        Program p;
        const QSqlDatabase db = p.business();
        // Partner numbers here are full length. The orders' lines refer to them by number.
        partner(db, QStringLiteral("G240101010001"), QStringLiteral("花艺公司"));
        partner(db, QStringLiteral("G240101010002"), QStringLiteral("灯光音响"));
        const struct {
            const char* documentNo;
            QDate drq;
            std::vector<std::tuple<const char*, const char*, double>> lines; // partner, item, amount
        } orders[] = {
            {"H240105010001", QDate(2024, 1, 5),
             {{"G240101010001", "鲜花", 100}, {"G240101010002", "灯光", 30}, {"G240101010001", "花门", 50}}},
            {"H240303010001", QDate(2024, 3, 3), {{"G240101010001", "花车", 200}}},
        };
        for (const auto& o : orders) {
            OrderHeader h;
            h.documentNo = QString::fromLatin1(o.documentNo);
            h.registrationDate = o.drq.startOfDay();
            // The service date is 30 days after registration. The engine input below dates each
            // line by the registration day.
            h.serviceDate = o.drq.addDays(30).startOfDay();
            insertOrderHeader(db, h);
            for (const auto& [company, item, amount] : o.lines) {
                ExpenseLine l;
                l.partnerNo = QString::fromLatin1(company);
                // The line's partner name is chosen from its number, so both partners keep
                // consistent names.
                l.partnerName = l.partnerNo == QLatin1String("G240101010001") ? QStringLiteral("花艺公司")
                                                                              : QStringLiteral("灯光音响");
                l.item = QString::fromUtf8(item);
                // With a quantity of 1, the amount equals the price.
                l.quantity = 1_money;
                l.price = Money::fromDouble(amount).value();
                l.amount = l.price;
                writeExpenseLine(db, LineWrite::New, h, l);
            }
        }
        payment(db, QStringLiteral("G240101010001"), "2024-01-10", 80);

        // The figures the engine gives for the same data.
        StatementInput in;
        in.number = QStringLiteral("G240101010001");
        in.name = QStringLiteral("花艺公司");
        in.start = QDate(2024, 1, 1);
        in.end = QDate(2024, 3, 31);
        in.today = kToday;
        for (const auto& o : orders)
            for (const auto& [company, item, amount] : o.lines)
                if (QLatin1String(company) == in.number)
                    in.lines.push_back({0, o.drq.startOfDay(), QString::fromLatin1(o.documentNo), QString::fromUtf8(item), 1, amount, amount, {}});
        in.payments.push_back({1, QStringLiteral("CW00001"), at("2024-01-10"), 80, {}, {}});
        const StatementRow engineTotal = buildStatement(in).rows.back();
        QCOMPARE(engineTotal.amount, std::optional<double>(350));
        QCOMPARE(engineTotal.owed, std::optional<double>(270));

        // Log in and reach the window from the navigation panel.
        p.fake.onModal = [](QDialog* d) {
            auto* login = static_cast<TFormLogin*>(d);
            login->codeEdit->setText(QStringLiteral("admin"));
            login->passwordEdit->setText(QStringLiteral("1"));
            login->attemptButton->click();
            return login->result();
        };
        TFormMain main(p.app.settings(), p.app.data(), programMenu());
        main.show();
        QTRY_VERIFY_WITH_TIMEOUT(programValues().LoginOk, 5000);
        QVERIFY(main.item(QStringLiteral("N35"))->isEnabled());
        // The navigation button opens the same window as item N35, which the admin has enabled.
        main.navButton(QStringLiteral("spSkinButton1"))->click();
        auto* w = qobject_cast<TFormStatement*>(main.currentChild());
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("财务应付款账期对账管理(和合作公司对账管理)"));

        p.fake.onModal = choosePartner(QStringLiteral("G240101010001"));
        // The focus reaches the field once the main window is active again.
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        w->nameEdit->setFocus();
        QTRY_VERIFY(w->companyButton->isVisible());
        w->companyButton->click();
        w->startEdit->setText(QStringLiteral("2024-01-01"));
        w->endEdit->setText(QStringLiteral("2024-03-31"));
        w->buildButton->click();
        const int last = w->lineGrid->rowCount() - 1;
        // The window's total row must agree with the engine for amount, paid and owed: 350, 80 and
        // 270.
        QCOMPARE(w->lineGrid->model().value(last, QStringLiteral("strdrq")).toString(), QStringLiteral("总计"));
        QCOMPARE(Db::toNumber(w->lineGrid->model().value(last, QStringLiteral("je"))), *engineTotal.amount);
        QCOMPARE(Db::toNumber(w->lineGrid->model().value(last, QStringLiteral("yfkje"))), *engineTotal.paid);
        QCOMPARE(Db::toNumber(w->lineGrid->model().value(last, QStringLiteral("qkje"))), *engineTotal.owed);
        // The first line after the opening balance carries the January order's document number.
        QCOMPARE(shown(w->lineGrid, QStringLiteral("djh")).at(1), QStringLiteral("H240105010001"));
        QTemporaryDir out;
        // Three paths are queued for three exports, used in click order: single statement,
        // summary, lines.
        p.fake.files = {QDir(out.path()).filePath(QStringLiteral("单个对账.xls")),
                        QDir(out.path()).filePath(QStringLiteral("对账汇总.xls")),
                        QDir(out.path()).filePath(QStringLiteral("对账明细.xls"))};
        w->exportButton->click();

        w->pages->setCurrentWidget(w->batchPage);
        w->batchStartEdit->setText(QStringLiteral("2024-01-01"));
        w->batchEndEdit->setText(QStringLiteral("2024-03-31"));
        w->batchBuildButton->click();
        // Worked: the summary gives sales of 350 and 30, payments of 80 and 0, and balances of 350
        // − 80 = 270 and 30.
        QCOMPARE(shown(w->summaryGrid, QStringLiteral("khmc")), (QStringList{"花艺公司", "灯光音响"}));
        QCOMPARE(shown(w->summaryGrid, QStringLiteral("bqxsje")), (QStringList{"350.00", "30.00"}));
        QCOMPARE(shown(w->summaryGrid, QStringLiteral("bqfkje")), (QStringList{"80.00", "0.00"}));
        QCOMPARE(shown(w->summaryGrid, QStringLiteral("bqjyje")), (QStringList{"270.00", "30.00"}));
        w->summaryExportButton->click();
        w->linesExportButton->click();

        // A spreadsheet program opens all three with the totals in place.
        const QJsonObject files = readBack(out.path());
        QCOMPARE(files.size(), 3);
        const QStringList total = sheetRow(files, QStringLiteral("单个对账.xls"), QStringLiteral("总计"));
        // On failure, the whole row is printed joined by "|". The check also ensures that mid(5,
        // 3) has three cells to compare.
        QVERIFY2(total.size() >= 8, qPrintable(total.join(QLatin1Char('|'))));
        // The spreadsheet reads back plain 350, 80 and 270, where the grid shows 350.00.
        QCOMPARE(total.mid(5, 3), (QStringList{"350", "80", "270"}));
        // Cell 8 of the second partner's summary row reads back as its balance, 30.
        QCOMPARE(sheetRow(files, QStringLiteral("对账汇总.xls"), QStringLiteral("G240101010002")).value(8), QStringLiteral("30"));
        QCOMPARE(sheetRow(files, QStringLiteral("对账明细.xls"), QStringLiteral("总计")).mid(5, 3),
                 (QStringList{"350", "80", "270"}));
    }
};

// Creates the application object and runs each private slot as a test.
QTEST_MAIN(TestStatementWindow)
#include "tst_statementwindow.moc"
