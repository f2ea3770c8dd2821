#include "testclock.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "shell/mainwindow.h"
#include "wiring/programmenu.h"
#include "data/settings.h"
#include "shell/login.h"
#include "testdb.h"
#include "data/operators.h"
#include "data/workstations.h"
#include "shell/guarded.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {
// Answers the login dialog with the given passwords, one attempt each.
std::function<int(QDialog*)> typeLogin(QStringList passwords, const QString& code = QStringLiteral("admin"))
{
    return [passwords, code](QDialog* d) {
        auto* login = static_cast<TFormLogin*>(d);
        for (const QString& pw : passwords) {
            login->codeEdit->setText(code);
            login->passwordEdit->setText(pw);
            login->attemptButton->click();
            if (!login->isVisible() || login->result() != 0)
                break;
        }
        return login->result();
    };
}

QWidget* plainWindow(const QString& name, int* created)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    ++*created;
    return w;
}
}

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loginThenOpeningProtocol()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        ScopedClock clock(QDateTime(QDate(2024, 5, 7), QTime(9, 0)));
        fake.onModal = typeLogin({QStringLiteral("1")});
        int orders = 0, meals = 0;
        MenuTable menu = programMenu();
        menu.item(QStringLiteral("N24"))->window = [&] { return plainWindow(QStringLiteral("orders"), &orders); };
        menu.item(QStringLiteral("N36"))->window = [&] { return plainWindow(QStringLiteral("meals"), &meals); };
        menu.item(QStringLiteral("N2"))->window = {};
        TFormMain w(app.settings(), app.data(), std::move(menu));
        int reminders = 0;
        w.setReminder([&] { ++reminders; });
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(programValues().LoginOk, 5000);

        QCOMPARE(w.statusText(0), QStringLiteral("当前操作员："));
        QCOMPARE(w.statusText(1), QStringLiteral("admin"));
        QCOMPARE(w.statusText(3), QStringLiteral("2024-05-07"));
        QVERIFY(w.item(QStringLiteral("N24"))->isEnabled());
        QVERIFY(w.item(QStringLiteral("N36"))->isEnabled());
        QVERIFY(!w.item(QStringLiteral("N2"))->isEnabled()); // granted, but not built
        QVERIFY(w.item(QStringLiteral("N9"))->isEnabled());
        QVERIFY(w.item(QStringLiteral("n22"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(reminders, 1, 5000);

        // A second choice closes the first window; the same choice again makes a fresh one.
        w.item(QStringLiteral("N24"))->trigger();
        QCOMPARE(orders, 1);
        QPointer<QWidget> first = w.currentChild();
        QCOMPARE(first->objectName(), QStringLiteral("orders"));
        w.item(QStringLiteral("N36"))->trigger();
        QTRY_VERIFY(!first);
        QCOMPARE(w.currentChild()->objectName(), QStringLiteral("meals"));
        w.navButton(QStringLiteral("spSkinButton2"))->click();
        QCOMPARE(orders, 2);
        QCOMPARE(w.currentChild()->objectName(), QStringLiteral("orders"));
        QTRY_COMPARE(w.mdi()->subWindowList().size(), 1);

        // A navigation button whose item is not enabled.
        fake.clear();
        w.navButton(QStringLiteral("spSkinButton13"))->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("您没有此操作权限")});
        QCOMPARE(w.currentChild()->objectName(), QStringLiteral("orders"));

        // Help opens the document beside the program; when it is missing or
        // nothing can open it, the user is told where it is.
        const QString help = app.dir() + QStringLiteral("/velnaro-help.html");
        fake.clear();
        w.item(QStringLiteral("N9"))->trigger();
        QVERIFY(fake.opened.isEmpty());
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("找不到帮助文件，它应在：\n") + help});
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        fake.clear();
        w.item(QStringLiteral("N9"))->trigger();
        QCOMPARE(fake.opened, QStringList{help});
        QVERIFY(fake.shown.empty());
        fake.openFails = true;
        w.item(QStringLiteral("N9"))->trigger();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("无法打开帮助文件，请在文件管理器中打开：\n") + help});
        QCOMPARE(fake.shown.back().kind, UiServices::Box::Hint);
    }

    // A maximised child shows its caption in the main window's title only
    // while it is the window open; a window with its own caption bar does not.
    void childCaptionInMainTitle()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        fake.onModal = typeLogin({QStringLiteral("1")});
        const auto titled = [](const QString& caption) {
            return [caption]() -> QWidget* {
                auto* child = new QWidget;
                child->setWindowTitle(caption);
                return child;
            };
        };
        MenuTable menu = programMenu();
        menu.item(QStringLiteral("N24"))->window = titled(QStringLiteral("婚庆订单管理"));
        menu.item(QStringLiteral("N36"))->window = titled(QStringLiteral("工作餐统计"));
        menu.item(QStringLiteral("N28"))->window = titled(QStringLiteral("订单查询"));
        menu.item(QStringLiteral("N4"))->window = titled(QStringLiteral("服务时间提前天数设置")); // shown in its own size
        TFormMain w(app.settings(), app.data(), std::move(menu));
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(programValues().LoginOk, 5000);
        const QString main = w.windowTitle();
        QCOMPARE(main, TFormMain::title() + QStringLiteral("  —  技术支持：Velnaro 软件服务部"));

        w.openItem(QStringLiteral("N24"));
        QCOMPARE(w.windowTitle(), main + QStringLiteral(" - [婚庆订单管理]"));
        w.openItem(QStringLiteral("N36"));
        QCOMPARE(w.windowTitle(), main + QStringLiteral(" - [工作餐统计]"));
        w.currentChild()->setWindowTitle(QStringLiteral("工作餐"));
        QCOMPARE(w.windowTitle(), main + QStringLiteral(" - [工作餐]"));
        w.openItem(QStringLiteral("N28"));   // the order query takes its caption after it is made
        QCOMPARE(w.windowTitle(), main + QStringLiteral(" - [订单已完结查询]"));

        closeChildWindow(w.currentChild());
        QTRY_VERIFY(!w.currentChild());
        QCOMPARE(w.windowTitle(), main);

        w.openItem(QStringLiteral("N24"));
        w.openItem(QStringLiteral("N4"));    // its own caption bar shows its caption
        QVERIFY(w.currentChild());
        QCOMPARE(w.windowTitle(), main);
        w.CloseChildForms();
        QCOMPARE(w.windowTitle(), main);
        w.openItem(QStringLiteral("N24")); // and the main window goes with a window open
    }

    // A write waiting for another workstation: the status bar says so and
    // the cursor waits until the write is through.
    void busyWaitShown()
    {
        TestApp app(TestDb::Backend::Sqlite);
        TFormMain w(app.settings(), app.data(), programMenu());
        Db::setBusyWait({0, 60000});
        int tries = 0;
        QString shown;
        bool waitCursor = false;
        Db::retryWhileBusy([&] {
            if (tries++ == 0)
                throw DbError(QStringLiteral("locked"), DbError::Cause::Busy);
            shown = w.statusBar()->currentMessage();
            waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        Db::setBusyWait({});
        QCOMPARE(shown, QStringLiteral("数据库正忙，正在等待其他工作站…"));
        QVERIFY(waitCursor);
        QCOMPARE(w.statusBar()->currentMessage(), QString());
        QVERIFY(!QApplication::overrideCursor());
    }

    void threeFailuresEndTheRun()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        fake.onModal = typeLogin({QStringLiteral("7"), QStringLiteral("x"), QStringLiteral("8"), QStringLiteral("9")});
        TFormMain w(app.settings(), app.data(), programMenu());
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        QVERIFY(!programValues().LoginOk);
        QCOMPARE(fake.texts().count(QStringLiteral("口令错误!,请核对后重新输入！")), 3);
        QCOMPARE(fake.texts().count(QStringLiteral("密码必须为数字值！")), 1);
        // Nobody signed in: the status bar names no operator and no date,
        // also when an earlier run in this process signed one in.
        QCOMPARE(w.statusText(0), QStringLiteral("当前操作员："));
        QCOMPARE(w.statusText(1), QString());
        QCOMPARE(w.statusText(3), QString());
    }

    // The operator deleted at another workstation is signed out to the
    // login: behind it the status bar names nobody, and the program no
    // longer counts as signed in for system initialisation.
    void deletedOperatorSignsOutToTheLogin_data() { addBackendRows(); }
    void deletedOperatorSignsOutToTheLogin()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        ScopedClock clock(QDateTime(QDate(2024, 5, 7), QTime(9, 0)));
        const OtherWorkstation elsewhere(app, QStringLiteral("elsewhere"));
        TFormMain* main = nullptr;
        int logins = 0;
        QString namedBehind = QStringLiteral("-"), dateBehind = QStringLiteral("-");
        qsizetype countedBehind = -1;
        fake.onModal = [&](QDialog* d) {
            if (++logins == 1)
                return typeLogin({QStringLiteral("1")})(d);
            namedBehind = main->statusText(1);
            dateBehind = main->statusText(3);
            countedBehind = Workstations::others(elsewhere.db).size();
            return int(QDialog::Rejected);
        };
        TFormMain w(app.settings(), app.data(), programMenu());
        main = &w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(programValues().LoginOk, 5000);
        QCOMPARE(w.statusText(1), QStringLiteral("admin"));
        QCOMPARE(Workstations::others(elsewhere.db).size(), 1);

        QVERIFY(!guarded([] { throw Operators::DeletedError(); }));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        QCOMPARE(logins, 2);
        QCOMPARE(namedBehind, QString());
        QCOMPARE(dateBehind, QString());
        QCOMPARE(countedBehind, 0);
        // Nobody's writes are checked any more.
        execSql(app.data().local(), QStringLiteral("delete from x_cwmxb"));
    }

    void missingLocalDatabaseEndsTheRun()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        QFile blocker(app.dir() + QStringLiteral("/dat"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        bool loginShown = false;
        fake.onModal = [&](QDialog*) { loginShown = true; return 0; };
        TFormMain w(app.settings(), app.data(), programMenu());
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("bddata error")});
        QTest::qWait(1200);
        QVERIFY(!loginShown);
    }

    // A misspelt db_driver ends the run at start: no local file, no login,
    // and the business connection refuses it too rather than use SQLite.
    void misspeltDriverOpensNoDatabase()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.settings().setValue(QStringLiteral("db_driver"), QStringLiteral("postgresql"));
        bool loginShown = false;
        fake.onModal = [&](QDialog*) { loginShown = true; return 0; };
        TFormMain w(app.settings(), app.data(), programMenu());
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown.front().kind, UiServices::Box::Error);
        QVERIFY(fake.shown.front().text.contains(QStringLiteral("“postgresql”")));
        QVERIFY(fake.shown.front().text.contains(QStringLiteral("sqlite 或 postgres")));
        QTest::qWait(1200);
        QVERIFY(!loginShown);
        QVERIFY(!QSqlDatabase::contains(QString::fromLatin1(Tdbhouse::kLocal)));

        QString why;
        QVERIFY(!app.data().connectBusiness(QStringLiteral("127.0.0.1"), &why));
        QVERIFY(why.contains(QStringLiteral("“postgresql”")));
        QVERIFY(!QDir(app.dir()).exists(QStringLiteral("dat")));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
