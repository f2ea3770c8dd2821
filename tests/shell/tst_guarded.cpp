#include "data/datamodule.h"
#include "data/db.h"
#include "data/operators.h"
#include "fakeui.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "data/settings.h"
#include "testdb.h"
#include "data/workstations.h"
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

namespace {

// Notes, with each box, whether a cursor was set over it.
class CursorUi : public FakeUi {
public:
    void show(Box kind, const QString& text, const QString& caption = {}) override
    {
        cursorOverBox.push_back(QGuiApplication::overrideCursor() != nullptr);
        FakeUi::show(kind, text, caption);
    }
    std::vector<bool> cursorOverBox;
};

// The warnings written while it lives.
class LogCapture {
public:
    LogCapture() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }
private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        if (type == QtWarningMsg)
            s_lines << msg;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

int cursorDepth()
{
    return Guard::cursorDepth();
}

} // namespace

class TestGuarded : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    // The box never shows under a wait cursor, whoever set it; the action's
    // cursors are gone afterwards and an enclosing scope's are back.
    void noWaitCursorOverTheBox()
    {
        CursorUi fake;
        QVERIFY(!guarded([] {
            WaitCursor wait;
            throw DbError(QStringLiteral("失败"));
        }));
        QVERIFY(!guarded([] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            QApplication::setOverrideCursor(Qt::BusyCursor);
            throw WorkbookError(QStringLiteral("文件已损坏"));
        }));
        QCOMPARE(cursorDepth(), 0);
        {
            WaitCursor outer;
            QVERIFY(!guarded([] {
                WaitCursor inner;
                QApplication::setOverrideCursor(Qt::BusyCursor); // left set by the action
                throw DbError(QStringLiteral("失败"));
            }));
            QCOMPARE(cursorDepth(), 1);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QCOMPARE(cursorDepth(), 0);
        QCOMPARE(fake.cursorOverBox, std::vector<bool>({false, false, false}));
        QCOMPARE(fake.shown.at(1).text, QStringLiteral("无法读取Excel文件：文件已损坏."));
        QVERIFY(guarded([] { WaitCursor wait; }));
        QCOMPARE(fake.shown.size(), size_t(3));
    }

    // A typed value that does not convert ends the action in the error box
    // with the program's sentence, like a database error.
    void conversionErrorShowsItsMessage()
    {
        CursorUi fake;
        QVERIFY(!guarded([] {
            WaitCursor wait;
            throw ConversionError(QStringLiteral("12a"), conversionError(QStringLiteral("12a"), QStringLiteral("单价")));
        }));
        QCOMPARE(cursorDepth(), 0);
        QCOMPARE(fake.cursorOverBox, std::vector<bool>({false}));
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown.at(0).kind, UiServices::Box::Stop);
        QCOMPARE(fake.shown.at(0).text, QStringLiteral("单价 '12a' 不是有效的数值."));
    }

    // An operator deleted at another workstation signs the user out, also
    // where the failure reached the guard in other words (an import's).
    void deletedOperatorSignsOut()
    {
        CursorUi fake;
        int signedOut = 0;
        Guard::setSignOut([&] { ++signedOut; });
        QVERIFY(!guarded([] { throw Operators::DeletedError(); }));
        QVERIFY(!guarded([] { throw Operators::DeletedError().withText(QStringLiteral("导入失败，没有导入任何记录：…")); }));
        QVERIFY(!guarded([] { throw DbError(QStringLiteral("失败")); }));
        Guard::setSignOut({});
        QCOMPARE(signedOut, 2);
        QCOMPARE(fake.shown.size(), size_t(3));
    }

    // Behind the box the log has the code and the statement, never a bound
    // value; a cause the user cannot mend shows our sentence with the
    // driver's text as detail.
    void logsCodeAndStatement()
    {
        TestDb t(TestDb::Backend::Sqlite);
        QVERIFY(t.ok());
        execSql(t.db(), QStringLiteral("create table t(k text unique)"));
        execSql(t.db(), QStringLiteral("insert into t(k) values('secret-password')"));
        FakeUi fake;
        LogCapture log;
        QVERIFY(!guarded([&] {
            execSql(t.db(), QStringLiteral("insert into t(k) values(:k)"), {{":k", QStringLiteral("secret-password")}});
        }));
        QVERIFY2(log.text().contains(QLatin1String("[2067]")), qPrintable(log.text()));
        QVERIFY2(log.text().contains(QLatin1String("insert into t(k) values(:k)")), qPrintable(log.text()));
        QVERIFY2(!log.text().contains(QLatin1String("secret-password")), qPrintable(log.text()));
        // A duplicate reads as the windows' own duplicate message.
        QCOMPARE(fake.lastText(), QStringLiteral("存在相同记录！."));

        {
            QSqlDatabase ro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ro"));
            ro.setDatabaseName(t.sqlitePath());
            ro.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(ro.open());
            QVERIFY(!guarded([&] { execSql(ro, QStringLiteral("delete from t")); }));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("ro"));
        QCOMPARE(fake.lastText(), QStringLiteral("数据库是只读的，不能保存修改.\n（详细信息：attempt to write a readonly database）"));
        QVERIFY2(log.text().contains(QLatin1String("attempt to write a readonly database")), qPrintable(log.text()));
    }

    // The server drops the session: the guard reconnects, says the last
    // action did not complete, closes nothing, and the next action works on
    // the connection the window already holds.
    void reconnectsAfterLostConnection()
    {
        TestApp app(TestDb::Backend::Postgres);
        if (!app.ok()) {
            if (TestDb::pgRequired())
                QFAIL(qPrintable(app.problem()));
            QSKIP(qPrintable(app.problem()));
        }
        app.connect();
        app.data().signIn(QStringLiteral("admin"));
        const QSqlDatabase held = dbhouse().business();
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        dialog.show();
        edit->setText(QStringLiteral("正在输入的内容"));

        const QVariant pid = scalar(held, QStringLiteral("select pg_backend_pid()"));
        {
            QSqlDatabase admin = QSqlDatabase::cloneDatabase(held, QStringLiteral("pg_admin"));
            QVERIFY(admin.open());
            QVERIFY(scalar(admin, QStringLiteral("select pg_terminate_backend(:pid)"), {{":pid", pid}}).toBool());
        }
        Db::close(QStringLiteral("pg_admin"));

        FakeUi fake;
        bool ran = false;
        QVERIFY(!guarded([&] {
            scalar(held, QStringLiteral("select count(*) from userk"));
            ran = true;
        }));
        QVERIFY(!ran);
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.lastText(), QStringLiteral("与数据库的连接曾经中断，现已重新连接。刚才的操作没有完成，请重新操作。"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(edit->text(), QStringLiteral("正在输入的内容"));

        QVERIFY(guarded([&] {
            QVERIFY(scalar(held, QStringLiteral("select count(*) from userk")).toInt() >= 1);
            QVERIFY(scalar(dbhouse().business(), QStringLiteral("select pg_backend_pid()")) != pid);
        }));
        QCOMPARE(fake.shown.size(), size_t(1));
        // The new session is signed in as the lost one was.
        const OtherWorkstation elsewhere(app, QStringLiteral("elsewhere"));
        QCOMPARE(Workstations::others(elsewhere.db).size(), 1);
        app.data().signOut();
    }

    // While the server stays away the user is told so; the first action
    // after it is back reconnects. Nothing to reconnect before a login.
    void reconnectWhileServerAway()
    {
        TestApp app(TestDb::Backend::Postgres);
        if (!app.ok()) {
            if (TestDb::pgRequired())
                QFAIL(qPrintable(app.problem()));
            QSKIP(qPrintable(app.problem()));
        }
        FakeUi fake;
        QVERIFY(!guarded([&] { scalar(dbhouse().business(), QStringLiteral("select 1")); }));
        QVERIFY2(fake.lastText().startsWith(QStringLiteral("与数据库的连接已断开，暂时无法重新连接")), qPrintable(fake.lastText()));

        app.connect();
        const QString port = app.settings().value(QStringLiteral("db_port"));
        const QVariant pid = scalar(dbhouse().business(), QStringLiteral("select pg_backend_pid()"));
        {
            QSqlDatabase admin = QSqlDatabase::cloneDatabase(dbhouse().business(), QStringLiteral("pg_admin"));
            QVERIFY(admin.open());
            QVERIFY(scalar(admin, QStringLiteral("select pg_terminate_backend(:pid)"), {{":pid", pid}}).toBool());
        }
        Db::close(QStringLiteral("pg_admin"));
        app.settings().setValue(QStringLiteral("db_port"), QStringLiteral("1")); // nobody answers there
        QVERIFY(!guarded([&] { scalar(dbhouse().business(), QStringLiteral("select 1")); }));
        // The reason in our words, under the message; the server's and
        // libpq's English texts, and Qt's "()" after them, stay in the log.
        QCOMPARE(fake.lastText(), QStringLiteral("与数据库的连接已断开，暂时无法重新连接，刚才的操作没有完成。请稍后再试.\n"
                                                 "原因：连接不到服务器 %1 的端口 1：服务器没有运行、名称或端口不对，或者被防火墙挡住。")
                                      .arg(app.settings().value(QStringLiteral("server_name"))));
        QVERIFY(!fake.lastText().contains(QStringLiteral("()")));

        app.settings().setValue(QStringLiteral("db_port"), port);
        QVERIFY(!guarded([&] { scalar(dbhouse().business(), QStringLiteral("select 1")); }));
        QVERIFY2(fake.lastText().startsWith(QStringLiteral("与数据库的连接曾经中断，现已重新连接")), qPrintable(fake.lastText()));
        QVERIFY(guarded([&] { scalar(dbhouse().business(), QStringLiteral("select 1")); }));
    }
};

QTEST_MAIN(TestGuarded)
#include "tst_guarded.moc"
