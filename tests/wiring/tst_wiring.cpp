/*
 * Checks that the main window's wiring reaches the business windows. A sign-in must clear an order
 * line stored under a number held in h_ddbhyl. An operator with every grant must open each window
 * from its menu item and from its navigation button, with the expected object name, caption and
 * maximised state. The same test then checks the menu bar's shape against the tables below, the
 * help item and the exit item. Each test runs once per backend row, and the fake UI answers the
 * login dialog and records any text shown, which must stay empty.
 */
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "data/grants.h"
#include "shell/login.h"
#include "shell/mainwindow.h"
#include "data/operators.h"
#include "wiring/programmenu.h"
#include "data/settings.h"
#include "testdb.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

namespace {

// Written from the windows' own names, not read from the menu table: a name
// misspelt in the table or in a window leaves a row here unmatched.
struct Expected {
    // The menu item's object name, as w.item() looks it up.
    const char* item;
    const char* caption;       // the menu item's
    const char* window;        // the object name of the window it opens
    const char* windowCaption;
    bool ownSize = false;      // not maximised
};
// Triggered in this order by the test; N28 and N29 open the same window class, TFormywjddcx, and
// only their window captions tell them apart.
const Expected kItems[] = {
    {"N2", "收入项目管理", "TFormsrxmgl", "收入项目名称管理"},
    {"N6", "支出项目管理", "TFormzcmcgl", "支出项目名称管理"},
    {"N12", "员工信息管理", "TFormyggl", "员工信息管理"},
    {"N17", "合作公司管理", "TFormhzgsgl", "合作公司资料管理"},
    {"N18", "订单类别设置", "TFormddlbgl", "订单类别管理"},
    {"N21", "结算方式设置", "TFormjsfsgl", "结算方式管理"},
    {"N23", "收款项目名称设置", "TFormskxmgl", "收款项目管理"},
    {"N32", "服务时间提前天数设置", "TFormtqts", "服务时间提前天数设置"},
    {"N24", "订单管理", "TFormddgl", "订单管理"},
    {"N25", "订单支出管理", "TFormddglto2", "订单支出管理"},
    {"N26", "财务付款管理(付款给合作公司)", "TFormcwszgl_fk", "财务付款管理"},
    {"N35", "合作公司应付款对账", "TFormcwskgl_fk", "财务应付款账期对账管理(和合作公司对账管理)"},
    {"N27", "日常其他支出", "TFormrczcgl", "日常其它收支管理"},
    {"N40", "员工工资管理", "TFormyggzgl", "员工工资管理"},
    {"N28", "已完结婚庆订单查询", "TFormywjddcx", "订单已完结查询"},
    {"N29", "未完结订单查询", "TFormywjddcx", "订单未完结查询"},
    {"N36", "工作餐统计", "TFormgzctj", "工作餐统计"},
    {"N37", "收款明细查询", "TFormskmxtj", "收款明细统计"},
    {"N39", "订单利润查询", "TFormddllcx", "订单利润查询"},
    {"s_xzczy", "编辑操作员", "userfm", "用户管理"},
    {"s_czysqgl", "操作员授权管理", "yhsqglfm", "用户授权管理"},
    {"s_csh", "系统初始化", "Formxtcsh", "系统初始化"},
    {"N4", "在线帮助", "Formzxbz", "在线技术支持", true},
};

// Navigation buttons by object name, with the button's caption and the object name of the window
// it opens; the opened window's caption is not checked for these.
const struct {
    const char* button;
    const char* caption;
    const char* window;
} kNavigation[] = {
    {"spSkinButton13", "收入项目管理", "TFormsrxmgl"}, {"spSkinButton6", "支出项目管理", "TFormzcmcgl"},
    {"spSkinButton15", "合作公司管理", "TFormhzgsgl"}, {"spSkinButton2", "婚庆订单管理", "TFormddgl"},
    {"spSkinButton3", "订单支出管理", "TFormddglto2"}, {"spSkinButton14", "财务付款管理", "TFormcwszgl_fk"},
    {"spSkinButton1", "合作公司对账", "TFormcwskgl_fk"}, {"spSkinButton4", "工作餐统计", "TFormgzctj"},
};

// The items that open no window: help, the separator, exit.
const QSet<QString> kNoWindow = {QStringLiteral("N9"), QStringLiteral("N1"), QStringLiteral("n22")};

// The menu bar: each top-level menu, its caption and its items in order.
const struct {
    // Compared index by index against the menu bar and each menu's items as an ordered list, so
    // the rows named in kNoWindow must appear here too, in place.
    const char* menu;
    const char* caption;
    QStringList items;
} kMenus[] = {
    {"m_jcsjgl", "基础数据管理", {"N2", "N6", "N12", "N17", "N18", "N21", "N23", "N32"}},
    {"m_rccl", "日常业务管理", {"N24", "N25"}},
    {"N11", "财务管理", {"N26", "N35", "N27", "N40"}},
    {"m_sjtj", "数据查询管理", {"N28", "N29", "N36", "N37", "N39"}},
    {"m_czygl", "操作员管理", {"s_xzczy", "s_czysqgl"}},
    {"m_xtwh", "系统维护", {"s_csh"}},
    {"About", "在线帮助", {"N9", "N4", "N1", "n22"}},
};

} // namespace

class TestWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A sign-in clears the lines a program that is gone left under a number
    // its editor never stored.
    void signInClearsAbandonedLines_data() { addBackendRows(); }
    // The h_ddbhyl row ties number H240507010001 to gzz 'velnaro/gone/1', and the h_ddsrmxb row is
    // a line under that number; after signIn the line table must be empty.
    void signInClearsAbandonedLines()
    {
        OPEN_TEST_APP(app);
        app.connect();
        const QSqlDatabase db = app.data().business();
        execSql(db, QStringLiteral("insert into h_ddbhyl(djh, czy, gzz) values('H240507010001', '01', 'velnaro/gone/1')"));
        execSql(db, QStringLiteral("insert into h_ddsrmxb(djh, je) values('H240507010001', 1)"));
        installSignInWork(app.data());
        // Connects again after installSignInWork, as a login would with the work in place.
        app.connect();
        app.data().signIn(QStringLiteral("admin"));
        QCOMPARE(scalar(app.data().business(), QStringLiteral("select count(*) from h_ddsrmxb")).toInt(), 0);
        // Clears the after-sign-in hook so it does not carry past this test's data module.
        app.data().setAfterSignIn({});
    }

    // An operator holding every grant reaches each business window from its
    // menu item and from its navigation button.
    void everyItemAndButtonOpensItsWindow_data() { addBackendRows(); }
    void everyItemAndButtonOpensItsWindow()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        // Program values such as LoginOk and OperatorCode are read after the window starts, so
        // they are reset first so that a value from an earlier row cannot pass the check.
        resetProgramValues();
        const QSqlDatabase db = app.data().business();
        // Operator li, password 123, with every grant, so each menu item is expected to be
        // enabled.
        Operators::store(db, QStringLiteral("admin"), {QStringLiteral("li"), QStringLiteral("李"), QStringLiteral("02"), {}, 1}, {},
                         QStringLiteral("123"));
        Grants::grantAll(db, QStringLiteral("li"));
        // Each modal dialog is treated as the login: the fake fills in li's code and password,
        // clicks the attempt button and returns the dialog's result.
        fake.onModal = [](QDialog* d) {
            auto* login = static_cast<TFormLogin*>(d);
            login->codeEdit->setText(QStringLiteral("li"));
            login->passwordEdit->setText(QStringLiteral("123"));
            login->attemptButton->click();
            return login->result();
        };
        TFormMain w(app.settings(), app.data(), programMenu());
        w.show();
        // QTRY keeps running the event loop until the login has been recorded, for up to 5000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(programValues().LoginOk, 5000);
        QCOMPARE(programValues().OperatorCode, QStringLiteral("li"));
        // Cleared so that any later modal dialog is not answered as a login.
        fake.onModal = {};

        for (const Expected& e : kItems) {
            const QString item = QString::fromLatin1(e.item);
            QAction* a = w.item(item);
            QVERIFY2(a, qPrintable(QStringLiteral("no menu item ") + item));
            QCOMPARE(a->text(), QString::fromUtf8(e.caption));
            QVERIFY2(a->isEnabled(), qPrintable(item + QStringLiteral(" is disabled")));
            // The window must already be current right after trigger(), with no wait in the event
            // loop.
            a->trigger();
            QWidget* child = w.currentChild();
            QVERIFY2(child, qPrintable(item + QStringLiteral(" opened no window")));
            QCOMPARE(child->objectName(), QString::fromLatin1(e.window));
            QCOMPARE(child->windowTitle(), QString::fromUtf8(e.windowCaption));
            auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget());
            QVERIFY(frame);
            // Every row but N4, the help window with ownSize, must open maximised.
            QCOMPARE(frame->isMaximized(), !e.ownSize);
        }

        for (const auto& n : kNavigation) {
            const QString name = QString::fromLatin1(n.button);
            QToolButton* b = w.navButton(name);
            QVERIFY2(b, qPrintable(QStringLiteral("no navigation button ") + name));
            QCOMPARE(b->text(), QString::fromUtf8(n.caption));
            // Closing the children first means the next currentChild() is the window this button
            // opened and not one left over from the menu loop; closing can finish later, hence the
            // retrying wait.
            w.CloseChildForms();
            QTRY_VERIFY(!w.currentChild());
            b->click();
            QWidget* child = w.currentChild();
            QVERIFY2(child, qPrintable(name + QStringLiteral(" opened no window")));
            QCOMPARE(child->objectName(), QString::fromLatin1(n.window));
        }
        QCOMPARE(fake.texts(), QStringList());

        // And the menu holds no item besides these and the ones that open no window.
        QSet<QString> expected;
        for (const Expected& e : kItems)
            expected.insert(QString::fromLatin1(e.item));
        QStringList unknown;
        // Items that are neither in kItems nor in kNoWindow are all collected so that one failure
        // names every one of them.
        for (QAction* top : w.menuBar()->actions())
            for (QAction* a : top->menu()->actions())
                if (!expected.contains(a->objectName()) && !kNoWindow.contains(a->objectName()))
                    unknown << a->objectName();
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("items nobody expects: ") + unknown.join(QLatin1Char(' '))));

        // The menus themselves, each with its items in order.
        const QList<QAction*> tops = w.menuBar()->actions();
        QCOMPARE(tops.size(), qsizetype(std::size(kMenus)));
        for (qsizetype i = 0; i < tops.size(); ++i) {
            QCOMPARE(tops[i]->objectName(), QString::fromLatin1(kMenus[i].menu));
            QCOMPARE(tops[i]->text(), QString::fromUtf8(kMenus[i].caption));
            QStringList items;
            for (QAction* a : tops[i]->menu()->actions())
                items << a->objectName();
            QCOMPARE(items, kMenus[i].items);
        }

        // Help opens the help document in the program's folder; F1 is its shortcut.
        QAction* help = w.item(QStringLiteral("N9"));
        QVERIFY(help);
        QCOMPARE(help->text(), QStringLiteral("软件操作帮助"));
        QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
        const QString helpFile = QDir(app.settings().programDir()).filePath(TFormMain::helpFileName());
        QFile shipped(helpFile);
        // If the program folder has no help document, a minimal one is written so the trigger has
        // an existing file to open.
        QVERIFY(shipped.exists() || (shipped.open(QIODevice::WriteOnly) && shipped.write("<html></html>") > 0));
        shipped.close();
        // Cleared so that only the help trigger's request is compared with fake.opened.
        fake.clear();
        help->trigger();
        QCOMPARE(fake.opened, QStringList{helpFile});
        QVERIFY(w.item(QStringLiteral("N1"))->isSeparator());

        // Exit closes the main window and its windows without a question.
        QAction* quit = w.item(QStringLiteral("n22"));
        QVERIFY(quit);
        QCOMPARE(quit->text(), QStringLiteral("退出"));
        QVERIFY(quit->isEnabled());
        // Opens the order window N24 first so that exit is seen closing a child; the QPointer
        // becomes null if the child is deleted, and the check below accepts that too.
        w.item(QStringLiteral("N24"))->trigger();
        QPointer<QWidget> child = w.currentChild();
        QVERIFY(child);
        quit->trigger();
        QVERIFY(!w.isVisible());
        // The main window hides at once, while the child may close later, hence QTRY.
        QTRY_VERIFY(!child || !child->isVisible());
        QCOMPARE(fake.texts(), QStringList());
    }
};

QTEST_MAIN(TestWiring)
#include "tst_wiring.moc"
