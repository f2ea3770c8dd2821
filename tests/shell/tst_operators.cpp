/*
 * Exercises the operator accounts of the business database against SQLite and PostgreSQL. The
 * Operators functions are tested for field checks, storing with hashed passwords, password
 * changes, removal, the rules on the administrator's row and on other operators' passwords, and
 * grants that move with a changed code. The TFormOperators window is tested with its password
 * entry, rename and password-change dialogs. Data-driven slots get their backend from
 * addBackendRows and open a database through OPEN_TEST_DB or OPEN_TEST_APP; every test expects it
 * to start with one operator, admin, with id 01 and password 1. FakeUi records each message box
 * and question and answers modal dialogs through onModal, while concurrency comes from
 * OtherWorkstation connections, a background thread and OtherWorkstationLock.
 */
#include "data/db.h"
#include "data/grants.h"
#include "data/datamodule.h"
#include "fakeui.h"
#include "data/operators.h"
#include "data/passwords.h"
#include "data/recordgone.h"
#include "data/schema.h"
#include "testdb.h"
#include "shell/operatorswindow.h"
#include "shell/operatordialogs.h"
#include "shell/login.h"
#include "data/settings.h"
#include <QAbstractItemModel>
#include <QComboBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <future>
#include <thread>
#include "data/writelock.h"

namespace {

// A stored hash that matches no password: rows the test never logs in with
// cost no hashing.
const QString kNoPassword = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$none$none");

// Inserts a userk row directly, without the checks Operators::store applies, so tests can set up
// rows store would refuse, such as a second code spelled "ADMIN". The login name becomes a fixed
// prefix plus the trimmed code, which the rename test expects to see in its dialog, and yfjejx is
// always 1.
void addOperator(const QSqlDatabase& db, const QString& code, const QString& id, const QString& pd = kNoPassword)
{
    execSql(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx) values(:dm,:n,:pd,:id,1)"),
            {{":dm", code}, {":n", QStringLiteral("名") + code.trimmed()}, {":pd", pd}, {":id", id}});
}

// Reads the stored pd of one code; tests compare it before and after a refused action to show
// nothing was written, and pass it to Passwords::verify.
QString storedHash(const QSqlDatabase& db, const QString& code)
{
    return scalar(db, QStringLiteral("select pd from userk where dm=:dm"), {{":dm", code}}).toString();
}

// Counts every operator row; a count unchanged after a refused store or remove shows that the
// refusal wrote nothing.
int operators(const QSqlDatabase& db)
{
    return scalar(db, QStringLiteral("select count(*) from userk")).toInt();
}

// Counts grant rows in yhqxb under the given code, whether or not an operator with that code still
// exists in userk.
int grants(const QSqlDatabase& db, const QString& code)
{
    return scalar(db, QStringLiteral("select count(*) from yhqxb where loginuser=:c"), {{":c", code}}).toInt();
}

// Adds a grant with the fixed description 'x' and no check that the code belongs to an operator,
// which is how stale grants of deleted operators are staged.
void addGrant(const QSqlDatabase& db, const QString& code, const char* key)
{
    execSql(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values(:c,:k,'x')"),
            {{":c", code}, {":k", QString::fromLatin1(key)}});
}

// Makes every statement of the kind on the table fail, as a full disk or a
// missing right would.
void refuseStatements(const QSqlDatabase& db, const char* table, const char* statement)
{
    const QString t = QString::fromLatin1(table), s = QString::fromLatin1(statement);
    // Both branches name the trigger refuse_<table>_<statement>, e.g. refuse_userk_delete, the
    // name the tests drop later to let the statement through again.
    if (Db::isPostgres(db)) {
        // "create or replace" lets a second call in the same database reuse the function, since
        // both tables and statements share it.
        execSql(db, QStringLiteral("create or replace function refuse_for_test() returns trigger language plpgsql "
                                   "as $$ begin raise exception 'refused'; end $$"));
        execSql(db, QStringLiteral("create trigger refuse_%1_%2 before %2 on %1 for each statement "
                                   "execute function refuse_for_test()").arg(t, s));
    } else {
        // SQLite triggers fire for each row, so the abort comes on the first row touched; a
        // statement that touches no row is not refused on this backend.
        execSql(db, QStringLiteral("create trigger refuse_%1_%2 before %2 on %1 "
                                   "begin select raise(abort, 'refused'); end").arg(t, s));
    }
}

// Another workstation holding the write lock on userk; the connection under
// test gives up waiting after a moment, without waiting for its turn again.
class OtherWorkstationLock {
public:
    // Opens a second connection cloned from db and has it take the write lock inside a transaction
    // it leaves open, while the connection under test is given a short wait and Db::setBusyWait is
    // zeroed. A write on db then fails after about 200 ms on Postgres or 100 ms on SQLite instead
    // of waiting for the lock to go away.
    explicit OtherWorkstationLock(const QSqlDatabase& db) : m_db(db)
    {
        {
            // The clone is held in an inner scope so this local handle is released before the
            // connection is looked up again by name; the connection stays registered under kName
            // until the destructor removes it.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(db, kName);
            // Without the second connection no contention can be produced, so the whole run stops
            // here.
            if (!other.open())
                qFatal("second connection: %s", qPrintable(other.lastError().text()));
        }
        const QSqlDatabase other = QSqlDatabase::database(kName);
        // Set before the locks are taken and reset with an empty value in the destructor, so it
        // holds only while this object lives.
        Db::setBusyWait({0, 0});
        if (Db::isPostgres(db)) {
            execSql(db, QStringLiteral("set lock_timeout = '200ms'"));
            execSql(other, QStringLiteral("begin"));
            // Exclusive mode still lets other sessions read userk with plain selects but blocks
            // their inserts, updates and deletes until the destructor's rollback.
            execSql(other, QStringLiteral("lock table userk in exclusive mode"));
        } else {
            execSql(db, QStringLiteral("pragma busy_timeout = 100"));
            // "begin immediate" takes SQLite's reserved lock at once, so readers go on while any
            // other writer waits out its busy_timeout.
            execSql(other, QStringLiteral("begin immediate"));
        }
    }
    // Rolls back the other transaction to release the lock, restores the waits of the connection
    // under test, then removes the named connection. The queries sit in an inner scope because
    // removeDatabase warns that the connection is still in use while a QSqlQuery on it exists.
    ~OtherWorkstationLock()
    {
        {
            QSqlQuery q(QSqlDatabase::database(kName));
            q.exec(QStringLiteral("rollback"));
            QSqlQuery restore(m_db);
            // On Postgres a lock_timeout of 0 means no limit; SQLite goes back to a wait of 5000
            // ms.
            restore.exec(Db::isPostgres(m_db) ? QStringLiteral("set lock_timeout = 0")
                                              : QStringLiteral("pragma busy_timeout = 5000"));
        }
        Db::setBusyWait({});
        QSqlDatabase::removeDatabase(kName);
    }

private:
    // Name of the second connection, shared by constructor and destructor.
    static inline const QString kName = QStringLiteral("otherWorkstation");
    // The connection under test, kept so the destructor can restore its wait.
    QSqlDatabase m_db;
};

// Scans the grid's first column for an exact match of the code and returns -1 when none matches;
// callers pass the row straight to clickRow, so a spelling must match what the grid shows.
int rowOf(TFormOperators& w, const QString& code)
{
    const QAbstractItemModel* m = w.grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == code)
            return r;
    return -1;
}

// Answers the password entry with the given password; empty: closes it.
std::function<int(QDialog*)> typePassword(const QString& password, int* shown = nullptr)
{
    // Counts every modal it is handed, whatever its type, then answers only a TFormOperatorInput:
    // types the password, presses Return and returns the dialog's own result. A password the
    // dialog refuses therefore yields 0, not acceptance; any other dialog, or an empty password,
    // is rejected untouched.
    return [password, shown](QDialog* d) {
        if (shown)
            ++*shown;
        auto* dialog = qobject_cast<TFormOperatorInput*>(d);
        if (!dialog || password.isEmpty())
            return int(QDialog::Rejected);
        dialog->passwordEdit->setText(password);
        // Return rather than a click on OK, so the Enter key path of the entry is what gets
        // tested.
        QTest::keyClick(dialog->passwordEdit, Qt::Key_Return);
        return dialog->result();
    };
}

// Answers the password change dialog.
std::function<int(QDialog*)> changeTo(const QString& oldPw, const QString& newPw, const QString& confirm)
{
    // Fills old, new and confirm and presses Return in the confirm field, returning the dialog's
    // result, which stays 0 when one of its checks keeps it open. It does not check the cast, so
    // it may only be installed when the next modal is a TFormPasswordEntry.
    return [=](QDialog* d) {
        auto* dialog = qobject_cast<TFormPasswordEntry*>(d);
        dialog->oldEdit->setText(oldPw);
        dialog->newEdit->setText(newPw);
        dialog->confirmEdit->setText(confirm);
        QTest::keyClick(dialog->confirmEdit, Qt::Key_Return); // Enter works as "确定"
        return dialog->result();
    };
}

} // namespace

// Slots with a _data twin run once per backend row; database tests call the Operators functions
// directly, window tests drive TFormOperators with FakeUi answering.
class TestOperators : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The operator signed in at A is deleted at B: A's next write is
    // refused with nothing written; reads go on.
    void deletedOperatorIsStoppedAtTheNextWrite_data() { addBackendRows(); }
    void deletedOperatorIsStoppedAtTheNextWrite()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase a = t.db();
        QCOMPARE(Operators::store(a, QStringLiteral("admin"), {QStringLiteral("x1"), QStringLiteral("张三"), QStringLiteral("07"), {}, 0},
                                  {}, QStringLiteral("123")),
                 Operators::Saved::Stored);
        // Registers x1 as the operator signed in on connection a, so each later write on a first
        // checks that x1 still exists.
        Operators::checkBeforeWrites(a, QStringLiteral("x1"));
        execSql(a, QStringLiteral("insert into x_zyb(zymc) values('one')"));
        {
            // The other workstation's connection lives only in this scope, so it is gone before a
            // writes again.
            const OtherWorkstation other(t, QStringLiteral("workstation_b"));
            Operators::remove(other.db, QStringLiteral("admin"), QStringLiteral("x1"));
        }
        try {
            // The insert of 'two' must throw DeletedError with the logout message rather than be
            // written; the count of 1 below confirms 'one' is the only row.
            execSql(a, QStringLiteral("insert into x_zyb(zymc) values('two')"));
            QFAIL("written");
        } catch (const Operators::DeletedError& e) {
            QCOMPARE(e.text(), QStringLiteral("您的操作员代号已被其他工作站删除，不能再保存数据。系统已退出登录，请重新登录"));
        }
        // Opening a transaction is refused as well, not only single statements.
        QVERIFY_THROWS_EXCEPTION(Operators::DeletedError, Transaction{a});
        QCOMPARE(scalar(a, QStringLiteral("select count(*) from x_zyb")).toInt(), 1);
        // An empty code ends the check, as after a new login, and writes on a go through again.
        Operators::checkBeforeWrites(a, {});
        execSql(a, QStringLiteral("insert into x_zyb(zymc) values('three')"));
    }

    // B has taken id 07 and not yet committed when A adds an operator with
    // it: A waits and is told the id is taken.
    void addingAnIdTakenAtTheSameMomentIsRefused_data() { addBackendRows(); }
    void addingAnIdTakenAtTheSameMomentIsRefused()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        // B signals once its row with id 07 is inserted but uncommitted, then keeps its
        // transaction open 300 ms; A's store starts while that row is pending.
        std::promise<void> stored;
        std::thread b([&] {
            const OtherWorkstation other(t, QStringLiteral("workstation_b"));
            WriteTransaction tx(other.db, QStringLiteral("userk userid"));
            // B's pd is empty; this row is never used to log in.
            execSql(other.db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx) values('b1','B','','07',1)"));
            stored.set_value();
            QThread::msleep(300);
            tx.commit();
        });
        stored.get_future().wait();
        Operators::Saved saved = Operators::Saved::Stored;
        QString error;
        try {
            saved = Operators::store(t.db(), QStringLiteral("admin"),
                                     {QStringLiteral("a1"), QStringLiteral("A"), QStringLiteral("07"), {}, 0}, {},
                                     QStringLiteral("123"));
        } catch (const DbError& e) {
            error = e.text();
        }
        // Joined before any QCOMPARE, since a failing comparison returns from the slot and the
        // thread must not outlive t.
        b.join();
        // The expected outcome is neither an exception nor a busy timeout but DuplicateId, with
        // B's row the only one holding 07.
        QCOMPARE(error, QString());
        QCOMPARE(saved, Operators::Saved::DuplicateId);
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from userk where userid='07'")).toInt(), 1);
    }

    void checks_data() { addBackendRows(); }
    void checks()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        using F = Operators::Field;
        // Cases follow the order of the checks: code, then name, then id, so each case keeps every
        // earlier field valid and exactly one problem is expected.
        struct Case { const char* code; const char* name; const char* id; bool isNew; F field; const char* message; };
        const Case cases[] = {
            {"", "张", "02", true, F::Code, "请输入用户代号!"},
            {"li", "", "02", true, F::Name, "请输入用户姓名!"},
            {"li", "张", "", true, F::Id, "请输入用户ID号!"},
            {"li", "张", "7", true, F::Id, "输入用户ID号长度应为2位!"},
            {"li", "张", "012", true, F::Id, "输入用户ID号长度应为2位!"},
            {"li", "张", "01", true, F::Id, "用户ID不能重复！"}, // admin has 01
            {"li", "张", "01", false, F::None, ""},              // a changed id is not checked
            {"li", "张", "02", true, F::None, ""},
        };
        // The id must be exactly two characters: "7" and "012" both fail the length check. isNew
        // false skips the duplicate id check, so "01", which admin holds, passes there.
        for (const Case& c : cases) {
            Operators::Row row;
            row.code = QString::fromUtf8(c.code);
            row.name = QString::fromUtf8(c.name);
            row.userId = QString::fromUtf8(c.id);
            // check returns the first problem only, with the field to focus and its message;
            // F::None with an empty message means the row may be saved.
            const Operators::Problem p = Operators::check(t.db(), row, c.isNew);
            QCOMPARE(p.field, c.field);
            QCOMPARE(p.message, QString::fromUtf8(c.message));
        }
        // isAdminCode trims and ignores case, but a longer code such as "admin1" does not match.
        QVERIFY(Operators::isAdminCode(QStringLiteral(" Admin ")));
        QVERIFY(!Operators::isAdminCode(QStringLiteral("admin1")));
    }

    void passwordsTheLoginAccepts()
    {
        // The key filter lets "." and "-" through; the login takes whole numbers only.
        const struct { const char* typed; bool accepted; } cases[] = {
            {"1", true}, {"0815", true}, {"-3", true}, {"2147483647", true},
            {"1.5", false}, {"-", false}, {".", false}, {"", false}, {"12a", false}, {"2147483648", false},
        };
        // Accepted values parse as a whole number within int range: signs and leading zeros pass,
        // 2147483647 is the largest and 2147483648 one too many; a sign alone, a point, letters or
        // an empty string fail.
        for (const auto& c : cases)
            QVERIFY2(Passwords::isAcceptable(QString::fromLatin1(c.typed)) == c.accepted, c.typed);
        // The refusal message is shared with the login and with the dialogs tested below.
        QCOMPARE(Passwords::notAcceptableMessage(), QStringLiteral("密码必须为数字值！"));
        // hash refuses such a password with std::invalid_argument, so nothing can reach the
        // database that the login could never match.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Passwords::hash(QStringLiteral("1.5")));
    }

    void storeHashesAndRefusesDuplicates_data() { addBackendRows(); }
    void storeHashesAndRefusesDuplicates()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        const QString admin = QStringLiteral("admin");
        using S = Operators::Saved;
        QCOMPARE(Operators::store(db, admin, {"li", "李", "02", "", 0}, {}, QStringLiteral("4711")), S::Stored);
        // An empty old code makes store insert; pd holds a hash that neither equals nor contains
        // the typed 4711, yet verifies against it.
        const QString pd = storedHash(db, QStringLiteral("li"));
        QVERIFY(pd != QStringLiteral("4711"));
        QVERIFY(!pd.contains(QStringLiteral("4711")));
        QVERIFY(Passwords::verify(pd, QStringLiteral("4711")));
        // yfjejx reads back 1 for the new row.
        QCOMPARE(scalar(db, QStringLiteral("select yfjejx from userk where dm='li'")).toDouble(), 1.0);

        // A second operator with the same code is refused by the database.
        QCOMPARE(Operators::store(db, admin, {"li", "黎", "03", "", 1}, {}, QStringLiteral("1")), S::DuplicateCode);
        QCOMPARE(operators(db), 2);

        // A password the login would refuse is never stored.
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, admin, {"zh", "赵", "04", "", 1}, {}, QStringLiteral("1.5")));
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, admin, {"li", "李", "02", "", 1}, QStringLiteral("li"),
                                                           QStringLiteral("-")));
        QCOMPARE(operators(db), 2);
        QCOMPARE(storedHash(db, QStringLiteral("li")), pd);

        // Changing a row may change its code; the row keeps its place.
        QCOMPARE(Operators::store(db, admin, {"wu", "吴", "09", "仓", 1}, QStringLiteral("li"), QStringLiteral("5")), S::Stored);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from userk where dm='li'")).toInt(), 0);
        QCOMPARE(scalar(db, QStringLiteral("select userid from userk where dm='wu'")).toString(), QStringLiteral("09"));
        // A row that is gone cannot be changed.
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, Operators::store(db, admin, {"x", "x", "10", "", 1}, QStringLiteral("nobody"),
                                                           QStringLiteral("5")));
    }

    void changePasswordVerifiesTheOld_data() { addBackendRows(); }
    void changePasswordVerifiesTheOld()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        using C = Operators::PasswordChange;
        const QString admin = QStringLiteral("admin");
        // changePassword takes the acting operator, the target code and an old and new password
        // pair.
        auto change = [&](const char* who, const char* oldPw, const char* newPw) {
            return Operators::changePassword(db, admin, QString::fromLatin1(who),
                                             {QString::fromLatin1(oldPw), QString::fromLatin1(newPw)});
        };
        const QString before = storedHash(db, admin);
        // admin's password is 1, so "2" as the old one gives WrongOldPassword with nothing stored.
        QCOMPARE(change("admin", "2", "3"), C::WrongOldPassword);
        // An unknown target throws RecordGoneError, so a caller can tell a deleted operator from a
        // mistyped password.
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, change("nobody", "1", "3")); // not a wrong password
        // "1.5" would lock admin out: refused before anything is stored.
        QVERIFY_THROWS_EXCEPTION(DbError, change("admin", "1", "1.5"));
        // The new password is checked before the old hash is touched, so the failed attempts left
        // it unchanged.
        QCOMPARE(storedHash(db, admin), before);
        QCOMPARE(change("admin", "1", "3"), C::Changed);
        const QString after = storedHash(db, admin);
        QVERIFY(after != QStringLiteral("3"));
        QVERIFY(Passwords::verify(after, QStringLiteral("3")));
    }

    // Signed in as "li", who may open the operators window but is not the
    // administrator.
    void whoMayChangeWhat_data() { addBackendRows(); }
    void whoMayChangeWhat()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        const QString li = QStringLiteral("li"), wu = QStringLiteral("wu"), admin = QStringLiteral("admin");
        // li gets a real hash of 22 because li's own password change must verify it; wu and the
        // extra "ADMIN" row use kNoPassword. "ADMIN" can exist only because addOperator skips
        // store's checks.
        addOperator(db, li, QStringLiteral("02"), Passwords::hash(QStringLiteral("22")));
        addOperator(db, wu, QStringLiteral("03"));
        addOperator(db, QStringLiteral("ADMIN"), QStringLiteral("04"));
        const QString adminHash = storedHash(db, admin), wuHash = storedHash(db, wu);
        // Looks a row up by exact code in Operators::all; an unknown code gives a default Row.
        auto row = [&](const QString& code) {
            for (const Operators::Row& r : Operators::all(db))
                if (r.code == code)
                    return r;
            return Operators::Row{};
        };
        auto renamedTo = [](Operators::Row r, const char* name) {
            r.name = QString::fromUtf8(name);
            return r;
        };

        // Admin's row: no new password, no other name, not with a blank password either.
        QCOMPARE(Operators::refusalToStore(li, row(admin), admin), QStringLiteral("超级用户不能修改！"));
        // refusalToStore gives the message the window shows, and store also throws on its own, so
        // the rule holds even when the window is bypassed: a password, another name with a blank
        // password, a rename and a password change are all refused for li.
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, li, row(admin), admin, QStringLiteral("5")));
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, li, renamedTo(row(admin), "贼"), admin, QString()));
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::rename(db, li, admin, QStringLiteral("贼")));
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::changePassword(db, li, admin, {QStringLiteral("1"), QStringLiteral("5")}));
        // Nor a code that reads "admin", new or changed, nor removing such a row.
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, li, {" Admin", "贼", "05", "", 1}, {}, QStringLiteral("5")));
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, li, {"aDmin", "吴", "03", "", 1}, wu, QString()));
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::remove(db, li, QStringLiteral("ADMIN")));
        // After every refusal admin's hash and name are unchanged and four rows remain: admin, li,
        // wu and ADMIN.
        QCOMPARE(storedHash(db, admin), adminHash);
        QCOMPARE(row(admin).name, admin);
        QCOMPARE(operators(db), 4);

        // Another operator's password: neither set by a save nor changed.
        QCOMPARE(Operators::saveSetsPassword(li, wu), false);
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, li, row(wu), wu, QStringLiteral("5")));
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::changePassword(db, li, wu, {QStringLiteral("1"), QStringLiteral("5")}));
        QCOMPARE(storedHash(db, wu), wuHash);
        // Its other fields may change; the password stays.
        QCOMPARE(Operators::store(db, li, renamedTo(row(wu), "吴二"), wu, QString()), Operators::Saved::Stored);
        QCOMPARE(row(wu).name, QStringLiteral("吴二"));
        QCOMPARE(storedHash(db, wu), wuHash);
        // Renaming another operator is allowed for li.
        Operators::rename(db, li, wu, QStringLiteral("吴三"));

        // One's own password only through the change that asks for the old one.
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, li, row(li), li, QStringLiteral("5")));
        QCOMPARE(Operators::changePassword(db, li, li, {QStringLiteral("9"), QStringLiteral("5")}),
                 Operators::PasswordChange::WrongOldPassword);
        QCOMPARE(Operators::changePassword(db, li, li, {QStringLiteral("22"), QStringLiteral("5")}),
                 Operators::PasswordChange::Changed);

        // A new operator gets the password it is given.
        QVERIFY(Operators::saveSetsPassword(li, QString()));
        QCOMPARE(Operators::store(db, li, {"zhao", "赵", "06", "", 1}, {}, QStringLiteral("66")), Operators::Saved::Stored);
        QVERIFY(Passwords::verify(storedHash(db, QStringLiteral("zhao")), QStringLiteral("66")));

        // The administrator sets anyone's password; "admin" itself stays.
        QVERIFY(Operators::saveSetsPassword(QStringLiteral("ADMIN"), wu));
        QCOMPARE(Operators::store(db, admin, row(wu), wu, QStringLiteral("7")), Operators::Saved::Stored);
        QVERIFY(Passwords::verify(storedHash(db, wu), QStringLiteral("7")));
        // The seeded admin row cannot be removed even by admin, but admin can remove the extra
        // "ADMIN" row: admin, li, wu, ADMIN and zhao make five, less ADMIN gives four.
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::remove(db, admin, admin));
        Operators::remove(db, admin, QStringLiteral("ADMIN"));
        QCOMPARE(operators(db), 4);
    }

    void grantsGoWithTheOperator_data() { addBackendRows(); }
    void grantsGoWithTheOperator()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        const QString admin = QStringLiteral("admin");
        addOperator(db, QStringLiteral("li"), QStringLiteral("02"));
        addGrant(db, QStringLiteral("li"), "N24");
        addGrant(db, QStringLiteral("li"), "N25");
        // Left behind by an operator deleted before grants went with their operator.
        addGrant(db, QStringLiteral("lee"), "s_xzczy");
        // zhao's stale grant checks that an operator created later under that code does not
        // inherit it.
        addGrant(db, QStringLiteral("zhao"), "s_czysqgl");
        const int adminGrants = grants(db, admin);

        // A changed code takes its grants along, in place of the stale ones.
        QCOMPARE(Operators::store(db, admin, {"lee", "李", "02", "", 1}, QStringLiteral("li"), QStringLiteral("2")),
                 Operators::Saved::Stored);
        QCOMPARE(grants(db, QStringLiteral("li")), 0);
        QCOMPARE(Grants::grantsOf(db, QStringLiteral("lee")).size(), 2);
        QVERIFY(!Grants::grantsOf(db, QStringLiteral("lee")).contains(Grants::Function{"s_xzczy", "x"}));
        // A new operator starts with none.
        Operators::store(db, admin, {"zhao", "赵", "03", "", 1}, {}, QStringLiteral("3"));
        QCOMPARE(grants(db, QStringLiteral("zhao")), 0);

        // A removal that fails keeps the grants: one transaction.
        refuseStatements(db, "userk", "delete");
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::remove(db, admin, QStringLiteral("lee")));
        QCOMPARE(grants(db, QStringLiteral("lee")), 2);
        // Postgres needs the table in "drop trigger", SQLite does not.
        execSql(db, Db::isPostgres(db) ? QStringLiteral("drop trigger refuse_userk_delete on userk")
                                       : QStringLiteral("drop trigger refuse_userk_delete"));
        Operators::remove(db, admin, QStringLiteral("lee"));
        QCOMPARE(grants(db, QStringLiteral("lee")), 0);
        // The next "lee" inherits nothing.
        Operators::store(db, admin, {"lee", "黎", "04", "", 1}, {}, QStringLiteral("4"));
        QCOMPARE(grants(db, QStringLiteral("lee")), 0);
        // None of the above touched admin's grants.
        QCOMPARE(grants(db, admin), adminGrants);
        // Gone meanwhile: a rename is refused, not reported done.
        Operators::remove(db, admin, QStringLiteral("zhao"));
        // Renaming a removed operator throws RecordGoneError rather than reporting a rename of no
        // row as done.
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, Operators::rename(db, admin, QStringLiteral("zhao"), QStringLiteral("赵二")));
    }

    void lockedDatabaseIsNotADuplicate_data() { addBackendRows(); }
    void lockedDatabaseIsNotADuplicate()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        const QString admin = QStringLiteral("admin");
        {
            // While another connection holds the write lock, a failed insert is reported as
            // DatabaseBusy, not as a duplicate; once the lock is released the same row stores, and
            // only then does a second "li" give DuplicateCode.
            OtherWorkstationLock lock(db);
            QCOMPARE(Operators::store(db, admin, {"li", "李", "02", "", 1}, {}, QStringLiteral("2")),
                     Operators::Saved::DatabaseBusy);
        }
        QCOMPARE(Operators::store(db, admin, {"li", "李", "02", "", 1}, {}, QStringLiteral("2")), Operators::Saved::Stored);
        QCOMPARE(Operators::store(db, admin, {"li", "李", "03", "", 1}, {}, QStringLiteral("2")),
                 Operators::Saved::DuplicateCode);
    }

    // ---- The window ----

    void deleteRefusals_data() { addBackendRows(); }
    void deleteRefusals()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        // Acting as admin with admin the only row, Delete shows the last-operator message with the
        // hint caption and asks nothing.
        TFormOperators w(db, QStringLiteral("admin"));

        // The only operator: refused before any question.
        w.deleteButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("系统至少要有一条用户登录记录!")});
        QCOMPARE(fake.shown.back().caption, QStringLiteral("提示"));
        QVERIFY(fake.asked.isEmpty());

        addOperator(db, QStringLiteral("li"), QStringLiteral("02"));
        // w2 is built after li is added, so its list holds both rows.
        TFormOperators w2(db, QStringLiteral("admin"));
        fake.clear();
        w2.clickRow(rowOf(w2, QStringLiteral("admin")));
        // A "no" to the confirmation keeps the data and shows no message; the question's default
        // button is No, so Enter does not delete.
        fake.answers = {false};
        w2.deleteButton->click();
        QCOMPARE(fake.asked, QStringList{QStringLiteral("提示|您确定要删除该记录吗？!")});
        QCOMPARE(fake.askedDefaults, std::vector{UiServices::Default::No}); // Enter keeps the data
        QVERIFY(fake.shown.empty());
        // "admin": the question first, then the refusal.
        fake.answers = {true};
        w2.deleteButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("超级用户，不能删除!")});
        QCOMPARE(operators(db), 2);

        w2.clickRow(rowOf(w2, QStringLiteral("li")));
        fake.answers = {true};
        w2.deleteButton->click();
        // A "yes" on li removes it from the table and the grid alike.
        QCOMPARE(operators(db), 1);
        QCOMPARE(w2.grid->model()->rowCount(), 1);
    }

    // An operator deleted at another workstation: the delete says so before
    // anything else, also when only admin is left, and the list follows.
    void deletingAnOperatorDeletedElsewhere_data() { addBackendRows(); }
    void deletingAnOperatorDeletedElsewhere()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        const QString gone = QStringLiteral("这条记录已不存在，可能已被其他工作站删除.");
        addOperator(db, QStringLiteral("li"), QStringLiteral("02"));
        addOperator(db, QStringLiteral("wu"), QStringLiteral("03"));
        TFormOperators w(db, QStringLiteral("admin"));
        w.clickRow(rowOf(w, QStringLiteral("wu")));
        // The selected row vanishes while the window still lists it.
        execSql(db, QStringLiteral("delete from userk where dm='wu'")); // as another workstation would
        fake.answers = {true};
        w.deleteButton->click();
        // The vanished row is reported before any question, the list reloads to admin and li, and
        // the window stays in Browse.
        QCOMPARE(fake.texts(), QStringList{gone});
        QVERIFY(fake.asked.isEmpty());
        QCOMPARE(w.grid->model()->rowCount(), 2);
        QCOMPARE(w.mode(), TFormOperators::Mode::Browse);

        // Only admin left: still the operator that is gone, not the last one.
        fake.clear();
        // With li gone only admin remains, yet the message is still the vanished-row one, not the
        // last-operator rule; the reload then shows admin.
        w.clickRow(rowOf(w, QStringLiteral("li")));
        execSql(db, QStringLiteral("delete from userk where dm='li'"));
        w.deleteButton->click();
        QCOMPARE(fake.texts(), QStringList{gone});
        QVERIFY(fake.asked.isEmpty());
        QCOMPARE(w.grid->model()->rowCount(), 1);
        QCOMPARE(w.codeEdit->text(), QStringLiteral("admin"));

        // Admin itself, the only one: the rule of the last operator.
        fake.clear();
        // Now the selected row exists and is the last one, so the last-operator rule applies.
        w.deleteButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("系统至少要有一条用户登录记录!")});
    }

    // A save that is refused leaves no window stuck in edit mode: a refusal
    // no retyping mends drops the changes, an operator gone meanwhile shows
    // the list as it is now; either way the list can be used again.
    void refusedSaveLeavesTheWindowUsable_data() { addBackendRows(); }
    void refusedSaveLeavesTheWindowUsable()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        addOperator(db, QStringLiteral("li"), QStringLiteral("02"));
        addOperator(db, QStringLiteral("wu"), QStringLiteral("03"));
        TFormOperators w(db, QStringLiteral("li"));
        // Browse means the grid is enabled and the fields are read-only; shown is the code
        // displayed after the refusal.
        auto browsing = [&](const QString& shown) {
            QCOMPARE(w.mode(), TFormOperators::Mode::Browse);
            QVERIFY(w.grid->isEnabled());
            QVERIFY(w.nameEdit->isReadOnly());
            QCOMPARE(w.codeEdit->text(), shown);
        };

        // li gives wu the code "admin": the code field locks, the save is refused.
        w.clickRow(rowOf(w, QStringLiteral("wu")));
        w.modifyButton->click();
        // Typing a code that matches isAdminCode locks the code field at once; the save is still
        // refused with the admin message, the changes are dropped and wu is shown again, unchanged
        // in the table.
        w.codeEdit->setText(QStringLiteral("admin"));
        QVERIFY(w.codeEdit->isReadOnly());
        w.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("超级用户不能修改！")});
        browsing(QStringLiteral("wu"));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from userk where dm='wu'")).toInt(), 1);

        // wu deleted elsewhere while being modified.
        fake.clear();
        w.modifyButton->click();
        w.nameEdit->setText(QStringLiteral("吴二"));
        // Removed after Modify but before Save: the save reports the vanished row, the list
        // reloads to admin and li, and admin is shown.
        execSql(db, QStringLiteral("delete from userk where dm='wu'"));
        w.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("这条记录已不存在，可能已被其他工作站删除.")});
        QCOMPARE(w.grid->model()->rowCount(), 2);
        browsing(QStringLiteral("admin"));
        // Clicking li afterwards shows the grid responds again.
        w.clickRow(rowOf(w, QStringLiteral("li")));
        QCOMPARE(w.codeEdit->text(), QStringLiteral("li"));
    }

    void modifyRefusedForAdmin_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("code");
        // Each backend runs with three spellings of the admin code; the two that differ from the
        // seeded row are added as extra rows with id 05.
        for (const char* backend : {"sqlite", "postgres"})
            for (const char* code : {"admin", " Admin ", "ADMIN"})
                QTest::addRow("%s %s", backend, code) << QString::fromLatin1(backend) << QString::fromLatin1(code);
    }
    void modifyRefusedForAdmin()
    {
        OPEN_TEST_APP(app);
        QFETCH(QString, code);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        // The seeded "admin" row is already there; the other spellings go in directly because
        // store would refuse them.
        if (code != QLatin1String("admin"))
            addOperator(db, code, QStringLiteral("05"));
        addOperator(db, QStringLiteral("li"), QStringLiteral("02"));
        TFormOperators w(db, QStringLiteral("admin"));
        w.clickRow(rowOf(w, code));
        QCOMPARE(w.codeEdit->text(), code);
        // Selecting an admin-like row already makes the code field read-only, and Modify is
        // refused without leaving Browse.
        QVERIFY(w.codeEdit->isReadOnly());
        w.modifyButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("超级用户不能修改！")});
        QCOMPARE(w.mode(), TFormOperators::Mode::Browse);
        QVERIFY(w.codeEdit->isReadOnly());

        // Another operator can be modified, and its code field opens.
        fake.clear();
        // For li, Modify enters Modifying with no message and opens both code and name fields.
        w.clickRow(rowOf(w, QStringLiteral("li")));
        w.modifyButton->click();
        QVERIFY(fake.shown.empty());
        QCOMPARE(w.mode(), TFormOperators::Mode::Modifying);
        QVERIFY(!w.codeEdit->isReadOnly());
        QVERIFY(!w.nameEdit->isReadOnly());
    }

    void addingAnOperator_data() { addBackendRows(); }
    void addingAnOperator()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        TFormOperators w(db, QStringLiteral("admin"));
        int dialogs = 0;
        // dialogs counts each modal shown, showing the password entry is asked only after the
        // row's checks pass.
        fake.onModal = typePassword(QStringLiteral("2468"), &dialogs);
        // Presses Add, then types code, name and id.
        auto typeRow = [&](const char* code, const char* name, const char* id) {
            w.addButton->click();
            w.codeEdit->setText(QString::fromUtf8(code));
            w.nameEdit->setText(QString::fromUtf8(name));
            w.idEdit->setText(QString::fromUtf8(id));
        };

        // Checks stop the save before the password is asked for.
        typeRow("li", "李四", "7");
        w.saveButton->click();
        QCOMPARE(fake.lastText(), QStringLiteral("输入用户ID号长度应为2位!"));
        QCOMPARE(fake.shown.back().caption, QStringLiteral("提示"));
        // "01" is admin's id, so the duplicate check refuses it; still no dialog, and the window
        // stays in Adding.
        typeRow("li", "李四", "01");
        w.saveButton->click();
        QCOMPARE(fake.lastText(), QStringLiteral("用户ID不能重复！"));
        QCOMPARE(dialogs, 0);
        QCOMPARE(w.mode(), TFormOperators::Mode::Adding);

        // A closed password entry stores nothing; the typed row stays.
        fake.onModal = typePassword(QString(), &dialogs);
        typeRow("li", "李四", "02");
        w.saveButton->click();
        QCOMPARE(dialogs, 1);
        QCOMPARE(operators(db), 1);
        QCOMPARE(w.mode(), TFormOperators::Mode::Adding);
        QCOMPARE(w.codeEdit->text(), QStringLiteral("li"));

        // An empty password is refused inside the dialog, which stays open.
        fake.clear();
        // OK on an empty field must leave the entry open, result 0 and still visible; otherwise -1
        // is returned so the checks below fail. Then 2468 is typed and OK pressed.
        fake.onModal = [](QDialog* d) {
            auto* dialog = qobject_cast<TFormOperatorInput*>(d);
            dialog->okButton->click();
            if (dialog->result() != 0 || !dialog->isVisible())
                return -1;
            dialog->passwordEdit->setText(QStringLiteral("2468"));
            dialog->okButton->click();
            return dialog->result();
        };
        // The window is still in Adding with li typed, so this save stores li; the only message is
        // the entry's empty-password prompt, and the list grows to two rows.
        w.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("请输入密码！")});
        QCOMPARE(fake.shown.front().caption, QStringLiteral("提示"));
        QCOMPARE(operators(db), 2);
        const QString pd = storedHash(db, QStringLiteral("li"));
        QVERIFY(pd != QStringLiteral("2468"));
        QVERIFY(Passwords::verify(pd, QStringLiteral("2468")));
        QCOMPARE(w.mode(), TFormOperators::Mode::Browse);
        QCOMPARE(w.grid->model()->rowCount(), 2);

        // "1.5" passes the key filter but not the login: refused, the entry stays open.
        fake.clear();
        // keyClicks goes through the key filter, which lets "1.5" in; Return must then show the
        // login's refusal and keep both the text and the dialog open before 15 is accepted.
        fake.onModal = [](QDialog* d) {
            auto* dialog = qobject_cast<TFormOperatorInput*>(d);
            QTest::keyClicks(dialog->passwordEdit, QStringLiteral("1.5"));
            QTest::keyClick(dialog->passwordEdit, Qt::Key_Return);
            if (dialog->result() != 0 || dialog->passwordEdit->text() != QStringLiteral("1.5"))
                return -1;
            dialog->passwordEdit->setText(QStringLiteral("15"));
            dialog->okButton->click();
            return dialog->result();
        };
        typeRow("zhao", "赵", "04");
        w.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("密码必须为数字值！")});
        QCOMPARE(fake.shown.front().caption, QStringLiteral("提示"));
        QVERIFY(Passwords::verify(storedHash(db, QStringLiteral("zhao")), QStringLiteral("15")));
        QCOMPARE(operators(db), 3);

        // A second "li": the database refuses it and the row is dropped.
        fake.clear();
        // li already exists, so the database refuses the row; the window shows the duplicate-user
        // message, drops the typed row and returns to Browse.
        fake.onModal = typePassword(QStringLiteral("1"));
        typeRow("li", "黎", "03");
        w.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("用户重复，请重新输入!")});
        QCOMPARE(w.mode(), TFormOperators::Mode::Browse);
        QCOMPARE(operators(db), 3);

        // An existing operator takes another's id without a check.
        fake.clear();
        // Editing the id of a selected row and pressing Return saves it directly; since li is not
        // new no duplicate id check runs, leaving li and admin both with 01.
        w.clickRow(rowOf(w, QStringLiteral("li")));
        w.idEdit->setText(QStringLiteral("01"));
        QTest::keyClick(w.idEdit, Qt::Key_Return); // Enter in the id field saves
        QVERIFY(fake.shown.empty());
        QCOMPARE(scalar(db, QStringLiteral("select userid from userk where dm='li'")).toString(), QStringLiteral("01"));
        QCOMPARE(operators(db), 3);
    }

    void passwordChange_data() { addBackendRows(); }
    void passwordChange()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        TFormOperators w(db, QStringLiteral("admin"));
        // admin is both actor and target, so the change dialog opens and asks for the old
        // password.
        w.clickRow(rowOf(w, QStringLiteral("admin")));
        const QString initial = storedHash(db, QStringLiteral("admin"));

        // The dialog's own checks, each keeping it open.
        enum Caption { System, Title, Hint };
        // Caption selects which caption the box must carry: the fixed system text, whatever
        // appTitle returns, or the hint caption the login uses for its numeric rule.
        struct Case { const char* o; const char* n; const char* c; const char* message; Caption caption; };
        // The missing-field checks use the system caption, the confirm checks the application
        // title, and the numeric rule the hint caption; each case is refused inside the dialog, so
        // the hash stays the initial one.
        const Case cases[] = {
            {"", "2", "2", "请重输新密码！", System},
            {"1", "", "2", "请输入新确认密码！", System},
            {"1", "2", "", "请重输确认密码！", Title},
            {"1", "2", "3", "新密码与确认密码不相符,请重输！", Title},
            // What the login would refuse, in the login's words.
            {"1", "1.5", "1.5", "密码必须为数字值！", Hint},
            {"1", "-", "-", "密码必须为数字值！", Hint},
        };
        // A title is set so the Title cases compare against a non-empty value; it is cleared at
        // the end so later tests see an empty title.
        setAppTitle(QStringLiteral("Taviro婚庆费用管理软件"));
        for (const Case& c : cases) {
            fake.clear();
            fake.onModal = changeTo(QString::fromUtf8(c.o), QString::fromUtf8(c.n), QString::fromUtf8(c.c));
            w.passwordButton->click();
            QCOMPARE(fake.texts(), QStringList{QString::fromUtf8(c.message)});
            QCOMPARE(fake.shown.back().caption, c.caption == Title  ? appTitle()
                                                : c.caption == Hint ? QStringLiteral("提示")
                                                                    : QStringLiteral("系统"));
        }
        QCOMPARE(storedHash(db, QStringLiteral("admin")), initial);

        fake.clear();
        // The new entries are valid and match, so only the wrong old password is reported.
        fake.onModal = changeTo(QStringLiteral("9"), QStringLiteral("5"), QStringLiteral("5"));
        w.passwordButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("原密码输入不对！")});

        fake.clear();
        fake.onModal = changeTo(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("5"));
        w.passwordButton->click();
        // With the right old password 1 the change succeeds and admin's hash now verifies against
        // 5.
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("密码成功更改！")});
        const QString changed = storedHash(db, QStringLiteral("admin"));
        QVERIFY(Passwords::verify(changed, QStringLiteral("5")));

        // Closed without "确定" after a successful change: nothing changes.
        fake.clear();
        // Filling all fields and closing without OK returns Rejected: no message and no change,
        // even right after a successful change.
        fake.onModal = [](QDialog* d) {
            auto* dialog = qobject_cast<TFormPasswordEntry*>(d);
            dialog->oldEdit->setText(QStringLiteral("5"));
            dialog->newEdit->setText(QStringLiteral("6"));
            dialog->confirmEdit->setText(QStringLiteral("6"));
            dialog->close();
            return dialog->result();
        };
        w.passwordButton->click();
        QVERIFY(fake.shown.empty());
        QCOMPARE(storedHash(db, QStringLiteral("admin")), changed);
        setAppTitle(QString());
    }

    // Signed in as "li" with the grant to open this window.
    void anOperatorCannotTakeOverAdmin_data() { addBackendRows(); }
    void anOperatorCannotTakeOverAdmin()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        const QString admin = QStringLiteral("admin"), wu = QStringLiteral("wu"), li = QStringLiteral("li");
        addOperator(db, li, QStringLiteral("02"), Passwords::hash(QStringLiteral("22")));
        addOperator(db, wu, QStringLiteral("03"));
        const QString adminHash = storedHash(db, admin), wuHash = storedHash(db, wu);
        TFormOperators w(db, li);
        int dialogs = 0;
        // Every dialog is counted and rejected, so dialogs staying at 0 shows each refusal came
        // before any dialog opened.
        fake.onModal = [&](QDialog*) { ++dialogs; return int(QDialog::Rejected); };

        // Admin's row: "保存", "密码修改" and "修改姓名" are refused before any dialog.
        w.clickRow(rowOf(w, admin));
        w.saveButton->click();
        w.passwordButton->click();
        w.renameButton->click();
        // Save and rename give the admin refusal; the password button gives the message that only
        // the administrator sets other users' passwords.
        QCOMPARE(fake.texts(), (QStringList{QStringLiteral("超级用户不能修改！"), QStringLiteral("只有管理员可以设置其他用户的密码！"),
                                            QStringLiteral("超级用户不能修改！")}));
        QCOMPARE(dialogs, 0);
        QCOMPARE(storedHash(db, admin), adminHash);
        // admin still verifies with its password 1.
        QVERIFY(Passwords::verify(storedHash(db, admin), QStringLiteral("1")));

        // Another operator's row is saved without asking a password, and keeps it.
        fake.clear();
        w.clickRow(rowOf(w, wu));
        // Saving another operator's changed name opens no password entry and keeps wu's hash; the
        // password button on that row is refused.
        w.modifyButton->click();
        w.nameEdit->setText(QStringLiteral("吴二"));
        w.saveButton->click();
        QVERIFY(fake.shown.empty());
        QCOMPARE(dialogs, 0);
        QCOMPARE(w.mode(), TFormOperators::Mode::Browse);
        QCOMPARE(scalar(db, QStringLiteral("select loginuser from userk where dm='wu'")).toString(), QStringLiteral("吴二"));
        QCOMPARE(storedHash(db, wu), wuHash);
        w.clickRow(rowOf(w, wu));
        w.passwordButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("只有管理员可以设置其他用户的密码！")});
        QCOMPARE(dialogs, 0);

        // One's own password changes with the old one.
        fake.clear();
        // On li's own row the change dialog opens, verifies 22 and stores 5.
        w.clickRow(rowOf(w, li));
        fake.onModal = changeTo(QStringLiteral("22"), QStringLiteral("5"), QStringLiteral("5"));
        w.passwordButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("密码成功更改！")});
        QVERIFY(Passwords::verify(storedHash(db, li), QStringLiteral("5")));
    }

    void lockedDatabaseKeepsTheTypedOperator_data() { addBackendRows(); }
    void lockedDatabaseKeepsTheTypedOperator()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        TFormOperators w(db, QStringLiteral("admin"));
        fake.onModal = typePassword(QStringLiteral("2468"));
        w.addButton->click();
        w.codeEdit->setText(QStringLiteral("li"));
        w.nameEdit->setText(QStringLiteral("李四"));
        w.idEdit->setText(QStringLiteral("02"));
        // Checks the window is still in Adding with the typed code, name and id, and admin is
        // still the only row.
        auto typedOperatorKept = [&] {
            QCOMPARE(w.mode(), TFormOperators::Mode::Adding);
            QCOMPARE(w.codeEdit->text(), QStringLiteral("li"));
            QCOMPARE(w.nameEdit->text(), QStringLiteral("李四"));
            QCOMPARE(w.idEdit->text(), QStringLiteral("02"));
            QCOMPARE(operators(db), 1);
        };
        {
            OtherWorkstationLock lock(db);
            // The save runs while the other connection holds the lock; the busy message appears
            // with the hint caption and the typed row stays for a retry.
            w.saveButton->click();
        }
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("数据库正忙，请稍后再保存！")});
        QCOMPARE(fake.shown.back().caption, QStringLiteral("提示"));
        typedOperatorKept();

        // Any other failure goes to the error box, the input stays too.
        fake.clear();
        // Refused inserts make store fail for another reason: exactly one Stop box, not the
        // duplicate-user message, and the input is kept.
        refuseStatements(db, "userk", "insert");
        w.saveButton->click();
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown.back().kind, UiServices::Box::Stop);
        QVERIFY(!fake.lastText().contains(QStringLiteral("用户重复")));
        typedOperatorKept();

        // Once the database takes it, the same input is stored.
        execSql(db, Db::isPostgres(db) ? QStringLiteral("drop trigger refuse_userk_insert on userk")
                                       : QStringLiteral("drop trigger refuse_userk_insert"));
        fake.clear();
        // The same click after the trigger is dropped stores li with no box and returns to Browse.
        w.saveButton->click();
        QVERIFY(fake.shown.empty());
        QCOMPARE(operators(db), 2);
        QCOMPARE(w.mode(), TFormOperators::Mode::Browse);
    }

    // Members say what they hold; the documented names stay as object names.
    void documentedNamesAndRecords()
    {
        // SQLite only and without a _data row, since only widget names and dialog records are
        // checked.
        TestApp app(TestDb::Backend::Sqlite);
        app.connect();
        FakeUi fake;
        TFormOperators w(app.data().business(), QStringLiteral("admin"));
        // Each member must be the child found under its object name, so lookups by those names
        // keep finding the same widgets.
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("DBEdit1")), w.codeEdit);
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("DBEdit2")), w.nameEdit);
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("DBEdit3")), w.idEdit);
        QCOMPARE(w.findChild<QTableView*>(QStringLiteral("DBGrid1")), w.grid);
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("ComboBox1")), w.scopeList);
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("ComboBox2")), w.warehouseList);

        // The rename dialog hands back the record it was given, with the new name.
        TFormRenameOperator rename(Operators::Row{"li", "李", "02", "仓", 0});
        QCOMPARE(rename.nameEdit->text(), QStringLiteral("李"));
        rename.nameEdit->setText(QStringLiteral("李小龙"));
        const Operators::Row renamed = rename.row();
        QCOMPARE(renamed.code, QStringLiteral("li"));
        QCOMPARE(renamed.userId, QStringLiteral("02"));
        QCOMPARE(renamed.warehouse, QStringLiteral("仓"));
        QCOMPARE(renamed.name, QStringLiteral("李小龙"));

        TFormPasswordEntry change;
        change.oldEdit->setText(QStringLiteral("1"));
        change.newEdit->setText(QStringLiteral("2"));
        // request() reads the old and new fields; the confirm field plays no part in it.
        QCOMPARE(change.request().oldPassword, QStringLiteral("1"));
        QCOMPARE(change.request().newPassword, QStringLiteral("2"));
    }

    void rename_data() { addBackendRows(); }
    void rename()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        addOperator(db, QStringLiteral("li"), QStringLiteral("02"));
        TFormOperators w(db, QStringLiteral("admin"));
        w.clickRow(rowOf(w, QStringLiteral("li")));
        // selectedCode gives the code upper-cased, "LI", while the grid and the dialog's row keep
        // "li".
        QCOMPARE(w.selectedCode(), QStringLiteral("LI"));
        // The dialog must open with the current name, the prefix addOperator gives plus li, and
        // with the row's code; a mismatch rejects, so the name check below fails.
        fake.onModal = [](QDialog* d) {
            auto* dialog = qobject_cast<TFormRenameOperator*>(d);
            if (dialog->nameEdit->text() != QStringLiteral("名li") || dialog->row().code != QStringLiteral("li"))
                return int(QDialog::Rejected);
            dialog->nameEdit->setText(QStringLiteral("李小龙"));
            dialog->okButton->click();
            return dialog->result();
        };
        // After the rename the table and the grid show the new name, and the window moves on to a
        // new operator with an empty selection and code field.
        w.renameButton->click();
        QCOMPARE(scalar(db, QStringLiteral("select loginuser from userk where dm='li'")).toString(), QStringLiteral("李小龙"));
        QCOMPARE(w.grid->model()->index(rowOf(w, QStringLiteral("li")), 1).data().toString(), QStringLiteral("李小龙"));
        // Then the window starts a new operator.
        QCOMPARE(w.mode(), TFormOperators::Mode::Adding);
        QVERIFY(w.selectedCode().isEmpty());
        QVERIFY(w.codeEdit->text().isEmpty());

        // Nothing to rename with an empty code field.
        fake.onModal = [](QDialog*) -> int { qFatal("no dialog expected"); };
        w.renameButton->click();
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot; the moc
// include supplies the Q_OBJECT code for TestOperators defined here.
QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
