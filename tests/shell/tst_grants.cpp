/*
 * Tests operator grants at three levels: the Grants functions against a fresh business schema, the
 * TFormGrants window, and the login path that applies grants to the main window's menu bar. The
 * window is driven by focus events, double-clicks and button clicks, and FakeUi records every
 * message box it would have shown. Each data-driven test runs once per backend row added by
 * addBackendRows. Grants are compared as sorted key lists, so the order in the store or in a list
 * never matters. The admin operator's grants stay as a control that changes to another operator
 * must not touch.
 */
#include "data/db.h"
#include "data/datamodule.h"
#include "fakeui.h"
#include "shell/mainwindow.h"
#include "wiring/programmenu.h"
#include "data/settings.h"
#include "data/grants.h"
#include "shell/login.h"
#include "shell/menurights.h"
#include "data/operators.h"
#include "data/schema.h"
#include "testdb.h"
#include "shell/grantswindow.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

using Grants::Function;

// Keeps duplicates and only sorts, so a key granted twice appears twice; the grantRows test relies
// on this when it counts duplicates with removeDuplicates.
QStringList grantKeys(const QSqlDatabase& db, const QString& code)
{
    QStringList keys;
    for (const Function& f : Grants::grantsOf(db, code))
        keys << f.key;
    keys.sort();
    return keys;
}

// Reads the key stored under Qt::UserRole in each item, not the visible text, and sorts it so the
// result compares directly with grantKeys.
QStringList listKeys(const QListWidget* list)
{
    QStringList keys;
    for (int i = 0; i < list->count(); ++i)
        keys << list->item(i)->data(Qt::UserRole).toString();
    keys.sort();
    return keys;
}

void addOperator(const QSqlDatabase& db, const QString& code)
{
    // Writes the userk row directly rather than through Operators. The name is the code with a
    // fixed prefix, so operator "li" is named "名li", as operatorName and the window's name field
    // show later.
    execSql(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx) values(:dm,:n,'-','09',1)"),
            {{":dm", code}, {":n", QStringLiteral("名") + code}});
}

// A click that focuses a list.
void enter(QWidget* w)
{
    // sendEvent delivers the FocusIn synchronously, so the window's focus handling runs at once
    // without the widget taking real keyboard focus.
    QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &e);
}

void selectByKey(QListWidget* list, const QString& key)
{
    // Leaves the last matching row current. If no item has the key, the selection is left as it
    // was.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == key)
            list->setCurrentRow(i);
}

// Main functions from the seeded catalogue. As the tests below show, m_rccl has exactly two
// sub-functions, N24 and N25.
const Function kDaily{QStringLiteral("m_rccl"), QStringLiteral("日常业务管理")};
const Function kFinance{QStringLiteral("N11"), QStringLiteral("财务管理")};

} // namespace

class TestGrants : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grantRows_data() { addBackendRows(); }
    void grantRows()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        const QString li = QStringLiteral("li");

        // Twice the same main function: one row for it and one per sub-function.
        Grants::grantMain(db, li, kDaily);
        Grants::grantMain(db, li, kDaily);
        // The second grantMain added nothing: the main key plus its two sub-function keys appear
        // once each.
        QCOMPARE(grantKeys(db, li), (QStringList{"N24", "N25", "m_rccl"}));

        // A sub-function brings its main function.
        Grants::grantSub(db, li, kFinance, {QStringLiteral("N27"), QStringLiteral("日常其他支出")});
        // Granting a sub-function also grants its main function N11, and the repeated call adds
        // neither key again, which gives five keys.
        Grants::grantSub(db, li, kFinance, {QStringLiteral("N27"), QStringLiteral("日常其他支出")});
        QCOMPARE(grantKeys(db, li), (QStringList{"N11", "N24", "N25", "N27", "m_rccl"}));

        // Revoking a main function leaves its sub-functions.
        Grants::revoke(db, li, QStringLiteral("m_rccl"));
        QCOMPARE(grantKeys(db, li), (QStringList{"N11", "N24", "N25", "N27"}));
        // Revoking for li removes nothing from admin.
        QVERIFY(grantKeys(db, QStringLiteral("admin")).contains(QStringLiteral("m_rccl")));

        // Everything, once each, in place of what was there.
        Grants::grantAll(db, QStringLiteral(" li "));
        // The catalogue size is the row count of fcd plus that of scd, so every grant from
        // grantAll corresponds to one catalogue row.
        const int catalogue = scalar(db, QStringLiteral("select count(*) from fcd")).toInt()
                              + scalar(db, QStringLiteral("select count(*) from scd")).toInt();
        QCOMPARE(Grants::grantsOf(db, li).size(), catalogue);
        // removeDuplicates returns how many entries it dropped, so 0 means each key was granted
        // once.
        QCOMPARE(grantKeys(db, li).removeDuplicates(), 0);

        Grants::revokeAll(db, li);
        QVERIFY(Grants::grantsOf(db, li).isEmpty());
        // revokeAll for li leaves admin with the whole catalogue.
        QCOMPARE(Grants::grantsOf(db, QStringLiteral("admin")).size(), catalogue);

        QVERIFY(Grants::isSuperUser(QStringLiteral("admin")));
        // Case and surrounding spaces are ignored, and no database is consulted.
        QVERIFY(Grants::isSuperUser(QStringLiteral(" ADMIN ")));
        QVERIFY(!Grants::isSuperUser(QStringLiteral("li")));
    }

    void catalogueAndOperators_data() { addBackendRows(); }
    void catalogueAndOperators()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        // The first main function in catalogue order is m_jcsjgl.
        QCOMPARE(Grants::mainFunctions(db).first(), (Function{QStringLiteral("m_jcsjgl"), QStringLiteral("基础数据管理")}));
        QCOMPARE(Grants::subFunctions(db, QStringLiteral("m_rccl")).size(), 2);
        addOperator(db, QStringLiteral("li"));
        QCOMPARE(Grants::operatorName(db, QStringLiteral("li")), QStringLiteral("名li"));
        // An unknown code gives a null QString, not an error.
        QCOMPARE(Grants::operatorName(db, QStringLiteral("zz")), QString());
        QStringList codes = Grants::operatorCodes(db);
        codes.sort();
        // admin comes from the schema's own seed and li from addOperator above; the list is sorted
        // because operatorCodes gives no order this test depends on.
        QCOMPARE(codes, (QStringList{"admin", "li"}));
    }

    // ---- The window ----

    void grantWindow_data() { addBackendRows(); }
    void grantWindow()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        addOperator(db, QStringLiteral("li"));
        TFormGrants w(db);
        // All four buttons are disabled until an operator is chosen.
        QVERIFY(!w.grantButton->isEnabled() && !w.revokeButton->isEnabled() && !w.revokeAllButton->isEnabled() && !w.grantAllButton->isEnabled());
        QVERIFY(w.chosenCode().isEmpty());

        // No operator chosen: the buttons are off, a double-click names what is missing.
        Q_EMIT w.mainList->itemDoubleClicked(w.mainList->item(0));
        Q_EMIT w.subList->itemDoubleClicked(w.subList->item(0));
        // Both lists give the same missing-code message, once per double-click.
        QCOMPARE(fake.texts(), QStringList(2, QStringLiteral("代号不能为空！")));
        enter(w.mainList);
        QVERIFY(!w.grantButton->isEnabled()); // the label turns red, the buttons stay
        // Focus still makes the main list active with no operator chosen, but no button is
        // enabled.
        QCOMPARE(w.active(), TFormGrants::Active::Main);

        // Setting the combo's text chooses the operator. This fills the name field from
        // operatorName and loads li's grants, of which there are none yet.
        w.operatorCombo->setCurrentText(QStringLiteral("li"));
        QCOMPARE(w.operatorNameEdit->text(), QStringLiteral("名li"));
        QCOMPARE(w.grantedList->count(), 0);

        // The red main-function list: the main function with all its sub-functions.
        enter(w.mainList);
        // While the main list is active, only granting is offered: grant and grant-all.
        QVERIFY(w.grantButton->isEnabled() && w.grantAllButton->isEnabled() && !w.revokeButton->isEnabled() && !w.revokeAllButton->isEnabled());
        QVERIFY(w.mainListLabel->styleSheet().contains(QStringLiteral("red")));
        selectByKey(w.mainList, QStringLiteral("m_rccl"));
        // Making m_rccl current refills the sub-list with that main function's sub-functions.
        QCOMPARE(listKeys(w.subList), (QStringList{"N24", "N25"}));
        w.grantButton->click();
        // Granting from the main list adds the main key and every sub-function key.
        QCOMPARE(listKeys(w.grantedList), (QStringList{"N24", "N25", "m_rccl"}));

        // The red sub-function list: one sub-function and its main function.
        selectByKey(w.mainList, QStringLiteral("N11"));
        enter(w.subList);
        QVERIFY(w.subListLabel->styleSheet().contains(QStringLiteral("red")));
        QVERIFY(w.mainListLabel->styleSheet().contains(QStringLiteral("black")));
        selectByKey(w.subList, QStringLiteral("N40"));
        w.grantButton->click();
        // Granting from the sub-list adds the chosen sub-function and its main function N11, which
        // is a key li did not hold yet.
        QCOMPARE(listKeys(w.grantedList), (QStringList{"N11", "N24", "N25", "N40", "m_rccl"}));
        // The window's list matches the stored grants exactly.
        QCOMPARE(grantKeys(db, QStringLiteral("li")), listKeys(w.grantedList));

        // Entering the grants list switches to revoking; a double-click then is no grant.
        enter(w.grantedList);
        // The granted list being active offers revoking only.
        QVERIFY(!w.grantButton->isEnabled() && w.revokeButton->isEnabled() && w.revokeAllButton->isEnabled());
        fake.clear();
        Q_EMIT w.mainList->itemDoubleClicked(w.mainList->item(0));
        // A double-click on the main list while the granted list is active grants nothing and
        // shows an error box instead.
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("没有选择权限等级，操作无效!")});
        QCOMPARE(fake.shown.back().kind, UiServices::Box::Error);
        QCOMPARE(fake.shown.back().caption, QStringLiteral("提示"));
        selectByKey(w.grantedList, QStringLiteral("N40"));
        w.revokeButton->click();
        // Revoking N40 leaves N11 in place, even though N11 now has no granted sub-function.
        QCOMPARE(listKeys(w.grantedList), (QStringList{"N11", "N24", "N25", "m_rccl"}));

        fake.clear();
        w.revokeAllButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("用户权限删除成功！")});
        QCOMPARE(w.grantedList->count(), 0);
        QVERIFY(grantKeys(db, QStringLiteral("li")).isEmpty());

        // A double-click on a sub-function grants it with its main function.
        enter(w.subList);
        selectByKey(w.mainList, QStringLiteral("m_rccl"));
        selectByKey(w.subList, QStringLiteral("N24"));
        Q_EMIT w.subList->itemDoubleClicked(w.subList->currentItem());
        QCOMPARE(listKeys(w.grantedList), (QStringList{"N24", "m_rccl"}));
        // The admin's grants were never touched.
        QVERIFY(grantKeys(db, QStringLiteral("admin")).size() > 20);
    }

    void adminRefusals_data() { addBackendRows(); }
    void adminRefusals()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        TFormGrants w(db);
        w.operatorCombo->setCurrentText(QStringLiteral("admin"));
        // The snapshot of admin's grants shown in the window before any attempted change.
        const QStringList before = listKeys(w.grantedList);
        QVERIFY(!before.isEmpty());

        enter(w.grantedList);
        w.revokeButton->click();
        w.revokeAllButton->click();
        // Both revoke and revoke-all are refused for the super user with the same message, each
        // showing its own box.
        QCOMPARE(fake.texts(), QStringList(2, QStringLiteral("超级用户不能修改!")));
        QCOMPARE(fake.shown.back().caption, QStringLiteral("提示"));
        QCOMPARE(grantKeys(db, QStringLiteral("admin")), before);

        // "全部授权" is allowed: admin ends with the whole catalogue once.
        Grants::revoke(db, QStringLiteral("admin"), QStringLiteral("N24"));
        enter(w.mainList);
        fake.clear();
        w.grantAllButton->click();
        QVERIFY(fake.shown.empty());
        QCOMPARE(listKeys(w.grantedList), before);
        // grant-all shows no box and restores exactly the snapshot, so that snapshot was the whole
        // catalogue with each key once.
        QCOMPARE(grantKeys(db, QStringLiteral("admin")), before);
    }

    // A grant is read by the login: the operator's next login sees it, the
    // running one does not.
    void grantTakesEffectAtNextLogin_data() { addBackendRows(); }
    void grantTakesEffectAtNextLogin()
    {
        OPEN_TEST_APP(app);
        app.connect();
        FakeUi fake;
        const QSqlDatabase db = app.data().business();
        // Creates operator li with password 123, stored on behalf of admin.
        Operators::store(db, QStringLiteral("admin"), {QStringLiteral("li"), QStringLiteral("李"), QStringLiteral("02"), {}, 1}, {},
                         QStringLiteral("123"));
        // grantSub also grants kDaily's key, but enabledItems looks only one level below the menu
        // bar, so only N24 shows there.
        Grants::grantSub(db, QStringLiteral("li"), kDaily, {QStringLiteral("N24"), QStringLiteral("订单管理")});

        TFormMain w(app.settings(), app.data(), programMenu());
        // Builds a fresh LoginFlow for each attempt. Its callback applies the logged-in code's
        // rights to w's menu bar, which is how grants reach the menus.
        auto login = [&] {
            LoginFlow flow(app.settings(), app.data(),
                           {[&](const QString& code) { ApplyMenuRights(app.data().business(), w.menuBar(), code); }, {}});
            return flow.attempt(app.settings().value(QStringLiteral("server_name")), QStringLiteral("li"), QStringLiteral("123"));
        };
        // Collects the object names of enabled non-separator actions in each top-level menu. It
        // dereferences top->menu(), so every top-level action is expected to carry a menu.
        auto enabledItems = [&] {
            QStringList on;
            for (QAction* top : w.menuBar()->actions())
                for (QAction* a : top->menu()->actions())
                    if (!a->isSeparator() && a->isEnabled())
                        on << a->objectName();
            on.sort();
            return on;
        };
        QCOMPARE(login(), LoginFlow::Result::Success);
        // Help, support and exit come back with the login's tail, not with the grants.
        QCOMPARE(enabledItems(), QStringList{QStringLiteral("N24")});

        // The login reconnects: take the connection anew.
        Grants::grantSub(app.data().business(), QStringLiteral("li"), kFinance, {QStringLiteral("N26"), QStringLiteral("财务付款管理")});
        // The grant is stored but not applied while the current login lasts.
        QVERIFY(!w.item(QStringLiteral("N26"))->isEnabled());
        QCOMPARE(login(), LoginFlow::Result::Success);
        QVERIFY(w.item(QStringLiteral("N26"))->isEnabled());
        QVERIFY(w.item(QStringLiteral("N24"))->isEnabled());
        // N25 was never granted, so it stays disabled after the second login too.
        QVERIFY(!w.item(QStringLiteral("N25"))->isEnabled());
    }
};

QTEST_MAIN(TestGrants)
#include "tst_grants.moc"
