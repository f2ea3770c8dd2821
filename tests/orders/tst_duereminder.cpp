/*
 * Runs the program's main window end to end with the due reminder. Fixture opens a SQLite test
 * app, fixes the clock at 08:00 on kToday, resets the program's global values and answers the
 * login dialog as the admin. Program builds the main window from the program menu and hooks a
 * DueReminder into it; it can also wire the list entries to a test editor opener. Tests log in,
 * wait for the popup, check its text and place, click it and check which list opens with which
 * orders, for operators with and without the list's grant and while a transaction is open.
 */
#include "testclock.h"
#include "moneyliteral.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "data/grants.h"
#include "platform/listgrid.h"
#include "shell/login.h"
#include "shell/mainwindow.h"
#include "wiring/programmenu.h"
#include "platform/notificationpopup.h"
#include "orders/data/orderdb.h"
#include "data/orderfixture.h"
#include "loginfixture.h"
#include "orders/orderlist.h"
#include "shell/reminder.h"
#include "data/settings.h"
#include "data/passwords.h"
#include "testdb.h"
#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const QDate kToday(2024, 5, 7);

// Registered today with a total of 8800; only the service date decides whether it is due.
void addDueOrder(const QSqlDatabase& db, const QString& documentNo, const QDate& fwdrq)
{
    insertOrderHeader(db, testOrder(documentNo, kToday, fwdrq, 8800));
}

// The program's main window; opener, when given, stands in for the order editor.
MenuTable menuWithEditor(OrderEditorOpener opener)
{
    // The N24 and N25 entries are replaced only when an opener is given; both lists then call it
    // for their editor.
    MenuTable menu = programMenu();
    if (opener) {
        menu.item(QStringLiteral("N24"))->window = [opener] { return createOrderList(OrderListKind::Orders, opener); };
        menu.item(QStringLiteral("N25"))->window = [opener] { return createOrderList(OrderListKind::OrderExpenses, opener); };
    }
    return menu;
}

struct Program {
    explicit Program(TestApp& app, OrderEditorOpener opener = {}) : main(app.settings(), app.data(), menuWithEditor(opener))
    {
        // The reminder counts due orders through dueOrderCountForReminder; the main window runs it
        // through the hook set next.
        reminder = new DueReminder(main, dueOrderCountForReminder);
        main.setReminder([r = reminder] { r->run(); });
    }
    bool login()
    {
        main.show();
        // Showing the window starts the login, answered by the modal handler; the wait ends once
        // LoginOk is set, or fails after 5 seconds.
        return QTest::qWaitFor([] { return programValues().LoginOk; }, 5000);
    }
    // Null when the current child window is not an order list.
    TFormOrderList* list() const { return qobject_cast<TFormOrderList*>(main.currentChild()); }
    TFormMain main;
    DueReminder* reminder = nullptr;
};

QStringList orderNumbers(const ListGrid* g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->model().value(r, QStringLiteral("djh")).toString();
    return out;
}

void clickPopup(NotificationPopup* p)
{
    // Clicks at the horizontal centre, 10 pixels above the popup's lower edge.
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(p->width() / 2, p->height() - 10));
}

struct Fixture {
    // The clock stands at 08:00 on kToday.
    Fixture() : app(TestDb::Backend::Sqlite), clock(kToday.startOfDay().addSecs(8 * 3600))
    {
        // Clears LoginOk and the other program values, so a login from an earlier test does not
        // end the next wait at once.
        resetProgramValues();
        fake.onModal = loginAsAdmin();
    }
    TestApp app;
    FakeUi fake;
    ScopedClock clock;
};

} // namespace

class TestDueReminder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As a new user would: an order entered in the order list shows with its
    // lines; at the next login the order, due tomorrow, raises the reminder,
    // and a click opens the order-expense list on the due list.
    void startedAsANewUser()
    {
        Fixture f;
        f.app.connect();
        // Only a new order is written, straight to the database: a header due tomorrow with one
        // income line and one receipt line.
        const OrderEditorOpener editor = [&](OrderEditorKind kind, const QString&, QWidget*) {
            if (kind != OrderEditorKind::NewOrder)
                return;
            const OrderHeader h = testOrder(QStringLiteral("H2405070010001"), kToday, kToday.addDays(1), 8800);
            insertOrderHeader(dbhouse().business(), h);
            writeIncomeLine(dbhouse().business(), LineWrite::New, h, {0, QStringLiteral("司仪"), 1_money, 8800_money, 8800_money, {}});
            writeReceiptLine(dbhouse().business(), LineWrite::New, h, {0, kToday.startOfDay(), QStringLiteral("定金"), 2000_money, {}, {}});
        };
        {
            // Scoped, so the first window is destroyed before the second login.
            Program first(f.app, editor);
            QVERIFY(first.login());
            QVERIFY(first.main.item(QStringLiteral("N24"))->isEnabled());
            QVERIFY(first.main.item(QStringLiteral("N25"))->isEnabled());
            // The order is not yet entered, so after 2.5 seconds no popup has shown.
            QTest::qWait(2500);
            QVERIFY(!first.reminder->popup()); // nothing due yet
            first.main.item(QStringLiteral("N24"))->trigger();
            QVERIFY(first.list());
            // Calls the opener, which writes the order; the list then shows it with its lines.
            first.list()->newButton->click();
            QCOMPARE(orderNumbers(first.list()->orderGrid()), QStringList{"H2405070010001"});
            QTRY_COMPARE(first.list()->lineGrid(LineKind::Income)->model().value(0, QStringLiteral("srmc")).toString(),
                     QStringLiteral("司仪"));
            QTRY_COMPARE(first.list()->lineGrid(LineKind::Receipt)->model().value(0, QStringLiteral("xmmc")).toString(),
                     QStringLiteral("定金"));
            first.main.close();
        }
        addDueOrder(f.app.data().business(), QStringLiteral("H2405070010002"), kToday.addDays(20)); // not due
        // Without this, LoginOk from the first login would end the next wait at once.
        resetProgramValues();
        Program next(f.app);
        QVERIFY(next.login());
        QTRY_VERIFY_WITH_TIMEOUT(next.reminder->popup(), 5000);
        NotificationPopup* popup = next.reminder->popup();
        QCOMPARE(popup->title(), QStringLiteral("到期提示(婚庆订单)"));
        // One record: H2405070010001 is due tomorrow, while H2405070010002, due in 20 days, is
        // not.
        QCOMPARE(popup->text(), QStringLiteral("到期提示:有1条记录未处理请点击进入\r\n\r\n"));
        QCOMPARE(popup->size(), QSize(260, 150));
        // In the lower right corner of the main window.
        QVERIFY(qAbs(popup->frameGeometry().right() - next.main.frameGeometry().right()) <= 2);
        QVERIFY(qAbs(popup->frameGeometry().bottom() - next.main.frameGeometry().bottom()) <= 2);
        clickPopup(popup);
        QTRY_VERIFY(!next.reminder->popup());
        QVERIFY(next.list());
        // The popup opens the order-expense list under this object name, showing only the due
        // orders.
        QCOMPARE(next.list()->objectName(), QStringLiteral("TFormddglto2"));
        QCOMPARE(orderNumbers(next.list()->orderGrid()), QStringList{"H2405070010001"});
        QTRY_COMPARE(next.list()->linesOrder(), QStringLiteral("H2405070010001"));
        // From the menu it is the ordinary list again.
        next.main.item(QStringLiteral("N25"))->trigger();
        QCOMPARE(orderNumbers(next.list()->orderGrid()), (QStringList{"H2405070010001", "H2405070010002"}));
    }

    // Every operator is reminded, also one without the grant for the
    // order-expense list; the click opens that list only for an operator
    // granted it.
    void everyOperatorIsReminded()
    {
        Fixture f;
        f.app.connect();
        {
            // The login opens the connection anew: no handle of it is kept.
            const QSqlDatabase db = f.app.data().business();
            addDueOrder(db, QStringLiteral("H01"), kToday);
            addDueOrder(db, QStringLiteral("H02"), kToday.addDays(20)); // not due
            // A second operator li whose password 7 is stored hashed; the grant below covers N24
            // only.
            execSql(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx) values('li','李四',:pd,'07',1)"),
                    {{":pd", Passwords::hash(QStringLiteral("7"))}});
            Grants::addGrant(db, QStringLiteral("li"), {QStringLiteral("N24"), QStringLiteral("订单管理")});
        }
        // Logs in as li instead of admin.
        f.fake.onModal = [](QDialog* d) {
            auto* login = static_cast<TFormLogin*>(d);
            login->codeEdit->setText(QStringLiteral("li"));
            login->passwordEdit->setText(QStringLiteral("7"));
            login->attemptButton->click();
            return login->result();
        };
        Program p(f.app);
        QVERIFY(p.login());
        QCOMPARE(programValues().OperatorCode, QStringLiteral("li"));
        QVERIFY(!p.main.item(QStringLiteral("N25"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(p.reminder->popup(), 5000);
        QCOMPARE(p.reminder->popup()->text(), QStringLiteral("到期提示:有1条记录未处理请点击进入\r\n\r\n"));
        // Cleared so that only the click's message is checked.
        f.fake.clear();
        clickPopup(p.reminder->popup());
        // Without the N25 grant the click shows the refusal and opens nothing, and the popup stays
        // for a second click.
        QCOMPARE(f.fake.lastText(), QStringLiteral("您没有此操作权限"));
        QVERIFY(!p.list());

        // Granted meanwhile: the same popup opens the due list.
        Grants::addGrant(f.app.data().business(), QStringLiteral("li"), {QStringLiteral("N25"), QStringLiteral("订单管理")});
        f.fake.clear();
        clickPopup(p.reminder->popup());
        QTRY_VERIFY(!p.reminder->popup());
        QVERIFY(f.fake.shown.empty());
        QVERIFY(p.list());
        QCOMPARE(p.list()->objectName(), QStringLiteral("TFormddglto2"));
        QCOMPARE(orderNumbers(p.list()->orderGrid()), QStringList{"H01"});
        p.main.close();
    }

    // The reminder waits while a transaction is open (an import lets the
    // timers run while it repaints); a window opened from the menu closes
    // the popup.
    void waitsForOpenTransactionAndClosesWithTheWindows()
    {
        Fixture f;
        f.app.connect();
        // Three days overdue.
        addDueOrder(f.app.data().business(), QStringLiteral("H01"), kToday.addDays(-3));
        Program p(f.app);
        p.main.show();
        {
            Transaction tx(f.app.data().business());
            // Run while the transaction is open; for 700 ms no popup appears.
            p.reminder->run();
            QTest::qWait(700);
            QVERIFY(!p.reminder->popup());
        }
        // Once tx's scope ends the transaction, the popup shows without another run call.
        QTRY_VERIFY_WITH_TIMEOUT(p.reminder->popup(), 3000);
        // The QPointer becomes null when the popup is destroyed, which the wait below relies on.
        QPointer<NotificationPopup> popup = p.reminder->popup();
        QVERIFY(popup->isVisible());
        p.main.openItem(QStringLiteral("N24"));
        QTRY_VERIFY(!popup);
        // Closing the popup by opening a window also clears ReminderFlag.
        QVERIFY(!programValues().ReminderFlag);
        p.main.close();
    }
};

QTEST_MAIN(TestDueReminder)
#include "tst_duereminder.moc"
