#include "db.h"
#include "datamodule.h"
#include "fakeui.h"
#include "operators.h"
#include "passwords.h"
#include "schema.h"
#include "testdb.h"
#include "operatorswindow.h"
#include "operatordialogs.h"
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// A stored hash that matches no password: rows the test never logs in with
// cost no hashing.
const QString kNoPassword = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$none$none");

void addOperator(const QSqlDatabase& db, const QString& code, const QString& id, const QString& pd = kNoPassword)
{
    execSql(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx) values(:dm,:n,:pd,:id,1)"),
            {{":dm", code}, {":n", QStringLiteral("名") + code.trimmed()}, {":pd", pd}, {":id", id}});
}

QString storedHash(const QSqlDatabase& db, const QString& code)
{
    return scalar(db, QStringLiteral("select pd from userk where dm=:dm"), {{":dm", code}}).toString();
}

int operators(const QSqlDatabase& db)
{
    return scalar(db, QStringLiteral("select count(*) from userk")).toInt();
}

int rowOf(Tuserfm& w, const QString& code)
{
    const QAbstractItemModel* m = w.DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == code)
            return r;
    return -1;
}

// Answers the password entry with the given password; empty: closes it.
std::function<int(QDialog*)> typePassword(const QString& password, int* shown = nullptr)
{
    return [password, shown](QDialog* d) {
        if (shown)
            ++*shown;
        auto* dialog = qobject_cast<TDialogfm*>(d);
        if (!dialog || password.isEmpty())
            return int(QDialog::Rejected);
        dialog->passwordEdit->setText(password);
        QTest::keyClick(dialog->passwordEdit, Qt::Key_Return);
        return dialog->result();
    };
}

// Answers the password change dialog.
std::function<int(QDialog*)> changeTo(const QString& oldPw, const QString& newPw, const QString& confirm)
{
    return [=](QDialog* d) {
        auto* dialog = qobject_cast<Tmmlr1_fm*>(d);
        dialog->oldEdit->setText(oldPw);
        dialog->newEdit->setText(newPw);
        dialog->confirmEdit->setText(confirm);
        QTest::keyClick(dialog->confirmEdit, Qt::Key_Return); // Enter works as "确定"
        return dialog->result();
    };
}

} // namespace

class TestOperators : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checks_data() { addBackendRows(); }
    void checks()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        using F = Operators::Field;
        struct Case { const char* dm; const char* name; const char* id; bool isNew; F field; const char* message; };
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
        for (const Case& c : cases) {
            Operators::Row row;
            row.dm = QString::fromUtf8(c.dm);
            row.loginuser = QString::fromUtf8(c.name);
            row.userid = QString::fromUtf8(c.id);
            const Operators::Problem p = Operators::check(t.db(), row, c.isNew);
            QCOMPARE(p.field, c.field);
            QCOMPARE(p.message, QString::fromUtf8(c.message));
        }
        QVERIFY(Operators::isAdminCode(QStringLiteral(" Admin ")));
        QVERIFY(!Operators::isAdminCode(QStringLiteral("admin1")));
    }

    void storeHashesAndRefusesDuplicates_data() { addBackendRows(); }
    void storeHashesAndRefusesDuplicates()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        Operators::store(db, {"li", "李", "02", "", 0}, {}, QStringLiteral("4711"));
        const QString pd = storedHash(db, QStringLiteral("li"));
        QVERIFY(pd != QStringLiteral("4711"));
        QVERIFY(!pd.contains(QStringLiteral("4711")));
        QVERIFY(Passwords::verify(pd, QStringLiteral("4711")));
        QCOMPARE(scalar(db, QStringLiteral("select yfjejx from userk where dm='li'")).toDouble(), 1.0);

        // A second operator with the same code is refused by the database.
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, {"li", "黎", "03", "", 1}, {}, QStringLiteral("1")));
        QCOMPARE(operators(db), 2);

        // Changing a row may change its code; the row keeps its place.
        Operators::store(db, {"wu", "吴", "09", "仓", 1}, QStringLiteral("li"), QStringLiteral("5"));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from userk where dm='li'")).toInt(), 0);
        QCOMPARE(scalar(db, QStringLiteral("select userid from userk where dm='wu'")).toString(), QStringLiteral("09"));
        // A row that is gone cannot be changed.
        QVERIFY_THROWS_EXCEPTION(DbError, Operators::store(db, {"x", "x", "10", "", 1}, QStringLiteral("nobody"),
                                                           QStringLiteral("5")));
    }

    void changePasswordVerifiesTheOld_data() { addBackendRows(); }
    void changePasswordVerifiesTheOld()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        using C = Operators::PasswordChange;
        const QString before = storedHash(db, QStringLiteral("admin"));
        QCOMPARE(Operators::changePassword(db, QStringLiteral("admin"), QStringLiteral("2"), QStringLiteral("3")), C::WrongOldPassword);
        QCOMPARE(Operators::changePassword(db, QStringLiteral("nobody"), QStringLiteral("1"), QStringLiteral("3")), C::WrongOldPassword);
        QCOMPARE(storedHash(db, QStringLiteral("admin")), before);
        QCOMPARE(Operators::changePassword(db, QStringLiteral("admin"), QStringLiteral("1"), QStringLiteral("3")), C::Changed);
        const QString after = storedHash(db, QStringLiteral("admin"));
        QVERIFY(after != QStringLiteral("3"));
        QVERIFY(Passwords::verify(after, QStringLiteral("3")));
    }

    // ---- The window ----

    void deleteRefusals_data() { addBackendRows(); }
    void deleteRefusals()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        Tuserfm w(db);

        // The only operator: refused before any question.
        w.deleteButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("系统至少要有一条用户登录记录!")});
        QCOMPARE(fake.shown.back().caption, QStringLiteral("提示"));
        QVERIFY(fake.asked.isEmpty());

        addOperator(db, QStringLiteral("li"), QStringLiteral("02"));
        Tuserfm w2(db);
        fake.clear();
        w2.clickRow(rowOf(w2, QStringLiteral("admin")));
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
        QCOMPARE(operators(db), 1);
        QCOMPARE(w2.DBGrid1->model()->rowCount(), 1);
    }

    void modifyRefusedForAdmin_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("code");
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
        if (code != QLatin1String("admin"))
            addOperator(db, code, QStringLiteral("05"));
        addOperator(db, QStringLiteral("li"), QStringLiteral("02"));
        Tuserfm w(db);
        w.clickRow(rowOf(w, code));
        QCOMPARE(w.DBEdit1->text(), code);
        QVERIFY(w.DBEdit1->isReadOnly());
        w.modifyButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("超级用户不能修改！")});
        QCOMPARE(w.mode(), Tuserfm::Mode::Browse);
        QVERIFY(w.DBEdit1->isReadOnly());

        // Another operator can be modified, and its code field opens.
        fake.clear();
        w.clickRow(rowOf(w, QStringLiteral("li")));
        w.modifyButton->click();
        QVERIFY(fake.shown.empty());
        QCOMPARE(w.mode(), Tuserfm::Mode::Modifying);
        QVERIFY(!w.DBEdit1->isReadOnly());
        QVERIFY(!w.DBEdit2->isReadOnly());
    }

    void addingAnOperator_data() { addBackendRows(); }
    void addingAnOperator()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        Tuserfm w(db);
        int dialogs = 0;
        fake.onModal = typePassword(QStringLiteral("2468"), &dialogs);
        auto typeRow = [&](const char* code, const char* name, const char* id) {
            w.addButton->click();
            w.DBEdit1->setText(QString::fromUtf8(code));
            w.DBEdit2->setText(QString::fromUtf8(name));
            w.DBEdit3->setText(QString::fromUtf8(id));
        };

        // Checks stop the save before the password is asked for.
        typeRow("li", "李四", "7");
        w.saveButton->click();
        QCOMPARE(fake.lastText(), QStringLiteral("输入用户ID号长度应为2位!"));
        QCOMPARE(fake.shown.back().caption, QStringLiteral("提示"));
        typeRow("li", "李四", "01");
        w.saveButton->click();
        QCOMPARE(fake.lastText(), QStringLiteral("用户ID不能重复！"));
        QCOMPARE(dialogs, 0);
        QCOMPARE(w.mode(), Tuserfm::Mode::Adding);

        // A closed password entry stores nothing; the typed row stays.
        fake.onModal = typePassword(QString(), &dialogs);
        typeRow("li", "李四", "02");
        w.saveButton->click();
        QCOMPARE(dialogs, 1);
        QCOMPARE(operators(db), 1);
        QCOMPARE(w.mode(), Tuserfm::Mode::Adding);
        QCOMPARE(w.DBEdit1->text(), QStringLiteral("li"));

        // An empty password is refused inside the dialog, which stays open.
        fake.clear();
        fake.onModal = [](QDialog* d) {
            auto* dialog = qobject_cast<TDialogfm*>(d);
            dialog->okButton->click();
            if (dialog->result() != 0 || !dialog->isVisible())
                return -1;
            dialog->passwordEdit->setText(QStringLiteral("2468"));
            dialog->okButton->click();
            return dialog->result();
        };
        w.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("请输入密码！")});
        QCOMPARE(fake.shown.front().caption, QStringLiteral("提示"));
        QCOMPARE(operators(db), 2);
        const QString pd = storedHash(db, QStringLiteral("li"));
        QVERIFY(pd != QStringLiteral("2468"));
        QVERIFY(Passwords::verify(pd, QStringLiteral("2468")));
        QCOMPARE(w.mode(), Tuserfm::Mode::Browse);
        QCOMPARE(w.DBGrid1->model()->rowCount(), 2);

        // A second "li": the database refuses it and the row is dropped.
        fake.clear();
        fake.onModal = typePassword(QStringLiteral("1"));
        typeRow("li", "黎", "03");
        w.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("用户重复，请重新输入!")});
        QCOMPARE(w.mode(), Tuserfm::Mode::Browse);
        QCOMPARE(operators(db), 2);

        // An existing operator takes another's id without a check.
        fake.clear();
        w.clickRow(rowOf(w, QStringLiteral("li")));
        w.DBEdit3->setText(QStringLiteral("01"));
        QTest::keyClick(w.DBEdit3, Qt::Key_Return); // Enter in the id field saves
        QVERIFY(fake.shown.empty());
        QCOMPARE(scalar(db, QStringLiteral("select userid from userk where dm='li'")).toString(), QStringLiteral("01"));
        QCOMPARE(operators(db), 2);
    }

    void passwordChange_data() { addBackendRows(); }
    void passwordChange()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        Tuserfm w(db);
        w.clickRow(rowOf(w, QStringLiteral("admin")));
        const QString initial = storedHash(db, QStringLiteral("admin"));

        // The dialog's own checks, each keeping it open.
        struct Case { const char* o; const char* n; const char* c; const char* message; bool titled; };
        const Case cases[] = {
            {"", "2", "2", "请重输新密码！", false},
            {"1", "", "2", "请输入新确认密码！", false},
            {"1", "2", "", "请重输确认密码！", true},
            {"1", "2", "3", "新密码与确认密码不相符,请重输！", true},
        };
        setAppTitle(QStringLiteral("Taviro婚庆费用管理软件"));
        for (const Case& c : cases) {
            fake.clear();
            fake.onModal = changeTo(QString::fromUtf8(c.o), QString::fromUtf8(c.n), QString::fromUtf8(c.c));
            w.passwordButton->click();
            QCOMPARE(fake.texts(), QStringList{QString::fromUtf8(c.message)});
            QCOMPARE(fake.shown.back().caption, c.titled ? appTitle() : QStringLiteral("系统"));
        }
        QCOMPARE(storedHash(db, QStringLiteral("admin")), initial);

        fake.clear();
        fake.onModal = changeTo(QStringLiteral("9"), QStringLiteral("5"), QStringLiteral("5"));
        w.passwordButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("原密码输入不对！")});

        fake.clear();
        fake.onModal = changeTo(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("5"));
        w.passwordButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("密码成功更改！")});
        const QString changed = storedHash(db, QStringLiteral("admin"));
        QVERIFY(Passwords::verify(changed, QStringLiteral("5")));

        // Closed without "确定" after a successful change: nothing changes.
        fake.clear();
        fake.onModal = [](QDialog* d) {
            auto* dialog = qobject_cast<Tmmlr1_fm*>(d);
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

    void rename_data() { addBackendRows(); }
    void rename()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        addOperator(db, QStringLiteral("li"), QStringLiteral("02"));
        Tuserfm w(db);
        w.clickRow(rowOf(w, QStringLiteral("li")));
        QCOMPARE(w.selectedCode(), QStringLiteral("LI"));
        fake.onModal = [](QDialog* d) {
            auto* dialog = qobject_cast<TFormxgyhm*>(d);
            if (dialog->nameEdit->text() != QStringLiteral("名li"))
                return int(QDialog::Rejected);
            dialog->nameEdit->setText(QStringLiteral("李小龙"));
            dialog->okButton->click();
            return dialog->result();
        };
        w.renameButton->click();
        QCOMPARE(scalar(db, QStringLiteral("select loginuser from userk where dm='li'")).toString(), QStringLiteral("李小龙"));
        QCOMPARE(w.DBGrid1->model()->index(rowOf(w, QStringLiteral("li")), 1).data().toString(), QStringLiteral("李小龙"));
        // Then the window starts a new operator.
        QCOMPARE(w.mode(), Tuserfm::Mode::Adding);
        QVERIFY(w.selectedCode().isEmpty());
        QVERIFY(w.DBEdit1->text().isEmpty());

        // Nothing to rename with an empty code field.
        fake.onModal = [](QDialog*) -> int { qFatal("no dialog expected"); };
        w.renameButton->click();
    }
};

QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
