/*
 * Tests Initialise, which empties a fixed, ordered list of business tables in steps, and
 * TFormInitialise, which asks before running it. Each backend test builds the schema and puts one
 * row in every business table. It then compares census snapshots to show that a run either empties
 * exactly the listed tables or, when it fails, changes none of them. The workstation tests sign
 * other connections in, on Postgres through the session's application_name and on SQLite through
 * lock files under a ".signins" directory beside the database file. They check that a run is
 * refused unless every other signed-in workstation was in the list the user was asked about.
 * FakeUi records the questions, their default answers and the boxes shown, and plays back scripted
 * answers.
 */
#include "data/db.h"
#include "fakeui.h"
#include "data/initialise.h"
#include "data/schema.h"
#include "data/workstations.h"
#include "testdb.h"
#include "shell/initialisewindow.h"
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// One row in every business table, whatever its columns.
void fillEveryTable(const QSqlDatabase& db)
{
    // Builds one insert per table with a named parameter for each column, so the function keeps
    // working whatever columns the schema defines.
    for (const schema::Table& t : schema::businessTables()) {
        QStringList cols, params;
        for (const schema::Column& c : t.columns) {
            cols << QString::fromLatin1(c.name);
            params << QLatin1Char(':') + QString::fromLatin1(c.name);
        }
        SqlQuery q(db, QStringLiteral("insert into %1(%2) values(%3)")
                           .arg(QString::fromLatin1(t.name), cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        for (const schema::Column& c : t.columns) {
            QVariant v;
            // Every column gets a non-null value chosen by its type: "t" for text, a fixed date
            // for date-times and 1 for everything else.
            switch (c.type) {
            case schema::Type::Text: v = QStringLiteral("t"); break;
            case schema::Type::DateTime: v = QDateTime(QDate(2024, 5, 7), QTime(0, 0)); break;
            default: v = 1; break;
            }
            q.bind(QString::fromLatin1(c.name), v);
        }
        q.exec();
    }
}

int rows(const QSqlDatabase& db, const QString& table)
{
    return scalar(db, QStringLiteral("select count(*) from ") + table).toInt();
}

// 49 steps name only 47 distinct tables (see statements), so a set is used and tables that several
// steps touch are counted once.
QSet<QString> emptiedTables()
{
    QSet<QString> s;
    for (const Initialise::Step& step : Initialise::steps())
        s.insert(QString::fromLatin1(step.table));
    return s;
}

// Row counts of every business table; -1 for one that is missing.
QMap<QString, int> census(const QSqlDatabase& db)
{
    QMap<QString, int> out;
    for (const schema::Table& t : schema::businessTables()) {
        const QString name = QString::fromLatin1(t.name);
        // Only w_pcb is checked for absence, because it is the table the failure tests drop or
        // rename. Recording -1 lets a snapshot taken after the drop still compare equal to a later
        // one.
        if (name == QLatin1String("w_pcb") && !db.tables().contains(name))
            out[name] = -1;
        else
            out[name] = rows(db, name);
    }
    return out;
}

} // namespace

class TestInitialise : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statements()
    {
        QCOMPARE(Initialise::steps().size(), size_t(49));
        // Two of the 49 steps act on a table that an earlier step already named.
        QCOMPARE(emptiedTables().size(), 47);
        QCOMPARE(QString::fromLatin1(Initialise::steps().front().table), QStringLiteral("h_ddhzb"));
        QCOMPARE(QString::fromLatin1(Initialise::steps().back().table), QStringLiteral("x_cwmxb"));
    }

    void emptiesExactlyItsTables_data() { addBackendRows(); }
    void emptiesExactlyItsTables()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        fillEveryTable(db);
        const QMap<QString, int> before = census(db);
        QList<int> progress;
        Initialise::run(db, [&](int v) { progress << v; });
        // Six progress reports, the last one 100, for a run that completes.
        QCOMPARE(progress, (QList<int>{20, 40, 60, 70, 99, 100}));

        const QSet<QString> emptied = emptiedTables();
        QStringList kept;
        for (const schema::Table& table : schema::businessTables()) {
            const QString name = QString::fromLatin1(table.name);
            if (emptied.contains(name)) {
                QVERIFY2(rows(db, name) == 0, qPrintable(name));
            } else {
                // Every table that no step names keeps its row count. The sorted list below pins
                // exactly which ten tables survive initialisation.
                QVERIFY2(rows(db, name) == before[name], qPrintable(name));
                kept << name;
            }
        }
        kept.sort();
        QCOMPARE(kept, (QStringList{"dd_fzb", "fcd", "h_ddbhyl", "h_rczcb", "jf_ckb", "scd", "userk", "x_zyb", "yhczrz", "yhqxb"}));
    }

    void failureLeavesEveryTable_data() { addBackendRows(); }
    void failureLeavesEveryTable()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        fillEveryTable(db);
        // Dropping w_pcb makes one step fail partway through the run.
        execSql(db, QStringLiteral("drop table w_pcb"));
        const QMap<QString, int> before = census(db);
        QList<int> progress;
        QVERIFY_THROWS_EXCEPTION(DbError, Initialise::run(db, [&](int v) { progress << v; }));
        // Reporting stopped after 60, so a failing step does not report the progress it would have
        // reached.
        QCOMPARE(progress, (QList<int>{20, 40, 60})); // it got as far as statement 38
        // The census is unchanged, and h_ddhzb, the first step's table, still has its row. This
        // shows that the steps that had already run were undone as well.
        QCOMPARE(census(db), before);
        QCOMPARE(rows(db, QStringLiteral("h_ddhzb")), 1);
        QCOMPARE(rows(db, QStringLiteral("w_khmcb")), 1);
    }

    // Another workstation signed in: a question of its own comes first and
    // names it; only its Yes and then the usual one's go on. Without asking,
    // the run is refused, every table as it was.
    void anotherWorkstationSignedInIsAskedAbout_data() { addBackendRows(); }
    void anotherWorkstationSignedInIsAskedAbout()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        fillEveryTable(db);
        Workstations::signIn(db);
        // others() excludes this connection's own sign-in.
        QVERIFY(Workstations::others(db).isEmpty());
        FakeUi fake;
        const QMap<QString, int> before = census(db);
        {
            const OtherWorkstation other(t, QStringLiteral("workstation_b"));
            if (t.backend() == TestDb::Backend::Postgres)
                scalar(other.db, QStringLiteral("select set_config('application_name', :n, false)"),
                       {{":n", QStringLiteral("velnaro/desk-b/4242")}});
            else
                Workstations::signIn(other.db);
            const QList<Workstations::Seen> others = Workstations::others(db);
            QCOMPARE(others.size(), 1);
            // SQLite records the sign-in with this machine's host name.
            const QString host = t.backend() == TestDb::Backend::Postgres ? QStringLiteral("desk-b") : QSysInfo::machineHostName();
            QCOMPARE(others.front().host, host);
            // The sign-in time is recent, within ten minutes of now.
            QVERIFY(qAbs(others.front().since.secsTo(QDateTime::currentDateTime())) < 600);
            // Run without a list of workstations the user was asked about, the initialisation is
            // refused while another workstation is signed in, and no table changes.
            QVERIFY_THROWS_EXCEPTION(DbError, Initialise::run(db));
            QCOMPARE(census(db), before);

            TFormInitialise w(db);
            w.show();
            const QString question = Initialise::othersQuestion(others);
            QVERIFY(question.startsWith(QStringLiteral("还有1个其他工作站登录在本数据库上：\n") + host + QStringLiteral("（")));
            // "否" to the first question: nothing more is asked.
            w.initialiseButton->click();
            QCOMPARE(fake.asked, QStringList{QStringLiteral("询问|") + question});
            // With no scripted answers the workstation question is answered No, and its default is
            // No.
            QCOMPARE(fake.askedDefaults, std::vector{UiServices::Default::No});
            // "是", then "否" to the usual one: nothing happens either.
            fake.clear();
            fake.answers = {true, false};
            w.initialiseButton->click();
            QCOMPARE(fake.asked, (QStringList{QStringLiteral("询问|") + question, QStringLiteral("询问|您确定要初始化吗？")}));
            QCOMPARE(census(db), before);
            // A Yes to the workstation question followed by a No to the usual question empties
            // nothing and shows no box.
            QVERIFY(fake.shown.empty());
            // "是" to both: the books are emptied beside the other workstation.
            fake.clear();
            fake.answers = {true, true};
            w.initialiseButton->click();
            QCOMPARE(fake.texts(), QStringList{QStringLiteral("数据清除成功！")});
            QCOMPARE(rows(db, QStringLiteral("h_ddhzb")), 0);
            Workstations::signOut(other.db);
        }
        // The other workstation's connection ends with its scope, so others() is polled until it
        // is empty. After that, a run with no list goes ahead.
        QTRY_VERIFY(Workstations::others(db).isEmpty());
        Initialise::run(db);
        Workstations::signOut(db);
    }

    // One signed in after the question was asked was never named: refused.
    void aWorkstationSignedInSinceTheQuestionIsRefused_data() { addBackendRows(); }
    void aWorkstationSignedInSinceTheQuestionIsRefused()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        fillEveryTable(db);
        const OtherWorkstation b(t, QStringLiteral("workstation_b"));
        const OtherWorkstation c(t, QStringLiteral("workstation_c"));
        const auto signIn = [&](const OtherWorkstation& w, const char* name) {
            if (t.backend() == TestDb::Backend::Postgres)
                scalar(w.db, QStringLiteral("select set_config('application_name', :n, false)"),
                       {{":n", QString::fromLatin1(name)}});
            else
                Workstations::signIn(w.db);
        };
        signIn(b, "velnaro/desk-b/1");
        // The snapshot the user would have been asked about holds only b; c signs in after it was
        // taken.
        const QList<Workstations::Seen> asked = Workstations::others(db);
        signIn(c, "velnaro/desk-c/2");
        QCOMPARE(Workstations::others(db).size(), 2);
        try {
            // c is signed in but missing from the list, so the run is refused. The message counts
            // both other workstations.
            Initialise::run(db, {}, asked);
            QFAIL("ran");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), QStringLiteral("还有2个其他工作站登录在本数据库上，不能初始化。请先让其他工作站退出本系统。"));
        }
        QCOMPARE(rows(db, QStringLiteral("h_ddhzb")), 1);
        // Passing the current list, which names both, lets the run go ahead.
        Initialise::run(db, {}, Workstations::others(db));
        QCOMPARE(rows(db, QStringLiteral("h_ddhzb")), 0);
        Workstations::signOut(b.db);
        Workstations::signOut(c.db);
    }

    // SQLite: a program that reaches the file through a link to it signs in
    // where one that opens the file itself looks; a sign-in left by a
    // program on another machine is named, and never refuses for good.
    void sqliteSignInsByTheFilesRealPath()
    {
        TestDb t(TestDb::Backend::Sqlite);
        QVERIFY2(t.ok(), qPrintable(t.problem()));
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        fillEveryTable(db);
        QTemporaryDir elsewhere;
        const QString link = elsewhere.filePath(QStringLiteral("linked.db"));
        // The second connection reaches the same file through a link in another directory.
        QVERIFY(QFile::link(t.sqlitePath(), link));
        {
            const QSqlDatabase viaLink = Db::openSqlite(QStringLiteral("via_link"), link);
            Workstations::signIn(viaLink);
            // No sign-in directory appears beside the link, because the sign-in is kept beside the
            // file the link points to.
            QVERIFY(!QFileInfo::exists(link + QStringLiteral(".signins")));
            QCOMPARE(Workstations::others(db).size(), 1);
            FakeUi fake;
            TFormInitialise w(db);
            w.show();
            w.initialiseButton->click(); // "否"
            // Only the workstation question is asked: with no scripted answer it gets No, so the
            // usual question never comes.
            QCOMPARE(fake.asked.size(), 1);
            QVERIFY(fake.asked.front().startsWith(QStringLiteral("询问|还有1个其他工作站登录在本数据库上")));
            QCOMPARE(rows(db, QStringLiteral("h_ddhzb")), 1);
            Workstations::signOut(viaLink);
        }
        Db::close(QStringLiteral("via_link"));
        QVERIFY(Workstations::others(db).isEmpty());

        // Left by a program that died on desk-far: still there, named.
        const QString leftBehind = t.sqlitePath() + QStringLiteral(".signins/desk-far-4242-1.lock");
        {
            QFile f(leftBehind);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("4242\nvelnaro\ndesk-far\n");
        }
        const QDateTime signedIn(QDate(2024, 5, 3), QTime(8, 30));
        {
            QFile f(leftBehind);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The file's modification time is the sign-in time that describe reports.
            QVERIFY(f.setFileTime(signedIn, QFileDevice::FileModificationTime));
        }
        const QList<Workstations::Seen> others = Workstations::others(db);
        // A lock from another host is still listed; it is not dropped as stale.
        QCOMPARE(others.size(), 1);
        QCOMPARE(others.front().host, QStringLiteral("desk-far"));
        QCOMPARE(Workstations::describe(others), QStringLiteral("desk-far（2024-05-03 08:30 起）"));
        FakeUi fake;
        fake.answers = {true, true};
        TFormInitialise w(db);
        w.show();
        w.initialiseButton->click();
        QCOMPARE(fake.asked.front(), QStringLiteral("询问|") + Initialise::othersQuestion(others));
        QVERIFY(fake.asked.front().contains(QStringLiteral("\ndesk-far（2024-05-03 08:30 起）\n")));
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("数据清除成功！")});
        // Once it has been named and both questions are answered Yes, the leftover lock does not
        // block the run.
        QCOMPARE(rows(db, QStringLiteral("h_ddhzb")), 0);
    }

    void window_data() { addBackendRows(); }
    void window()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        fillEveryTable(db);
        FakeUi fake;
        const QMap<QString, int> before = census(db);
        {
            TFormInitialise w(db);
            w.show();
            // "否": nothing happens.
            w.initialiseButton->click();
            QCOMPARE(fake.asked, QStringList{QStringLiteral("询问|您确定要初始化吗？")});
            // The question's default is No.
            QCOMPARE(fake.askedDefaults, std::vector{UiServices::Default::No}); // Enter keeps the data
            QCOMPARE(census(db), before);
            QVERIFY(fake.shown.empty());
            QVERIFY(w.isVisible());

            // A failing statement: the error box, every table as it was, the window stays.
            execSql(db, QStringLiteral("alter table w_pcb rename to w_pcb_away"));
            fake.answers = {true};
            w.initialiseButton->click();
            QCOMPARE(fake.shown.size(), size_t(1));
            QCOMPARE(fake.shown.back().kind, UiServices::Box::Stop);
            QCOMPARE(rows(db, QStringLiteral("h_ddhzb")), 1);
            // After the failure the progress bar is back at 0, and the window stays open.
            QCOMPARE(w.progressBar->value(), 0);
            QVERIFY(w.isVisible());
        }
        execSql(db, QStringLiteral("alter table w_pcb_away rename to w_pcb"));
        fake.clear();
        TFormInitialise w(db);
        w.show();
        fake.answers = {true};
        w.initialiseButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("数据清除成功！")});
        QCOMPARE(rows(db, QStringLiteral("h_ddhzb")), 0);
        // h_rczcb is not among the tables the steps empty, so its row survives a successful run.
        QCOMPARE(rows(db, QStringLiteral("h_rczcb")), 1);
        QCOMPARE(w.progressBar->value(), 0);
        // A successful run resets the progress bar and closes the window.
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestInitialise)
#include "tst_initialise.moc"
