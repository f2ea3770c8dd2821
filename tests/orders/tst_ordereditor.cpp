/*
 * Exercises TFormOrderEditor end to end against a test database: each test opens an editor of one
 * OrderEditorKind, drives its fields, buttons and popup actions, and checks both the widgets and
 * the stored header and line tables. Modal dialogs never block, because FakeUi hands each one to
 * Operator::answer, which types queued Typed lines, picks dates or runs nested editors. m_clock
 * fixes the time to kNow for every test. initTestCase writes the workbooks that the import tests
 * read. storeOrder seeds an order whose stored totals disagree with its lines, so recomputed
 * figures can be told apart from stored ones.
 */
#include "data/storedlines.h"
#include "moneyliteral.h"
#include "data/orderfixture.h"
#include "testclock.h"
#include "data/amount.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "orders/linedialogs.h"
#include "platform/listgrid.h"
#include "orders/ordereditor.h"
#include "common/pickdate.h"
#include "pyfixture.h"
#include "testdb.h"
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(OrderEditorKind)
Q_DECLARE_METATYPE(LineKind)

namespace {

// Every test runs at this instant through m_clock. A new editor shows its date as the registration
// date, and kFirstNo is the number the first new editor draws at this time.
const QDateTime kNow(QDate(2024, 5, 7), QTime(10, 0));
const QString kFirstNo = QStringLiteral("H240507010001");

// The business connection of the current program folder; every helper below reads through it, so
// it sees whatever the editor under test wrote.
QSqlDatabase db()
{
    return dbhouse().business();
}

// lineTable picks the table for the kind; the count shows whether lines were written, deleted, or
// dropped along with an unstored order.
int lineCount(LineKind kind, const QString& documentNo)
{
    return scalar(db(), QStringLiteral("select count(*) from %1 where djh=:djh").arg(lineTable(kind)), {{":djh", documentNo}})
        .toInt();
}

// True when the number's row in h_ddbhyl has sfrq set; the closing tests expect this exactly when
// an unstored editor actually closes.
bool released(const QString& documentNo)
{
    return scalar(db(), QStringLiteral("select count(*) from h_ddbhyl where djh=:djh and sfrq is not null"),
                  {{":djh", documentNo}})
               .toInt()
        == 1;
}

// One line as typed into its dialog; a receipt takes item, amount and date.
struct Typed {
    QString item;
    QString quantity;
    QString price;
    QString amount;
    // Only the receipt dialog reads the date; the default is kNow's date.
    QString date = QStringLiteral("2024-05-07");
};

// Answers the line dialogs the editor opens: new ones store each typed line
// and close, modify ones take the first typed line and confirm. Any editor
// shown modally goes to onEditor.
struct Operator {
    explicit Operator(FakeUi& f) : fake(f) {}

    // The fake that dialogs arrive through; install captures this Operator, so the Operator must
    // stay alive and in place while the fake can still show dialogs.
    FakeUi& fake;
    // Queued lines: a new-line dialog stores each one in turn, while a modify dialog uses only the
    // first.
    std::vector<Typed> lines;
    // Gets any nested order editor and returns its dialog result; when unset, the editor is
    // rejected without being touched.
    std::function<int(TFormOrderEditor*)> onEditor;
    // The result a modify dialog returns after its OK is clicked: Accepted when true, Rejected
    // when false.
    bool confirm = true;
    QDate picked; // what the date picker chooses

    void install()
    {
        // From here on, every modal dialog the fake would show is answered by answer instead.
        fake.onModal = [this](QDialog* d) { return answer(d); };
    }

    int answer(QDialog* d)
    {
        // Order editors are checked first, so a nested editor is driven by onEditor rather than
        // treated as a line dialog.
        if (auto* e = qobject_cast<TFormOrderEditor*>(d))
            return onEditor ? onEditor(e) : int(QDialog::Rejected);
        // The picker gets picked as its selection and returns Chosen, which the editor takes as a
        // confirmed pick.
        if (auto* picker = qobject_cast<TFormDatePicker*>(d)) {
            picker->Calendar->setSelectedDate(picked);
            return TFormDatePicker::Chosen;
        }
        // Each typed line fills the income dialog and clicks OK. An empty amount leaves the amount
        // the dialog worked out itself: 2 × 350.25 gives 700.5 in newOrderEntersLinesAndSaves.
        if (auto* income = qobject_cast<TFormIncomeLine*>(d)) {
            for (const Typed& t : lines) {
                income->itemEdit->setText(t.item);
                income->quantityEdit->setText(t.quantity);
                income->priceEdit->setText(t.price);
                if (!t.amount.isEmpty())
                    income->amountEdit->setText(t.amount);
                income->okButton->click();
                // TFormxgsrmx marks the modify dialog: it takes one line and returns at once. A
                // new-line dialog instead stores every queued line and then falls through to
                // Rejected.
                if (income->objectName() == QLatin1String("TFormxgsrmx"))
                    return confirm ? QDialog::Accepted : QDialog::Rejected;
            }
        } else if (auto* receipt = qobject_cast<TFormReceiptLine*>(d)) {
            for (const Typed& t : lines) {
                // Receipts have no quantity or price; the item goes into an editable combo box,
                // and the date text is typed as given.
                receipt->itemBox->setEditText(t.item);
                receipt->dateEdit->setText(t.date);
                receipt->amountEdit->setText(t.amount);
                receipt->okButton->click();
                // As for income, TFormxgskmx marks the modify dialog.
                if (receipt->objectName() == QLatin1String("TFormxgskmx"))
                    return confirm ? QDialog::Accepted : QDialog::Rejected;
            }
        } else if (auto* expense = qobject_cast<TFormExpenseLine*>(d)) {
            for (const Typed& t : lines) {
                expense->itemEdit->setText(t.item);
                expense->quantityEdit->setText(t.quantity);
                expense->priceEdit->setText(t.price);
                if (!t.amount.isEmpty())
                    expense->amountEdit->setText(t.amount);
                expense->okButton->click();
                // TFormxgddzc marks the modify expense dialog; the new one loops over every queued
                // line.
                if (expense->objectName() == QLatin1String("TFormxgddzc"))
                    return confirm ? QDialog::Accepted : QDialog::Rejected;
            }
        }
        // Reached after a new-line dialog has stored every queued line, or for any dialog not
        // handled above.
        return QDialog::Rejected;
    }

    void add(TFormOrderEditor& e, LineKind kind, std::vector<Typed> typed)
    {
        // The lines must be queued before the click, because the add button opens its dialog
        // modally and answer reads lines while that dialog is open.
        lines = std::move(typed);
        e.page(kind).addButton->click();
    }
};

// Gives every header field the save check requires a valid value; the service date, venue and
// category match what storeOrder writes.
void fillHeader(TFormOrderEditor& e)
{
    e.customer1Edit->setText(QStringLiteral("张三"));
    e.phone1Edit->setText(QStringLiteral("13800000001"));
    e.serviceDateEdit->setText(QStringLiteral("2024-10-01"));
    e.venueEdit->setText(QStringLiteral("大酒店"));
    e.categoryBox->setEditText(QStringLiteral("婚礼"));
    e.employeeBox->setEditText(QStringLiteral("王五"));
}

// A stored order: income total 1000 stored, but its one line says 700;
// received 300 typed over (no receipt lines); totals stored stale.
QString storeOrder()
{
    OrderHeader h;
    h.documentNo = QStringLiteral("H240501010001");
    h.orderNo = QStringLiteral("A-1");
    h.registrationDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    h.category = QStringLiteral("婚礼");
    h.customer1 = QStringLiteral("张三");
    h.phone1 = QStringLiteral("13800000001");
    h.serviceDate = QDateTime(QDate(2024, 10, 1), QTime(0, 0));
    h.venue = QStringLiteral("大酒店");
    // The stored order total and outstanding of 5 fit no rule. The editors recompute them from the
    // single 700 line instead: 700 − 100 discount = 600, and 600 − 300 received = 300.
    h.incomeTotal = "1000"_money;
    h.discount = "100"_money;
    h.orderTotal = "5"_money;
    h.received = "300"_money;
    h.outstanding = "5"_money;
    insertOrderHeader(db(), h);
    // h sets neither the expense total nor the state, so both are written by SQL; the tests then
    // check whether each editor kind keeps or overwrites 77 and 完结.
    execSql(db(), QStringLiteral("update h_ddhzb set zcje=77, ddzt='完结' where djh=:djh"), {{":djh", h.documentNo}});
    // The only income line: quantity 1, price 700, amount 700, against a stored income total of
    // 1000.
    writeIncomeLine(db(), LineWrite::New, h, {0, QStringLiteral("司仪"), 1_money, 700_money, 700_money, {}});
    return h.documentNo;
}

OrderHeader storedHeader(const QString& documentNo)
{
    // Dereferences without a check, so it is only called for documents the test knows are stored.
    return *readOrderHeader(db(), documentNo);
}

// Logs in as operator 01.
void logIn(TestApp& app)
{
    // The operator id is set after connecting, so it is in place before any editor opens.
    app.connect();
    programValues().OperatorId = QStringLiteral("01");
}

// A SQLite program folder, operator 01 logged in, and the fake answering dialogs.
struct Desk {
    // Members are built in declaration order: the app and its database first, then the fake, then
    // the Operator that holds a reference to the fake.
    TestApp app{TestDb::Backend::Sqlite};
    FakeUi fake;
    Operator op{fake};
    Desk()
    {
        logIn(app);
        op.install();
    }
};

// Workbooks of each line layout, as xlwt writes them: a row without its
// key cells, a receipt date with a time and one that is no date.
const char* const kWorkbooks = R"PY(
save('income.xls', [('项目名称', '数量', '单价', '金额', '备注'), ('婚车', 1, 800, 800, ''), ('', 1, 1, 1, ''),
                    ('鲜花', 2, 50, 100, '两束')])
save('receipt.xls', [('收款日期', '收款项目', '金额', '结算方式', '备注'), ('2024-06-01 10:30:00', '定金', 1000, '现金', ''),
                     ('2024-13-01', '尾款', 500.5, '', '')])
save('expense.xls', [('公司编号', '公司名称', '项目名称', '数量', '单价', '金额', '备注'), ('G001', '花店', '鲜花', 2, 150, 300, ''),
                     ('G002', '', '婚车', 1, 1, 1, ''), ('G003', '车行', '婚车', 1, 800, 800, '')])
save('header.xls', [('项目名称', '数量', '单价', '金额', '备注')])
)PY";

// The import item of a kind in the grid's popup menu.
const char* importItem(LineKind kind)
{
    // Maps a line kind to the object name of its import action, which the tests look up with
    // findChild; every kind other than income and receipt gives N1.
    return kind == LineKind::Income ? "N4" : kind == LineKind::Receipt ? "N2" : "N1";
}

// The order's lines of a kind as "item|amount|copied date" in iid order;
// the date is the one each kind copies or reads (service, receipt, expense).
QStringList storedLines(LineKind kind, const QString& documentNo)
{
    // The item and copied-date column names differ by kind, so the kind picks both.
    const char* item = kind == LineKind::Income ? "srmc" : kind == LineKind::Receipt ? "xmmc" : "zcxmmc";
    const char* date = kind == LineKind::Income ? "fwdrq" : kind == LineKind::Receipt ? "skrq" : "zcdrq";
    SqlQuery q = storedOrderLines(db(), kind, documentNo);
    QStringList out;
    // amountText drops trailing zeros, so 800 prints as 800 and 500.5 as 500.5; the date is cut to
    // minutes.
    while (q.next())
        out << q.text(QString::fromLatin1(item)) + QLatin1Char('|') + amountText(q.number(QStringLiteral("je")))
                + QLatin1Char('|')
                + q.dateTime(QString::fromLatin1(date)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return out;
}

QString question(const QString& text)
{
    // Matches how FakeUi records a question box in asked: the 询问 prefix, a bar, then the text.
    return QStringLiteral("询问|") + text;
}

// The four ways of leaving an editor that the closing tests vary over.
enum class Way { SaveButton, ReturnButton, Caption, Escape };

// Caption calls close() as the window's close button would; Escape sends the key to the editor
// widget itself.
void closeBy(TFormOrderEditor& e, Way way)
{
    switch (way) {
    case Way::SaveButton: e.saveButton->click(); break;
    case Way::ReturnButton: e.backButton->click(); break;
    case Way::Caption: e.close(); break;
    case Way::Escape: QTest::keyClick(&e, Qt::Key_Escape); break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestOrderEditor : public QObject {
    Q_OBJECT

    ScopedClock m_clock{kNow};
    // Holds the workbooks written once in initTestCase; it lives as long as the test object, so
    // every test can open them.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Runs the kWorkbooks script with the folder as its argument; any non-empty result is
        // reported and fails the whole run before any test.
        const QString failure = runPython(xlwtRowsScript(kWorkbooks), {m_dir.path()});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // Resets the shared program values before each test, so an OperatorId or CurrentIid set by one
    // test does not reach the next.
    void init() { resetProgramValues(); }

    void newOrderEntersLinesAndSaves()
    {
        Desk desk;
        FakeUi& fake = desk.fake;
        Operator& op = desk.op;
        // One category row, so the category box holds exactly one entry.
        execSql(db(), QStringLiteral("insert into h_ddlbb(ddlb) values('婚礼')"));
        const auto e = TFormOrderEditor::open(OrderEditorKind::NewOrder, db(), {});
        QCOMPARE(e->objectName(), QStringLiteral("TFormxzdd"));
        QCOMPARE(e->orderNo(), kFirstNo);
        QCOMPARE(e->orderNoEdit->text(), kFirstNo);
        QCOMPARE(e->registrationDateEdit->text(), QStringLiteral("2024-05-07"));
        // A new editor shows 0 in each money field, but leaves outstanding empty.
        for (QLineEdit* f : {e->incomeTotalEdit, e->songFeeEdit, e->discountEdit, e->orderTotalEdit, e->receivedEdit})
            QCOMPARE(f->text(), QStringLiteral("0"));
        QCOMPARE(e->outstandingEdit->text(), QString());
        QCOMPARE(e->categoryBox->count(), 1);
        QVERIFY(e->incomeTotalEdit->isReadOnly());
        e->show();
        QVERIFY(QTest::qWaitForWindowActive(e.get()));

        // The checks stop at the first empty field and write nothing.
        e->registrationDateEdit->clear();
        e->saveButton->click();
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("订单登记日期不能为空！")});
        e->registrationDateEdit->setText(QStringLiteral("2024-05-07"));
        e->saveButton->click();
        QCOMPARE(fake.lastText(), QStringLiteral("客户姓名不能为空！"));
        QVERIFY(e->customer1Edit->hasFocus());
        // Adding a line runs the same header check, so a third message is shown, and no header is
        // stored by any of the three attempts.
        e->page(LineKind::Income).addButton->click();
        QCOMPARE(fake.shown.size(), size_t(3));
        QVERIFY(!orderHeaderStored(db(), kFirstNo));
        fake.clear();

        fillHeader(*e);
        // 1 × 500 + 2 × 350.25 = 1200.5; with no song fee or discount, the order total equals it.
        op.add(*e, LineKind::Income, {{"司仪", "1", "500", ""}, {"婚车", "2", "350.25", ""}});
        QCOMPARE(e->page(LineKind::Income).grid->rowCount(), 2);
        // The grid stands on the last line added.
        QCOMPARE(e->page(LineKind::Income).grid->currentRow(), 1);
        QCOMPARE(e->incomeTotalEdit->text(), QStringLiteral("1200.5"));
        QCOMPARE(e->orderTotalEdit->text(), QStringLiteral("1200.5"));
        e->songFeeEdit->setText(QStringLiteral("100"));
        e->discountEdit->setText(QStringLiteral("0.5"));
        // 1200.5 + 100 song fee − 0.5 discount = 1300.
        QCOMPARE(e->orderTotalEdit->text(), QStringLiteral("1300"));
        op.add(*e, LineKind::Receipt, {{"定金", "", "", "300"}});
        QCOMPARE(e->receivedEdit->text(), QStringLiteral("300"));
        // 1300 order total − 300 received = 1000 outstanding.
        QCOMPARE(e->outstandingEdit->text(), QStringLiteral("1000"));
        e->orderNoEdit->setText(QStringLiteral("A-7"));

        QStringList stored;
        // Records the number sent with each headerStored signal; exactly one, kFirstNo, is
        // expected for this save.
        connect(e.get(), &TFormOrderEditor::headerStored, this, [&](const QString& documentNo) { stored << documentNo; });
        e->saveButton->click();
        QVERIFY(fake.shown.empty());
        QCOMPARE(stored, QStringList{kFirstNo});
        const OrderHeader h = storedHeader(kFirstNo);
        // The order number typed over the drawn one is stored, and a new order is stored as 未完结.
        QCOMPARE(h.orderNo, QStringLiteral("A-7"));
        QCOMPARE(h.state, QStringLiteral("未完结"));
        QCOMPARE(h.incomeTotal.text(), QStringLiteral("1200.5"));
        QCOMPARE(h.songFee.text(), QStringLiteral("100"));
        QCOMPARE(h.orderTotal.text(), QStringLiteral("1300"));
        QCOMPARE(h.received.text(), QStringLiteral("300"));
        QCOMPARE(h.outstanding.text(), QStringLiteral("1000"));
        QCOMPARE(h.serviceDate, QDateTime(QDate(2024, 10, 1), QTime(0, 0)));
        QCOMPARE(h.venue, QStringLiteral("大酒店"));
        QCOMPARE(h.category, QStringLiteral("婚礼"));
        QCOMPARE(h.employee, QStringLiteral("王五"));

        // Cleared for the next order, one serial higher, and still open.
        QVERIFY(e->isVisible());
        QCOMPARE(e->orderNo(), QStringLiteral("H240507010002"));
        QCOMPARE(e->orderNoEdit->text(), QStringLiteral("H240507010002"));
        QCOMPARE(e->customer1Edit->text(), QString());
        QCOMPARE(e->incomeTotalEdit->text(), QStringLiteral("0"));
        QVERIFY(e->page(LineKind::Income).grid->isEmpty());
        QVERIFY(e->page(LineKind::Receipt).grid->isEmpty());

        // The next, unstored number makes the caption close ask; "否" stays.
        e->close();
        QCOMPARE(fake.asked, QStringList{question(QStringLiteral("数据没有保存您确定要退出吗？"))});
        QVERIFY(e->isVisible());
        QVERIFY(e->saveButton->hasFocus());
        // The two income lines stay under the saved number after the editor is cleared for the
        // next order.
        QCOMPARE(lineCount(LineKind::Income, kFirstNo), 2);
    }

    void datesKeysAndEnter()
    {
        Desk desk;
        FakeUi& fake = desk.fake;
        Operator& op = desk.op;
        const auto e = TFormOrderEditor::open(OrderEditorKind::NewOrder, db(), {});
        e->show();
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        fillHeader(*e);
        op.picked = QDate(2024, 5, 6);
        // The button opens the picker, which answer fills with picked; focus then moves on to the
        // order number field.
        e->registrationDateButton->click();
        QCOMPARE(e->registrationDateEdit->text(), QStringLiteral("2024-05-06"));
        QVERIFY(e->orderNoEdit->hasFocus());
        // A service date changed through ">>>" reaches the next line before the header is stored.
        op.picked = QDate(2024, 10, 2);
        e->serviceDateButton->click();
        QCOMPARE(e->serviceDateEdit->text(), QStringLiteral("2024-10-02"));
        // After the service date, focus moves to the employee box.
        QVERIFY(e->employeeBox->hasFocus());
        op.add(*e, LineKind::Income, {{"司仪", "1", "500", ""}});
        // Adding a line stores it at once under kFirstNo, before any header save. The line copies
        // the picked service date into fwdrq and the picked registration date into drq.
        SqlQuery q = storedOrderLines(db(), LineKind::Income, kFirstNo);
        QVERIFY(q.next());
        QCOMPARE(q.dateTime(QStringLiteral("fwdrq")).date(), QDate(2024, 10, 2));
        QCOMPARE(q.dateTime(QStringLiteral("drq")).date(), QDate(2024, 5, 6));

        // The new editor's amounts take no letters; Enter in them saves nothing.
        e->songFeeEdit->selectAll();
        // The new editor's amount field refuses the o, leaving 5.
        QTest::keyClicks(e->songFeeEdit, QStringLiteral("5o"));
        QCOMPARE(e->songFeeEdit->text(), QStringLiteral("5"));
        QTest::keyClick(e->songFeeEdit, Qt::Key_Return);
        QVERIFY(e->isVisible());
        // Return in an amount field neither closes the editor nor stores the new order.
        QVERIFY(!orderHeaderStored(db(), kFirstNo));

        // The modify editor filters nothing, and Enter neither closes nor stores.
        const QString documentNo = storeOrder();
        const auto m = TFormOrderEditor::open(OrderEditorKind::ModifyOrder, db(), documentNo);
        m->show();
        QVERIFY(QTest::qWaitForWindowActive(m.get()));
        m->venueEdit->setText(QStringLiteral("小礼堂"));
        m->songFeeEdit->selectAll();
        QTest::keyClicks(m->songFeeEdit, QStringLiteral("5o"));
        // The modify editor keeps the letter, so a bad amount can reach its close.
        QCOMPARE(m->songFeeEdit->text(), QStringLiteral("5o"));
        m->songFeeEdit->setText(QStringLiteral("5"));
        QTest::keyClick(m->songFeeEdit, Qt::Key_Return);
        QVERIFY(m->isVisible());
        // Return did not store the changed venue either.
        QCOMPARE(storedHeader(documentNo).venue, QStringLiteral("大酒店"));
        QVERIFY(fake.shown.empty());
    }

    // Leaving an order that was never stored: the question, and the lines
    // it stored go with its number.
    void closingAnUnstoredOrder_data()
    {
        // Each row gives the way out, whether lines were added, the answer to the question, and
        // whether a question and a close are expected.
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("closes");
        QTest::newRow("caption, no lines, 否") << Way::Caption << false << false << true << false;
        QTest::newRow("caption, no lines, 是") << Way::Caption << false << true << true << true;
        QTest::newRow("caption, lines, 是") << Way::Caption << true << true << true << true;
        QTest::newRow("caption, lines, 否") << Way::Caption << true << false << true << false;
        QTest::newRow("escape, lines, 是") << Way::Escape << true << true << true << true;
        // 返回 without lines closes at once without asking; with lines it asks, as the caption close
        // does.
        QTest::newRow("返回, no lines") << Way::ReturnButton << false << false << false << true;
        QTest::newRow("返回, lines, 是") << Way::ReturnButton << true << true << true << true;
        QTest::newRow("返回, lines, 否") << Way::ReturnButton << true << false << true << false;
    }
    void closingAnUnstoredOrder()
    {
        QFETCH(Way, way);
        QFETCH(bool, withLines);
        QFETCH(bool, answer);
        QFETCH(bool, asks);
        QFETCH(bool, closes);
        Desk desk;
        FakeUi& fake = desk.fake;
        Operator& op = desk.op;
        const auto e = TFormOrderEditor::open(OrderEditorKind::NewOrder, db(), {});
        e->show();
        fillHeader(*e);
        if (withLines) {
            op.add(*e, LineKind::Income, {{"司仪", "1", "500", ""}});
            op.add(*e, LineKind::Receipt, {{"定金", "", "", "300"}});
        }
        // The one queued answer; true stands for yes.
        fake.answers = {answer};
        closeBy(*e, way);
        QCOMPARE(fake.asked.size(), asks ? 1 : 0);
        if (asks) {
            QCOMPARE(fake.asked.front(), question(QStringLiteral("数据没有保存您确定要退出吗？")));
            // The question defaults to No.
            QCOMPARE(fake.askedDefaults.front(), UiServices::Default::No);
        }
        QCOMPARE(e->isVisible(), !closes);
        // The drawn number is released exactly when the editor closes.
        QCOMPARE(released(kFirstNo), closes);
        // With lines and No, one income line and one receipt line remain; every row that closes
        // leaves none.
        const int left = withLines && !closes ? 1 : 0;
        QCOMPARE(lineCount(LineKind::Income, kFirstNo), left);
        QCOMPARE(lineCount(LineKind::Receipt, kFirstNo), left);
        QVERIFY(fake.shown.empty());
    }

    // One "返回" silences only its own editor's close.
    void returnSilencesOnlyItsEditor()
    {
        Desk desk;
        FakeUi& fake = desk.fake;
        {
            const auto first = TFormOrderEditor::open(OrderEditorKind::NewOrder, db(), {});
            first->show();
            // 返回 on an untouched new editor closes it without a question.
            first->backButton->click();
            QVERIFY(!first->isVisible());
        }
        const auto second = TFormOrderEditor::open(OrderEditorKind::NewOrder, db(), {});
        QCOMPARE(second->orderNo(), QStringLiteral("H240507010002")); // a freed number is not drawn again
        second->show();
        // The second editor's caption close still asks, so the first editor's 返回 did not silence
        // it.
        second->close();
        QCOMPARE(fake.asked.size(), 1);
        QVERIFY(second->isVisible());
    }

    // Every way out of a modify editor stores the header as shown.
    void modifyEditorStoresOnEveryClose_data()
    {
        QTest::addColumn<OrderEditorKind>("kind");
        QTest::addColumn<Way>("way");
        // Both editor kinds that open a stored order, each left in all four ways.
        for (const OrderEditorKind k : {OrderEditorKind::ModifyOrder, OrderEditorKind::WithExpenses}) {
            const char* name = k == OrderEditorKind::ModifyOrder ? "modify" : "with expenses";
            QTest::addRow("%s, 保存订单", name) << k << Way::SaveButton;
            QTest::addRow("%s, 返回", name) << k << Way::ReturnButton;
            QTest::addRow("%s, caption", name) << k << Way::Caption;
            QTest::addRow("%s, escape", name) << k << Way::Escape;
        }
    }
    void modifyEditorStoresOnEveryClose()
    {
        QFETCH(OrderEditorKind, kind);
        QFETCH(Way, way);
        Desk desk;
        FakeUi& fake = desk.fake;
        const QString documentNo = storeOrder();
        const auto e = TFormOrderEditor::open(kind, db(), documentNo);
        // The income total from the lines, the received total as stored,
        // order total and outstanding by the rule.
        QCOMPARE(e->incomeTotalEdit->text(), QStringLiteral("700"));
        QCOMPARE(e->receivedEdit->text(), QStringLiteral("300"));
        // Income 700 from the line, minus discount 100, gives an order total of 600; minus the
        // received 300 leaves 300 outstanding.
        QCOMPARE(e->orderTotalEdit->text(), QStringLiteral("600"));
        QCOMPARE(e->outstandingEdit->text(), QStringLiteral("300"));
        QCOMPARE(e->page(LineKind::Income).grid->rowCount(), 1);
        e->show();
        e->categoryBox->setEditText(QStringLiteral("满月"));
        e->songFeeEdit->setText(QStringLiteral("50"));
        // Only the modify editor changes the venue; the with-expenses editor shows it read-only,
        // so its stored venue must stay 大酒店.
        if (kind == OrderEditorKind::ModifyOrder)
            e->venueEdit->setText(QStringLiteral("小礼堂"));
        // Another workstation adds a line while the editor is open: the
        // stored totals follow the lines, not the figure the editor showed.
        writeIncomeLine(db(), LineWrite::New, storedHeader(documentNo), {0, QStringLiteral("灯光"), 1_money, 1000_money, 1000_money, {}});
        // Every way out stores the header, without a question or a message.
        closeBy(*e, way);
        QVERIFY(!e->isVisible());
        QVERIFY(fake.asked.isEmpty() && fake.shown.empty());
        const OrderHeader h = storedHeader(documentNo);
        QCOMPARE(h.category, QStringLiteral("满月"));
        QCOMPARE(h.venue, kind == OrderEditorKind::ModifyOrder ? QStringLiteral("小礼堂") : QStringLiteral("大酒店"));
        // The totals are recomputed from the stored lines at close: 700 + 1000 = 1700 income; 1700
        // + 50 song fee − 100 discount = 1650; 1650 − 300 received = 1350.
        QCOMPARE(h.incomeTotal.text(), QStringLiteral("1700"));
        QCOMPARE(h.songFee.text(), QStringLiteral("50"));
        QCOMPARE(h.orderTotal.text(), QStringLiteral("1650"));
        QCOMPARE(h.received.text(), QStringLiteral("300"));
        QCOMPARE(h.outstanding.text(), QStringLiteral("1350"));
        // The modify editor leaves state and expense total; the other one writes what it shows.
        QCOMPARE(h.state, QStringLiteral("完结"));
        QCOMPARE(h.expenseTotal.text(), QStringLiteral("77"));
    }

    void modifyEditorStaysOpenOnBadAmount()
    {
        Desk desk;
        FakeUi& fake = desk.fake;
        const QString documentNo = storeOrder();
        const auto e = TFormOrderEditor::open(OrderEditorKind::ModifyOrder, db(), documentNo);
        e->show();
        // The modify editor's field accepts text that is no number.
        e->songFeeEdit->setText(QStringLiteral("5o"));
        QCOMPARE(e->orderTotalEdit->text(), QStringLiteral("600")); // the rule passes it by
        e->venueEdit->setText(QStringLiteral("小礼堂"));
        // The close reads the amounts, finds the bad one, shows one stop box, stays open, and
        // stores nothing.
        e->close();
        QVERIFY(e->isVisible());
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown.front().kind, UiServices::Box::Stop);
        QCOMPARE(storedHeader(documentNo).venue, QStringLiteral("大酒店"));
        e->songFeeEdit->setText(QStringLiteral("50"));
        e->backButton->click();
        QVERIFY(!e->isVisible());
        QCOMPARE(storedHeader(documentNo).venue, QStringLiteral("小礼堂"));
        // Once the song fee is valid, 返回 stores the header: 700 + 50 − 100 = 650.
        QCOMPARE(storedHeader(documentNo).orderTotal.text(), QStringLiteral("650"));

        // An order no longer stored opens nothing.
        fake.clear();
        // A number with no stored header yields no editor, only a message.
        QVERIFY(!TFormOrderEditor::open(OrderEditorKind::ModifyOrder, db(), QStringLiteral("H0")));
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("请先选择一条订单记录！")});
    }

    // The amounts are read at their fields when the editor closes, after
    // the dates: a typed fifth decimal goes to the even neighbour, the
    // largest amount is kept, and the first field past the range or no
    // number is named. (The order: income 700, discount 100, received 300.)
    void closingReadsTheAmounts_data()
    {
        QTest::addColumn<QString>("serviceDate");
        QTest::addColumn<QString>("songFee");
        QTest::addColumn<QString>("outcome"); // the message, or song fee, order total and outstanding stored
        const QString date = QStringLiteral("2024-10-01");
        // 1.00025 lies halfway between 1.0002 and 1.0003 and goes to the even 1.0002. The order
        // total is then 700 + 1.0002 − 100 = 601.0002, and outstanding is 601.0002 − 300 =
        // 301.0002.
        QTest::newRow("a fifth decimal") << date << "1.00025" << "1.0002|601.0002|301.0002";
        QTest::newRow("the largest order total")
            << date << "99999999399.9999" << "99999999399.9999|99999999999.9999|99999999699.9999";
        QTest::newRow("song fee 1e11") << date << "1e11" << "点歌费用 '1e11' 超出范围（绝对值必须小于 1000 亿）";
        QTest::newRow("order total past the range")
            << date << "99999999400" << "订单总金额 '100000000000' 超出范围（绝对值必须小于 1000 亿）";
        QTest::newRow("a bad date is named before a bad amount")
            << "2024-13-01" << "5o" << "服务日期 '2024-13-01' 不是有效的日期时间";
    }
    void closingReadsTheAmounts()
    {
        QFETCH(QString, serviceDate);
        QFETCH(QString, songFee);
        QFETCH(QString, outcome);
        Desk desk;
        FakeUi& fake = desk.fake;
        const QString documentNo = storeOrder();
        const auto e = TFormOrderEditor::open(OrderEditorKind::ModifyOrder, db(), documentNo);
        e->show();
        e->serviceDateEdit->setText(serviceDate);
        e->songFeeEdit->setText(songFee);
        e->backButton->click();
        // No message means the close went through; otherwise there must be exactly one message,
        // starting with the expected text.
        if (fake.shown.empty()) {
            QVERIFY(!e->isVisible());
            const OrderHeader h = storedHeader(documentNo);
            QCOMPARE(QStringList({h.songFee.text(), h.orderTotal.text(), h.outstanding.text()}).join(QLatin1Char('|')),
                     outcome);
        } else {
            QVERIFY(e->isVisible());
            QCOMPARE(fake.shown.size(), size_t(1));
            QVERIFY2(fake.lastText().startsWith(outcome), qPrintable(fake.lastText()));
            // A refused close stores nothing, so the song fee stays the empty Money that
            // storeOrder left.
            QCOMPARE(storedHeader(documentNo).songFee, Money());
        }
    }

    // Another workstation changed the order while the editor was open: a
    // field changed on both sides is asked about by name; the rest merges.
    void closingAsksAboutAFieldChangedOnBothSides()
    {
        Desk desk;
        FakeUi& fake = desk.fake;
        const QString documentNo = storeOrder();
        const auto e = TFormOrderEditor::open(OrderEditorKind::WithExpenses, db(), documentNo);
        e->show();
        e->categoryBox->setEditText(QStringLiteral("满月"));
        e->receivedEdit->setText(QStringLiteral("450")); // typed over
        // The same figure and date typed again another way: no change here.
        e->discountEdit->setText(QStringLiteral("100.00"));
        e->serviceDateEdit->setText(QStringLiteral("2024-10-1"));
        // Another workstation changes category, remark, state, discount and service date in the
        // database while the editor is open.
        execSql(db(),
                QStringLiteral("update h_ddhzb set lb='寿宴', bzsm='B的备注', ddzt='未完结', zkje=150, "
                               "fwdrq=:fwdrq where djh=:djh"),
                {{":djh", documentNo}, {":fwdrq", QDateTime(QDate(2024, 11, 1), QTime(0, 0))}});
        fake.answers = {false}; // keep the stored category
        // Only the category was changed on both sides, so one question is asked and the rest
        // merges without asking.
        e->close();
        QVERIFY(!e->isVisible());
        QCOMPARE(fake.asked.size(), 1);
        QVERIFY2(fake.asked.front().contains(QStringLiteral("“类别”已被其他工作站修改为“寿宴”，本窗口为“满月”")),
                 qPrintable(fake.asked.front()));
        const OrderHeader h = storedHeader(documentNo);
        // The No answer kept the stored category. Remark, state, discount and service date take
        // the other side's values, because this editor left them as they were, while the typed
        // received total of 450 wins.
        QCOMPARE(h.category, QStringLiteral("寿宴"));
        QCOMPARE(h.remark, QStringLiteral("B的备注"));
        QCOMPARE(h.state, QStringLiteral("未完结"));
        QCOMPARE(h.received.text(), QStringLiteral("450"));
        QCOMPARE(h.incomeTotal.text(), QStringLiteral("700"));
        QCOMPARE(h.expenseTotal.text(), QStringLiteral("77")); // a figure typed earlier stands
        QCOMPARE(h.discount.text(), QStringLiteral("150"));
        // The order total comes from the merged figures: 700 income − 150 discount = 550.
        QCOMPARE(h.orderTotal.text(), QStringLiteral("550"));
        QCOMPARE(h.serviceDate, QDateTime(QDate(2024, 11, 1), QTime(0, 0)));
    }

    // The order was deleted at another workstation: a line and the header
    // are refused with a message, the editor stays open, and may be left
    // once the user was told.
    void savingAGoneOrderStoresNothing()
    {
        Desk desk;
        FakeUi& fake = desk.fake;
        const QString documentNo = storeOrder();
        const auto e = TFormOrderEditor::open(OrderEditorKind::ModifyOrder, db(), documentNo);
        e->show();
        // Deletes every header and every income line, as a deletion at another workstation would.
        execSql(db(), QStringLiteral("delete from h_ddhzb"));
        execSql(db(), QStringLiteral("delete from h_ddsrmxb"));
        // The new income line is refused, so nothing is written for the deleted order.
        desk.op.add(*e, LineKind::Income, {{"灯光", "1", "77", ""}});
        QCOMPARE(lineCount(LineKind::Income, documentNo), 0);
        QVERIFY2(fake.texts().contains(QStringLiteral("这条记录已不存在，可能已被其他工作站删除.")), qPrintable(fake.texts().join('|')));
        fake.clear();
        e->remarkEdit->setText(QStringLiteral("改过"));
        // Save keeps the editor open with the typed remark, and writes no header.
        e->saveButton->click();
        QVERIFY(e->isVisible());
        QCOMPARE(e->remarkEdit->text(), QStringLiteral("改过"));
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("这条记录已不存在，可能已被其他工作站删除.")});
        QVERIFY(!orderHeaderStored(db(), documentNo));
        // Closing then asks: No keeps the editor, and Yes lets it go without storing anything.
        fake.answers = {false};
        e->close();
        QVERIFY(e->isVisible());
        fake.answers = {true};
        e->close();
        QVERIFY(!e->isVisible());
        QVERIFY(!orderHeaderStored(db(), documentNo));
    }

    void editorWithExpensesStoresStateAndExpenseTotal()
    {
        Desk desk;
        Operator& op = desk.op;
        const QString documentNo = storeOrder();
        // Reopens the order, so the state box starts on 未完结.
        execSql(db(), QStringLiteral("update h_ddhzb set ddzt='未完结' where djh=:djh"), {{":djh", documentNo}});
        const auto e = TFormOrderEditor::open(OrderEditorKind::WithExpenses, db(), documentNo);
        QCOMPARE(e->objectName(), QStringLiteral("TFormxzddzc"));
        QCOMPARE(e->pages->tabText(0), QStringLiteral("收入明细(应收)"));
        QCOMPARE(e->pages->tabText(1), QStringLiteral("支出明细(应付)"));
        QCOMPARE(e->pages->tabText(2), QStringLiteral("收款明细"));
        // This kind shows the header read-only; only the song fee and the expense total can be
        // typed, and there is no registration date button at all.
        for (QLineEdit* f : {e->registrationDateEdit, e->orderNoEdit, e->customer1Edit, e->serviceDateEdit,
                             e->venueEdit, e->remarkEdit, e->incomeTotalEdit})
            QVERIFY(f->isReadOnly());
        QVERIFY(!e->songFeeEdit->isReadOnly() && !e->expenseTotalEdit->isReadOnly());
        QVERIFY(!e->registrationDateButton);
        QCOMPARE(e->expenseTotalEdit->text(), QStringLiteral("77"));
        QCOMPARE(e->stateBox->currentText(), QStringLiteral("未完结"));
        e->show();

        // 2 × 250 = 500, plus 40 typed over a price of 0, gives an expense total of 540.
        op.add(*e, LineKind::Expense, {{"鲜花", "2", "250", ""}, {"灯光", "1", "0", "40"}});
        QCOMPARE(e->expenseTotalEdit->text(), QStringLiteral("540"));
        QCOMPARE(e->orderTotalEdit->text(), QStringLiteral("600")); // expenses enter no total
        QCOMPARE(e->page(LineKind::Expense).grid->rowCount(), 2);
        // Choosing 完结 and saving closes the editor and stores both the state and the summed
        // expense total.
        e->stateBox->setCurrentIndex(e->stateBox->findText(QStringLiteral("完结")));
        e->saveButton->click();
        QVERIFY(!e->isVisible());
        OrderHeader h = storedHeader(documentNo);
        QCOMPARE(h.state, QStringLiteral("完结"));
        QCOMPARE(h.expenseTotal.text(), QStringLiteral("540"));

        // A state that is neither shows none and is stored empty; a typed
        // expense total is stored as typed.
        execSql(db(), QStringLiteral("update h_ddhzb set ddzt='作废' where djh=:djh"), {{":djh", documentNo}});
        const auto again = TFormOrderEditor::open(OrderEditorKind::WithExpenses, db(), documentNo);
        // 作废 matches no entry, so nothing is selected and the close stores the state empty.
        QCOMPARE(again->stateBox->currentIndex(), -1);
        again->show();
        // The typed 600 is stored as typed, not replaced by the line sum.
        again->expenseTotalEdit->setText(QStringLiteral("600"));
        again->close();
        h = storedHeader(documentNo);
        QCOMPARE(h.state, QString());
        QCOMPARE(h.expenseTotal.text(), QStringLiteral("600"));
    }

    // Deleting asks first; "否" changes nothing.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<OrderEditorKind>("kind");
        QTest::addColumn<LineKind>("lines");
        QTest::addColumn<QString>("deleteAllItem");
        QTest::addColumn<QString>("deleteAllQuestion");
        // Each row gives the object name and question of the delete-all action. N3 serves income
        // on the new-order editor and expenses on the with-expenses editor.
        QTest::newRow("new order, income") << OrderEditorKind::NewOrder << LineKind::Income << "N3"
                                           << "您确定要删除本订单所有的收入明细记录吗？";
        QTest::newRow("new order, receipts") << OrderEditorKind::NewOrder << LineKind::Receipt << "N6"
                                             << "您确定要删除本订单所有的收款明细记录吗？";
        QTest::newRow("with expenses, expenses") << OrderEditorKind::WithExpenses << LineKind::Expense << "N3"
                                                 << "您确定要删除本订单所有的支出明细记录吗？";
    }
    void deleteAsksFirst()
    {
        QFETCH(OrderEditorKind, kind);
        QFETCH(LineKind, lines);
        QFETCH(QString, deleteAllItem);
        QFETCH(QString, deleteAllQuestion);
        Desk desk;
        FakeUi& fake = desk.fake;
        Operator& op = desk.op;
        const QString documentNo = kind == OrderEditorKind::NewOrder ? QString() : storeOrder();
        const auto e = TFormOrderEditor::open(kind, db(), documentNo);
        e->show();
        fillHeader(*e);
        // The field that sums this kind of line.
        QLineEdit* total = lines == LineKind::Income ? e->incomeTotalEdit
            : lines == LineKind::Receipt             ? e->receivedEdit
                                                     : e->expenseTotalEdit;
        op.add(*e, lines, {{"甲", "1", "100", "100"}, {"乙", "1", "250", "250"}});
        ListGrid& grid = *e->page(lines).grid;
        QCOMPARE(grid.rowCount(), 2);
        // The first line's iid, kept to prove that the delete removes that line.
        const qint64 first = grid.model().value(0, QStringLiteral("iid")).toLongLong();
        grid.setCurrent(0);

        // With no answer queued, the question is declined and both lines stay.
        e->page(lines).removeButton->click();
        QCOMPARE(fake.asked, QStringList{question(QStringLiteral("您确定要删除你选择的这条记录吗？"))});
        QCOMPARE(fake.askedDefaults.back(), UiServices::Default::No);
        QCOMPARE(lineCount(lines, e->orderNo()), 2);
        fake.answers = {true};
        e->page(lines).removeButton->click();
        QCOMPARE(lineCount(lines, e->orderNo()), 1);
        QCOMPARE(grid.rowCount(), 1);
        QVERIFY(grid.model().value(0, QStringLiteral("iid")).toLongLong() != first);
        // Only the 250 line remains, and the total follows it.
        QCOMPARE(total->text(), QStringLiteral("250"));

        QAction* all = e->findChild<QAction*>(deleteAllItem);
        QVERIFY(all);
        fake.clear();
        // Delete-all asks its own question; declined, it keeps the remaining line.
        all->trigger();
        QCOMPARE(fake.asked, QStringList{question(deleteAllQuestion)});
        QCOMPARE(fake.askedDefaults.back(), UiServices::Default::No);
        QCOMPARE(lineCount(lines, e->orderNo()), 1);
        fake.answers = {true};
        all->trigger();
        QCOMPARE(lineCount(lines, e->orderNo()), 0);
        QVERIFY(grid.isEmpty());
        QCOMPARE(total->text(), QStringLiteral("0"));
        // On an empty grid the single delete and the export do nothing; delete-all still asks.
        fake.clear();
        e->page(lines).removeButton->click();
        e->page(lines).exportButton->click();
        QVERIFY(fake.shown.empty());
        all->trigger();
        QCOMPARE(fake.asked, QStringList{question(deleteAllQuestion)});
    }

    // After a modify the grid stands on the changed line, whatever another grid clicked last.
    void modifiedLineStaysCurrent_data()
    {
        QTest::addColumn<OrderEditorKind>("kind");
        QTest::addColumn<LineKind>("lines");
        QTest::newRow("new order, income") << OrderEditorKind::NewOrder << LineKind::Income;
        QTest::newRow("modify, receipts") << OrderEditorKind::ModifyOrder << LineKind::Receipt;
        QTest::newRow("with expenses, expenses") << OrderEditorKind::WithExpenses << LineKind::Expense;
    }
    void modifiedLineStaysCurrent()
    {
        QFETCH(OrderEditorKind, kind);
        QFETCH(LineKind, lines);
        Desk desk;
        FakeUi& fake = desk.fake;
        Operator& op = desk.op;
        const QString documentNo = kind == OrderEditorKind::NewOrder ? QString() : storeOrder();
        const auto e = TFormOrderEditor::open(kind, db(), documentNo);
        e->show();
        fillHeader(*e);
        op.add(*e, lines, {{"甲", "1", "100", "100"}, {"乙", "1", "200", "200"}, {"丙", "1", "300", "300"}});
        ListGrid& grid = *e->page(lines).grid;
        // CurrentIid points at row 0, as if another grid had been clicked last; after the modify,
        // the grid must still stand on row 1.
        programValues().CurrentIid = grid.model().value(0, QStringLiteral("iid")).toLongLong();
        grid.setCurrent(1);
        const qint64 changed = grid.currentIid();

        // Quantity 0 on an expense line is stored as 1.
        op.lines = {{"乙改", "0", "80", "250", "2024-06-01"}};
        // The modify dialog takes the first queued line, clicks OK, and returns at once.
        e->page(lines).modifyButton->click();
        QCOMPARE(grid.currentRow(), 1);
        QCOMPARE(grid.currentIid(), changed);
        QLineEdit* total = lines == LineKind::Income ? e->incomeTotalEdit
            : lines == LineKind::Receipt             ? e->receivedEdit
                                                     : e->expenseTotalEdit;
        // 100 + 250 + 300 = 650, once the middle line changed from 200.
        QCOMPARE(total->text(), QStringLiteral("650"));
        const QString item = lines == LineKind::Income ? QStringLiteral("srmc")
            : lines == LineKind::Receipt               ? QStringLiteral("xmmc")
                                                       : QStringLiteral("zcxmmc");
        QCOMPARE(grid.model().value(1, item).toString(), QStringLiteral("乙改"));
        if (lines == LineKind::Expense)
            QCOMPARE(grid.model().value(1, QStringLiteral("sl")).toDouble(), 1.0);

        // "返回" from the dialog writes nothing and still sums.
        op.confirm = false;
        e->page(lines).modifyButton->click();
        QCOMPARE(total->text(), QStringLiteral("650"));
        QVERIFY(fake.shown.empty());
    }

    // "修改支出": a change of the quantity recomputes the amount, and only the
    // save that turns a quantity of 0 into 1 keeps the amount shown.
    void modifyExpenseRecomputesTheAmount()
    {
        Desk desk;
        const QString documentNo = storeOrder();
        const OrderHeader h = storedHeader(documentNo);
        // Two expense lines, each at price 80 with a stored amount of 500; the first has quantity
        // 1, the second quantity 0.
        writeExpenseLine(db(), LineWrite::New, h, {0, "G01", "花店", "鲜花", 1_money, 80_money, 500_money, {}, {}});
        writeExpenseLine(db(), LineWrite::New, h, {0, "G02", "车行", "婚车", 0_money, 80_money, 500_money, {}, {}});
        const auto e = TFormOrderEditor::open(OrderEditorKind::WithExpenses, db(), documentNo);
        ListGrid& grid = *e->page(LineKind::Expense).grid;
        QString shown;
        // Turns a quantity of 1 into 10, then records the amount the dialog shows before
        // accepting.
        desk.fake.onModal = [&](QDialog* d) {
            auto* expense = qobject_cast<TFormExpenseLine*>(d);
            if (expense->quantityEdit->text() == QLatin1String("1"))
                expense->quantityEdit->setText(QStringLiteral("10"));
            shown = expense->amountEdit->text();
            return int(QDialog::Accepted);
        };
        grid.setCurrent(0);
        e->page(LineKind::Expense).modifyButton->click();
        // 10 × 80 = 800 replaces the stored 500 once the quantity changed.
        QCOMPARE(shown, QStringLiteral("800"));
        grid.setCurrent(1);
        e->page(LineKind::Expense).modifyButton->click();
        // The quantity-0 line shows 500 unchanged; saving it makes the quantity 1 and keeps 500.
        QCOMPARE(shown, QStringLiteral("500"));
        QCOMPARE(storedLines(LineKind::Expense, documentNo),
                 (QStringList{"鲜花|800|2024-05-01 00:00", "婚车|500|2024-05-01 00:00"}));
        QCOMPARE(grid.model().value(0, QStringLiteral("sl")).toDouble(), 10.0);
        QCOMPARE(grid.model().value(1, QStringLiteral("sl")).toDouble(), 1.0);
        // 800 + 500 = 1300.
        QCOMPARE(e->expenseTotalEdit->text(), QStringLiteral("1300"));
    }

    // "修改收款" saved without a change keeps the receipt's time of day.
    void modifyReceiptKeepsTheTimeOfDay_data() { addBackendRows(); }
    void modifyReceiptKeepsTheTimeOfDay()
    {
        OPEN_TEST_APP(app);
        logIn(app);
        // No Operator here; the onModal set below answers every dialog itself.
        FakeUi fake;
        const QString documentNo = storeOrder();
        const QDateTime received(QDate(2024, 5, 7), QTime(10, 30));
        writeReceiptLine(db(), LineWrite::New, storedHeader(documentNo), {0, received, "定金", 300_money, "现金", {}});
        QString shown;
        // Accepts the receipt dialog without a change, recording the date text it opened with.
        fake.onModal = [&](QDialog* d) {
            shown = qobject_cast<TFormReceiptLine*>(d)->dateEdit->text();
            return int(QDialog::Accepted);
        };
        // Both editors with a receipt page must show 10:30:00 and store 10:30 again, not midnight.
        for (const OrderEditorKind kind : {OrderEditorKind::ModifyOrder, OrderEditorKind::WithExpenses}) {
            const auto e = TFormOrderEditor::open(kind, db(), documentNo);
            e->page(LineKind::Receipt).modifyButton->click();
            QCOMPARE(shown, QStringLiteral("2024-05-07 10:30:00"));
            QCOMPARE(storedLines(LineKind::Receipt, documentNo), QStringList{"定金|300|2024-05-07 10:30"});
        }
    }

    void importItemsCallTheHook()
    {
        Desk desk;
        const auto e = TFormOrderEditor::open(OrderEditorKind::NewOrder, db(), {});
        QAction* income = e->findChild<QAction*>(QStringLiteral("N4"));
        QAction* receipts = e->findChild<QAction*>(QStringLiteral("N2"));
        QVERIFY(income && receipts);
        QVERIFY(e->importLines); // the workbook import unless a test replaces it

        std::vector<std::pair<LineKind, OrderHeaderTexts>> calls;
        // Records each call, refuses any editor other than this one, and stores one 800 receipt
        // under the header as shown.
        e->importLines = [&](LineKind kind, const OrderHeaderTexts& h, QWidget* editor) {
            calls.emplace_back(kind, h);
            if (editor != e.get())
                return false;
            const OrderHeader order = orderHeaderForLine(h, kind, LineWrite::New);
            writeReceiptLine(db(), LineWrite::New, order, {0, order.registrationDate, QStringLiteral("尾款"), 800_money, {}, {}});
            return true;
        };
        e->show();
        QVERIFY(income->isEnabled() && receipts->isEnabled());
        fillHeader(*e);
        // The receipts action passes the unsaved new header as texts, carrying kFirstNo and the
        // typed service date.
        receipts->trigger();
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls.front().first, LineKind::Receipt);
        QCOMPARE(calls.front().second.documentNo, kFirstNo);
        QCOMPARE(calls.front().second.serviceDate, QStringLiteral("2024-10-01"));
        QCOMPARE(e->receivedEdit->text(), QStringLiteral("800"));
        // With no income, outstanding is 0 − 800 = −800.
        QCOMPARE(e->outstandingEdit->text(), QStringLiteral("-800"));
        QCOMPARE(e->page(LineKind::Receipt).grid->rowCount(), 1);
        QVERIFY(desk.fake.shown.empty());
    }

    // Each editor's popup item runs the workbook import for the header as
    // shown, stores the sheet's lines with the editor's copies, reloads the
    // grid and takes the kind's line sum into its total before the totals
    // rule; a sheet with only its header still sums the stored lines.
    void importEntriesStoreLinesAndTotals_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<OrderEditorKind>("kind");
        QTest::addColumn<LineKind>("lines");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("totals"); // its own total, order total, outstanding
        const auto N = OrderEditorKind::NewOrder;
        const auto M = OrderEditorKind::ModifyOrder;
        const QStringList income{"婚车|800|2024-10-01 00:00", "鲜花|100|2024-10-01 00:00"};
        // The receipt sheet's second date is no date, so that line takes 2024-05-07, the date of
        // kNow.
        const QStringList receipts{"定金|1000|2024-06-01 10:30", "尾款|500.5|2024-05-07 00:00"};
        // The stored order has an income line of 700, a discount of 100 and
        // a typed received total of 300.
        const QString kept = QStringLiteral("司仪|700|2024-10-01 00:00");
        for (const char* backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s new order, income", backend)
                << backend << N << LineKind::Income << "income.xls" << income << QStringList{"900", "900", "900"};
            QTest::addRow("%s new order, receipts", backend)
                << backend << N << LineKind::Receipt << "receipt.xls" << receipts << QStringList{"1500.5", "0", "-1500.5"};
            QTest::addRow("%s modify, income", backend)
                << backend << M << LineKind::Income << "income.xls" << QStringList{kept} + income
                << QStringList{"1600", "1500", "1200"};
            QTest::addRow("%s modify, receipts", backend)
                << backend << M << LineKind::Receipt << "receipt.xls" << receipts << QStringList{"1500.5", "600", "-900.5"};
            QTest::addRow("%s modify, header only", backend)
                << backend << M << LineKind::Income << "header.xls" << QStringList{kept} << QStringList{"700", "600", "300"};
            QTest::addRow("%s with expenses, expenses", backend)
                << backend << OrderEditorKind::WithExpenses << LineKind::Expense << "expense.xls"
                << QStringList{"鲜花|300|2024-05-01 00:00", "婚车|800|2024-05-01 00:00"}
                << QStringList{"1100", "600", "300"};
        }
    }
    void importEntriesStoreLinesAndTotals()
    {
        OPEN_TEST_APP(app);
        QFETCH(OrderEditorKind, kind);
        QFETCH(LineKind, lines);
        QFETCH(QString, file);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, totals);
        logIn(app);
        FakeUi fake;
        const QString documentNo = kind == OrderEditorKind::NewOrder ? QString() : storeOrder();
        const auto e = TFormOrderEditor::open(kind, db(), documentNo);
        if (kind == OrderEditorKind::NewOrder)
            fillHeader(*e);
        e->show();
        QAction* item = e->findChild<QAction*>(QString::fromLatin1(importItem(lines)));
        QVERIFY(item && item->isEnabled());
        // The fake's file dialog hands out this queued path.
        fake.files = {m_dir.filePath(file)};

        item->trigger();
        QCOMPARE(fake.files.size(), size_t(0)); // the file dialog opened
        const QString success = lines == LineKind::Income ? QStringLiteral("导入收入明细成功")
            : lines == LineKind::Receipt                  ? QStringLiteral("导入收款明细成功")
                                                          : QStringLiteral("导入支出明细成功");
        QCOMPARE(fake.texts(), QStringList{success});
        QCOMPARE(storedLines(lines, e->orderNo()), stored);
        QCOMPARE(e->page(lines).grid->rowCount(), stored.size());
        QLineEdit* total = lines == LineKind::Income ? e->incomeTotalEdit
            : lines == LineKind::Receipt             ? e->receivedEdit
                                                     : e->expenseTotalEdit;
        QCOMPARE((QStringList{total->text(), e->orderTotalEdit->text(), e->outstandingEdit->text()}), totals);
        if (lines != LineKind::Income)
            QCOMPARE(e->incomeTotalEdit->text(), kind == OrderEditorKind::NewOrder ? QStringLiteral("0") : QStringLiteral("700"));
    }

    // The import checks the header fields as shown, for emptiness and in
    // their order, before it converts any date or opens a file.
    void importChecksTheFieldsAsShown_data()
    {
        QTest::addColumn<OrderEditorKind>("kind");
        QTest::addColumn<LineKind>("lines");
        QTest::addColumn<QStringList>("cleared");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("new order: customer before service date")
            << OrderEditorKind::NewOrder << LineKind::Income << QStringList{"Edit9", "Edit3"} << "客户姓名不能为空！" << "Edit3";
        QTest::newRow("new order: registration date")
            << OrderEditorKind::NewOrder << LineKind::Receipt << QStringList{"Edit1"} << "订单登记日期不能为空！" << "Edit1";
        QTest::newRow("modify: service date")
            << OrderEditorKind::ModifyOrder << LineKind::Receipt << QStringList{"Edit9", "Edit10"} << "服务日期不能为空！" << "Edit9";
        QTest::newRow("with expenses: venue")
            << OrderEditorKind::WithExpenses << LineKind::Expense << QStringList{"Edit10"} << "举办地点不能为空！" << "Edit10";
    }
    void importChecksTheFieldsAsShown()
    {
        QFETCH(OrderEditorKind, kind);
        QFETCH(LineKind, lines);
        QFETCH(QStringList, cleared);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Desk desk;
        const QString documentNo = kind == OrderEditorKind::NewOrder ? QString() : storeOrder();
        const auto e = TFormOrderEditor::open(kind, db(), documentNo);
        if (kind == OrderEditorKind::NewOrder)
            fillHeader(*e);
        e->show();
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        for (const QString& name : cleared)
            e->findChild<QLineEdit*>(name)->clear();
        desk.fake.files = {m_dir.filePath(QStringLiteral("income.xls"))};
        e->findChild<QAction*>(QString::fromLatin1(importItem(lines)))->trigger();
        // Exactly one plain message is shown, and focus lands on the named field.
        QCOMPARE(desk.fake.texts(), QStringList{message});
        QCOMPARE(desk.fake.shown[0].kind, UiServices::Box::Plain);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // The queued path was never taken, so no file dialog opened.
        QCOMPARE(desk.fake.files.size(), size_t(1));
    }

    // As a user would: an order with two income lines and a receipt entered
    // and saved, an expense line added later, and everything reopened.
    void userEntersAndReopensAnOrder_data() { addBackendRows(); }
    void userEntersAndReopensAnOrder()
    {
        OPEN_TEST_APP(app);
        logIn(app);
        FakeUi fake;
        Operator op(fake);
        op.install();
        // The nested editor enters the whole order, saves, and leaves by 返回; its income is 1000.5
        // + 2 × 100 = 1200.5.
        op.onEditor = [&](TFormOrderEditor* e) {
            fillHeader(*e);
            op.add(*e, LineKind::Income, {{"司仪", "1", "1000.5", ""}, {"婚车", "2", "100", ""}});
            op.add(*e, LineKind::Receipt, {{"定金", "", "", "300"}});
            e->discountEdit->setText(QStringLiteral("0.5"));
            e->saveButton->click();
            e->backButton->click();
            return int(QDialog::Rejected);
        };
        // runOrderEditor's editor reaches the fake as a modal dialog, so onEditor drives it.
        runOrderEditor(OrderEditorKind::NewOrder, {}, nullptr);
        QVERIFY(fake.shown.empty());
        QVERIFY(fake.asked.isEmpty());

        op.onEditor = [&](TFormOrderEditor* e) {
            op.add(*e, LineKind::Expense, {{"鲜花", "1", "500", ""}});
            e->backButton->click();
            return int(QDialog::Rejected);
        };
        // The second run adds one 500 expense to the saved order and leaves.
        runOrderEditor(OrderEditorKind::WithExpenses, kFirstNo, nullptr);

        const auto e = TFormOrderEditor::open(OrderEditorKind::WithExpenses, db(), kFirstNo);
        QCOMPARE(e->incomeTotalEdit->text(), QStringLiteral("1200.5"));
        QCOMPARE(e->discountEdit->text(), QStringLiteral("0.5"));
        // 1200.5 − 0.5 = 1200 order total; minus 300 received leaves 900 outstanding.
        QCOMPARE(e->orderTotalEdit->text(), QStringLiteral("1200"));
        QCOMPARE(e->receivedEdit->text(), QStringLiteral("300"));
        QCOMPARE(e->outstandingEdit->text(), QStringLiteral("900"));
        QCOMPARE(e->expenseTotalEdit->text(), QStringLiteral("500"));
        QCOMPARE(e->stateBox->currentText(), QStringLiteral("未完结"));
        QCOMPARE(e->customer1Edit->text(), QStringLiteral("张三"));
        QCOMPARE(e->serviceDateEdit->text(), QStringLiteral("2024-10-01"));
        QCOMPARE(e->page(LineKind::Income).grid->rowCount(), 2);
        QCOMPARE(e->page(LineKind::Receipt).grid->rowCount(), 1);
        QCOMPARE(e->page(LineKind::Expense).grid->rowCount(), 1);
        const OrderHeader h = storedHeader(kFirstNo);
        QCOMPARE(h.orderTotal.text(), QStringLiteral("1200"));
        QCOMPARE(h.outstanding.text(), QStringLiteral("900"));
        QCOMPARE(h.expenseTotal.text(), QStringLiteral("500"));
    }
};

QTEST_MAIN(TestOrderEditor)
#include "tst_ordereditor.moc"
