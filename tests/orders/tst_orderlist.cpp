/*
 * Tests the order list window (TFormOrderList) in its order, order-expense and due-list uses
 * against a test database whose clock is fixed at 09:00 on kToday. Each test builds a Fixture,
 * seeds orders through addOrder, and opens a window from orderListConfig. It then drives the
 * window with keys, clicks, buttons and popup actions, and compares grid columns, footers and the
 * line grids with the expected values. StubEditors stands in for the order editors: it records
 * each open request and can change data while the editor is "open". The Fixture resets program
 * values, because the window reads and writes globals such as CurrentOrderNo and ReminderFlag.
 */
#include "testclock.h"
#include "moneyliteral.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "platform/listgrid.h"
#include "orders/data/orderdb.h"
#include "data/orderfixture.h"
#include "orders/orderlist.h"
#include "data/settings.h"
#include "testdb.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The windows' default date filter runs 30 days back from this day, so the tests expect the range
// 2024-04-07 to 2024-05-07.
const QDate kToday(2024, 5, 7);

// An order with one line of each kind, named after it so a grid shows whose lines it holds.
void addOrder(const QSqlDatabase& db, const QString& documentNo, const QDate& drq, const QString& state = orderOpenState(),
              const QDate& fwdrq = kToday.addDays(30))
{
    // The order is inserted first. Only a state other than the open state is then written by SQL
    // into ddzt.
    const OrderHeader h = testOrder(documentNo, drq, fwdrq);
    insertOrderHeader(db, h);
    if (state != orderOpenState())
        execSql(db, QStringLiteral("update h_ddhzb set ddzt=:s where djh=:d"), {{":s", state}, {":d", documentNo}});
    // Each line name carries its kind and the order number, so linesOf can predict exactly what
    // every line grid shows.
    writeIncomeLine(db, LineWrite::New, h, {0, QStringLiteral("income-") + documentNo, 1_money, 100_money, 100_money, {}});
    // The receipt is dated at midnight of the registration day and is worth 50.
    writeReceiptLine(db, LineWrite::New, h, {0, drq.startOfDay(), QStringLiteral("receipt-") + documentNo, 50_money, {}, {}});
    writeExpenseLine(db, LineWrite::New, h, {0, {}, {}, QStringLiteral("expense-") + documentNo, 1_money, 30_money, 30_money, {}, {}});
}

// Reads one field of every row the grid currently holds, as text, in grid order. Callers that need
// the whole list call loadAll first.
QStringList column(const ListGrid* g, const QString& field)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->model().value(r, field).toString();
    return out;
}

// What each line grid of the window shows, by the first line's name.
QStringList linesShown(const TFormOrderList& w)
{
    // Gives one entry per line grid the window actually has, each entry holding that grid's names
    // joined by commas. A configuration without an expense grid yields two entries instead of
    // three.
    QStringList out;
    const struct {
        LineKind kind;
        const char* field;
    } grids[] = {{LineKind::Income, "srmc"}, {LineKind::Expense, "zcxmmc"}, {LineKind::Receipt, "xmmc"}};
    for (const auto& g : grids)
        if (const ListGrid* grid = w.lineGrid(g.kind))
            out << column(grid, QString::fromLatin1(g.field)).join(QLatin1Char(','));
    return out;
}

QStringList linesOf(const TFormOrderList& w, const QString& documentNo)
{
    // The expected value for linesShown when the given order is current. It holds one name per
    // grid, because addOrder writes one line of each kind, and it has an expense entry only when
    // the window has that grid.
    QStringList out{QStringLiteral("income-") + documentNo};
    if (w.lineGrid(LineKind::Expense))
        out << QStringLiteral("expense-") + documentNo;
    out << QStringLiteral("receipt-") + documentNo;
    return out;
}

// The defaulted equality lets QCOMPARE compare whole vectors of recorded calls.
struct EditorCall {
    OrderEditorKind kind;
    QString documentNo;
    bool operator==(const EditorCall&) const = default;
};

// A stand-in for the editors: records each call and runs what a test wants.
struct StubEditors {
    std::vector<EditorCall> calls;
    std::function<void(const EditorCall&)> action;
    OrderEditorOpener opener()
    {
        // The opener captures this, so the StubEditors must outlive every window given its opener.
        // The parent widget is ignored.
        return [this](OrderEditorKind kind, const QString& documentNo, QWidget*) {
            calls.push_back({kind, documentNo});
            // The action runs after the call is recorded, so it receives the call just made.
            if (action)
                action(calls.back());
        };
    }
};

struct Fixture {
    // The clock is set to kToday plus 9 × 3600 seconds, that is 09:00, and SQLite is the default
    // backend.
    explicit Fixture(TestDb::Backend backend = TestDb::Backend::Sqlite) : app(backend), clock(kToday.startOfDay().addSecs(9 * 3600))
    {
        // Clears global program values so that one test's flags and current order do not leak into
        // the next.
        resetProgramValues();
    }
    QSqlDatabase db() { return app.data().business(); }
    TestApp app;
    FakeUi fake;
    ScopedClock clock;
};

} // namespace

// Each private slot runs as one test. A slot ending in _data adds one row per backend for the slot
// of the same name.
class TestOrderList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The windows open on the orders registered in the last 30 days, every
    // state, with the lines of the first order; 订单支出管理 adds the state
    // column and the expense page.
    void showsRecentOrdersWithFirstOrdersLines()
    {
        Fixture f;
        f.app.connect();
        // H01 lies 31 days back, one day before the default start, so it is excluded. H02 lies
        // exactly on the start day and is included even though it is done, because the state box
        // shows "所有".
        addOrder(f.db(), QStringLiteral("H01"), kToday.addDays(-31));
        addOrder(f.db(), QStringLiteral("H02"), kToday.addDays(-30), orderDoneState());
        addOrder(f.db(), QStringLiteral("H03"), kToday);
        for (const OrderListKind kind : {OrderListKind::Orders, OrderListKind::OrderExpenses}) {
            TFormOrderList w(orderListConfig(kind));
            w.show();
            QCOMPARE(w.fromEdit->text(), QStringLiteral("2024-04-07"));
            QCOMPARE(w.toEdit->text(), QStringLiteral("2024-05-07"));
            QCOMPARE(w.stateBox->currentText(), QStringLiteral("所有"));
            QVERIFY(w.orderGrid()->loadAll());
            QCOMPARE(column(w.orderGrid(), QStringLiteral("djh")), (QStringList{"H02", "H03"}));
            // The first row is current on opening, so the lines must be H02's. QTRY retries
            // through the event loop in case the lines fill after show.
            QTRY_COMPARE(linesShown(w), linesOf(w, QStringLiteral("H02")));
            QCOMPARE(w.pages->currentIndex(), 0);
            const bool expenses = kind == OrderListKind::OrderExpenses;
            // The expense configuration adds a third page and puts 支出管理 on tab 1.
            QCOMPARE(w.pages->count(), expenses ? 3 : 2);
            QCOMPARE(w.pages->tabText(1), expenses ? QStringLiteral("支出管理") : QStringLiteral("收款明细"));
            QCOMPARE(w.orderGrid()->model().columns().first().field, expenses ? QStringLiteral("ddzt") : QStringLiteral("sgdh"));
            // The ddzje footer sums the two listed orders.
            QCOMPARE(w.orderGrid()->model().footerText(w.orderGrid()->model().columnOf(QStringLiteral("ddzje"))),
                     QStringLiteral("200"));
            // The date button stays hidden until the start field takes focus (see
            // startDateButton).
            QCOMPARE(w.fromButton->isVisible(), false);
        }
    }

    // 已收款金额 of 99999999999.9999 and 200.5 sum to 100000000200.4999: the
    // footer shows every digit, on both backends.
    void footersShowSixteenDigits_data() { addBackendRows(); }
    // 99999999999.9999 + 200.5 = 100000000200.4999 and 0.0001 + 100000000000 = 100000000000.0001.
    // Both sums need 16 significant digits, and each is compared as exact text.
    void footersShowSixteenDigits()
    {
        QFETCH(QString, backend);
        Fixture f(TestDb::backendFromName(backend));
        if (!f.app.ok()) {
            // A missing Postgres server skips the row unless Postgres is required; any other setup
            // problem fails the test.
            if (f.app.backend() == TestDb::Backend::Postgres && !TestDb::pgRequired())
                QSKIP(qPrintable(f.app.problem()));
            QFAIL(qPrintable(f.app.problem()));
        }
        f.app.connect();
        addOrder(f.db(), QStringLiteral("H01"), kToday);
        addOrder(f.db(), QStringLiteral("H02"), kToday);
        execSql(f.db(), QStringLiteral("update h_ddhzb set yskje = 99999999999.9999, srzje = 0.0001 where djh = 'H01'"));
        execSql(f.db(), QStringLiteral("update h_ddhzb set yskje = 200.5, srzje = 100000000000 where djh = 'H02'"));
        TFormOrderList w(orderListConfig(OrderListKind::Orders));
        w.show();
        QVERIFY(w.orderGrid()->loadAll());
        const ListGridModel& m = w.orderGrid()->model();
        QCOMPARE(m.footerText(m.columnOf(QStringLiteral("yskje"))), QStringLiteral("100000000200.4999"));
        QCOMPARE(m.footerText(m.columnOf(QStringLiteral("srzje"))), QStringLiteral("100000000000.0001"));
        const int row = m.find(QStringLiteral("djh"), QStringLiteral("H01"));
        // Checks that a single cell also keeps all its digits, not only the footer.
        QCOMPARE(m.text(row, m.columnOf(QStringLiteral("yskje"))), QStringLiteral("99999999999.9999"));
    }

    // The lines follow the current order whichever way it became current.
    void linesFollowTheCurrentOrder()
    {
        Fixture f;
        f.app.connect();
        for (const char* documentNo : {"H01", "H02", "H03"})
            addOrder(f.db(), QString::fromLatin1(documentNo), kToday);
        TFormOrderList w(orderListConfig(OrderListKind::OrderExpenses));
        w.show();
        QTableView* view = w.orderGrid()->view();
        view->setFocus();
        // Moving down from the first row makes H02 current.
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(w.linesOrder(), QStringLiteral("H02"));
        QCOMPARE(linesShown(w), linesOf(w, QStringLiteral("H02")));
        // Ctrl+End jumps to the last row, H03.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(linesShown(w), linesOf(w, QStringLiteral("H03")));
        const QRect first = view->visualRect(view->model()->index(0, 2));
        // Clicks the centre of row 0, column 2. Besides moving the lines to H01, this also sets
        // the global CurrentOrderNo.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(linesShown(w), linesOf(w, QStringLiteral("H01")));
        QCOMPARE(programValues().CurrentOrderNo, QStringLiteral("H01"));
        // A title sort that brings another order under the cursor.
        w.orderGrid()->titleClicked(w.orderGrid()->model().columnOf(QStringLiteral("sgdh")), false);
        // Two clicks on the same title re-sort the grid. Whatever order lands under the cursor,
        // the lines must be that order's, read back from the grid.
        w.orderGrid()->titleClicked(w.orderGrid()->model().columnOf(QStringLiteral("sgdh")), false);
        QCOMPARE(linesShown(w), linesOf(w, w.orderGrid()->currentValue(QStringLiteral("djh")).toString()));
    }

    // "修改" in 订单支出管理 stands on the modified order afterwards, by its
    // exact number: an order whose number merely begins with it, ignoring
    // case, sorts before it.
    void modifyRelocatesToTheExactOrder()
    {
        Fixture f;
        f.app.connect();
        // The list shows H10 before h1. A relocation that matched by case-insensitive prefix would
        // therefore land on H10 rather than h1.
        for (const char* documentNo : {"H10", "h1", "h2"})
            addOrder(f.db(), QString::fromLatin1(documentNo), kToday);
        StubEditors editors;
        editors.action = [&](const EditorCall& c) {
            // The editor changes the order's lines while it is open.
            execSql(f.db(), QStringLiteral("update h_ddsrmxb set srmc='changed' where djh=:d"), {{":d", c.documentNo}});
        };
        TFormOrderList w(orderListConfig(OrderListKind::OrderExpenses, editors.opener()));
        w.show();
        QCOMPARE(column(w.orderGrid(), QStringLiteral("djh")), (QStringList{"H10", "h1", "h2"}));
        w.orderGrid()->view()->setFocus();
        QTest::keyClick(w.orderGrid()->view(), Qt::Key_Down);
        w.modifyButton->click();
        QCOMPARE(editors.calls, (std::vector<EditorCall>{{OrderEditorKind::WithExpenses, QStringLiteral("h1")}}));
        QCOMPARE(w.orderGrid()->currentValue(QStringLiteral("djh")).toString(), QStringLiteral("h1"));
        // The first entry is the income grid, whose single line was renamed by the editor action.
        QCOMPARE(linesShown(w).first(), QStringLiteral("changed"));
        QCOMPARE(w.linesOrder(), QStringLiteral("h1"));

        // 订单管理 opens the modify-order editor and stands on the first order after it.
        TFormOrderList orders(orderListConfig(OrderListKind::Orders, editors.opener()));
        orders.show();
        // Row 2 is h2. After the modify-order editor returns, this configuration goes back to row
        // 0, which is H10.
        orders.orderGrid()->setCurrent(2);
        orders.modifyButton->click();
        QCOMPARE(editors.calls.back(), (EditorCall{OrderEditorKind::ModifyOrder, QStringLiteral("h2")}));
        QCOMPARE(orders.orderGrid()->currentRow(), 0);
        QTRY_COMPARE(linesShown(orders), linesOf(orders, QStringLiteral("H10")));
    }

    void modifyOnNoListAndNewOrder()
    {
        Fixture f;
        f.app.connect();
        StubEditors editors;
        editors.action = [&](const EditorCall& c) {
            if (c.kind == OrderEditorKind::NewOrder)
                addOrder(f.db(), QStringLiteral("H09"), kToday);
        };
        TFormOrderList expenses(orderListConfig(OrderListKind::OrderExpenses, editors.opener()));
        expenses.show();
        expenses.modifyButton->click();
        // With an empty list, the expense window asks the user to choose an order.
        QCOMPARE(f.fake.texts(), QStringList{QStringLiteral("请先选择一条订单记录！")});
        // A date that does not convert leaves no list: "修改" does nothing at all.
        expenses.fromEdit->setText(QStringLiteral("2024-02-30"));
        expenses.queryButton->click();
        QCOMPARE(f.fake.shown.back().kind, UiServices::Box::Stop);
        QVERIFY(f.fake.lastText().contains(QStringLiteral("2024-02-30")));
        f.fake.clear();
        expenses.modifyButton->click();
        QVERIFY(f.fake.shown.empty());
        QVERIFY(editors.calls.empty());

        TFormOrderList orders(orderListConfig(OrderListKind::Orders, editors.opener()));
        orders.show();
        // On an empty list, the order window's "修改" shows nothing, unlike the expense window.
        orders.modifyButton->click();
        QVERIFY(f.fake.shown.empty());
        QVERIFY(editors.calls.empty());
        orders.newButton->click();
        // A new order is opened with an empty document number. The stub's action inserts H09, and
        // the list must reload to show it.
        QCOMPARE(editors.calls, (std::vector<EditorCall>{{OrderEditorKind::NewOrder, QString()}}));
        QCOMPARE(column(orders.orderGrid(), QStringLiteral("djh")), QStringList{"H09"});
        QTRY_COMPARE(linesShown(orders), linesOf(orders, QStringLiteral("H09")));
    }

    // Opened from the reminder, 订单支出管理 shows the due orders whatever
    // the filter fields hold; "查询" returns to the filtered list.
    void dueListWhenOpenedFromTheReminder()
    {
        Fixture f;
        f.app.connect();
        // H01 is registered 90 days back, outside the filter, yet due yesterday and open. H03 is
        // due today but done, and H04 is due four days ahead.
        addOrder(f.db(), QStringLiteral("H01"), kToday.addDays(-90), orderOpenState(), kToday.addDays(-1));
        addOrder(f.db(), QStringLiteral("H02"), kToday, orderOpenState(), kToday.addDays(1));
        addOrder(f.db(), QStringLiteral("H03"), kToday, orderDoneState(), kToday);
        addOrder(f.db(), QStringLiteral("H04"), kToday, orderOpenState(), kToday.addDays(4));
        // Stores a value that is not a number, so the window must fall back and write back 3
        // (checked below).
        f.app.settings().setValue(QStringLiteral("ss_tqts"), QStringLiteral("x"));
        programValues().ReminderFlag = true;
        TFormOrderList w(orderListConfig(OrderListKind::OrderExpenses));
        w.show();
        // The due list ignores the date filter: it holds H01 and H02 but neither the done H03 nor
        // H04.
        QCOMPARE(column(w.orderGrid(), QStringLiteral("djh")), (QStringList{"H01", "H02"}));
        QTRY_COMPARE(linesShown(w), linesOf(w, QStringLiteral("H01")));
        QCOMPARE(f.app.settings().value(QStringLiteral("ss_tqts")), QStringLiteral("3"));
        QCOMPARE(w.fromEdit->text(), QStringLiteral("2024-04-07"));
        w.queryButton->click();
        // "查询" applies the normal 30-day filter, which drops H01 and brings back H03 and H04.
        QCOMPARE(column(w.orderGrid(), QStringLiteral("djh")), (QStringList{"H02", "H03", "H04"}));
        // The order list has no due list.
        TFormOrderList orders(orderListConfig(OrderListKind::Orders));
        orders.show();
        // ReminderFlag is still set here, yet the order window shows the filtered list.
        QCOMPARE(column(orders.orderGrid(), QStringLiteral("djh")), (QStringList{"H02", "H03", "H04"}));
    }

    // Each popup item exports the lines it names; none without lines.
    void exportsOfTheGrids()
    {
        Fixture f;
        f.app.connect();
        addOrder(f.db(), QStringLiteral("H01"), kToday);
        QTemporaryDir dir;
        TFormOrderList w(orderListConfig(OrderListKind::OrderExpenses));
        w.show();
        const struct {
            const char* item;
            const char* holds;
        } cases[] = {{"BitBtn5", "H01"}, {"N1", "income-H01"}, {"N2", "receipt-H01"}, {"N3", "expense-H01"}};
        for (const auto& c : cases) {
            const QString path = dir.filePath(QString::fromLatin1(c.item));
            // The fake save dialog returns this name without an extension and the CSV filter, so
            // the file is expected at the name plus ".csv".
            f.fake.files = {path};
            f.fake.filters = {QStringLiteral("Comma separated values (*.csv)")};
            if (auto* item = w.findChild<QAction*>(QString::fromLatin1(c.item)))
                item->trigger();
            else
                w.findChild<QPushButton*>(QString::fromLatin1(c.item))->click();
            QFile file(path + QStringLiteral(".csv"));
            QVERIFY2(file.open(QIODevice::ReadOnly), c.item);
            QVERIFY2(file.readAll().contains(c.holds), c.item);
        }
        // One success message per export, matched exactly, including the two trailing spaces.
        QCOMPARE(f.fake.texts().count(QStringLiteral("导出成功  ")), 4);
        // An empty list exports nothing and says nothing.
        f.fake.clear();
        // No order's customer matches, so the query leaves the list and its line grids empty.
        w.customerEdit->setText(QStringLiteral("nobody"));
        w.queryButton->click();
        f.fake.files = {dir.filePath(QStringLiteral("none"))};
        w.exportButton->click();
        w.findChild<QAction*>(QStringLiteral("N1"))->trigger();
        QVERIFY2(f.fake.shown.empty(), qPrintable(f.fake.texts().join(QLatin1Char('|'))));
        // The queued file list still holds its one entry, and no message was shown by either
        // export.
        QCOMPARE(f.fake.files.size(), size_t(1));
        QVERIFY(w.findChild<QAction*>(QStringLiteral("N3")));
        TFormOrderList orders(orderListConfig(OrderListKind::Orders));
        // Only the expense configuration has the expense-line export.
        QVERIFY(!orders.findChild<QAction*>(QStringLiteral("N3")));
    }

    // Picking the start date writes it and moves on to the end date; the
    // picker opens on the date the field holds.
    void startDateButton()
    {
        Fixture f;
        f.app.connect();
        TFormOrderList w(orderListConfig(OrderListKind::Orders));
        w.show();
        w.activateWindow();
        w.fromEdit->setFocus();
        // The date button appears only while the start field has focus, and focus changes pass
        // through the event loop.
        QTRY_VERIFY(w.fromButton->isVisible());
        w.fromEdit->setText(QStringLiteral("2024-04-20"));
        // Accepts the picker. It opens on the field's own date, 2024-04-20, so accepting leaves
        // that text unchanged.
        f.fake.onModal = [](QDialog*) { return 1; };
        w.fromButton->click();
        QCOMPARE(w.fromEdit->text(), QStringLiteral("2024-04-20"));
        QVERIFY(!w.fromButton->isVisible());
        // After a pick, focus moves on to the end date field.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.toEdit));
    }
};

QTEST_MAIN(TestOrderList)
#include "tst_orderlist.moc"
