/*
 * Drives the payment list window and its payment dialog, plus the partner and phrase pick dialogs
 * they open, against a test database on a fixed date. Today fixes the clock and owns the FakeUi,
 * which records boxes, answers questions and runs onModal for each modal dialog. Session adds a
 * connected app signed in as operator 01. Modal dialogs are answered either by one lambda or
 * through byName, which routes each dialog by its object name. The first test goes from login
 * through the main window's navigation to a stored payment; the rest build the dialog or list on
 * their own.
 */
#include "testclock.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "platform/listgrid.h"
#include "shell/login.h"
#include "shell/mainwindow.h"
#include "wiring/programmenu.h"
#include "finance/paymentdialog.h"
#include "finance/paymentlist.h"
#include "orders/pickdialog.h"
#include "testdb.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>

namespace {

// 7 May 2024 for the program, and its boxes recorded.
class Today {
public:
    // Fixed at 10:30 on 7 May 2024. The new payment numbers, the default date and the opening
    // month follow from it.
    Today() : m_clock(QDateTime(QDate(2024, 5, 7), QTime(10, 30))) {}
    // Public, so tests can set onModal and answers and read shown, asked and previews.
    FakeUi fake;
private:
    // Declared after fake, so the clock is fixed once the fake exists and is torn down before it.
    ScopedClock m_clock;
};

// The program signed in on the database as operator 01, on 7 May 2024.
class Session : public Today {
public:
    // Today is built first as the base, so the clock and the fake UI are in place before connect
    // runs.
    explicit Session(TestApp& app)
    {
        app.connect();
        db = app.data().business();
        programValues().OperatorId = QStringLiteral("01");
    }
    QSqlDatabase db;
};

// Two partners. A search text such as 花艺 or 星光 matches only one of them.
void addPartners(const QSqlDatabase& db)
{
    for (const char* sql : {"insert into h_hzgsmcb(gsbh,hzgsmc,pyzjh) values('G01','阳光花艺','yghy')",
                            "insert into h_hzgsmcb(gsbh,hzgsmc,pyzjh) values('G02','星光摄影','xgsy')"})
        execSql(db, QString::fromUtf8(sql));
}

// Writes a payment row straight into dd_hkb without the dialog. The partner number is always G01
// and the remark is fixed, so the list's company filter can only be matching khmc.
void insertPayment(const QSqlDatabase& db, const QString& zddh, const QString& khmc, const QDateTime& djrq, double hkje)
{
    execSql(db,
            QStringLiteral("insert into dd_hkb(zddh, khbh, khmc, djrq, hkje, bz) values(:zddh, 'G01', :khmc, :djrq, :hkje, '应付款')"),
            {{":zddh", zddh}, {":khmc", khmc}, {":djrq", djrq}, {":hkje", hkje}});
}

// Reads the model's raw value rather than display text, so numbers compare as stored.
QStringList column(const ListGrid* g, const QString& field)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->model().value(r, field).toString();
    return out;
}

// Footer text of a field's column, with the column found by name.
QString footer(const ListGrid* g, const QString& field)
{
    return g->model().footerText(g->model().columnOf(field));
}

// Each modal dialog answered by the handler for its object name; the rest are rejected.
using Handlers = std::map<QString, std::function<int(QDialog*)>>;
// The lambda copies the map, so the handlers outlive the temporary map passed in. A dialog with no
// handler gets Rejected.
std::function<int(QDialog*)> byName(const Handlers& handlers)
{
    return [handlers](QDialog* d) {
        const auto it = handlers.find(d->objectName());
        return it == handlers.end() ? int(QDialog::Rejected) : it->second(d);
    };
}

// The partner pick: chooses the given row with "确定".
int choosePartnerRow(QDialog* d, int row)
{
    // A static cast, so callers must route only the partner pick here.
    auto* pick = static_cast<TPickDialog*>(d);
    pick->grid->selectRow(row);
    pick->okButton->click();
    return pick->result();
}

} // namespace

class TestPaymentWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new operator signs in on a new database, opens the payments from the
    // navigation panel and pays a partner picked in the dialog.
    void newUserPaysPartner_data() { addBackendRows(); }
    void newUserPaysPartner()
    {
        OPEN_TEST_APP(app);
        Today today;
        FakeUi& fake = today.fake;
        // The login is the first modal dialog. It is answered with admin and password 1, so the
        // operator stored on the payment is admin and not 01.
        fake.onModal = byName({{QStringLiteral("loginfm"), [](QDialog* d) {
                                    auto* login = static_cast<TFormLogin*>(d);
                                    login->codeEdit->setText(QStringLiteral("admin"));
                                    login->passwordEdit->setText(QStringLiteral("1"));
                                    login->attemptButton->click();
                                    return login->result();
                                }}});
        TFormMain w(app.settings(), app.data(), programMenu());
        w.show();
        // Login may finish after show returns, so the test waits up to 5 seconds for it.
        QTRY_VERIFY_WITH_TIMEOUT(programValues().LoginOk, 5000);
        // Partners are added after login, on the database the signed-in program uses.
        addPartners(app.data().business());

        QVERIFY(w.item(QStringLiteral("N26"))->isEnabled());
        w.navButton(QStringLiteral("spSkinButton14"))->click();
        // The navigation button opens the payment list as the active child window.
        auto* list = qobject_cast<TFormPaymentList*>(w.currentChild());
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("财务付款管理"));
        QCOMPARE(list->grid()->rowCount(), 0);

        QStringList pickedShown;
        int rowsBehind = -1;
        // Second stage: the payment dialog is answered by object name, and so is the partner pick
        // opened from inside it.
        fake.onModal = byName({
            {QStringLiteral("TFormdchzdwxx"),
             [&](QDialog* d) {
                 // Column 1 holds the partner number. Only G01 matches 花艺, the text typed in the
                 // number field.
                 const QAbstractItemModel* m = static_cast<TPickDialog*>(d)->grid->model();
                 for (int r = 0; r < m->rowCount(); ++r)
                     pickedShown << m->index(r, 1).data().toString();
                 return choosePartnerRow(d, 0);
             }},
            {QStringLiteral("TFormxzzc_fk"),
             [&](QDialog* d) {
                 auto* pay = static_cast<TFormPaymentDialog*>(d);
                 pay->remarkEdit->setText(QStringLiteral("五月花艺款"));
                 pay->amountEdit->setText(QStringLiteral("1500.5"));
                 // Partial text in the number field is the search for the partner button, and the
                 // chosen row fills in the partner's name.
                 pay->partnerNoEdit->setText(QStringLiteral("花艺"));
                 pay->partnerButton->click();
                 pay->saveButton->click();
                 // Read while the dialog is still open, so it shows the list is already queried
                 // again after the save.
                 rowsBehind = list->grid()->rowCount();
                 pay->backButton->click();
                 return pay->result();
             }},
        });
        list->addButton->click();
        QCOMPARE(pickedShown, QStringList{QStringLiteral("G01")});
        QCOMPARE(fake.lastText(), QStringLiteral("数据保存成功！"));
        QCOMPARE(rowsBehind, 1);
        // The first payment number of the day; dialogSave shows that the next one ends in 00002.
        QCOMPARE(column(list->grid(), QStringLiteral("zddh")), QStringList{QStringLiteral("CW2405070100001")});
        QCOMPARE(column(list->grid(), QStringLiteral("khmc")), QStringList{QStringLiteral("阳光花艺")});
        // The display text of the date omits the time.
        QCOMPARE(list->grid()->model().text(0, list->grid()->model().columnOf(QStringLiteral("djrq"))),
                 QStringLiteral("2024-05-07"));
        // The footer label sits under the number column and uses a full-width colon, unlike the
        // expense list.
        QCOMPARE(footer(list->grid(), QStringLiteral("zddh")), QStringLiteral("合计："));
        QCOMPARE(footer(list->grid(), QStringLiteral("hkje")), QStringLiteral("1500.5"));
        // czy holds the signed-in code admin.
        QCOMPARE(scalar(app.data().business(), QStringLiteral("select czy from dd_hkb")).toString(), QStringLiteral("admin"));
        // Closed before the main window goes: its caption handler would run on a destroyed window.
        w.CloseChildForms();
        // Waits until the MDI area has really dropped its sub-windows.
        QTRY_VERIFY(w.mdi()->subWindowList().isEmpty());
    }

    // The amount typed is judged after the fields the save requires before
    // it, and before the date and the company; a fifth decimal is rounded
    // on the typed digits.
    void amountAsTyped_data()
    {
        // Each row sets four fields and expects one box and the stored amount. The stored column
        // is empty when nothing was saved.
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("partnerNo");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");  // the box
        QTest::addColumn<QString>("stored"); // hkje as stored, 4 decimals
        const QString ok = QStringLiteral("数据保存成功！");
        // The first four rows each leave one required field empty. They show the order of checks:
        // remark, date, company number, then an empty amount.
        QTest::newRow("remark first") << "" << "2024-05-07" << "G01" << "abc" << "备注不能为空！" << "";
        QTest::newRow("date first") << "定金" << "" << "G01" << "abc" << "登记日期不能为空！" << "";
        QTest::newRow("company number first") << "定金" << "2024-05-07" << "" << "abc" << "合作公司编号不能为空！" << "";
        QTest::newRow("no amount") << "定金" << "2024-05-07" << "G01" << "" << "付款金额不能为空！" << "";
        // A remark of one space passes the required check, so the amount x is judged.
        QTest::newRow("a space is not empty") << " " << "2024-05-07" << "G01" << "x" << "付款金额 'x' 不是有效的数值." << "";
        QTest::newRow("comma") << "定金" << "2024-05-07" << "G01" << "1,5" << "付款金额 '1,5' 不是有效的数值." << "";
        // 2024-02-30 is no date and G09 is no partner, but abc is refused first. The amount is
        // converted before the date and the company are checked.
        QTest::newRow("amount before date") << "定金" << "2024-02-30" << "G01" << "abc" << "付款金额 'abc' 不是有效的数值." << "";
        QTest::newRow("amount before company") << "定金" << "2024-05-07" << "G09" << "abc" << "付款金额 'abc' 不是有效的数值."
                                               << "";
        // In the box the range message names the field and ends with a period.
        QTest::newRow("1e11") << "定金" << "2024-05-07" << "G01" << "1e11"
                              << "付款金额 '1e11' 超出范围（绝对值必须小于 1000 亿）." << "";
        QTest::newRow("largest") << "定金" << "2024-05-07" << "G01" << "99999999999.9999" << ok << "99999999999.9999";
        // Half to even: in 1.00025 the 2 before the 5 stays. In -1.00035 the odd 3 goes to 4, away
        // from zero.
        QTest::newRow("fifth decimal, half to even") << "定金" << "2024-05-07" << "G01" << "1.00025" << ok << "1.0002";
        QTest::newRow("fifth decimal up") << "定金" << "2024-05-07" << "G01" << "-1.00035" << ok << "-1.0004";
    }
    void amountAsTyped()
    {
        QFETCH(QString, remark);
        QFETCH(QString, date);
        QFETCH(QString, partnerNo);
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        // Each row runs on a fresh SQLite app, so the stored row of one case never reaches
        // another.
        TestApp app(TestDb::Backend::Sqlite);
        Session s(app);
        addPartners(s.db);
        TFormPaymentDialog pay(s.db);
        // resetFields gives the dialog its number, today's date and the default method before the
        // row's fields overwrite them.
        pay.resetFields();
        pay.remarkEdit->setText(remark);
        pay.dateEdit->setText(date);
        pay.partnerNoEdit->setText(partnerNo);
        pay.amountEdit->setText(amount);
        pay.saveButton->click();
        QCOMPARE(s.fake.texts(), QStringList{shown});
        // Reads the amount back with four decimals, or gives an empty string when no row was
        // stored.
        SqlQuery q(s.db, QStringLiteral("select hkje from dd_hkb"));
        q.exec();
        QCOMPARE(q.next() ? q.money(QStringLiteral("hkje")).fixedText(4) : QString(), stored);
    }

    // Save: refusals keep the input and the focus; a stored payment resets
    // the dialog for the next one under the next number.
    void dialogSave()
    {
        TestApp app(TestDb::Backend::Sqlite);
        Session s(app);
        FakeUi& fake = s.fake;
        const QSqlDatabase db = s.db;
        addPartners(db);
        TFormPaymentDialog pay(db);
        // Counts the stored signal, which a refused save must not emit.
        QSignalSpy stored(&pay, &TFormPaymentDialog::stored);
        pay.resetFields();
        // After reset: the first number of the day, hidden from the user, today's date without
        // time, and 现金 chosen from three methods.
        QCOMPARE(pay.numberEdit->text(), QStringLiteral("CW2405070100001"));
        QVERIFY(pay.numberEdit->isHidden());
        QCOMPARE(pay.dateEdit->text(), QStringLiteral("2024-05-07"));
        QCOMPARE(pay.methodBox->currentText(), QStringLiteral("现金"));
        QCOMPARE(pay.methodBox->count(), 3);
        QVERIFY(pay.dateButton->isVisibleTo(&pay));

        pay.show();
        // Shown and active so focus can be checked. The amount field holds focus before the saves,
        // and refusals must leave it there.
        QVERIFY(QTest::qWaitForWindowActive(&pay));
        pay.amountEdit->setFocus();
        pay.remarkEdit->setText(QStringLiteral("定金"));
        pay.amountEdit->setText(QStringLiteral("800"));
        // G09 is not a partner, so the first save is refused for the company with a Plain box,
        // though remark and amount are good.
        pay.partnerNoEdit->setText(QStringLiteral("G09"));
        pay.partnerNameEdit->setText(QStringLiteral("无名公司"));
        pay.methodBox->setEditText(QStringLiteral("微信"));
        // The typed fields are taken before the saves, to check afterwards that refusals keep
        // them.
        const PaymentForm typed = pay.form();
        pay.saveButton->click();
        // G02 exists, but 8o0, with a letter o, is no number.
        pay.amountEdit->setText(QStringLiteral("8o0"));
        pay.partnerNoEdit->setText(QStringLiteral("G02"));
        pay.saveButton->click();
        QCOMPARE(fake.texts(), (QStringList{QStringLiteral("合作公司编号不存在！"), QStringLiteral("付款金额 '8o0' 不是有效的数值.")}));
        QCOMPARE(fake.shown.front().kind, UiServices::Box::Plain);
        QCOMPARE(QApplication::focusWidget(), pay.amountEdit);
        QCOMPARE(pay.remarkEdit->text(), typed.remark);
        QCOMPARE(pay.partnerNameEdit->text(), typed.partnerName);
        QCOMPARE(pay.methodBox->currentText(), QStringLiteral("微信"));
        QCOMPARE(stored.count(), 0);

        // An amount out of the books' range is refused with the field's name.
        fake.clear();
        // Far beyond the limit: refused with the field's name and the range text.
        pay.amountEdit->setText(QStringLiteral("1e16"));
        pay.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("付款金额 '1e16' 超出范围（绝对值必须小于 1000 亿）.")});
        QCOMPARE(stored.count(), 0);

        // A date typed without leading zeros and seconds is taken as meant.
        fake.clear();
        pay.amountEdit->setText(QStringLiteral("800"));
        pay.dateEdit->setText(QStringLiteral("2024-5-7 18:30"));
        pay.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("数据保存成功！")});
        QCOMPARE(stored.count(), 1);
        // The signal's first argument is the stored number.
        QCOMPARE(stored.front().front().toString(), QStringLiteral("CW2405070100001"));
        // The freely typed method is stored as typed.
        QCOMPARE(scalar(db, QStringLiteral("select skfs from dd_hkb")).toString(), QStringLiteral("微信"));
        QCOMPARE(Db::toDateTime(scalar(db, QStringLiteral("select djrq from dd_hkb"))),
                 QDateTime(QDate(2024, 5, 7), QTime(18, 30)));
        // Reset for the next payment.
        QCOMPARE(pay.numberEdit->text(), QStringLiteral("CW2405070100002"));
        // All four text fields are emptied and the method goes back to 现金, while the dialog stays
        // open.
        for (QLineEdit* e : {pay.remarkEdit, pay.amountEdit, pay.partnerNoEdit, pay.partnerNameEdit})
            QVERIFY(e->text().isEmpty());
        QCOMPARE(pay.methodBox->currentText(), QStringLiteral("现金"));
        QVERIFY(pay.isVisible());
        fake.clear();
        // Saving the reset dialog is refused at the first check, the empty remark.
        pay.saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("备注不能为空！")});

        // No methods in the value list: only the default text.
        execSql(db, QStringLiteral("delete from dd_fzb"));
        pay.resetFields();
        QCOMPARE(pay.methodBox->count(), 0);
        QCOMPARE(pay.methodBox->currentText(), QStringLiteral("现金"));
    }

    // The partner ">>>": no match changes nothing; the remark "选择": no
    // match nothing, one match fills at once, more open the phrase dialog.
    void dialogPicks()
    {
        TestApp app(TestDb::Backend::Sqlite);
        Session s(app);
        FakeUi& fake = s.fake;
        const QSqlDatabase db = s.db;
        addPartners(db);
        // Four learned phrases: three contain 尾款, two begin with 花艺 and one contains 婚车.
        for (const char* p : {"花艺定金", "花艺尾款", "婚车尾款", "摄影尾款"})
            learnPhrase(db, QString::fromUtf8(p));
        TFormPaymentDialog pay(db);
        pay.resetFields();
        int opened = 0;
        // Counts every modal dialog. None should open while a search finds zero or one match.
        fake.onModal = [&](QDialog*) { ++opened; return int(QDialog::Accepted); };

        // No partner matches 无此, so the button opens nothing and both the number and the
        // hand-typed name stay.
        pay.partnerNoEdit->setText(QStringLiteral("无此"));
        pay.partnerNameEdit->setText(QStringLiteral("手写名称"));
        pay.partnerButton->click();
        pay.remarkEdit->setText(QStringLiteral("无此摘要"));
        pay.phraseButton->click();
        QCOMPARE(opened, 0);
        QCOMPARE(pay.partnerNoEdit->text(), QStringLiteral("无此"));
        QCOMPARE(pay.partnerNameEdit->text(), QStringLiteral("手写名称"));
        QCOMPARE(pay.remarkEdit->text(), QStringLiteral("无此摘要"));
        // Only 婚车尾款 contains 婚车, so it replaces the remark without a dialog.
        pay.remarkEdit->setText(QStringLiteral("婚车"));
        pay.phraseButton->click();
        QCOMPARE(opened, 0);
        QCOMPARE(pay.remarkEdit->text(), QStringLiteral("婚车尾款"));

        // More than one: the dialog lists what contains the text; its own
        // search takes the beginning; a delete lists the rest of that search.
        QStringList first, afterSearch, afterDelete;
        // Phrases of the pick grid, taken from column 0.
        auto rows = [](TFormPhrasePick* p) {
            QStringList out;
            for (int r = 0; r < p->grid->model()->rowCount(); ++r)
                out << p->grid->model()->index(r, 0).data().toString();
            return out;
        };
        int searchWidth = 0, readable = 0;
        fake.onModal = [&](QDialog* d) {
            auto* p = static_cast<TFormPhrasePick*>(d);
            // A typed phrase shows whole, not clipped to its last character.
            p->show();
            searchWidth = p->searchEdit->width();
            readable = p->searchEdit->fontMetrics().horizontalAdvance(QStringLiteral("花艺尾款预付定金"));
            first = rows(p);
            // The dialog's own search matches phrases that begin with 花艺, so 花艺定金 appears though
            // it lacks 尾款.
            p->searchEdit->setText(QStringLiteral("花艺"));
            p->searchButton->click();
            afterSearch = rows(p);
            // Delete removes the current row, here 花艺定金, from x_zyb and lists the rest of the same
            // search.
            p->deleteButton->click();
            afterDelete = rows(p);
            // Enter on the grid puts the current phrase into the remark.
            QTest::keyClick(p->grid, Qt::Key_Return);
            return p->result();
        };
        pay.remarkEdit->setText(QStringLiteral("尾款"));
        pay.phraseButton->click();
        first.sort(); // the backend's collation orders them
        QCOMPARE(first, (QStringList{QStringLiteral("婚车尾款"), QStringLiteral("摄影尾款"), QStringLiteral("花艺尾款")}));
        QCOMPARE(afterSearch, (QStringList{QStringLiteral("花艺定金"), QStringLiteral("花艺尾款")}));
        QCOMPARE(afterDelete, QStringList{QStringLiteral("花艺尾款")});
        QCOMPARE(pay.remarkEdit->text(), QStringLiteral("花艺尾款"));
        // Four phrases less the one deleted.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from x_zyb")).toInt(), 3);
        // The search field must be wider than an eight-character phrase drawn in its own font.
        QVERIFY2(searchWidth > readable, qPrintable(QStringLiteral("%1 <= %2").arg(searchWidth).arg(readable)));

        // Emptied by deletes: Enter and a double click do nothing, "选择"
        // empties the remark.
        bool enterClosed = true;
        fake.onModal = [&](QDialog* d) {
            auto* p = static_cast<TFormPhrasePick*>(d);
            // Deletes each of the three 尾款 phrases, then clicks once more on the empty list, which
            // must do nothing.
            while (p->rowCount() > 0)
                p->deleteButton->click();
            p->deleteButton->click();
            QTest::keyClick(p->grid, Qt::Key_Return);
            QTest::mouseDClick(p->grid->viewport(), Qt::LeftButton);
            // Still visible after Enter and the double click means neither acts on an empty list.
            // 选择 then closes it with nothing chosen.
            enterClosed = !p->isVisible();
            p->chooseButton->click();
            return p->result();
        };
        pay.remarkEdit->setText(QStringLiteral("尾款"));
        pay.phraseButton->click();
        QVERIFY(!enterClosed);
        // The remark is emptied. The table is empty because 花艺定金 was deleted in the earlier run.
        QCOMPARE(pay.remarkEdit->text(), QString());
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from x_zyb")).toInt(), 0);
    }

    // The list: the month at opening, the year on demand, the whole end
    // day, delete with its question, the footer following.
    void listWindow_data() { addBackendRows(); }
    void listWindow()
    {
        OPEN_TEST_APP(app);
        Session s(app);
        FakeUi& fake = s.fake;
        const QSqlDatabase db = s.db;
        // Four payments around May: 15 Jan, 3 May, 31 May at 18:30 and 1 Jun, worth 100, 200.25,
        // 300 and 400.
        insertPayment(db, QStringLiteral("CW01"), QStringLiteral("阳光花艺"), QDateTime(QDate(2024, 1, 15), QTime(0, 0)), 100);
        insertPayment(db, QStringLiteral("CW02"), QStringLiteral("阳光花艺"), QDateTime(QDate(2024, 5, 3), QTime(0, 0)), 200.25);
        insertPayment(db, QStringLiteral("CW03"), QStringLiteral("星光摄影"), QDateTime(QDate(2024, 5, 31), QTime(18, 30)), 300);
        insertPayment(db, QStringLiteral("CW04"), QStringLiteral("星光摄影"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)), 400);

        TFormPaymentList list;
        // Text set before showing is cleared when the list opens.
        list.companyEdit->setText(QStringLiteral("旧的"));
        list.show();
        ListGrid* g = list.grid();
        // Month mode on opening: 1 to 31 May, so CW02 and CW03 show, with the 18:30 row counted in
        // the whole end day: 200.25 + 300 = 500.25. The from button is hidden in this mode.
        QVERIFY(list.monthRadio->isChecked());
        QVERIFY(list.companyEdit->text().isEmpty());
        QCOMPARE(list.fromEdit->text(), QStringLiteral("2024-05-01"));
        QCOMPARE(list.toEdit->text(), QStringLiteral("2024-05-31"));
        QVERIFY(list.fromButton->isHidden());
        QCOMPARE(column(g, QStringLiteral("zddh")), (QStringList{QStringLiteral("CW02"), QStringLiteral("CW03")}));
        QCOMPARE(footer(g, QStringLiteral("hkje")), QStringLiteral("500.25"));

        // Year mode only sets the range to all of 2024. The grid keeps its two rows until the
        // search button is clicked.
        list.yearRadio->click();
        QCOMPARE(list.fromEdit->text(), QStringLiteral("2024-01-01"));
        QCOMPARE(list.toEdit->text(), QStringLiteral("2024-12-31"));
        QCOMPARE(g->rowCount(), 2);
        list.searchButton->click();
        QCOMPARE(column(g, QStringLiteral("zddh")).size(), 4);
        // The company filter works on the name: 星光 keeps CW03 and CW04, and the footer sums 300 +
        // 400 = 700.
        list.companyEdit->setText(QStringLiteral("星光"));
        list.searchButton->click();
        QCOMPARE(column(g, QStringLiteral("zddh")), (QStringList{QStringLiteral("CW03"), QStringLiteral("CW04")}));
        QCOMPARE(footer(g, QStringLiteral("hkje")), QStringLiteral("700"));

        // "No" keeps the row; "Yes" deletes the highlighted one and the list comes back with the same filter.
        g->setCurrent(1);
        // With no answer queued, the question ends in keeping the row.
        list.deleteButton->click();
        QCOMPARE(fake.asked, QStringList{QStringLiteral("询问|您确定要删除你选择的这条记录吗？")});
        QCOMPARE(g->rowCount(), 2);
        fake.answers = {true};
        list.deleteButton->click();
        // Yes deletes the highlighted CW04, and the list is queried again with the same year range
        // and company filter.
        QCOMPARE(column(g, QStringLiteral("zddh")), QStringList{QStringLiteral("CW03")});
        QCOMPARE(footer(g, QStringLiteral("hkje")), QStringLiteral("300"));
        // Four rows less the deleted CW04.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from dd_hkb")).toInt(), 3);

        // A date that is no date: the box, and an empty list until a query succeeds.
        fake.clear();
        list.toEdit->setText(QStringLiteral("2024-13-01"));
        list.searchButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("日期到 '2024-13-01' 不是有效的日期时间.")});
        QCOMPARE(g->rowCount(), 0);
        fake.clear();
        // With the grid empty, delete asks nothing and export shows no box.
        list.deleteButton->click();
        list.exportButton->click();
        QVERIFY(fake.asked.isEmpty());
        QVERIFY(fake.shown.empty());
        // No end date: from 2024-01-01 with the 星光 filter still set, only CW03 is left.
        list.toEdit->clear();
        list.searchButton->click();
        QCOMPARE(g->rowCount(), 1);

        // Printing gives exactly one preview, in portrait.
        list.printButton->click();
        QCOMPARE(fake.previews.size(), size_t(1));
        QCOMPARE(fake.previews.front().orientation, QPageLayout::Portrait);
    }

    // "新增支出" whose dialog cannot be prepared: the list is queried again,
    // then the error shows.
    void addFailingStillRequeries()
    {
        TestApp app(TestDb::Backend::Sqlite);
        Session s(app);
        FakeUi& fake = s.fake;
        const QSqlDatabase db = s.db;
        TFormPaymentList list;
        list.show();
        // Empty at opening. The payment inserted afterwards shows only if the list is queried
        // again.
        QCOMPARE(list.grid()->rowCount(), 0);
        insertPayment(db, QStringLiteral("CW01"), QStringLiteral("阳光花艺"), QDateTime(QDate(2024, 5, 2), QTime(0, 0)), 10);
        // dd_fzb feeds the dialog's method box. Without it the dialog cannot be prepared.
        execSql(db, QStringLiteral("drop table dd_fzb"));
        int shownWhenBoxed = -1;
        bool opened = false;
        fake.onModal = [&](QDialog*) { opened = true; return int(QDialog::Rejected); };
        // The click queries the list again, so the grid holds the new row, and it shows one Stop
        // box without opening the dialog.
        list.addButton->click();
        shownWhenBoxed = list.grid()->rowCount();
        QVERIFY(!opened);
        QCOMPARE(shownWhenBoxed, 1);
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown.front().kind, UiServices::Box::Stop);
    }
};

QTEST_MAIN(TestPaymentWindows)
#include "tst_paymentwindows.moc"
