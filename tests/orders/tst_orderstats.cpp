/*
 * Tests the order statistics queries (staff meals, receipt detail and profit) directly against
 * each backend, then the read-only order query windows and the statistics windows opened from the
 * main menu. The query tests build the business schema, seed orders with exact registration and
 * receipt times through a local addOrder, and read result columns back. They also check that bad
 * or missing date text throws ConversionError carrying that text. The window tests use TestApp,
 * FakeUi and a clock at 09:00 on kToday. The menu test logs in as admin through the fake modal
 * hook and then drives each menu item as a user would.
 */
#include "testclock.h"
#include "moneyliteral.h"
#include "data/amount.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "platform/listgrid.h"
#include "shell/login.h"
#include "shell/mainwindow.h"
#include "wiring/programmenu.h"
#include "orders/data/orderdb.h"
#include "data/orderfixture.h"
#include "loginfixture.h"
#include "orders/orderlist.h"
#include "orders/data/orderqueries.h"
#include "orders/orderstats.h"
#include "data/schema.h"
#include "data/settings.h"
#include "testdb.h"
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDate kToday(2024, 5, 7);

// Passes true to columnOf. The profit test expects a SQL null to come back as the text "NULL" this
// way.
QStringList rows(const QSqlDatabase& db, const BoundSql& b, const QString& field)
{
    return columnOf(db, b, field, true);
}

// An order registered on drq with one income line of each name and one receipt taken at skrq.
void addOrder(const QSqlDatabase& db, const QString& documentNo, const QDateTime& drq, const QStringList& items,
              const QDateTime& skrq = {})
{
    OrderHeader h = testOrder(documentNo, drq.date(), kToday);
    // Overrides the registration with the full date-time, so the time-of-day edge cases below are
    // stored as given.
    h.registrationDate = drq;
    insertOrderHeader(db, h);
    for (const QString& item : items)
        writeIncomeLine(db, LineWrite::New, h, {0, item, 2_money, 15_money, 30_money, {}});
    if (skrq.isValid())
        writeReceiptLine(db, LineWrite::New, h, {0, skrq, documentNo, 100_money, {}, {}});
}

void expectConversionError(const std::function<void()>& f, const QString& text)
{
    try {
        f();
        QFAIL("no conversion error");
    } catch (const ConversionError& e) {
        // The error text is the offending input, which is empty for a missing date.
        QCOMPARE(e.text(), text);
    }
}

QString footer(const ListGrid* g, const char* field)
{
    return g->model().footerText(g->model().columnOf(QString::fromLatin1(field)));
}

} // namespace

class TestOrderStats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void staffMeals_data() { addBackendRows(); }
    void staffMeals()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        // 员工工作餐 holds 工作餐 as written and is listed. 工作午餐 and 司仪 do not, and are not.
        addOrder(db, QStringLiteral("H1"), QDateTime(QDate(2024, 5, 1), QTime(0, 0)), {"员工工作餐", "工作午餐", "司仪"});
        // A 15:00 registration on the end day is inside the range, so the end bound must cover the
        // whole day.
        addOrder(db, QStringLiteral("H2"), QDateTime(QDate(2024, 5, 7), QTime(15, 0)), {"工作餐"});   // timed, end day
        addOrder(db, QStringLiteral("H3"), QDateTime(QDate(2024, 5, 8), QTime(0, 0)), {"工作餐"});    // the day after
        addOrder(db, QStringLiteral("H4"), QDateTime(QDate(2024, 4, 30), QTime(23, 0)), {"工作餐"});  // the day before
        const BoundSql b = staffMealQuery(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-07"));
        QCOMPARE(columnOf(db, b, QStringLiteral("srmc")), (QStringList{"员工工作餐", "工作餐"}));
        QCOMPARE(columnOf(db, b, QStringLiteral("djh")), (QStringList{"H1", "H2"}));
        // Both dates are required.
        expectConversionError([] { staffMealQuery(QString(), QStringLiteral("2024-05-07")); }, QString());
        // Unparseable text such as "5/7" throws with exactly that text.
        expectConversionError([] { staffMealQuery(QStringLiteral("2024-05-01"), QStringLiteral("5/7")); },
                              QStringLiteral("5/7"));
    }

    // By receipt date, whatever the order's registration; a receipt typed
    // with a time of day on the end day is in.
    void receipts_data() { addBackendRows(); }
    void receipts()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        const QDateTime lastYear(QDate(2023, 5, 1), QTime(0, 0));
        // All four orders are registered a year earlier, so only the receipt time decides. 18:30
        // on the end day is in, the start day at midnight is in, and the next day and 23:59 of the
        // day before are out.
        addOrder(db, QStringLiteral("H1"), lastYear, {}, QDateTime(QDate(2024, 5, 7), QTime(18, 30)));
        addOrder(db, QStringLiteral("H2"), lastYear, {}, QDateTime(QDate(2024, 4, 7), QTime(0, 0)));
        addOrder(db, QStringLiteral("H3"), lastYear, {}, QDateTime(QDate(2024, 5, 8), QTime(0, 0)));
        addOrder(db, QStringLiteral("H4"), lastYear, {}, QDateTime(QDate(2024, 4, 6), QTime(23, 59)));
        const BoundSql b = receiptDetailQuery(QStringLiteral("2024-04-07"), QStringLiteral("2024-05-07"));
        QCOMPARE(columnOf(db, b, QStringLiteral("djh")), (QStringList{"H1", "H2"}));
        expectConversionError([] { receiptDetailQuery(QStringLiteral("2024-04-07"), QString()); }, QString());
    }

    // Profit is the order total less the expense total: empty where that is;
    // a new order's equals its total. Empty dates drop their bound.
    void profit_data() { addBackendRows(); }
    void profit()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        const QDateTime day(kToday, QTime(0, 0));
        addOrder(db, QStringLiteral("H1"), day, {});
        // Profit here is 5000 − 3200 = 1800.
        execSql(db, QStringLiteral("update h_ddhzb set ddzje=5000, zcje=3200, ddzt='完结' where djh='H1'"));
        // Inserted without lines; its profit is expected to equal its total, 8800.5.
        insertOrderHeader(db, testOrder(QStringLiteral("H2"), kToday, kToday, 8800.5));
        addOrder(db, QStringLiteral("H3"), day.addDays(-400), {});
        // With a null zcje, H3's profit comes out null.
        execSql(db, QStringLiteral("update h_ddhzb set zcje=NULL where djh='H3'"));
        QCOMPARE(rows(db, orderProfitQuery(QStringLiteral("2024-05-07"), QStringLiteral("2024-05-07")), QStringLiteral("lljez")),
                 (QStringList{"1800", "8800.5"}));
        // With both bounds empty, the date filter drops out and H3, 400 days back, appears as
        // well.
        QCOMPARE(rows(db, orderProfitQuery(QString(), QString()), QStringLiteral("lljez")),
                 (QStringList{"1800", "8800.5", "NULL"}));
        // With only an end bound, only H3 is early enough, and its zcje is null.
        QCOMPARE(rows(db, orderProfitQuery(QString(), QStringLiteral("2024-05-06")), QStringLiteral("zcje")),
                 QStringList{"NULL"});
        expectConversionError([] { orderProfitQuery(QStringLiteral("x"), QString()); }, QStringLiteral("x"));
    }

    // The order query of one state: its orders only, read-only, and the
    // popup on the expense page exports the income lines.
    void orderQueryOfOneState()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        ScopedClock clock(QDateTime(kToday, QTime(9, 0)));
        app.connect();
        const QSqlDatabase db = app.data().business();
        addOrder(db, QStringLiteral("H1"), QDateTime(kToday, QTime(0, 0)), {"lineOfH1"});
        addOrder(db, QStringLiteral("H2"), QDateTime(kToday, QTime(0, 0)), {"lineOfH2"});
        execSql(db, QStringLiteral("update h_ddhzb set ddzt='完结' where djh='H2'"));
        for (const auto& [state, documentNo] : {std::pair{QStringLiteral("未完结"), QStringLiteral("H1")},
                                         std::pair{QStringLiteral("完结"), QStringLiteral("H2")}}) {
            // The window reads the state filter when it is constructed. The reassignment just
            // after must not change what it lists.
            programValues().OrderStateFilter = state;
            TFormOrderList w(orderListConfig(OrderListKind::OrderQuery));
            programValues().OrderStateFilter = QStringLiteral("完结"); // later changes do not reach it
            w.show();
            QCOMPARE(w.objectName(), QStringLiteral("TFormywjddcx"));
            QCOMPARE(w.orderGrid()->rowCount(), 1);
            QCOMPARE(w.orderGrid()->currentValue(QStringLiteral("djh")).toString(), documentNo);
            // The query window is read-only, so these widgets are null pointers.
            QVERIFY(!w.newButton && !w.modifyButton && !w.stateBox);
            QCOMPARE(w.orderGrid()->model().columns().at(1).field, QStringLiteral("ddzt"));
            QCOMPARE(w.pages->count(), 3);
            QTRY_COMPARE(w.lineGrid(LineKind::Income)->model().value(0, QStringLiteral("srmc")).toString(),
                     QStringLiteral("lineOf") + documentNo);
            // One menu serves the income and the expense page.
            QList<QAction*> items = w.findChildren<QAction*>(QStringLiteral("N1"));
            QCOMPARE(items.size(), 1);
            // A single N1 action is attached to both the income and the expense grid views.
            QVERIFY(w.lineGrid(LineKind::Expense)->view()->actions().contains(items.first()));
            QVERIFY(!w.findChild<QAction*>(QStringLiteral("N3")));
            QTemporaryDir dir;
            fake.files = {dir.filePath(QStringLiteral("lines"))};
            fake.filters = {QStringLiteral("Comma separated values (*.csv)")};
            items.first()->trigger();
            QFile f(dir.filePath(QStringLiteral("lines.csv")));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The export holds the income line of the one listed order.
            QVERIFY(f.readAll().contains("lineOf" + documentNo.toLatin1()));
        }
    }

    // As a new user would: each window opens from its menu item, lists, sums
    // and exports.
    void eachWindowFromTheMenu()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        ScopedClock clock(QDateTime(kToday, QTime(9, 0)));
        resetProgramValues();
        app.connect();
        {
            const QSqlDatabase db = app.data().business();
            // H1 is open with two income lines of 30 each; H2, two days back, has one. Each has a
            // receipt of 100 today.
            addOrder(db, QStringLiteral("H1"), QDateTime(kToday, QTime(0, 0)), {"员工工作餐", "婚车"},
                     QDateTime(kToday, QTime(10, 0)));
            addOrder(db, QStringLiteral("H2"), QDateTime(kToday.addDays(-2), QTime(0, 0)), {"工作餐"},
                     QDateTime(kToday, QTime(11, 0)));
            // H2 becomes done with 40 of expenses, so the done query lists H2 and the open query
            // lists H1.
            execSql(db, QStringLiteral("update h_ddhzb set ddzt='完结', zcje=40 where djh='H2'"));
        }
        // The fake modal hook answers the login dialog as admin. It is cleared after login so that
        // later dialogs are not answered by it.
        fake.onModal = loginAsAdmin();
        TFormMain main(app.settings(), app.data(), programMenu());
        main.show();
        QTRY_VERIFY_WITH_TIMEOUT(programValues().LoginOk, 5000);
        fake.onModal = {};

        const struct {
            const char* item;
            const char* caption;
            int rows;
            const char* sumField;
            const char* sum;
            const char* exported;
        } cases[] = {
            {"N28", "订单已完结查询", 1, "ddzje", "100", "H2"},
            {"N29", "订单未完结查询", 1, "ddzje", "100", "H1"},
            {"N36", "工作餐统计", 2, "je", "60", "H2"},
            {"N37", "收款明细统计", 2, "je", "200", "H1"},
            {"N39", "订单利润查询", 2, "lljez", "160", "H2"},
        };
        QTemporaryDir dir;
        for (const auto& c : cases) {
            const QString item = QString::fromLatin1(c.item);
            QVERIFY2(main.item(item)->isEnabled(), c.item);
            main.item(item)->trigger();
            // The window the menu item just opened. Each is expected to have a dbgrid1 grid and a
            // BitBtn5 export button.
            QWidget* w = main.currentChild();
            QVERIFY2(w, c.item);
            QCOMPARE(w->windowTitle(), QString::fromUtf8(c.caption));
            auto* grid = w->findChild<ListGrid*>(QStringLiteral("dbgrid1"));
            QVERIFY2(grid->loadAll(), c.item);
            QCOMPARE(grid->rowCount(), c.rows);
            QCOMPARE(footer(grid, c.sumField), QString::fromLatin1(c.sum));
            const QString path = dir.filePath(item + QStringLiteral(".csv"));
            fake.files = {path};
            fake.filters = {QStringLiteral("Comma separated values (*.csv)")};
            w->findChild<QPushButton*>(QStringLiteral("BitBtn5"))->click();
            QFile f(path);
            QVERIFY2(f.open(QIODevice::ReadOnly), c.item);
            QVERIFY2(f.readAll().contains(c.exported), c.item);
        }
        // The staff meals show their date buttons, the profit window none.
        main.item(QStringLiteral("N39"))->trigger();
        // The profit window has no date button.
        QVERIFY(!main.currentChild()->findChild<QPushButton*>(QStringLiteral("BitBtn7")));
        // This navigation button opens the staff meal statistics window, which has both date
        // buttons.
        main.navButton(QStringLiteral("spSkinButton4"))->click();
        auto* meals = qobject_cast<TFormOrderStats*>(main.currentChild());
        QVERIFY(meals && meals->fromButton && meals->toButton);
        // An empty date stops the staff meals with the conversion error; the grid is left empty.
        fake.clear();
        meals->fromEdit->clear();
        // An empty start date stops the query with a single Stop box and leaves the grid empty.
        meals->queryButton->click();
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown.front().kind, UiServices::Box::Stop);
        QVERIFY(meals->grid()->isEmpty());
        // Closes the child windows while the main window and the test app still exist.
        main.CloseChildForms();
    }
};

QTEST_MAIN(TestOrderStats)
#include "tst_orderstats.moc"
