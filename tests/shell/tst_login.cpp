/*
 * Tests the login flow and its dialog on the SQLite and PostgreSQL backends, with FakeUi recording
 * every message box instead of showing it. Each test opens a test application, builds a LoginFlow
 * or TFormLogin with two callbacks (one given the operator code whose rights are applied, one
 * counted as the login's tail), makes attempts and checks the result, the message text,
 * programValues(), the ini file and the rows in yhczrz, the table the login records go to. Helpers
 * add an operator row, make every insert into yhczrz fail through a trigger, and run a loopback
 * server that asks a PostgreSQL client for a password. The last test checks ApplyMenuRights
 * against a main window's menu bar.
 */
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
#include "testfiles.h"
#include "data/workstations.h"
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QMenuBar>
#include <QTest>
#include <string>
#include <thread>
#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// A server on the loopback that answers a PostgreSQL client as a server with
// password authentication does: before it says whether the user exists, it
// asks for the password (in clear text here). Then the client gives up.
class PasswordAskingServer {
public:
    // sin_port stays zero from the value-initialisation, so bind takes a free port that
    // getsockname reads back. If any step fails the constructor returns with m_port 0 and no
    // thread, which the test catches with port() > 0.
    PasswordAskingServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::listen(m_socket, 4) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        // The thread starts only once the port is known, and it captures this, so the destructor
        // must join it before the members go.
        m_thread = std::thread([this] { serve(); });
    }
    // Shutting the listening socket down before closing it makes the serve thread's blocking
    // accept fail, so serve returns and the join can finish.
    ~PasswordAskingServer()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        // Not joinable when the constructor returned early.
        if (m_thread.joinable())
            m_thread.join();
    }
    int port() const { return m_port; }

private:
    // recv may hand back fewer bytes than asked for, so this loops until n bytes have come. It
    // returns false on a closed peer (0) or an error (<0); with n == 0 it returns true without
    // calling recv.
    static bool readAll(int fd, char* to, size_t n)
    {
        while (n > 0) {
            const ssize_t got = ::recv(fd, to, n, 0);
            if (got <= 0)
                return false;
            to += got;
            n -= size_t(got);
        }
        return true;
    }
    void serve()
    {
        // At most four connections are served, matching the listen backlog; after that the thread
        // ends.
        for (int served = 0; served < 4; ++served) {
            const int c = ::accept(m_socket, nullptr, nullptr);
            if (c < 0)
                return;
            for (;;) {
                quint32 length = 0, code = 0;
                // A client's startup messages carry no type byte: a 4-byte big-endian length that
                // counts itself, then a 4-byte code. Only the length is converted, because the
                // code is never looked at.
                if (!readAll(c, reinterpret_cast<char*>(&length), 4) || !readAll(c, reinterpret_cast<char*>(&code), 4))
                    break;
                length = ntohl(length);
                // The guard keeps length - 8 from wrapping around when a short length arrives; a
                // length of exactly 8 gives an empty rest, which readAll accepts at once.
                std::string rest(length > 8 ? length - 8 : 0, '\0');
                if (!readAll(c, rest.data(), rest.size()))
                    break;
                // SSL and GSS encryption requests are exactly eight bytes long. A single 'N'
                // declines them, and the client then sends its plain startup message on the same
                // connection.
                if (length == 8) { // a request for SSL or GSS encryption: refused
                    ::send(c, "N", 1, MSG_NOSIGNAL);
                    continue;
                }
                // The reply is the type byte 'R', a big-endian length of 8 and the code 3. Every
                // later message gets the same ask, and a client with no password closes the
                // connection, which ends the inner loop. MSG_NOSIGNAL keeps a closed peer from
                // raising SIGPIPE in the test process.
                const char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3}; // AuthenticationCleartextPassword
                ::send(c, ask, sizeof ask, MSG_NOSIGNAL);
            }
            ::close(c);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};
#endif

// Stores only Passwords::hash of the password, and the name "操作员" plus the code, which
// successSetsProgramValues later expects as OperatorName.
void addOperator(const QSqlDatabase& db, const QString& code, const QString& password, const QString& id)
{
    execSql(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx) values(:dm,:n,:pd,:id,1)"),
            {{":dm", code}, {":n", QStringLiteral("操作员") + code}, {":pd", Passwords::hash(password)}, {":id", id}});
}

// Every login record is refused, as by a full disk, a read-only database or
// a server user without the right to insert.
void refuseLoginRecords(const QSqlDatabase& db)
{
    // PostgreSQL needs a trigger function that raises; SQLite's raise(abort) aborts the statement
    // directly. Either way each insert into yhczrz fails with a disk-like message.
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
    // Each _data slot runs its test once for each row addBackendRows adds.
    void attemptsAreCounted_data() { addBackendRows(); }
    void attemptsAreCounted()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        int tails = 0;
        QStringList rights;
        // The second callback counts tails: it runs after the attempts that reach the operator
        // table, but not after an Incomplete or NotNumeric answer.
        LoginFlow flow(app.settings(), app.data(), {[&](const QString& c) { rights << c; }, [&] { ++tails; }});
        const QString host = app.settings().value(QStringLiteral("server_name"));
        using R = LoginFlow::Result;

        // An empty password and a non-numeric one are turned away before the database is
        // consulted: no failure counted, no tail.
        QCOMPARE(flow.attempt(host, QStringLiteral("admin"), QString()), R::Incomplete);
        QCOMPARE(fake.lastText(), QStringLiteral("请输和用户名和密码"));
        QCOMPARE(flow.attempt(host, QStringLiteral("admin"), QStringLiteral("12a")), R::NotNumeric);
        QCOMPARE(fake.shown.back().caption, QStringLiteral("提示"));
        QCOMPARE(fake.lastText(), QStringLiteral("密码必须为数字值！"));
        QCOMPARE(flow.failures(), 0);
        QCOMPARE(tails, 0);

        // "admin " with a trailing space is unknown, so codes are not trimmed before the lookup.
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

        // The third counted failure finishes the flow. The two rejected inputs above did not count
        // towards the three.
        QCOMPARE(flow.attempt(host, QStringLiteral("nobody"), QStringLiteral("1")), R::UnknownCode);
        QVERIFY(flow.finished());
        QVERIFY(!programValues().LoginOk);
        // The last typed code is saved.
        QFile ini(app.settings().iniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Even after a run that ended unsuccessfully, the last code typed is written to the ini
        // file as ss_czy.
        QVERIFY(QString::fromUtf8(ini.readAll()).contains(QStringLiteral("ss_czy=nobody\n")));
    }

    void successSetsProgramValues_data() { addBackendRows(); }
    void successSetsProgramValues()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        // Connecting first opens the business database that addOperator writes to.
        addOperator(app.data().business(), QStringLiteral("li"), QStringLiteral("0815"), QStringLiteral("07"));
        QStringList rights;
        LoginFlow flow(app.settings(), app.data(), {[&](const QString& c) { rights << c; }, {}});
        const QString host = app.settings().value(QStringLiteral("server_name"));
        // "815" fails against "0815", so the password is not compared as a number; the leading
        // zero matters.
        QCOMPARE(flow.attempt(host, QStringLiteral("li"), QStringLiteral("815")), LoginFlow::Result::WrongPassword);
        QCOMPARE(flow.attempt(host, QStringLiteral("li"), QStringLiteral("0815")), LoginFlow::Result::Success);
        const ProgramValues& pv = programValues();
        QVERIFY(pv.LoginOk);
        QCOMPARE(pv.OperatorCode, QStringLiteral("li"));
        QCOMPARE(pv.OperatorId, QStringLiteral("07"));
        QCOMPARE(pv.OperatorName, QStringLiteral("操作员li"));
        QCOMPARE(app.settings().value(QStringLiteral("strall")), QStringLiteral("1"));
        QCOMPARE(rights, QStringList{QStringLiteral("li")});
        // Exactly one login record is written for the successful attempt, and none for the wrong
        // one before it.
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
        // Added after the operator, so only inserts into yhczrz are refused.
        refuseLoginRecords(app.data().business());
        QStringList rights;
        int tails = 0;
        LoginFlow flow(app.settings(), app.data(), {[&](const QString& c) { rights << c; }, [&] { ++tails; }});
        const QString host = app.settings().value(QStringLiteral("server_name"));
        // The refused record makes attempt throw DbError rather than return a Result.
        QVERIFY_THROWS_EXCEPTION(DbError, flow.attempt(host, QStringLiteral("li"), QStringLiteral("0815")));
        // Nothing of the operator is taken.
        const ProgramValues& pv = programValues();
        QVERIFY(!pv.LoginOk);
        QCOMPARE(pv.OperatorCode, ProgramValues{}.OperatorCode);
        QCOMPARE(pv.OperatorId, ProgramValues{}.OperatorId);
        QVERIFY(rights.isEmpty());
        // The tail still ran once, but failures stay at 0, so the three-failure limit is not
        // brought nearer.
        QCOMPARE(tails, 1);
        QCOMPARE(flow.failures(), 0); // not the operator's fault

        // In the dialog: the error box, the dialog stays, and Escape leaves nobody signed in.
        fake.clear();
        // Here the tail callback is left empty; the dialog catches the DbError and shows it as a
        // Stop box.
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
        // Neither the flow's attempt nor the dialog's attempt left a login record behind.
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
        // A failed connection finishes the flow at once, unlike a wrong password.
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
        // Each row names the setting to spoil, its bad value and a fragment that the reason line
        // must contain.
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
        // Without a PostgreSQL server the test is skipped, unless TestDb::pgRequired() makes that
        // a failure.
        if (!app.ok()) {
            if (TestDb::pgRequired())
                QFAIL(qPrintable(app.problem()));
            QSKIP(qPrintable(app.problem()));
        }
        FakeUi fake;
        // Passing false fetches the setup connection without opening it.
        const QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("testapp_setup"), false);
        // The role is made only for the not-owner row. It may log in but has no password.
        const bool makeRole = value == QLatin1String("velnaro_not_owner");
        if (makeRole)
            execSql(admin, QStringLiteral("create role velnaro_not_owner login"));
        app.settings().setValue(key, value);
        LoginFlow flow(app.settings(), app.data(), {});
        const QString host = app.settings().value(QStringLiteral("server_name"));
        // The result is kept so that the cleanup below runs before any QCOMPARE can return early
        // and leave the role on the server.
        const LoginFlow::Result result = flow.attempt(host, QStringLiteral("admin"), QStringLiteral("1"));
        if (makeRole) {
            // The business connection, logged in as that role, is closed before the role is
            // dropped.
            Db::close(QString::fromLatin1(Tdbhouse::kBusiness));
            execSql(admin, QStringLiteral("drop role velnaro_not_owner"));
        }
        QCOMPARE(result, LoginFlow::Result::ConnectFailed);
        QVERIFY2(fake.lastText().startsWith(QStringLiteral("SQL数据库连接不对！\n原因：")), qPrintable(fake.lastText()));
        QVERIFY2(fake.lastText().contains(reason), qPrintable(fake.lastText()));
        // One newline only: the message line, then a single reason line.
        QCOMPARE(fake.lastText().count(QLatin1Char('\n')), 1);
        QVERIFY(flow.finished());
    }

    // A server that asks for a password none is given for: the user may be
    // unknown there as well, so the reason says both.
    void passwordAskedButNoneGiven()
    {
#ifdef Q_OS_UNIX
        PasswordAskingServer server;
        QVERIFY(server.port() > 0);
        // No password anywhere: none in the environment, no password file.
        struct Restore {
            const char* name;
            bool set = qEnvironmentVariableIsSet(name);
            QByteArray value = qgetenv(name);
            ~Restore() { set ? qputenv(name, value) : qunsetenv(name); }
        } passFile{"PGPASSFILE"}, password{"PGPASSWORD"};
        // A password file path that cannot exist, and no PGPASSWORD, leave the client with no
        // password to give when the server asks.
        qputenv("PGPASSFILE", QByteArray("/nonexistent/velnaro-pgpass"));
        qunsetenv("PGPASSWORD");
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.settings().setValue(QStringLiteral("db_driver"), QStringLiteral("postgres"));
        app.settings().setValue(QStringLiteral("db_port"), QString::number(server.port()));
        app.settings().setValue(QStringLiteral("db_user"), QStringLiteral("nosuchuser"));
        LoginFlow flow(app.settings(), app.data(), {});
        const LoginFlow::Result result = flow.attempt(QStringLiteral("127.0.0.1"), QStringLiteral("admin"), QStringLiteral("1"));
        QCOMPARE(result, LoginFlow::Result::ConnectFailed);
        QVERIFY2(fake.lastText().startsWith(QStringLiteral("SQL数据库连接不对！\n原因：服务器上可能没有用户 nosuchuser，或者没有给出该用户的口令")),
                 qPrintable(fake.lastText()));
        QCOMPARE(fake.lastText().count(QLatin1Char('\n')), 1);
#else
        QSKIP("the stand-in server needs POSIX sockets");
#endif
    }

    // A database of a newer program version is named as such; the login ends.
    void newerDatabaseIsNamed()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        // Marks the schema as newer than this program handles.
        execSql(app.data().business(), QStringLiteral("update velnaro_schema set version = 99"));
        LoginFlow flow(app.settings(), app.data(), {});
        QCOMPARE(flow.attempt(app.settings().value(QStringLiteral("server_name")), QStringLiteral("admin"), QStringLiteral("1")),
                 LoginFlow::Result::ConnectFailed);
        QCOMPARE(fake.lastText(), QStringLiteral("数据库版本 99 比本程序新，请升级程序"));
    }

    // The hint names the initial password whole, and that is the password
    // of admin on a new database; a setting no login could take is named.
    void initialPasswordIsTheWholeSetting()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        // ss_initpd is shown in the hint label lts and becomes admin's password in the new
        // database.
        app.settings().setValue(QStringLiteral("ss_initpd"), QStringLiteral("246"));
        TFormLogin dialog(app.settings(), app.data(), {});
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lts"))->text(), QStringLiteral("初始用户代码：admin，初始口令：246"));
        LoginFlow flow(app.settings(), app.data(), {});
        const QString host = app.settings().value(QStringLiteral("server_name"));
        // "2" fails, so the whole value "246" is the password, not a part of it.
        QCOMPARE(flow.attempt(host, QStringLiteral("admin"), QStringLiteral("2")), LoginFlow::Result::WrongPassword);
        QCOMPARE(flow.attempt(host, QStringLiteral("admin"), QStringLiteral("246")), LoginFlow::Result::Success);

        // A second app whose initial password is not an integer; the login ends as a connection
        // failure that names the setting and its value.
        TestApp other(TestDb::Backend::Sqlite);
        other.settings().setValue(QStringLiteral("ss_initpd"), QStringLiteral("12a"));
        LoginFlow refused(other.settings(), other.data(), {});
        QCOMPARE(refused.attempt(host, QStringLiteral("admin"), QStringLiteral("1")), LoginFlow::Result::ConnectFailed);
        QCOMPARE(fake.lastText(), QStringLiteral("SQL数据库连接不对！\n原因：设置文件中 ss_initpd 的值“12a”不能作为 admin 的初始口令：口令必须是整数。"));
    }

    // Only a login signs the workstation in: a program waiting at the login,
    // after a failed attempt too, is not counted by system initialisation.
    void onlyALoginSignsIn_data() { addBackendRows(); }
    void onlyALoginSignsIn()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        // Where another workstation's initialisation looks from.
        const OtherWorkstation elsewhere(app, QStringLiteral("elsewhere"));
        const QString host = app.settings().value(QStringLiteral("server_name"));
        LoginFlow flow(app.settings(), app.data(), {});
        QCOMPARE(flow.attempt(host, QStringLiteral("admin"), QStringLiteral("2")), LoginFlow::Result::WrongPassword);
        QVERIFY(Workstations::others(elsewhere.db).isEmpty());
        QCOMPARE(flow.attempt(host, QStringLiteral("admin"), QStringLiteral("1")), LoginFlow::Result::Success);
        QCOMPARE(Workstations::others(elsewhere.db).size(), 1);
        // Signed out (an operator deleted elsewhere): back at the login, not counted.
        app.data().signOut();
        // Polled, because the entry may take a while to disappear after signing out.
        QTRY_VERIFY(Workstations::others(elsewhere.db).isEmpty());
    }

    // A sign-in that cannot be written (a full disk) names the cause; the
    // dialog stays and nobody is signed in.
    void signInFailureNamesItsCause()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        FullFolder full;
        // Skipped where no full file system can be provided.
        if (!full.active())
            QSKIP("a full file system needs Linux and root (a small tmpfs)");
        // The sign-ins' folder, beside the database file, lies on the full disk.
        const QString signIns = QFileInfo(app.data().business().databaseName()).canonicalFilePath() + QStringLiteral(".signins");
        QVERIFY(QFile::link(full.path(), signIns));
        const QString host = app.settings().value(QStringLiteral("server_name"));
        TFormLogin dialog(app.settings(), app.data(), {});
        dialog.show();
        dialog.serverEdit->setText(host);
        dialog.codeEdit->setText(QStringLiteral("admin"));
        dialog.passwordEdit->setText(QStringLiteral("1"));
        dialog.attemptButton->click();
        QCOMPARE(fake.shown.size(), size_t(1));
        QVERIFY2(fake.shown.back().kind == UiServices::Box::Stop, qPrintable(fake.lastText()));
        QCOMPARE(fake.lastText(), QStringLiteral("无法登记本工作站：磁盘空间不足（文件夹 %1）.").arg(QDir::toNativeSeparators(signIns)));
        QVERIFY(dialog.isVisible());
        QVERIFY(!programValues().LoginOk);
        QCOMPARE(scalar(app.data().business(), QStringLiteral("select count(*) from yhczrz")).toInt(), 0);
        // Only the file that fills the disk remains, so the failed sign-in left no partial file.
        QCOMPARE(QDir(full.path()).entryList(QDir::Files), QStringList{QStringLiteral("filler")}); // nothing left behind

        // Room again: the same attempt signs in.
        QVERIFY(QFile::remove(signIns));
        fake.clear();
        dialog.attemptButton->click();
        QVERIFY2(fake.shown.empty(), qPrintable(fake.lastText()));
        QVERIFY(programValues().LoginOk);
        // Signs out so that this sign-in does not carry over into later tests.
        app.data().signOut();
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

        // With grants for N24 and m_rccl, N24 stays enabled while N2, N25 and n22 are disabled,
        // and every top-level menu stays enabled.
        execSql(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('li','N24','订单管理')"));
        execSql(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('li','m_rccl','日常业务管理')"));
        ApplyMenuRights(db, bar, QStringLiteral("li"));
        QVERIFY(enabled("N24"));
        QVERIFY(!enabled("N2"));
        QVERIFY(!enabled("N25"));
        // ApplyMenuRights alone leaves n22 disabled.
        QVERIFY(!enabled("n22")); // the login's tail enables help and exit again
        for (QAction* top : bar->actions())
            QVERIFY(top->isEnabled());
        // Names are compared exactly.
        execSql(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('wu','n24','x')"));
        ApplyMenuRights(db, bar, QStringLiteral("wu"));
        QVERIFY(!enabled("N24"));
    }
};

// The moc include below is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
