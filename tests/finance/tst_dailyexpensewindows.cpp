/*
 * Drives the daily-expense list window and its add and modify dialog through their widgets against
 * a test database, with a fixed clock and a fake UI that records message boxes, answers questions
 * and runs a handler for each modal dialog. Each test builds a Program, which connects the app,
 * sets operator 01 and seeds two expense names and one settlement method. The test then opens the
 * list and clicks its buttons. Dialogs opened from the list are driven inside the fake's onModal
 * handler, so checks that need the dialog open are gathered into a trace and compared after the
 * click returns.
 */
#include "testclock.h"
#include "platform/base/clock.h"
#include "finance/dailyexpensedialog.h"
#include "finance/dailyexpenselist.h"
#include "data/datamodule.h"
#include "data/amount.h"
#include "data/db.h"
#include "data/docnumbers.h"
#include "fakeui.h"
#include "platform/listgrid.h"
#include "testdb.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The fixed date every test runs on. The clock is set to 10:00 on it, and the list's default range
// and the new document numbers are derived from it.
const QDate kToday(2024, 5, 7);

// Texts of every entry of a combo box in its order, so a test can compare what the box offers and
// not just its current text.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// One grid column as display text, row by row. The column is found by field name, so the result
// does not depend on the grid's column order; amounts come back formatted as shown, such as 0 and
// 800.
QStringList column(const ListGrid* g, const QString& field)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->model().text(r, g->model().columnOf(field));
    return out;
}

// A program with a clock, an operator and the choices the dialog offers.
struct Program {
    // Held by reference, so the TestApp opened by the test must outlive this Program.
    TestApp& app;
    FakeUi fake;
    // Declared after fake, so the fake UI exists before the clock is fixed; both last as long as
    // the Program.
    ScopedClock clock{QDateTime(kToday, QTime(10, 0))};
    explicit Program(TestApp& testApp) : app(testApp)
    {
        app.connect();
        // The tests also pass operator 01 to numberPrefix and addDailyExpense, so expected numbers
        // are formed under the same operator.
        programValues().OperatorId = QStringLiteral("01");
        // Inserted as 水电 then 房租. The filter and the dialog offer them as 房租, 水电, so the offered
        // order does not follow insert order.
        for (const char* n : {"水电", "房租"})
            execSql(db(), QStringLiteral("insert into h_zcmcb(zcmc) values(:n)"), {{":n", QString::fromUtf8(n)}});
        // The only settlement method, so the dialog's method box offers just 现金.
        execSql(db(), QStringLiteral("insert into h_jsfsb(jsfs) values('现金')"));
    }
    QSqlDatabase db() { return app.data().business(); }
};

} // namespace

class TestDailyExpenseWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The add dialog checks the date, then the name, then converts; each
    // save stores an expense under a fresh number, the list behind stands
    // on its last row, and the dialog opens again for the next one.
    void addDialogChecksStoresAndStaysOpen_data() { addBackendRows(); }
    void addDialogChecksStoresAndStaysOpen()
    {
        OPEN_TEST_APP(app);
        Program p(app);
        TFormDailyExpenseList list;
        list.show();
        // The default range runs from three months before today up to today: 2024-05-07 less three
        // months gives 2024-02-07.
        QCOMPARE(list.fromEdit->text(), QStringLiteral("2024-02-07"));
        QCOMPARE(list.toEdit->text(), QStringLiteral("2024-05-07"));
        // 所有 heads the filter ahead of the seeded names and is its starting choice; the
        // listFiltersDeleteAndPrint test selects it to show every row.
        QCOMPARE(items(list.nameFilter), (QStringList{"所有", "房租", "水电"}));
        QCOMPARE(list.nameFilter->currentText(), QStringLiteral("所有"));
        QVERIFY(list.grid()->isEmpty());

        QStringList trace;
        // Runs while the add dialog is modal, and everything it learns goes into trace, which is
        // compared after the click returns. The first six entries are the fresh state: today's
        // date, the first number under the prefix, the names, the method, no name chosen, and a
        // read-only number recorded as 1.
        p.fake.onModal = [&](QDialog* dialog) {
            auto* d = qobject_cast<TFormDailyExpenseDialog*>(dialog);
            trace << d->dateEdit->text() << d->numberEdit->text() << items(d->nameBox).join(QLatin1Char(','))
                  << items(d->methodBox).join(QLatin1Char(',')) << d->nameBox->currentText()
                  << QString::number(d->numberEdit->isReadOnly());
            // An empty date is the first check: the save is refused and focus moves to the date
            // field, which is recorded as 1.
            d->dateEdit->clear();
            d->saveButton->click();
            trace << QString::number(d->focusWidget() == d->dateEdit);
            // With a date but no name, the name check refuses next. Then 1,5 fails because a comma
            // is not taken as a decimal point, so the table still holds 0 rows.
            d->dateEdit->setText(QStringLiteral("2024-05-06"));
            d->saveButton->click();
            d->nameBox->setCurrentIndex(0);
            d->amountEdit->setText(QStringLiteral("1,5"));
            d->saveButton->click();
            trace << QString::number(scalar(p.db(), QStringLiteral("select count(*) from h_rczcb")).toInt());
            // Empty amount: 0. A method typed freely is stored as typed.
            d->amountEdit->clear();
            d->methodBox->setEditText(QStringLiteral("支付宝"));
            d->saveButton->click();
            // After a stored save, the list behind already has the row and the dialog is reset:
            // the date goes back to today rather than the 2024-05-06 typed, the number moves to
            // 0002, and name, amount and method are all empty.
            trace << QString::number(list.grid()->rowCount()) << d->dateEdit->text() << d->numberEdit->text()
                  << d->nameBox->currentText() << d->amountEdit->text() << d->methodBox->currentText();
            // A name that is not in the box is accepted as typed. After this second save the list
            // stands on its last row, recorded as 1/2.
            d->nameBox->setEditText(QStringLiteral("快递费"));
            d->amountEdit->setText(QStringLiteral("800"));
            d->saveButton->click();
            trace << QString::number(list.grid()->currentRow()) + QLatin1Char('/') + QString::number(list.grid()->rowCount());
            // Rejected while the dialog is still visible, Accepted once it has closed itself; the
            // trace holding a single pass shows the handler ran once.
            return int(d->isVisible() ? QDialog::Rejected : QDialog::Accepted);
        };
        list.addButton->click();
        // The expected numbers are built with the same prefix function, so the test checks the
        // sequence suffix, 0001 then 0002, and not the prefix format.
        const QString prefix = numberPrefix(DocumentKind::Expense, kToday, QStringLiteral("01"));
        QCOMPARE(trace, (QStringList{"2024-05-07", prefix + "0001", "房租,水电", "现金", "", "1",
                                     "1", "0", "1", "2024-05-07", prefix + "0002", "", "", "", "1/2"}));
        // Five boxes in order: the three refusals, then one success per stored expense. The amount
        // refusal at index 2 is a Stop box.
        QCOMPARE(p.fake.texts(), (QStringList{"日期不能为空！", "费用名称不能为空！", "金额 '1,5' 不是有效的数值.", "新增成功！",
                                             "新增成功！"}));
        QCOMPARE(p.fake.shown[2].kind, UiServices::Box::Stop);
        QCOMPARE(column(list.grid(), QStringLiteral("fymc")), (QStringList{"房租", "快递费"}));
        // The empty amount is stored as 0. The second row has no method because the reset left the
        // method box empty.
        QCOMPARE(column(list.grid(), QStringLiteral("je")), (QStringList{"0", "800"}));
        QCOMPARE(column(list.grid(), QStringLiteral("jsfs")), (QStringList{"支付宝", ""}));
        QCOMPARE(list.grid()->model().footerText(0), QStringLiteral("合计:"));
        // Column 0 of the footer carries the label, and the amount column's footer sums the rows:
        // 0 + 800 = 800.
        QCOMPARE(list.grid()->model().footerText(3), QStringLiteral("800"));
    }

    // "修改" opens the dialog on the row; its save writes that row and the
    // list stands on it again.
    void modifyWritesTheRowAndRelocates_data() { addBackendRows(); }
    void modifyWritesTheRowAndRelocates()
    {
        OPEN_TEST_APP(app);
        Program p(app);
        // Three expenses on 1, 6 and 7 May. The 18:30 time on the second one shows that the dialog
        // keeps the time of day.
        for (const auto& [name, when] : {std::pair{"房租", QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
                                         std::pair{"水电", QDateTime(QDate(2024, 5, 6), QTime(18, 30))},
                                         std::pair{"网费", QDateTime(QDate(2024, 5, 7), QTime(0, 0))}}) {
            DailyExpense e;
            e.date = when;
            e.expenseName = QString::fromUtf8(name);
            // Money units are ten-thousandths here: 12345000 units show as 1234.5 in the dialog.
            e.amount = Money::fromUnits(12345000);
            e.settlementMethod = QStringLiteral("现金");
            addDailyExpense(p.db(), e, kToday, QStringLiteral("01"));
        }
        TFormDailyExpenseList list;
        list.show();
        // Row 1 is the 水电 expense of 6 May, as the dialog shows. Its iid and number are kept to
        // check that the list lands back on the same record.
        list.grid()->setCurrent(1);
        const qint64 iid = list.grid()->currentIid();
        const QString number = list.grid()->currentValue(QStringLiteral("djh")).toString();
        list.grid()->setCurrent(2); // the list is read again before it relocates
        list.grid()->setCurrent(1);

        QStringList shown;
        // First the loaded fields are recorded. Then abc is refused and the dialog stays visible,
        // recorded as 1, and a second save with a new name and 99.9 succeeds.
        p.fake.onModal = [&](QDialog* dialog) {
            auto* d = qobject_cast<TFormDailyExpenseDialog*>(dialog);
            shown << d->dateEdit->text() << d->numberEdit->text() << d->nameBox->currentText() << d->amountEdit->text()
                  << d->methodBox->currentText();
            d->amountEdit->setText(QStringLiteral("abc"));
            d->saveButton->click(); // refused: the dialog stays open with the edits
            shown << QString::number(d->isVisible());
            d->nameBox->setEditText(QStringLiteral("电费"));
            d->amountEdit->setText(QStringLiteral("99.9"));
            d->saveButton->click();
            return d->result();
        };
        list.modifyButton->click();
        // The date shows with its time and seconds, and the amount without trailing zeros.
        QCOMPARE(shown, (QStringList{"2024-05-06 18:30:00", number, "水电", "1234.5", "现金", "1"}));
        QCOMPARE(p.fake.texts(), (QStringList{"金额 'abc' 不是有效的数值.", "修改成功！"}));
        QCOMPARE(list.grid()->rowCount(), 3);
        QCOMPARE(list.grid()->currentIid(), iid);
        QCOMPARE(list.grid()->currentValue(QStringLiteral("djh")).toString(), number);
        QCOMPARE(list.grid()->currentValue(QStringLiteral("fymc")).toString(), QStringLiteral("电费"));
        // The footer sums the two untouched rows and the edited one: 1234.5 + 1234.5 + 99.9 =
        // 2568.9.
        QCOMPARE(list.grid()->model().footerText(3), QStringLiteral("2568.9"));

        // Closed without saving: nothing changes, the list still stands there.
        p.fake.clear();
        // Rejected without any save: no box is shown and the current row stays on the same record.
        p.fake.onModal = [](QDialog*) { return int(QDialog::Rejected); };
        list.modifyButton->click();
        QVERIFY(p.fake.shown.empty());
        QCOMPARE(list.grid()->currentIid(), iid);
    }

    // The fields as an expense and a stored one shown back: an empty amount
    // is 0, a fifth decimal rounded on the typed digits; the date is
    // converted before the amount.
    void recordOfFields()
    {
        // Built directly on SQLite without the backend rows. The dialog is made on the stored
        // record and is not opened from a list.
        TestApp app(TestDb::Backend::Sqlite);
        Program p(app);
        DailyExpense stored;
        stored.iid = 42;
        stored.documentNo = QStringLiteral("ZC1");
        stored.date = QDateTime(kToday, QTime(18, 30));
        stored.expenseName = QStringLiteral("房租");
        stored.settlementMethod = QStringLiteral("转账");
        stored.remark = QStringLiteral("五月");
        // The stored record has no amount set, so the dialog shows 0.
        TFormDailyExpenseDialog d(p.db(), stored);
        QCOMPARE(d.dateEdit->text(), QStringLiteral("2024-05-07 18:30:00"));
        QCOMPARE(d.amountEdit->text(), QStringLiteral("0"));
        // A cleared amount reads back as 0, so record() equals the stored expense field for field.
        d.amountEdit->clear();
        QCOMPARE(d.record(), stored);

        // Returns either the record's amount text or the conversion error's message, so good and
        // bad inputs compare the same way. The message has no trailing period, unlike the box text
        // in the add test.
        const auto amountOf = [&](const char* typed) {
            d.amountEdit->setText(QString::fromLatin1(typed));
            try {
                return d.record().amount.text();
            } catch (const ConversionError& e) {
                return e.message();
            }
        };
        QCOMPARE(amountOf("1234.5"), QStringLiteral("1234.5"));
        // Half to even on the fifth decimal: in 1.00025 the even 2 stays, and in 1.00035 the odd 3
        // rounds up to 4.
        QCOMPARE(amountOf("1.00025"), QStringLiteral("1.0002"));
        QCOMPARE(amountOf("1.00035"), QStringLiteral("1.0004"));
        // The largest magnitude below the limit is taken as is. The range check refuses 1e11
        // itself.
        QCOMPARE(amountOf("-99999999999.9999"), QStringLiteral("-99999999999.9999"));
        QCOMPARE(amountOf("1e11"), QStringLiteral("金额 '1e11' 超出范围（绝对值必须小于 1000 亿）"));
        QCOMPARE(amountOf("1,5"), QStringLiteral("金额 '1,5' 不是有效的数值"));

        // The amount still holds the invalid 1,5, yet the error is the date's, so the date is
        // converted first. ConversionError::text carries the typed input.
        d.dateEdit->setText(QStringLiteral("2024-5-7 9"));
        try {
            d.record();
            QFAIL("a bad date was taken");
        } catch (const ConversionError& e) {
            QCOMPARE(e.text(), QStringLiteral("2024-5-7 9"));
        }
    }

    // The filters, delete's question, the printout.
    void listFiltersDeleteAndPrint_data() { addBackendRows(); }
    void listFiltersDeleteAndPrint()
    {
        OPEN_TEST_APP(app);
        Program p(app);
        // Two 房租 rows and one 水电 row, so the name filter has a row to drop.
        for (const char* name : {"房租", "水电", "房租"}) {
            DailyExpense e;
            e.date = QDateTime(QDate(2024, 5, 7), QTime(20, 0)); // in the evening of the last day
            e.expenseName = QString::fromUtf8(name);
            e.amount = Money::fromUnits(100000);
            addDailyExpense(p.db(), e, kToday, QStringLiteral("01"));
        }
        TFormDailyExpenseList list;
        list.show();
        // All three rows show although the to-date is today and they are at 20:00, because the end
        // day is taken whole.
        QCOMPARE(list.grid()->rowCount(), 3);
        list.nameFilter->setCurrentText(QStringLiteral("房租"));
        list.queryButton->click();
        QCOMPARE(column(list.grid(), QStringLiteral("fymc")), (QStringList{"房租", "房租"}));

        // Month 13 cannot be parsed. The query shows one box naming the field and empties the
        // grid.
        list.toEdit->setText(QStringLiteral("2024-13-01"));
        list.queryButton->click();
        QCOMPARE(p.fake.texts(), QStringList{"日期到 '2024-13-01' 不是有效的日期时间."});
        QVERIFY(list.grid()->isEmpty());

        // With both dates empty and the filter back on 所有, the query has no bounds and shows all
        // three rows again.
        list.toEdit->clear();
        list.fromEdit->clear();
        list.nameFilter->setCurrentText(QStringLiteral("所有"));
        list.queryButton->click();
        QCOMPARE(list.grid()->rowCount(), 3);
        list.grid()->setCurrent(1);
        // Answered No first: the question is asked with No as its default, and the row stays.
        p.fake.answers = {false};
        list.deleteButton->click();
        QCOMPARE(p.fake.asked, QStringList{"询问|您确定要删除你选择的这条记录吗？"});
        QCOMPARE(p.fake.askedDefaults, std::vector{UiServices::Default::No});
        QCOMPARE(list.grid()->rowCount(), 3);
        p.fake.answers = {true};
        // Yes deletes row 1, the 水电 one, and the list is read again, leaving the two 房租 rows.
        list.deleteButton->click();
        QCOMPARE(column(list.grid(), QStringLiteral("fymc")), (QStringList{"房租", "房租"}));

        // Printing gives exactly one preview, in portrait.
        list.printButton->click();
        QCOMPARE(p.fake.previews.size(), size_t(1));
        QCOMPARE(p.fake.previews[0].orientation, QPageLayout::Portrait);
    }
};

QTEST_MAIN(TestDailyExpenseWindows)
#include "tst_dailyexpensewindows.moc"
