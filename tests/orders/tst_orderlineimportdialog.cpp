/*
 * Tests importOrderLines, which reads income, receipt or expense lines from a spreadsheet into the
 * order's line table from within an order editor. A minimal editor window holds line edits and a
 * progress bar under the object names the import looks up. initTestCase writes fixture workbooks
 * through a Python script and adds a text file with an .xls name. FakeUi records the message boxes
 * shown and hands out file names for the file dialog. requiredFields covers refusal when a
 * required header text is empty; runsTheImport covers what follows the checks: the message, its
 * box kind, the stored count, the progress bar's maximum and the reset of the bar and the cursor.
 */
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "orders/orderlineimportdialog.h"
#include "pyfixture.h"
#include "testdb.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Each save writes one workbook whose first row holds the headings; income.xls has three data
// rows, and one has an empty item name, which the expected two stored lines leave out.
const char* const kFixtures = R"PY(
save('income.xls', [('项目名称', '数量', '单价', '金额', '备注'), ('婚车', 1, 800, 800, ''), ('', 1, 1, 1, ''), ('鲜花', 2, 50, 100, '')])
save('receipt.xls', [('收款日期', '收款项目', '金额', '结算方式', '备注'), ('2024-05-07', '定金', 1000, '现金', '')])
save('expense.xls', [('公司编号', '公司名称', '项目名称', '数量', '单价', '金额', '备注'), ('G001', '花店', '鲜花', 1, 300, 300, '')])
save('header.xls', [('项目名称', '数量', '单价', '金额', '备注')])
)PY";

// The part of an order editor the import reaches: the required fields and
// the progress bar.
struct Editor {
    QWidget w;
    // Kept in the order of the missing index and of the messages in requiredFields_data.
    QLineEdit* fields[4];
    QProgressBar* bar;
    Editor()
    {
        auto* layout = new QVBoxLayout(&w);
        int i = 0;
        // The import finds these widgets by object name, so the names must match exactly.
        for (const char* name : {"Edit1", "Edit3", "Edit9", "Edit10"}) {
            fields[i] = new QLineEdit(&w);
            fields[i]->setObjectName(QLatin1String(name));
            layout->addWidget(fields[i++]);
        }
        bar = new QProgressBar(&w);
        bar->setObjectName(QStringLiteral("pgg1"));
        bar->setValue(0);
        layout->addWidget(bar);
        // The window is shown and activated so that moving focus to a field is visible through
        // QApplication::focusWidget.
        w.show();
        w.activateWindow();
    }
};

// All four required texts are filled; each test empties the ones it needs.
OrderHeaderTexts order()
{
    OrderHeaderTexts h;
    h.documentNo = QStringLiteral("H2405070010001");
    h.orderNo = h.documentNo;
    h.registrationDate = QStringLiteral("2024-05-07");
    h.customer1 = QStringLiteral("张三");
    h.serviceDate = QStringLiteral("2024-10-01");
    h.venue = QStringLiteral("江边酒店");
    return h;
}

int lineCount(const QSqlDatabase& db, LineKind kind)
{
    return scalar(db, QStringLiteral("select count(*) from %1").arg(lineTable(kind))).toInt();
}

} // namespace

class TestOrderLineImportDialog : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // runPython returns an empty string on success and the failure text otherwise.
        const QString failure = runPython(xlwtRowsScript(kFixtures), {m_dir.path()});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Plain comma-separated text under an .xls name, used to trigger the read error.
        QFile text(m_dir.filePath(QStringLiteral("text.xls")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("项目名称,数量\n婚车,1\n");
    }

    // Checked in this order, for every kind: the message, the focus on the
    // field, and no file dialog.
    void requiredFields_data()
    {
        // The kind is stored as an int and cast back with LineKind(kind).
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("missing"); // Edit1, Edit3, Edit9, Edit10
        QTest::addColumn<QString>("message");
        const char* messages[] = {"订单登记日期不能为空！", "客户姓名不能为空！", "服务日期不能为空！", "举办地点不能为空！"};
        for (int kind : {int(LineKind::Income), int(LineKind::Receipt), int(LineKind::Expense)})
            for (int m = 0; m < 4; ++m)
                QTest::addRow("kind %d field %d", kind, m) << kind << m << QString::fromUtf8(messages[m]);
    }
    void requiredFields()
    {
        QFETCH(int, kind);
        QFETCH(int, missing);
        QFETCH(QString, message);
        TestApp app(TestDb::Backend::Sqlite);
        app.connect();
        FakeUi fake;
        fake.files = {m_dir.filePath(QStringLiteral("income.xls"))};
        Editor editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor.w));
        OrderHeaderTexts h = order();
        // Every later field empty too: the first empty one in order wins.
        if (missing <= 0)
            h.registrationDate.clear();
        if (missing <= 1)
            h.customer1.clear();
        if (missing <= 2)
            h.serviceDate.clear();
        h.venue.clear();
        // A refusal at the checks returns false and stores nothing.
        QVERIFY(!importOrderLines(LineKind(kind), h, &editor.w));
        QCOMPARE(fake.texts(), QStringList{message});
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Plain);
        QCOMPARE(QApplication::focusWidget(), editor.fields[missing]);
        QCOMPARE(fake.files.size(), size_t(1)); // the file dialog did not open
        QCOMPARE(lineCount(app.data().business(), LineKind(kind)), 0);
    }

    // Past the checks the editor always recomputes: after a cancelled
    // dialog, a file that cannot be read, a date that is none, a refused
    // row and a success.
    void runsTheImport_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("serviceDate");
        const int income = int(LineKind::Income);
        QTest::newRow("cancelled") << income << QString() << false << QString() << 0 << "2024-10-01";
        QTest::newRow("not a workbook") << income << "text.xls" << false
                                        << "无法读取Excel文件：不是Excel 97-2003工作簿（.xls）文件." << 0 << "2024-10-01";
        QTest::newRow("header only") << income << "header.xls" << false << "导入收入明细成功" << 0 << "2024-10-01";
        QTest::newRow("income") << income << "income.xls" << false << "导入收入明细成功" << 2 << "2024-10-01";
        QTest::newRow("receipt") << int(LineKind::Receipt) << "receipt.xls" << false << "导入收款明细成功" << 1 << "2024-10-01";
        QTest::newRow("expense") << int(LineKind::Expense) << "expense.xls" << false << "导入支出明细成功" << 1 << "2024-10-01";
        QTest::newRow("refused row") << income << "income.xls" << true << "导入失败，没有导入任何记录：" << 0 << "2024-10-01";
        // Filled, so past the checks; no date, so nothing stored. The
        // expense import copies no service date and stores its line.
        QTest::newRow("service date no date") << income << "income.xls" << false
                                              << "服务日期 '2024-13-01' 不是有效的日期时间." << 0 << "2024-13-01";
        QTest::newRow("expense, service date no date") << int(LineKind::Expense) << "expense.xls" << false
                                                       << "导入支出明细成功" << 1 << "2024-13-01";
    }
    void runsTheImport()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(bool, refuse);
        QFETCH(QString, message);
        QFETCH(int, stored);
        QFETCH(QString, serviceDate);
        TestApp app(TestDb::Backend::Sqlite);
        app.connect();
        const QSqlDatabase db = app.data().business();
        // A unique index on djh lets only one income line per order in, so the second row of
        // income.xls fails; the expected count of 0 shows the first row is not kept either.
        if (refuse)
            execSql(db, QStringLiteral("create unique index one_line on h_ddsrmxb(djh)"));
        FakeUi fake;
        // With no file queued, the fake file dialog behaves as cancelled.
        if (!file.isEmpty())
            fake.files = {m_dir.filePath(file)};
        Editor editor;
        int maximum = -1;
        // Records the largest maximum seen while the value changes, because the bar is reset once
        // the import ends.
        QObject::connect(editor.bar, &QProgressBar::valueChanged, [&] { maximum = std::max(maximum, editor.bar->maximum()); });

        OrderHeaderTexts h = order();
        h.serviceDate = serviceDate;
        // Every row returns true: past the checks the import always reports that the editor should
        // recompute.
        QVERIFY(importOrderLines(LineKind(kind), h, &editor.w));
        QCOMPARE(lineCount(db, LineKind(kind)), stored);
        if (message.isEmpty()) {
            QVERIFY(fake.shown.empty());
        } else {
            QCOMPARE(fake.shown.size(), size_t(1));
            QVERIFY2(fake.lastText().startsWith(message), qPrintable(fake.lastText()));
            // Failures are shown in a Stop box and everything else in a Plain box, including the
            // header-only file that stores nothing.
            const bool failed = refuse || file == QLatin1String("text.xls") || message.contains(QStringLiteral("不是有效"));
            QCOMPARE(fake.shown[0].kind, failed ? UiServices::Box::Stop : UiServices::Box::Plain);
        }
        if (stored > 0)
            QCOMPARE(maximum, stored == 2 ? 3 : 1);
        // The bar is back at 0 and no override cursor remains, whatever the outcome.
        QCOMPARE(editor.bar->value(), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestOrderLineImportDialog)
#include "tst_orderlineimportdialog.moc"
