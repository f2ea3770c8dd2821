/*
 * Tests importOrderLineRows, which stores the rows of an .xls sheet as income, receipt or expense
 * lines of one order on both sqlite and postgres. initTestCase runs a Python script once to write
 * every fixture workbook into a temporary directory. Each test then opens a test database, ensures
 * the business schema and imports with a fixed order header and a fixed "today". storedLines reads
 * the result back as text for comparison. The tests cover how each layout's cells become columns
 * and the progress reports. They also cover that a refused row or an out-of-range cell leaves
 * nothing of the sheet stored, header-only and large sheets, and unreadable receipt dates.
 */
#include "storedlines.h"
#include "moneyliteral.h"
#include "data/amount.h"
#include "data/db.h"
#include "orders/data/orderlineimport.h"
#include "pyfixture.h"
#include "data/schema.h"
#include "testdb.h"
#include "platform/base/workbook.h"
#include <QTemporaryDir>
#include <QTest>

namespace {

// Workbooks as users keep them: formatted numbers, text where a number
// belongs, date cells, formulas with the result a spreadsheet stores beside
// them (xlwt writes none, so the record is given one here).
const char* const kFixtures = R"PY(
import datetime, os, struct, sys, xlwt
import xlwt.BIFFRecords as B
out = sys.argv[1]
results = {}
def formula_record(self, row, col, xf_index, rpn, calc_flags=0):
    self._rec_data = struct.pack('<3HdHL', row, col, xf_index, results[(row, col)], calc_flags & 3, 0) + rpn
B.FormulaRecord.__init__ = formula_record

styles = {
    'thousands': xlwt.easyxf(num_format_str='#,##0.00'),
    'currency': xlwt.easyxf(num_format_str='"¥"#,##0.00'),
    'percent': xlwt.easyxf(num_format_str='0.00%'),
    'date': xlwt.easyxf(num_format_str='yyyy-mm-dd'),
    'datetime': xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm'),
}

def sheet(name, header, rows):
    results.clear()
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('lines')
    for c, v in enumerate(header):
        ws.write(0, c, v)
    for r, row in enumerate(rows, start=1):
        for c, v in enumerate(row or ()):
            if v is None:
                continue
            if isinstance(v, tuple) and v[0] == 'formula':
                results[(r, c)] = v[2]
                ws.write(r, c, xlwt.Formula(v[1]))
            elif isinstance(v, tuple):
                ws.write(r, c, v[1], styles[v[0]])
            else:
                ws.write(r, c, v)
    wb.save(os.path.join(out, name))

sheet('income.xls', ('项目名称', '数量', '单价', '金额', '备注'), [
    ('婚车', 2, 150, None, '豪华'),
    ('', 1, 2, 3, '无名'),
    ('鲜花', '1,5', 'abc', ('thousands', 1200), '  备注 '),
    ('灯光', ('currency', 3), ('percent', 0.5), ('formula', 'B5*C5', 1.5), None),
    None,
    (' 摄像 ', '2', '300.5', ' 601 ', None),
])
sheet('receipt.xls', ('收款日期', '收款项目', '金额', '结算方式', '备注'), [
    ('2024-05-07', '定金', 1000, '现金', '首付'),
    (None, '尾款', ('currency', 500), None, None),
    ('2024-5-7', '押金', 'abc', '', ''),
    (('date', datetime.date(2024, 6, 1)), '', 100, '现金', '无项目'),
    (('datetime', datetime.datetime(2024, 6, 2, 10, 30)), '补款', ('formula', '100+100.25', 200.25), '刷卡', None),
    ('2024-05-07 9:05:00', '加钱', 1, None, None),
    ('2024-5-7 18:30', '晚间', 0, None, None),
])
sheet('baddate.xls', ('收款日期', '收款项目', '金额', '结算方式', '备注'), [
    ('2024-05-07', '定金', 1000, '现金', ''),
    ('2024-13-01', '押金', 1, '', ''),
])
# Text pasted with control characters: a NUL inside a name and a remark.
sheet('nul.xls', ('项目名称', '数量', '单价', '金额', '备注'), [
    ('婚\x00车', 1, 2, 2, '备\x00注'),
    ('鲜花', 1, 2, 2, 'a\x00\x01b'),
    ('灯\x00光', 1, 2, 2, ''),
])
sheet('amounts.xls', ('公司编号', '公司名称', '项目名称', '数量', '单价', '金额', '备注'), [
    ('G001', '花店', '鲜花', 0.00001, 12.34567, 99999999999.9999, ''),
    ('G001', '花店', '婚车', '-0.00004', '2.00006', '-99999999999.9999', ''),
])
sheet('toolarge.xls', ('公司编号', '公司名称', '项目名称', '数量', '单价', '金额', '备注'), [
    ('G001', '花店', '鲜花', 1, 1, 1, ''),
    ('G001', '花店', '婚车', 1, 1e16, 1, ''),
])
sheet('expense.xls', ('公司编号', '公司名称', '项目名称', '数量', '单价', '金额', '备注'), [
    ('G001', '花店', '鲜花', 2, 150, None, '两束'),
    ('G002', '', '婚车', 1, 1, 1, '无公司名'),
    (1001, '车行', '婚车', 1, ('thousands', 800), ('formula', 'D4*E4', 800), ''),
    ('G009', '不存在的公司', '灯光', '1,5', '', ('percent', 0.25), ' '),
    ('', '花店', '气球', 1, 1, 1, ''),
])
sheet('header.xls', ('项目名称', '数量', '单价', '金额', '备注'), [])

wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('lines')
for c, v in enumerate(('项目名称', '数量', '单价', '金额', '备注')):
    ws.write(0, c, v)
for r in range(1, 5001):
    ws.write(r, 0, '项目%d' % r)
    ws.write(r, 1, r % 3)
    ws.write(r, 2, 10.25)
    ws.write(r, 3, (r % 7) + 0.25)
    ws.write(r, 4, '第%d行' % (r if r < 5000 else 1))
wb.save(os.path.join(out, 'big.xls'))
)PY";

// The header every import copies from; the expected rows show which of its fields each line kind
// keeps.
OrderHeader order()
{
    OrderHeader h;
    // The document number is the key storedLines, orderLineSum and storedOrderLines filter by.
    h.documentNo = QStringLiteral("H2405070010001");
    h.orderNo = QStringLiteral("A-17");
    h.registrationDate = QDateTime(QDate(2024, 5, 7), QTime(0, 0));
    h.category = QStringLiteral("婚宴");
    h.customer1 = QStringLiteral("张三");
    h.phone1 = QStringLiteral("13800000000");
    h.address1 = QStringLiteral("不复制");
    h.venue = QStringLiteral("江边酒店");
    h.employee = QStringLiteral("李四");
    h.serviceDate = QDateTime(QDate(2024, 10, 1), QTime(0, 0));
    return h;
}

// The named columns of every line of the order, as "a|b|c" texts in iid
// order: dates "yyyy-MM-dd HH:mm:ss", numbers as the editors show them.
QStringList storedLines(const QSqlDatabase& db, LineKind kind, const QStringList& columns, const QString& documentNo)
{
    SqlQuery q = storedOrderLines(db, kind, documentNo);
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (const QString& c : columns) {
            const QVariant v = q.value(c);
            // Quantity, price and amount go through amountText so that, for example, a stored 150
            // compares as "150", as the editors show it.
            if (c == QLatin1String("sl") || c == QLatin1String("dj") || c == QLatin1String("je"))
                row << amountText(q.number(c));
            else if (c.endsWith(QLatin1String("rq")))
                row << q.dateTime(c).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else
                row << v.toString();
        }
        // Joining with '|' turns a whole line into one text, so one QCOMPARE checks every column
        // and the row order.
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// The workbooks live in m_dir for the whole run. m_today is passed to every import so that rows
// falling back to today compare against a fixed day.
class TestOrderLineImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The day an empty receipt date takes.
    const QDate m_today{2024, 8, 8};
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Any text returned is the script's error, shown as the failure message; without the fixtures
    // every later test fails on missing files.
    void initTestCase()
    {
        const QString failure = runPython(QString::fromUtf8(kFixtures), {m_dir.path()});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Each layout over its sheet: skipped rows, formatted numbers by their
    // value, text that is no number as 0, formulas by their stored result,
    // an empty receipt date as today; the header copies of a new line.
    void storesEachLayout_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("expected");
        for (const char* backend : {"sqlite", "postgres"}) {
            // Income: the rows with an empty name and the empty row are skipped. '1,5' and 'abc'
            // store 0. The empty amount of 2 × 150 stores 0 rather than a product. Formatted cells
            // store their value, the formula its stored result 1.5. Texts such as ' 摄像 ', ' 601 '
            // and the remark are trimmed, and '300.5' is read as a number.
            QTest::addRow("%s income", backend)
                << backend << int(LineKind::Income) << "income.xls"
                << QStringList{"djh", "sgdh", "drq", "lb", "khmc1", "khdh1", "srmc", "sl", "dj", "je", "bzsm", "qbaddr", "fwdrq"}
                << QStringList{
                       "H2405070010001|A-17|2024-05-07 00:00:00|婚宴|张三|13800000000|婚车|2|150|0|豪华|江边酒店|2024-10-01 00:00:00",
                       "H2405070010001|A-17|2024-05-07 00:00:00|婚宴|张三|13800000000|鲜花|0|0|1200|备注|江边酒店|2024-10-01 00:00:00",
                       "H2405070010001|A-17|2024-05-07 00:00:00|婚宴|张三|13800000000|灯光|3|0.5|1.5||江边酒店|2024-10-01 00:00:00",
                       "H2405070010001|A-17|2024-05-07 00:00:00|婚宴|张三|13800000000|摄像|2|300.5|601||江边酒店|2024-10-01 00:00:00",
                   };
            // Receipt: text dates with or without leading zeros and with a time, date cells and
            // datetime cells all store the same form. An empty date stores m_today, 'abc' stores
            // 0, and the row with no item is skipped.
            QTest::addRow("%s receipt", backend)
                << backend << int(LineKind::Receipt) << "receipt.xls"
                << QStringList{"djh", "sgdh", "dddrq", "skrq", "khmc1", "khdh1", "xmmc", "je", "jsfs", "bzsm", "lb", "qbaddr", "ywy", "fwdrq"}
                << QStringList{
                       "H2405070010001|A-17|2024-05-07 00:00:00|2024-05-07 00:00:00|张三|13800000000|定金|1000|现金|首付|婚宴|江边酒店|李四|2024-10-01 00:00:00",
                       "H2405070010001|A-17|2024-05-07 00:00:00|2024-08-08 00:00:00|张三|13800000000|尾款|500|||婚宴|江边酒店|李四|2024-10-01 00:00:00",
                       "H2405070010001|A-17|2024-05-07 00:00:00|2024-05-07 00:00:00|张三|13800000000|押金|0|||婚宴|江边酒店|李四|2024-10-01 00:00:00",
                       "H2405070010001|A-17|2024-05-07 00:00:00|2024-06-02 10:30:00|张三|13800000000|补款|200.25|刷卡||婚宴|江边酒店|李四|2024-10-01 00:00:00",
                       "H2405070010001|A-17|2024-05-07 00:00:00|2024-05-07 09:05:00|张三|13800000000|加钱|1|||婚宴|江边酒店|李四|2024-10-01 00:00:00",
                       "H2405070010001|A-17|2024-05-07 00:00:00|2024-05-07 18:30:00|张三|13800000000|晚间|0|||婚宴|江边酒店|李四|2024-10-01 00:00:00",
                   };
            // Expense: rows with an empty company number or an empty company name are skipped, and
            // the numeric company number 1001 is stored as text. Both dates take the header's
            // registration date, and the settlement method stays empty.
            QTest::addRow("%s expense", backend)
                << backend << int(LineKind::Expense) << "expense.xls"
                << QStringList{"djh", "sgdh", "dddrq", "zcdrq", "zcgsbh", "zcgsmc", "zcxmmc", "sl", "dj", "je", "bzsm", "khmc1", "khdh1", "jsfs"}
                << QStringList{
                       "H2405070010001|A-17|2024-05-07 00:00:00|2024-05-07 00:00:00|G001|花店|鲜花|2|150|0|两束|张三|13800000000|",
                       "H2405070010001|A-17|2024-05-07 00:00:00|2024-05-07 00:00:00|1001|车行|婚车|1|800|800||张三|13800000000|",
                       "H2405070010001|A-17|2024-05-07 00:00:00|2024-05-07 00:00:00|G009|不存在的公司|灯光|0|0|0.25||张三|13800000000|",
                   };
            // Text with control characters is stored without them, on both backends alike.
            QTest::addRow("%s control characters", backend)
                << backend << int(LineKind::Income) << "nul.xls" << QStringList{"srmc", "bzsm"}
                << QStringList{"婚车|备注", "鲜花|ab", "灯光|"};
            // Numbers to the books' 4 decimals, the largest size both keep.
            QTest::addRow("%s amounts at the edges", backend)
                << backend << int(LineKind::Expense) << "amounts.xls" << QStringList{"zcxmmc", "sl", "dj", "je"}
                << QStringList{"鲜花|0|12.3457|99999999999.9999", "婚车|0|2.0001|-99999999999.9999"};
        }
    }
    void storesEachLayout()
    {
        OPEN_TEST_DB(t);
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, expected);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const auto k = LineKind(kind);
        // Each call of the progress callback is recorded, to check the order in which the bar is
        // driven.
        QList<std::pair<int, int>> progress;
        const Workbook book(path(file));
        const int n = importOrderLineRows(t.db(), k, order(), book, m_today,
                                          [&](int pos, int max) { progress << std::pair{pos, max}; });
        QCOMPARE(n, expected.size());
        QCOMPARE(storedLines(t.db(), k, columns, order().documentNo), expected);
        // The bar: range set first, then one step per stored line.
        QCOMPARE(progress.first(), (std::pair{0, book.rowCount() - 1}));
        QCOMPARE(progress.size(), n + 1);
        QCOMPARE(progress.last().first, n);

        // A second import of the same sheet stores its lines again.
        QCOMPARE(importOrderLineRows(t.db(), k, order(), book, m_today), n);
        QCOMPARE(storedLines(t.db(), k, columns, order().documentNo), expected + expected);
    }

    // A sheet with only its header stores nothing and leaves the lines
    // already stored (the editor's totals: tst_ordereditor).
    void headerOnlySheet_data() { addBackendRows(); }
    void headerOnlySheet()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        IncomeLine before;
        before.item = QStringLiteral("原有");
        // The line is written before the import so the sum can show it was left alone.
        before.amount = 88.5_money;
        writeIncomeLine(t.db(), LineWrite::New, order(), before);
        QCOMPARE(importOrderLineRows(t.db(), LineKind::Income, order(), Workbook(path(QStringLiteral("header.xls"))), m_today), 0);
        // A sum of 88.5 means nothing was added and the earlier line survived.
        QCOMPARE(orderLineSum(t.db(), LineKind::Income, order().documentNo).money(), std::optional<Money>(88.5_money));
    }

    // A row the database refuses undoes the rows before it: the sheet stores
    // nothing, the lines stored before stay, and the connection is usable.
    void failingRowStoresNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        for (const char* backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s income", backend) << backend << int(LineKind::Income) << "income.xls";
            QTest::addRow("%s receipt", backend) << backend << int(LineKind::Receipt) << "receipt.xls";
            QTest::addRow("%s expense", backend) << backend << int(LineKind::Expense) << "expense.xls";
        }
    }
    void failingRowStoresNothing()
    {
        OPEN_TEST_DB(t);
        QFETCH(int, kind);
        QFETCH(QString, file);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const auto k = LineKind(kind);
        // A line of another document, inserted before the index exists, so the sheet's own lines
        // are what collide.
        execSql(t.db(), QStringLiteral("insert into %1(djh) values('H2405070010002')").arg(lineTable(k)));
        const Workbook book(path(file));
        // One line per order: the sheet's second line is refused.
        execSql(t.db(), QStringLiteral("create unique index one_line on %1(djh)").arg(lineTable(k)));
        int reached = 0;
        try {
            // reached keeps the last position reported before the throw.
            importOrderLineRows(t.db(), k, order(), book, m_today, [&](int pos, int) { reached = pos; });
            QFAIL("the refused row did not throw");
        } catch (const DbError& e) {
            // Any DbError other than a unique violation fails here, with the driver's text as the
            // message.
            QVERIFY2(e.isUniqueViolation(), qPrintable(e.driverText()));
        }
        QCOMPARE(reached, 2);
        // Not even the sheet's first row remains: the whole import was undone.
        QCOMPARE(storedOrderLines(t.db(), k, order().documentNo).next(), false);
        // Only the line inserted by the test remains.
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from %1").arg(lineTable(k))).toInt(), 1);
        // A new transaction can begin and end, so the failed import left none open.
        QVERIFY(t.db().transaction());
        QVERIFY(t.db().rollback());
    }

    // A receipt date text that is no date is today, as an empty one.
    void receiptDateThatIsNoDateIsToday_data() { addBackendRows(); }
    // The second row's month 13 makes its date text no date, so it stores m_today, as an empty
    // date would.
    void receiptDateThatIsNoDateIsToday()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        QCOMPARE(importOrderLineRows(t.db(), LineKind::Receipt, order(), Workbook(path(QStringLiteral("baddate.xls"))), m_today), 2);
        // h_ddskmxb is the receipt table; iid order follows the sheet's row order.
        SqlQuery q(t.db(), QStringLiteral("select skrq from h_ddskmxb order by iid"));
        q.exec();
        QStringList dates;
        while (q.next())
            dates << Db::toDateTime(q.value(QStringLiteral("skrq"))).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        QCOMPARE(dates, (QStringList{"2024-05-07 00:00", "2024-08-08 00:00"}));
    }

    // A number out of the books' range fails the import with the row and
    // the conversion's message instead of storing a value one backend would
    // refuse.
    void unconvertibleCellStoresNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        for (const char* backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s price out of range", backend)
                << backend << int(LineKind::Expense) << "toolarge.xls"
                << QStringLiteral("导入失败，没有导入任何记录：第3行，单价 '1e+16' 超出范围（绝对值必须小于 1000 亿）");
        }
    }
    void unconvertibleCellStoresNothing()
    {
        OPEN_TEST_DB(t);
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, message);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const auto k = LineKind(kind);
        try {
            importOrderLineRows(t.db(), k, order(), Workbook(path(file)), m_today);
            QFAIL("the unconvertible cell was stored");
        } catch (const ConversionError& e) {
            QCOMPARE(e.message(), message);
        }
        // Not even the valid first row is stored.
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from %1").arg(lineTable(k))).toInt(), 0);
    }

    // 5,000 rows in one transaction: a refused last row leaves none of them;
    // without the refusal all are stored and their sum is exact.
    void largeSheet_data() { addBackendRows(); }
    void largeSheet()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const Workbook book(path(QStringLiteral("big.xls")));
        QCOMPARE(book.rowCount(), 5001);
        // Row 5000's remark repeats row 1's, so only the last row is refused.
        execSql(t.db(), QStringLiteral("create unique index one_remark on h_ddsrmxb(bzsm)"));
        QVERIFY_THROWS_EXCEPTION(DbError, importOrderLineRows(t.db(), LineKind::Income, order(), book, m_today));
        // All 4999 earlier rows were undone with it.
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from h_ddsrmxb")).toInt(), 0);

        execSql(t.db(), QStringLiteral("drop index one_remark"));
        // Rows whose quantity r % 3 is 0 are stored too, so all 5000 count.
        QCOMPARE(importOrderLineRows(t.db(), LineKind::Income, order(), book, m_today), 5000);
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from h_ddsrmxb where djh= :djh"), {{":djh", order().documentNo}}).toInt(), 5000);
        // The cycle r % 7 sums to 21 per 7 rows: 714 × 21 = 14994, plus 1 + 2 for rows 4999 and
        // 5000, plus 5000 × 0.25 = 1250, giving 16247.
        double sum = 0;
        for (int r = 1; r <= 5000; ++r)
            sum += (r % 7) + 0.25;
        const QString stored = orderLineSum(t.db(), LineKind::Income, order().documentNo).text();
        QCOMPARE(stored, amountText(sum));
        // The stored sum matches the double sum and its text has no decimals.
        QCOMPARE(stored, QStringLiteral("16247"));
    }
};

QTEST_MAIN(TestOrderLineImport)
#include "tst_orderlineimport.moc"
