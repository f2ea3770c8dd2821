/*
 * Tests the income, expense and receipt line dialogs on each backend. With false as its first
 * argument, a dialog stores each accepted line in h_ddsrmxb, h_ddzcmxb or h_ddskmxb with the
 * header's fields copied, clears itself for the next line and stays open. With true, it only
 * returns the edited line through line() and writes nothing. The amount field follows quantity
 * times price, rounded to 4 decimals with halves to even, unless it is typed over or set from a
 * stored line. FakeUi records every message box, so refusals are checked by their text and by the
 * tables staying empty.
 */
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "orders/linedialogs.h"
#include "common/pickdate.h"
#include "moneyliteral.h"
#include "testdb.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// The header fields the dialogs copy into each stored line; its document number, dates and names
// are checked against the rows.
OrderHeader header()
{
    OrderHeader h;
    h.documentNo = QStringLiteral("H2405070100001");
    h.orderNo = QStringLiteral("A-1");
    h.registrationDate = QDateTime(QDate(2024, 5, 7), QTime(0, 0));
    h.category = QStringLiteral("婚礼");
    h.customer1 = QStringLiteral("张三");
    h.phone1 = QStringLiteral("13800000001");
    h.serviceDate = QDateTime(QDate(2024, 10, 1), QTime(0, 0));
    h.employee = QStringLiteral("王五");
    h.venue = QStringLiteral("大酒店");
    return h;
}

// Counts the rows of a table in the business database.
int count(const QString& table)
{
    return scalar(dbhouse().business(), QStringLiteral("select count(*) from ") + table).toInt();
}
}

class TestLineDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newIncomeLineStoresWithCopiesAndStaysOpen_data() { addBackendRows(); }
    void newIncomeLineStoresWithCopiesAndStaysOpen()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        // false gives a new-line dialog that stores on OK.
        TFormIncomeLine d(false, dbhouse().business(), header());
        d.show();
        // A fresh dialog offers quantity 1, price 0 and no amount.
        QCOMPARE(d.quantityEdit->text(), QStringLiteral("1"));
        QCOMPARE(d.priceEdit->text(), QStringLiteral("0"));
        QCOMPARE(d.amountEdit->text(), QString());
        int stored = 0;
        // Counts lineStored signals, one per stored line.
        connect(&d, &TFormIncomeLine::lineStored, this, [&] { ++stored; });
        // Enter in a field never stores.
        d.itemEdit->setText(QStringLiteral("婚车"));
        d.amountEdit->setFocus();
        // Return in the amount or item field neither stores nor closes the dialog.
        QTest::keyClick(d.amountEdit, Qt::Key_Return);
        QTest::keyClick(d.itemEdit, Qt::Key_Return);
        QCOMPARE(count(QStringLiteral("h_ddsrmxb")), 0);
        QVERIFY(d.isVisible());

        // keyClicks appends to the default 1; the text is then replaced with 3.
        QTest::keyClicks(d.quantityEdit, QStringLiteral("2")); // "12"
        d.quantityEdit->setText(QStringLiteral("3"));
        d.priceEdit->setText(QStringLiteral("12.5"));
        // 3 × 12.5 = 37.5.
        QCOMPARE(d.amountEdit->text(), QStringLiteral("37.5"));
        // A typed amount replaces the product and is what gets stored.
        d.amountEdit->setText(QStringLiteral("40"));
        d.okButton->click();
        QCOMPARE(stored, 1);
        // After storing, the dialog clears for the next line and stays open.
        QVERIFY(d.isVisible());
        QCOMPARE(d.itemEdit->text(), QString());
        QCOMPARE(d.quantityEdit->text(), QStringLiteral("1"));
        QCOMPARE(d.amountEdit->text(), QString());
        // Only a name: quantity 1, price 0, amount 0. No name: refused.
        d.itemEdit->setText(QStringLiteral("鲜花"));
        // The first click stores a line with only a name and clears the name, so the second click
        // is refused with a single message.
        d.okButton->click();
        d.okButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("项目名称不能为空！")});
        QCOMPARE(stored, 2);

        // iid order is the order of storing.
        SqlQuery q(dbhouse().business(),
                   QStringLiteral("select djh,sgdh,drq,lb,khmc1,khdh1,srmc,sl,dj,je,qbaddr,fwdrq from h_ddsrmxb order by iid"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.text("djh"), header().documentNo);
        QCOMPARE(q.text("sgdh"), QStringLiteral("A-1"));
        QCOMPARE(q.dateTime("drq"), header().registrationDate);
        QCOMPARE(q.text("lb"), QStringLiteral("婚礼"));
        QCOMPARE(q.text("khmc1"), QStringLiteral("张三"));
        QCOMPARE(q.text("khdh1"), QStringLiteral("13800000001"));
        QCOMPARE(q.text("qbaddr"), QStringLiteral("大酒店"));
        QCOMPARE(q.dateTime("fwdrq"), header().serviceDate);
        QCOMPARE(q.text("srmc"), QStringLiteral("婚车"));
        // The first row holds the typed quantity, the typed price and the typed amount 40, not
        // their product.
        QCOMPARE(q.number("sl"), 3.0);
        QCOMPARE(q.number("dj"), 12.5);
        QCOMPARE(q.number("je"), 40.0);
        QVERIFY(q.next());
        // The name-only line stored quantity 1, price 0, amount 0.
        QCOMPARE(q.number("sl"), 1.0);
        QCOMPARE(q.number("dj"), 0.0);
        QCOMPARE(q.number("je"), 0.0);
        QVERIFY(!q.next());
    }

    // The amount field shows the amount as it is stored: the exact product
    // to 4 decimals, an exact half to the even neighbour, in the income and
    // the expense dialogs.
    void amountShownIsTheAmountStored_data() { addBackendRows(); }
    void amountShownIsTheAmountStored()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        TFormIncomeLine income(false, dbhouse().business(), header());
        income.itemEdit->setText(QStringLiteral("婚车"));
        income.quantityEdit->setText(QStringLiteral("12.5"));
        income.priceEdit->setText(QStringLiteral("0.0001"));
        // 12.5 × 0.0001 = 0.00125, an exact half at the fifth decimal, goes to the even 0.0012.
        QCOMPARE(income.amountEdit->text(), QStringLiteral("0.0012"));
        income.okButton->click();
        TFormExpenseLine expense(false, dbhouse().business(), header());
        // The expense dialog is reset before use, as in every test here.
        expense.reset();
        expense.itemEdit->setText(QStringLiteral("灯光"));
        expense.quantityEdit->setText(QStringLiteral("1.5"));
        expense.priceEdit->setText(QStringLiteral("0.0003"));
        // 1.5 × 0.0003 = 0.00045 goes to the even 0.0004.
        QCOMPARE(expense.amountEdit->text(), QStringLiteral("0.0004"));
        expense.okButton->click();
        QCOMPARE(fake.texts(), QStringList());
        // The stored amounts match what the fields showed.
        QCOMPARE(Db::toNumber(scalar(dbhouse().business(), QStringLiteral("select je from h_ddsrmxb"))), 0.0012);
        QCOMPARE(Db::toNumber(scalar(dbhouse().business(), QStringLiteral("select je from h_ddzcmxb"))), 0.0004);
    }

    // What a save of a typed quantity, price and amount stores: typed digits
    // past the fourth decimal rounded, an exact half to the even neighbour;
    // the largest amount the books keep; a figure, typed or the product of
    // two that fit, past it refused naming the field, nothing stored.
    void typedAmountsAtTheEdges_data()
    {
        // Each case is added once for sqlite and once for postgres, named by backend and case.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount"); // typed after quantity and price; none: the product
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored"); // sl|dj|je, or the refusal as the box shows it
        // Worked cases: 1.00025 is stored as 1.0002 and times 2 shows 2.0004; 1.00035 becomes
        // 1.0004 and 0.00015 becomes 0.0002; a typed 1e11 price leaves the amount at 0 and the
        // refusal names the price; 10000000000.0005 × 10.5 = 105000000000.00525, shown to even as
        // 105000000000.0052 and refused.
        const struct {
            const char* name;
            const char* quantity;
            const char* price;
            const char* amount;
            const char* shown;
            const char* stored;
        } cases[] = {
            {"fifth decimal to even", "1.00025", "2", nullptr, "2.0004", "1.0002|2|2.0004"},
            {"fifth decimal up", "1.00035", "0.00015", nullptr, "0.0002", "1.0004|0.0002|0.0002"},
            {"largest amount", "1", "99999999999.9999", nullptr, "99999999999.9999", "1|99999999999.9999|99999999999.9999"},
            {"largest negative", "-1", "99999999999.9999", nullptr, "-99999999999.9999", "-1|99999999999.9999|-99999999999.9999"},
            {"amount of 1e11 typed", "1", "5", "1e11", "1e11", "金额 '1e11' 超出范围（绝对值必须小于 1000 亿）."},
            {"price of 1e11 typed", "1", "100000000000", nullptr, "0", "单价 '100000000000' 超出范围（绝对值必须小于 1000 亿）."},
            {"product past the range", "99999999999", "2", nullptr, "199999999998",
             "金额 '199999999998' 超出范围（绝对值必须小于 1000 亿）."},
            {"product past the range to even", "10000000000.0005", "10.5", nullptr, "105000000000.0052",
             "金额 '105000000000.0052' 超出范围（绝对值必须小于 1000 亿）."},
            {"product of 22 digits", "99999999999.9999", "-99999999999.9999", nullptr, "-9999999999999980000000",
             "金额 '-9999999999999980000000' 超出范围（绝对值必须小于 1000 亿）."},
        };
        for (const char* b : {"sqlite", "postgres"})
            for (const auto& c : cases)
                QTest::addRow("%s %s", b, c.name)
                    << QString::fromLatin1(b) << QString::fromLatin1(c.quantity) << QString::fromLatin1(c.price)
                    << (c.amount ? QString::fromLatin1(c.amount) : QString()) << QString::fromLatin1(c.shown)
                    << QString::fromUtf8(c.stored);
    }
    void typedAmountsAtTheEdges()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        TFormIncomeLine d(false, dbhouse().business(), header());
        d.itemEdit->setText(QStringLiteral("婚车"));
        d.quantityEdit->setText(quantity);
        d.priceEdit->setText(price);
        if (!amount.isEmpty())
            d.amountEdit->setText(amount);
        QCOMPARE(d.amountEdit->text(), shown);
        d.okButton->click();
        SqlQuery q(dbhouse().business(), QStringLiteral("select sl,dj,je from h_ddsrmxb"));
        q.exec();
        // A refused case stores no row and must end on the refusal; otherwise no message may show
        // and the stored figures must match.
        if (!q.next()) {
            QCOMPARE(fake.lastText(), stored);
            return;
        }
        QCOMPARE(fake.texts(), QStringList());
        // Joined as sl|dj|je in the money type's text.
        QCOMPARE(QStringList({q.money("sl").text(), q.money("dj").text(), q.money("je").text()}).join(QLatin1Char('|')),
                 stored);
    }

    void notANumberStoresNothing_data() { addBackendRows(); }
    void notANumberStoresNothing()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        TFormExpenseLine d(false, dbhouse().business(), header());
        d.reset();
        d.itemEdit->setText(QStringLiteral("灯光"));
        d.priceEdit->setText(QStringLiteral("1.2.3"));
        // 1.2.3 is not a number: one message, nothing stored, and the text left for correction.
        d.okButton->click();
        QCOMPARE(count(QStringLiteral("h_ddzcmxb")), 0);
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(d.priceEdit->text(), QStringLiteral("1.2.3"));
        d.priceEdit->setText(QStringLiteral("80"));
        d.quantityEdit->setText(QStringLiteral("2"));
        // 2 × 80 = 160.
        QCOMPARE(d.amountEdit->text(), QStringLiteral("160"));
        d.okButton->click();
        SqlQuery q(dbhouse().business(), QStringLiteral("select zcdrq,dddrq,jsfs,je,khmc1 from h_ddzcmxb"));
        q.exec();
        QVERIFY(q.next());
        // zcdrq takes the header's registration date; the settlement stays empty when none is
        // picked.
        QCOMPARE(q.dateTime("zcdrq"), header().registrationDate);
        QCOMPARE(q.text("jsfs"), QString());
        QCOMPARE(q.number("je"), 160.0);
        QCOMPARE(q.text("khmc1"), QStringLiteral("张三"));
        // Storing reset the quantity to 1.
        QCOMPARE(d.quantityEdit->text(), QStringLiteral("1"));
    }

    void modifyDialogsReturnWithoutWriting_data() { addBackendRows(); }
    void modifyDialogsReturnWithoutWriting()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        // true gives a modify dialog, which returns the line without writing.
        TFormIncomeLine income(true, dbhouse().business(), header());
        income.setLine({0, QStringLiteral("婚车"), 2_money, 800_money, 1500_money, QStringLiteral("优惠")});
        QCOMPARE(income.amountEdit->text(), QStringLiteral("1500")); // the stored amount shows
        income.quantityEdit->clear();
        // Cleared, the income quantity shows 0 and the amount follows to 0.
        QCOMPARE(income.quantityEdit->text(), QStringLiteral("0"));
        QCOMPARE(income.amountEdit->text(), QStringLiteral("0"));
        income.okButton->click();
        // OK accepts, and line() holds a zero quantity.
        QCOMPARE(income.result(), int(QDialog::Accepted));
        QCOMPARE(income.line().quantity, Money{});
        QCOMPARE(income.line().item, QStringLiteral("婚车"));

        // The expense line shows its stored amount until the user changes
        // the quantity or the price; its reset is the new dialog's.
        TFormExpenseLine expense(true, dbhouse().business(), header());
        expense.reset();
        // reset gives the expense dialog a quantity of 1 in the modify mode too.
        QCOMPARE(expense.quantityEdit->text(), QStringLiteral("1"));
        expense.setLine({0, QStringLiteral("G01"), QStringLiteral("星光摄影"), QStringLiteral("摄像"), 1_money, 80_money, 500_money,
                         QString(), QStringLiteral("现金")});
        QCOMPARE(expense.amountEdit->text(), QStringLiteral("500"));
        QTest::keyClick(expense.quantityEdit, Qt::Key_End);
        QTest::keyClick(expense.quantityEdit, Qt::Key_0); // "10"
        // 10 × 80 = 800 replaces the stored 500.
        QCOMPARE(expense.amountEdit->text(), QStringLiteral("800"));
        expense.quantityEdit->setText(QStringLiteral("0"));
        QCOMPARE(expense.amountEdit->text(), QStringLiteral("0"));
        // Unlike the income dialog, a cleared expense quantity falls back to 1, so the amount
        // becomes 1 × 80.
        expense.quantityEdit->clear();
        QCOMPARE(expense.quantityEdit->text(), QStringLiteral("1"));
        QCOMPARE(expense.amountEdit->text(), QStringLiteral("80"));
        expense.priceEdit->setText(QStringLiteral("90"));
        QCOMPARE(expense.amountEdit->text(), QStringLiteral("90"));
        // Back rejects the dialog, yet line() still returns the edited amount 90 and the stored
        // settlement.
        expense.backButton->click();
        QCOMPARE(expense.result(), int(QDialog::Rejected));
        const ExpenseLine l = expense.line();
        QCOMPARE(l.amount, 90_money);
        QCOMPARE(l.settlement, QStringLiteral("现金"));

        TFormReceiptLine receipt(true, dbhouse().business(), header());
        receipt.reset();
        // The time of day shows, hours padded, and comes back unless the user changes it.
        const QDateTime received(QDate(2024, 6, 1), QTime(9, 5, 7));
        receipt.setLine({0, received, QStringLiteral("定金"), 500_money, QStringLiteral("现金"), {}});
        QCOMPARE(receipt.dateEdit->text(), QStringLiteral("2024-06-01 09:05:07"));
        // ">>>" opens on the receipt's own date.
        QDate openedOn;
        fake.onModal = [&](QDialog* d) {
            openedOn = static_cast<TFormDatePicker*>(d)->GetDate();
            // Closed leaves the receipt's date as it was.
            return int(TFormDatePicker::Closed);
        };
        receipt.dateButton->click();
        QCOMPARE(openedOn, QDate(2024, 6, 1));
        QCOMPARE(receipt.dateEdit->text(), QStringLiteral("2024-06-01 09:05:07"));
        receipt.okButton->click();
        QCOMPARE(receipt.result(), int(QDialog::Accepted));
        // The original time of day, 09:05:07, comes back through line().
        QCOMPARE(receipt.line().date, received);
        receipt.setLine({0, QDateTime(QDate(2024, 6, 2), QTime(0, 0)), QStringLiteral("定金"), 500_money, {}, {}});
        // A midnight date shows without a time.
        QCOMPARE(receipt.dateEdit->text(), QStringLiteral("2024-06-02"));
        QCOMPARE(receipt.line().item, QStringLiteral("定金"));

        // None of the modify dialogs above wrote a row or showed a message.
        for (const char* t : {"h_ddsrmxb", "h_ddzcmxb", "h_ddskmxb"})
            QCOMPARE(count(QString::fromLatin1(t)), 0);
        QVERIFY(fake.shown.empty());
    }

    void newReceiptLine_data() { addBackendRows(); }
    void newReceiptLine()
    {
        OPEN_TEST_APP(app);
        FakeUi fake;
        app.connect();
        // One settlement method in h_jsfsb.
        execSql(dbhouse().business(), QStringLiteral("insert into h_jsfsb(jsfs) values('现金')"));
        TFormReceiptLine d(false, dbhouse().business(), header());
        d.reset();
        // One entry, yet the current text starts empty.
        QCOMPARE(d.methodBox->count(), 1);
        QCOMPARE(d.methodBox->currentText(), QString());
        d.okButton->click();
        // An empty item is refused.
        QCOMPARE(fake.lastText(), QStringLiteral("收款项目不能为空！"));
        d.itemBox->setEditText(QStringLiteral("定金"));
        d.amountEdit->setText(QStringLiteral("abc"));
        // abc as the amount stores nothing.
        d.okButton->click();
        QCOMPARE(count(QStringLiteral("h_ddskmxb")), 0);
        // A cleared amount stores 0.
        d.amountEdit->clear();
        d.dateEdit->setText(QStringLiteral("2024-06-01"));
        d.okButton->click();
        QCOMPARE(count(QStringLiteral("h_ddskmxb")), 1);
        SqlQuery q(dbhouse().business(), QStringLiteral("select je,skrq,ywy,dddrq from h_ddskmxb"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.number("je"), 0.0);
        QCOMPARE(q.dateTime("skrq").date(), QDate(2024, 6, 1));
        // ywy takes the header's employee, and dddrq its registration date.
        QCOMPARE(q.text("ywy"), QStringLiteral("王五"));
        QCOMPARE(q.dateTime("dddrq"), header().registrationDate);
        // The item box is cleared after storing.
        QCOMPARE(d.itemBox->currentText(), QString());
    }
};

QTEST_MAIN(TestLineDialogs)
#include "tst_linedialogs.moc"
