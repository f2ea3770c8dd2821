#include "data/db.h"
#include "data/datamodule.h"
#include "fakeui.h"
#include "shell/mainwindow.h"
#include "wiring/programmenu.h"
#include "data/settings.h"
#include "shell/login.h"
#include "shell/menurights.h"
#include "data/passwords.h"
#include "testdb.h"
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QMenuBar>
#include <QTest>

namespace {
void addOperator(const QSqlDatabase& db, const QString& code, const QString& password, const QString& id)
{
    execSql(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx) values(:dm,:n,:pd,:id,1)"),
            {{":dm", code}, {":n", QStringLiteral("操作员") + code}, {":pd", Passwords::hash(password)}, {":id", id}});
}

// Every login record is refused, as by a full disk, a read-only database or
// a server user without the right to insert.
void refuseLoginRecords(const QSqlDatabase& db)
{
    if (Db::isPostgres(db)) {
        execSql(db, QStringLiteral("create function refuse_for_test() returns trigger language plpgsql "
                                   "as $$ begin raise exception 'no space left on device'; end $$"));
        execSql(db, QStringLiteral("create trigger refuse_records before insert on yhczrz for each statement "
                                   "execute function refuse_for_test()"));
    } else {
        execSql(db, QStringLiteral("create trigger refuse_records before insert on yhczrz "
                                   "begin select raise(abort, 'database or disk is full'); end"));
    }
}
}

class TestLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void attemptsAreCounted_data() { addBackendRows(); }
    void attemptsAreCounted()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        int tails = 0;
        QStringList rights;
        LoginFlow flow(app.settings(), app.data(), {[&](const QString& c) { rights << c; }, [&] { ++tails; }});
        const QString host = app.settings().value(QStringLiteral("server_name"));
        using R = LoginFlow::Result;

        QCOMPARE(flow.attempt(host, QStringLiteral("admin"), QString()), R::Incomplete);
        QCOMPARE(fake.lastText(), QStringLiteral("请输和用户名和密码"));
        QCOMPARE(flow.attempt(host, QStringLiteral("admin"), QStringLiteral("12a")), R::NotNumeric);
        QCOMPARE(fake.shown.back().caption, QStringLiteral("提示"));
        QCOMPARE(fake.lastText(), QStringLiteral("密码必须为数字值！"));
        QCOMPARE(flow.failures(), 0);
        QCOMPARE(tails, 0);

        QCOMPARE(flow.attempt(host, QStringLiteral("admin "), QStringLiteral("1")), R::UnknownCode);
        QCOMPARE(fake.lastText(), QStringLiteral("用户或密码输入不对！"));
        QCOMPARE(flow.attempt(host, QStringLiteral("admin"), QStringLiteral("2")), R::WrongPassword);
        QCOMPARE(fake.lastText(), QStringLiteral("口令错误!,请核对后重新输入！"));
        QCOMPARE(flow.failures(), 2);
        QVERIFY(!flow.finished());
        QCOMPARE(tails, 2);
        // A failed attempt leaves the operator values alone.
        QCOMPARE(programValues().OperatorId, QStringLiteral("001"));
        QVERIFY(rights.isEmpty());

        QCOMPARE(flow.attempt(host, QStringLiteral("nobody"), QStringLiteral("1")), R::UnknownCode);
        QVERIFY(flow.finished());
        QVERIFY(!programValues().LoginOk);
        // The last typed code is saved.
        QFile ini(app.settings().iniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(ini.readAll()).contains(QStringLiteral("ss_czy=nobody\n")));
    }

    void successSetsProgramValues_data() { addBackendRows(); }
    void successSetsProgramValues()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        addOperator(app.data().business(), QStringLiteral("li"), QStringLiteral("0815"), QStringLiteral("07"));
        QStringList rights;
        LoginFlow flow(app.settings(), app.data(), {[&](const QString& c) { rights << c; }, {}});
        const QString host = app.settings().value(QStringLiteral("server_name"));
        QCOMPARE(flow.attempt(host, QStringLiteral("li"), QStringLiteral("815")), LoginFlow::Result::WrongPassword);
        QCOMPARE(flow.attempt(host, QStringLiteral("li"), QStringLiteral("0815")), LoginFlow::Result::Success);
        const ProgramValues& pv = programValues();
        QVERIFY(pv.LoginOk);
        QCOMPARE(pv.OperatorCode, QStringLiteral("li"));
        QCOMPARE(pv.OperatorId, QStringLiteral("07"));
        QCOMPARE(pv.OperatorName, QStringLiteral("操作员li"));
        QCOMPARE(app.settings().value(QStringLiteral("strall")), QStringLiteral("1"));
        QCOMPARE(rights, QStringList{QStringLiteral("li")});
        QCOMPARE(scalar(app.data().business(), QStringLiteral("select count(*) from yhczrz where yhmc='li'")).toInt(), 1);
        // Nothing shows the password anywhere.
        for (const auto& s : fake.shown)
            QVERIFY(!s.text.contains(QStringLiteral("0815")));
    }

    void noLoginWithoutItsRecord_data() { addBackendRows(); }
    void noLoginWithoutItsRecord()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        addOperator(app.data().business(), QStringLiteral("li"), QStringLiteral("0815"), QStringLiteral("07"));
        refuseLoginRecords(app.data().business());
        QStringList rights;
        int tails = 0;
        LoginFlow flow(app.settings(), app.data(), {[&](const QString& c) { rights << c; }, [&] { ++tails; }});
        const QString host = app.settings().value(QStringLiteral("server_name"));
        QVERIFY_THROWS_EXCEPTION(DbError, flow.attempt(host, QStringLiteral("li"), QStringLiteral("0815")));
        // Nothing of the operator is taken.
        const ProgramValues& pv = programValues();
        QVERIFY(!pv.LoginOk);
        QCOMPARE(pv.OperatorCode, ProgramValues{}.OperatorCode);
        QCOMPARE(pv.OperatorId, ProgramValues{}.OperatorId);
        QVERIFY(rights.isEmpty());
        QCOMPARE(tails, 1);
        QCOMPARE(flow.failures(), 0); // not the operator's fault

        // In the dialog: the error box, the dialog stays, and Escape leaves nobody signed in.
        fake.clear();
        TFormLogin dialog(app.settings(), app.data(), {[&](const QString& c) { rights << c; }, {}});
        dialog.show();
        dialog.serverEdit->setText(host);
        dialog.codeEdit->setText(QStringLiteral("li"));
        dialog.passwordEdit->setText(QStringLiteral("0815"));
        dialog.attemptButton->click();
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown.back().kind, UiServices::Box::Stop);
        QVERIFY(dialog.isVisible());
        QVERIFY(!programValues().LoginOk);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!programValues().LoginOk);
        QVERIFY(rights.isEmpty());
        QCOMPARE(scalar(app.data().business(), QStringLiteral("select count(*) from yhczrz")).toInt(), 0);
    }

    void unreachableServerEndsTheRun()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.settings().setValue(QStringLiteral("db_driver"), QStringLiteral("postgres"));
        app.settings().setValue(QStringLiteral("db_port"), QStringLiteral("1"));
        LoginFlow flow(app.settings(), app.data(), {});
        QCOMPARE(flow.attempt(QStringLiteral("127.0.0.2"), QStringLiteral("admin"), QStringLiteral("1")),
                 LoginFlow::Result::ConnectFailed);
        QCOMPARE(fake.lastText(), QStringLiteral("SQL数据库连接不对！\n原因：连接不到服务器 127.0.0.2 的端口 1："
                                                 "服务器没有运行、名称或端口不对，或者被防火墙挡住。"));
        QVERIFY(flow.finished());
        // The typed host does not become the setting.
        QCOMPARE(app.settings().value(QStringLiteral("server_name")), QStringLiteral("127.0.0.1"));
    }

    // A server that answers but refuses: the reason under the message names
    // what to mend, in the settings' own names.
    void serverRefusalsGiveTheirReason_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such database") << "db_name" << "velnaro_missing_db"
                                          << "上没有数据库 velnaro_missing_db，请先建立该数据库。";
        QTest::newRow("unknown user") << "db_user" << "velnaro_nobody" << "原因：服务器上没有用户 velnaro_nobody。";
        // A user that may log in but does not own the database: PostgreSQL 15
        // lets it create no table in the public schema.
        QTest::newRow("not the owner") << "db_user" << "velnaro_not_owner"
                                       << "原因：用户 velnaro_not_owner 不能在数据库";
    }
    void serverRefusalsGiveTheirReason()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        TestApp app(TestDb::Backend::Postgres);
        if (!app.ok()) {
            if (TestDb::pgRequired())
                QFAIL(qPrintable(app.problem()));
            QSKIP(qPrintable(app.problem()));
        }
        FakeUi fake;
        const QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("testapp_setup"), false);
        const bool makeRole = value == QLatin1String("velnaro_not_owner");
        if (makeRole)
            execSql(admin, QStringLiteral("create role velnaro_not_owner login"));
        app.settings().setValue(key, value);
        LoginFlow flow(app.settings(), app.data(), {});
        const QString host = app.settings().value(QStringLiteral("server_name"));
        const LoginFlow::Result result = flow.attempt(host, QStringLiteral("admin"), QStringLiteral("1"));
        if (makeRole) {
            Db::close(QString::fromLatin1(Tdbhouse::kBusiness));
            execSql(admin, QStringLiteral("drop role velnaro_not_owner"));
        }
        QCOMPARE(result, LoginFlow::Result::ConnectFailed);
        QVERIFY2(fake.lastText().startsWith(QStringLiteral("SQL数据库连接不对！\n原因：")), qPrintable(fake.lastText()));
        QVERIFY2(fake.lastText().contains(reason), qPrintable(fake.lastText()));
        QCOMPARE(fake.lastText().count(QLatin1Char('\n')), 1);
        QVERIFY(flow.finished());
    }

    // A database of a newer program version is named as such; the login ends.
    void newerDatabaseIsNamed()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        execSql(app.data().business(), QStringLiteral("update velnaro_schema set version = 99"));
        LoginFlow flow(app.settings(), app.data(), {});
        QCOMPARE(flow.attempt(app.settings().value(QStringLiteral("server_name")), QStringLiteral("admin"), QStringLiteral("1")),
                 LoginFlow::Result::ConnectFailed);
        QCOMPARE(fake.lastText(), QStringLiteral("数据库版本 99 比本程序新，请升级程序"));
    }

    void menuRights_data() { addBackendRows(); }
    void menuRights()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        const QSqlDatabase db = app.data().business();
        TFormMain w(app.settings(), app.data(), programMenu());
        QMenuBar* bar = w.menuBar();
        auto enabled = [&](const char* n) { return w.item(QString::fromLatin1(n))->isEnabled(); };

        // No grant rows: the menu stays as it is.
        w.item(QStringLiteral("N2"))->setEnabled(true);
        ApplyMenuRights(db, bar, QStringLiteral("nogrants"));
        QVERIFY(enabled("N2"));

        execSql(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('li','N24','订单管理')"));
        execSql(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('li','m_rccl','日常业务管理')"));
        ApplyMenuRights(db, bar, QStringLiteral("li"));
        QVERIFY(enabled("N24"));
        QVERIFY(!enabled("N2"));
        QVERIFY(!enabled("N25"));
        QVERIFY(!enabled("n22")); // the login's tail enables help and exit again
        for (QAction* top : bar->actions())
            QVERIFY(top->isEnabled());
        // Names are compared exactly.
        execSql(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('wu','n24','x')"));
        ApplyMenuRights(db, bar, QStringLiteral("wu"));
        QVERIFY(!enabled("N24"));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
