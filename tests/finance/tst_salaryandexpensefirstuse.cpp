/*
 * Drives the main window the way a first-time operator would, with FakeUi standing in for every
 * modal dialog, message box and file chooser. The test signs in, seeds one expense name, one
 * payment method and one employee, then takes a daily expense and a salary each through add,
 * query, modify, CSV export and delete. `fake.onModal` is swapped before each button that opens a
 * dialog, so each handler only fills the dialog that button opens. The clock is pinned to
 * 2024-05-07, which makes the date filter and the exported year line up with the rows entered.
 */
#include "testclock.h"
#include "platform/base/clock.h"
#include "finance/dailyexpensedialog.h"
#include "finance/dailyexpenselist.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "common/gridexport.h"
#include "platform/listgrid.h"
#include "shell/login.h"
#include "shell/mainwindow.h"
#include "wiring/programmenu.h"
#include "finance/salarydialog.h"
#include "finance/salarylist.h"
#include "testdb.h"
#include "testfiles.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Login handler for the fake modal runner: it types the code and password, presses the attempt
// button and hands back the dialog's result as the modal outcome.
int signIn(QDialog* dialog)
{
    auto* login = qobject_cast<TFormLogin*>(dialog);
    login->codeEdit->setText(QStringLiteral("admin"));
    login->passwordEdit->setText(QStringLiteral("1"));
    login->attemptButton->click();
    return login->result();
}

// `exportFileFilter()` is a ";;"-separated list, and the third entry (index 2) is the one the
// export turns into a ".csv" file. The checks after each export read that file.
QString csvFilter()
{
    return exportFileFilter().split(QStringLiteral(";;")).at(2);
}

} // namespace

// A new operator signs in and books a daily expense and a salary through the
// menu: each is entered, found, changed, exported and deleted.
class TestSalaryAndExpenseFirstUse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void throughTheMenu_data() { addBackendRows(); }
    void throughTheMenu()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        ScopedClock clock(QDateTime(QDate(2024, 5, 7), QTime(9, 0)));
        QTemporaryDir out;
        // The handler must be in place before `show()`, because showing the main window brings up
        // the login dialog.
        fake.onModal = signIn;
        TFormMain w(app.settings(), app.data(), programMenu());
        w.show();
        // Login finishes after `show()` returns, so the flag is polled for up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(programValues().LoginOk, 5000);
        const QSqlDatabase db = app.data().business();
        // The dialogs below pick index 0 of their boxes, and the CSV checks expect those first
        // items to be exactly these seeded rows.
        execSql(db, QStringLiteral("insert into h_zcmcb(zcmc) values('房租')"));
        execSql(db, QStringLiteral("insert into h_jsfsb(jsfs) values('现金')"));
        execSql(db, QStringLiteral("insert into h_ygb(xm,jbgz) values('张三',3500)"));

        // A daily expense.
        QVERIFY(w.item(QStringLiteral("N27"))->isEnabled());
        w.item(QStringLiteral("N27"))->trigger();
        auto* expenses = qobject_cast<TFormDailyExpenseList*>(w.currentChild());
        QVERIFY(expenses);
        QVERIFY(expenses->grid()->isEmpty());
        // Save stores the expense and reports "新增成功！", then back closes the dialog; the fake's
        // last text is that success message.
        fake.onModal = [](QDialog* dialog) {
            auto* d = qobject_cast<TFormDailyExpenseDialog*>(dialog);
            d->nameBox->setCurrentIndex(0);
            d->amountEdit->setText(QStringLiteral("3000"));
            d->methodBox->setCurrentIndex(0);
            d->remarkEdit->setText(QStringLiteral("五月"));
            d->saveButton->click();
            d->backButton->click();
            return d->result();
        };
        expenses->addButton->click();
        QCOMPARE(fake.lastText(), QStringLiteral("新增成功！"));
        // The query is limited to the pinned clock's day, so only the expense just added can
        // match.
        expenses->fromEdit->setText(QStringLiteral("2024-05-07"));
        expenses->toEdit->setText(QStringLiteral("2024-05-07"));
        expenses->queryButton->click();
        QCOMPARE(expenses->grid()->rowCount(), 1);
        // The iid is kept so the modify step can prove the same row stays selected afterwards.
        const qint64 expenseIid = expenses->grid()->currentIid();

        // Only the amount changes; name, method and remark stay as loaded from the row, as the CSV
        // line at 102 shows.
        fake.onModal = [](QDialog* dialog) {
            auto* d = qobject_cast<TFormDailyExpenseDialog*>(dialog);
            d->amountEdit->setText(QStringLiteral("3200.5"));
            d->saveButton->click();
            return d->result();
        };
        expenses->modifyButton->click();
        QCOMPARE(fake.lastText(), QStringLiteral("修改成功！"));
        QCOMPARE(expenses->grid()->currentIid(), expenseIid);

        // The fake save-file dialog answers with a base name and the CSV filter; the export adds
        // ".csv" itself.
        fake.files = {out.filePath(QStringLiteral("expenses"))};
        fake.filters = {csvFilter()};
        expenses->exportButton->click();
        const QString expenseCsv = QString::fromUtf8(readFile(out.filePath(QStringLiteral("expenses.csv"))));
        QVERIFY2(expenseCsv.contains(QStringLiteral("房租,3200.5,现金,五月")), qPrintable(expenseCsv));
        // The totals line puts "合计:" in the first column and the sum, here the one row's 3200.5,
        // in the amount column.
        QVERIFY2(expenseCsv.contains(QStringLiteral("合计:,,,3200.5")), qPrintable(expenseCsv));

        // The queued true answers the delete confirmation.
        fake.answers = {true};
        expenses->deleteButton->click();
        QVERIFY(expenses->grid()->isEmpty());
        // The row is also gone from h_rczcb, not only from the grid.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_rczcb")).toInt(), 0);

        // A salary: choosing the salary book closes the expense list.
        w.item(QStringLiteral("N40"))->trigger();
        auto* salaries = qobject_cast<TFormSalaryList*>(w.currentChild());
        QVERIFY(salaries);
        // Index 0 picks 张三 with base 3500; the total is 3500 + 800 commission = 4300, and the 22
        // days add nothing.
        fake.onModal = [](QDialog* dialog) {
            auto* d = qobject_cast<TFormSalaryDialog*>(dialog);
            d->nameBox->setCurrentIndex(0);
            d->daysEdit->setText(QStringLiteral("22"));
            d->commissionEdit->setText(QStringLiteral("800"));
            d->monthBox->setEditText(QStringLiteral("04"));
            d->okButton->click();
            d->backButton->click();
            return d->result();
        };
        salaries->addButton->click();
        // The filter "4" finds the month typed as "04".
        salaries->monthFilter->setEditText(QStringLiteral("4"));
        salaries->queryButton->click();
        QCOMPARE(salaries->grid()->rowCount(), 1);
        QCOMPARE(salaries->grid()->currentValue(QStringLiteral("zje")).toDouble(), 4300.0);

        // The other edits load from the row; adding 200 gives 3500 + 800 + 200 = 4500.
        fake.onModal = [](QDialog* dialog) {
            auto* d = qobject_cast<TFormSalaryDialog*>(dialog);
            d->otherEdit->setText(QStringLiteral("200"));
            d->okButton->click();
            return d->result();
        };
        salaries->modifyButton->click();
        QCOMPARE(salaries->grid()->currentValue(QStringLiteral("zje")).toDouble(), 4500.0);

        fake.files = {out.filePath(QStringLiteral("salaries"))};
        fake.filters = {csvFilter()};
        salaries->exportButton->click();
        const QString salaryCsv = QString::fromUtf8(readFile(out.filePath(QStringLiteral("salaries.csv"))));
        // The columns follow h_yggzb: xm, jbgz, fwje, cqts, tcje, qtje, zje, bzsm, nf, yf. The
        // untouched fwje is 0, the remark is empty, and the year comes from the pinned clock.
        QVERIFY2(salaryCsv.contains(QStringLiteral("张三,3500,0,22,800,200,4500,,2024,4")), qPrintable(salaryCsv));

        fake.answers = {true};
        salaries->deleteButton->click();
        QVERIFY(salaries->grid()->isEmpty());
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_yggzb")).toInt(), 0);
        // The last box is still the salary export's, so the confirmed delete shows no message of
        // its own.
        QCOMPARE(fake.shown.back().text, QStringLiteral("导出成功  "));
    }
};

QTEST_MAIN(TestSalaryAndExpenseFirstUse)
#include "tst_salaryandexpensefirstuse.moc"
