/*
 * Tests for StatementPrint on a fresh SQLite local database for each test. The fixture helpers
 * seed statement lines and summaries, then fillSingle or fillBatch copies them into tb_mxb and
 * tb_khb, and the copied rows are compared as strings of column values joined by "|".
 * reportDataAndWorkbook then reads the filled tables back through reportData, writes them with
 * writeWorkbook, and checks the .xls by running an xlrd script that prints its cells as JSON. init
 * must run before each test, and cleanup drops the member handle before closing the named
 * connection.
 */
#include "pyfixture.h"
#include "data/schema.h"
#include "statementprintfixture.h"
#include "platform/base/xlswriter.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace statementfixture;

namespace {

// Column order for detailRows: each expected detail string below lists these fourteen values in
// this order, with '' for an empty value and NULL for a null.
const QStringList kDetailColumns{QStringLiteral("ixh"), QStringLiteral("strdrq"), QStringLiteral("ddbh"),
                                 QStringLiteral("khbh"), QStringLiteral("spmc"), QStringLiteral("ddsl"),
                                 QStringLiteral("dj"), QStringLiteral("ddje"), QStringLiteral("yfkje"),
                                 QStringLiteral("qkje"), QStringLiteral("ye"), QStringLiteral("bzsm"),
                                 QStringLiteral("zdjh"), QStringLiteral("drq")};
// Column order for headerRows; the expected header strings follow these twenty-six columns, and
// the batch test shows the last six coming out NULL.
const QStringList kHeaderColumns{
    QStringLiteral("ddbh"), QStringLiteral("khbh"), QStringLiteral("khmc"), QStringLiteral("khdz"),
    QStringLiteral("pyzjh"), QStringLiteral("lxr"), QStringLiteral("lxdh"), QStringLiteral("ywy"),
    QStringLiteral("ddsl"), QStringLiteral("ddje"), QStringLiteral("drq"), QStringLiteral("czy"),
    QStringLiteral("bzsm"), QStringLiteral("htbh"), QStringLiteral("ddzt"), QStringLiteral("zdjh"),
    QStringLiteral("jedx"), QStringLiteral("gsmc"), QStringLiteral("gsdh"), QStringLiteral("gsdz"),
    QStringLiteral("zzl"), QStringLiteral("zfs"), QStringLiteral("yfdrq"), QStringLiteral("yddrq"),
    QStringLiteral("wlf"), QStringLiteral("zxs")};

// Ordered by iid, so a comparison checks the order in which fillSingle inserted the rows.
QStringList detailRows(const QSqlDatabase& db)
{
    return rows(db, QStringLiteral("select * from tb_mxb order by iid"), kDetailColumns);
}

QStringList headerRows(const QSqlDatabase& db)
{
    // A single fill writes one header row, so ordering by zdjh only matters if more than one is
    // ever present.
    return rows(db, QStringLiteral("select * from tb_khb order by zdjh"), kHeaderColumns);
}

// The print time that every copied detail and header row is expected to carry in drq.
const QString kPrinted = QStringLiteral("2024-04-10 00:00:00");

} // namespace

// The local statement database is SQLite on every workstation, whatever the
// business database is, so these run on SQLite only.
class TestStatementPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void singleCopiesTheStatementInInsertionOrder();
    void singleWithoutExpenseLines();
    void credits_data();
    void credits();
    void nothingToPrint();
    void failedPrintLeavesThePreviousOne();
    void batchPrintsTheHighlightedCompany();
    void reportDataAndWorkbook();

private:
    // Holds every test's database file and the workbook; QTemporaryDir removes it when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // Counts init calls, so the tests get 1.db, 2.db and so on, and none sees another's rows.
    int m_files = 0;
};

void TestStatementPrint::init()
{
    // A fresh file for each test.
    m_db = Db::openSqlite(QStringLiteral("local"), m_dir.filePath(QStringLiteral("%1.db").arg(++m_files)));
    // Creates the local tables before any fixture writes to them.
    schema::ensureLocalSchema(m_db);
}

void TestStatementPrint::cleanup()
{
    // Releasing this copy first leaves no open handle to the "local" connection when it is closed.
    m_db = QSqlDatabase();
    Db::close(QStringLiteral("local"));
}

void TestStatementPrint::singleCopiesTheStatementInInsertionOrder()
{
    addLines(m_db, kFlowers, workedStatement());
    // The summary row supplies the contact telephone that appears in the header below.
    addSummary(m_db, kFlowers, 20, 350, 220, 150);
    // fillSingle returns true when it copied a statement.
    QVERIFY(StatementPrint::fillSingle(m_db, stamp()));

    // The group is the first expense line's order number; rows keep the
    // order of insertion, not of the screen; payments and balances rounded.
    const QString g = QStringLiteral("H240105010001_1");
    // g is the first expense line's order number, H240105010001, with "_1" appended. Amounts come
    // out rounded. Row 7 carries kMovedNote in bzsm and a trailing "." on its name, and only the
    // total row has a ye value.
    QCOMPARE(detailRows(m_db), (QStringList{
        "1|上期余额(欠款)|''|G001|''|''|''|30|10|20|NULL|''|" + g + "|" + kPrinted,
        "2|2024-01-05|H240105010001|G001|鲜花布置|2|50|100|NULL|NULL|NULL|''|" + g + "|" + kPrinted,
        "3|2024-01-20|H240120010002|G001|灯光音响|1|50|50|NULL|NULL|NULL|''|" + g + "|" + kPrinted,
        "4|2024-01-10|''|G001|合作公司付款|''|''|''|80|NULL|NULL|''|" + g + "|" + kPrinted,
        "5|小计|''|G001|''|''|''|150|80|NULL|NULL|''|" + g + "|" + kPrinted,
        "6|2024-03-03|H240303010003|G001|舞台搭建|4|50|200|NULL|NULL|NULL|''|" + g + "|" + kPrinted,
        "7|2024-02-15|''|G001|合作公司付款.|''|''|''|40|NULL|NULL|" + kMovedNote + "|" + g + "|" + kPrinted,
        "8|2024-03-20|''|G001|合作公司付款|''|''|''|100|NULL|NULL|''|" + g + "|" + kPrinted,
        "9|小计|''|G001|''|''|''|200|100|NULL|NULL|''|" + g + "|" + kPrinted,
        "10|总计|''|G001|''|''|''|350|220|150|0|''|" + g + "|" + kPrinted}));
    // The period and the contact are the statement's own, whenever it was built.
    QCOMPARE(headerRows(m_db), (QStringList{
        "''|G001|花艺公司|''|''|''|13900001111|''|0|0|" + kPrinted + "|张会计|账期：2024-01-01 到 2024-03-31|''|''|" + g
        + "|''|喜庆婚庆服务有限公司|0571-88886666|杭州市西湖路1号|0|0|''|''|''|0"}));
    // After printing, every source line in x_cwmxb is marked with the same group g.
    QCOMPARE(rows(m_db, QStringLiteral("select distinct zdjh from x_cwmxb"), {QStringLiteral("zdjh")}), QStringList{g});
}

void TestStatementPrint::singleWithoutExpenseLines()
{
    // The payments all come after the last (only) subtotal; no order number anywhere.
    const Company c{QStringLiteral("G009"), QStringLiteral("车队"), QDate(2024, 2, 1), QDate(2024, 2, 29), QString()};
    // The payment of 12.344 is stored unrounded, so the expected 12.34 below shows the copy rounds
    // it to two places.
    addLines(m_db, c, {opening(0, 0, 0), subtotal(QDate(2024, 2, 29), 0, 0),
                       payment(QDate(2024, 2, 3), 12.344, kToday.addDays(3635)), total(0, 12.34, 0, 12.34)});
    QVERIFY(StatementPrint::fillSingle(m_db, stamp()));
    QCOMPARE(rows(m_db, QStringLiteral("select * from tb_mxb order by ixh"),
                  {QStringLiteral("ixh"), QStringLiteral("strdrq"), QStringLiteral("yfkje"), QStringLiteral("ye"),
                   QStringLiteral("zdjh")}),
             (QStringList{"1|上期余额(欠款)|0|NULL|_1", "2|小计|0|NULL|_1", "3|2024-02-03|12.34|NULL|_1",
                          "4|总计|12.34|12.34|_1"}));
    // No summary row: the contact stays empty, the company still comes from the opening row.
    QCOMPARE(rows(m_db, QStringLiteral("select * from tb_khb"),
                  {QStringLiteral("khbh"), QStringLiteral("khmc"), QStringLiteral("lxdh"), QStringLiteral("bzsm"),
                   QStringLiteral("zdjh")}),
             QStringList{"G009|车队|''|账期：2024-02-01 到 2024-02-29|_1"});
}

void TestStatementPrint::credits_data()
{
    // Each row sets the opening and total lines' qkje and ye, and printed is the expected
    // "qkje|ye" of the opening then the total, separated by a space. An opening ye that is null or
    // 0 prints NULL, while a total ye that is null or 0.004 prints 0. For example, 19.996 rounds
    // to 20 and 10.556 to 10.56.
    QTest::addColumn<QVariant>("openingQkje");
    QTest::addColumn<QVariant>("openingYe");
    QTest::addColumn<QVariant>("totalQkje");
    QTest::addColumn<QVariant>("totalYe");
    QTest::addColumn<QString>("printed");   // opening qkje|ye, total qkje|ye
    QTest::newRow("no credit") << QVariant(5.0) << QVariant() << QVariant(7.0) << QVariant() << "5|NULL 7|0";
    QTest::newRow("credits of 0") << QVariant(0.0) << QVariant(0.0) << QVariant(0.0) << QVariant(0.0) << "0|NULL 0|0";
    QTest::newRow("credits") << QVariant(0.0) << QVariant(40.0) << QVariant(0.0) << QVariant(10.556) << "0|40 0|10.56";
    QTest::newRow("rounded") << QVariant(19.996) << QVariant() << QVariant(149.994) << QVariant(0.004) << "20|NULL 149.99|0";
}

void TestStatementPrint::credits()
{
    QFETCH(QVariant, openingQkje);
    QFETCH(QVariant, openingYe);
    QFETCH(QVariant, totalQkje);
    QFETCH(QVariant, totalYe);
    QFETCH(QString, printed);
    addLines(m_db, kFlowers, {opening(10, 5, openingQkje, openingYe), subtotal(kFlowers.end, 0, 0),
                              total(0, 0, totalQkje, totalYe)});
    QVERIFY(StatementPrint::fillSingle(m_db, stamp()));
    // Subtotal rows are excluded, leaving the opening row and the total row in ixh order.
    const QStringList r = rows(m_db, QStringLiteral("select * from tb_mxb where strdrq <> '小计' order by ixh"),
                               {QStringLiteral("qkje"), QStringLiteral("ye")});
    QCOMPARE(r.join(QLatin1Char(' ')), printed);
}

void TestStatementPrint::nothingToPrint()
{
    // A leftover row from an earlier print, with no statement lines to replace it.
    execSql(m_db, QStringLiteral("insert into tb_mxb(strdrq, zdjh, ixh) values('上次', 'X_1', 1)"));
    // With nothing in the source, both fills return false and tb_mxb keeps the old row untouched.
    QVERIFY(!StatementPrint::fillSingle(m_db, stamp()));
    QVERIFY(!StatementPrint::fillBatch(m_db, kFlowers.khbh, stamp()));
    QCOMPARE(rows(m_db, QStringLiteral("select * from tb_mxb"), {QStringLiteral("strdrq")}), QStringList{"上次"});
}

void TestStatementPrint::failedPrintLeavesThePreviousOne()
{
    addLines(m_db, kFlowers, workedStatement());
    addSummary(m_db, kFlowers, 20, 350, 220, 150);
    QVERIFY(StatementPrint::fillSingle(m_db, stamp()));
    const QStringList details = detailRows(m_db), headers = headerRows(m_db);

    // A new statement whose copy fails at its third line.
    execSql(m_db, QStringLiteral("delete from x_cwmxb"));
    const Company other{QStringLiteral("G002"), QStringLiteral("灯光公司"), QDate(2024, 1, 1), QDate(2024, 1, 31), QString()};
    addLines(m_db, other, {opening(0, 0, 0), expense(QDate(2024, 1, 9), QStringLiteral("H240109010001"),
                                                     QStringLiteral("追光灯"), 1, 80, 80),
                           subtotal(other.end, 80, 0), total(80, 0, 80)});
    // The trigger aborts the insert of the detail row whose ixh is 3, partway through the copy.
    execSql(m_db, QStringLiteral("create trigger refuse before insert on tb_mxb when new.ixh = 3 "
                                 "begin select raise(abort, 'disk full'); end"));
    // The abort surfaces as a DbError thrown out of fillSingle rather than a false return.
    QVERIFY_THROWS_EXCEPTION(DbError, StatementPrint::fillSingle(m_db, stamp()));
    // The earlier print's details and header survive unchanged, so a failing fill replaces
    // nothing.
    QCOMPARE(detailRows(m_db), details);
    QCOMPARE(headerRows(m_db), headers);
    // The four new source lines keep a null zdjh, so the marking is undone along with the copy.
    QCOMPARE(rows(m_db, QStringLiteral("select zdjh from x_cwmxb"), {QStringLiteral("zdjh")}),
             QStringList(4, QStringLiteral("NULL")));
}

void TestStatementPrint::batchPrintsTheHighlightedCompany()
{
    // A batch build: two companies share a name; the summaries carry no contact.
    const Company a{QStringLiteral("G001"), QStringLiteral("花艺公司"), QDate(2024, 1, 1), QDate(2024, 1, 31), QString()};
    const Company b{QStringLiteral("G002"), QStringLiteral("灯光公司"), QDate(2024, 1, 1), QDate(2024, 1, 31), QString()};
    // G003 has the same name as G001 but only an opening row, a subtotal and a total with ye 3.
    const Company c{QStringLiteral("G003"), QStringLiteral("花艺公司"), QDate(2024, 1, 1), QDate(2024, 1, 31), QString()};
    addLines(m_db, a, {opening(0, 0, 0), expense(QDate(2024, 1, 9), QStringLiteral("HA"), QStringLiteral("花"), 1, 10, 10),
                       subtotal(a.end, 10, 0), total(10, 0, 10)});
    addLines(m_db, b, {opening(0, 0, 0), expense(QDate(2024, 1, 2), QStringLiteral("HB"), QStringLiteral("灯"), 1, 20, 20),
                       subtotal(b.end, 20, 0), total(20, 0, 20)});
    addLines(m_db, c, {opening(0, 0, 0), subtotal(c.end, 0, 0), total(0, 0, 0, 3)});
    addSummary(m_db, a, 0, 10, 0, 10);
    addSummary(m_db, b, 0, 20, 0, 20);
    addSummary(m_db, c, 0, 0, 0, 0);
    // G002's summary start gets a time of day, and the header period below shows it exactly as
    // stored.
    execSql(m_db, QStringLiteral("update x_cwhzb set ksrq = '2023-12-01 08:30:00' where khbh = 'G002'"));

    // Only G002's lines are copied, yet their group HA_1 comes from G001's expense line, the first
    // numbered line in the source.
    QVERIFY(StatementPrint::fillBatch(m_db, QStringLiteral("G002"), stamp()));
    // Every line's group comes from the first numbered line of the table.
    QCOMPARE(rows(m_db, QStringLiteral("select * from tb_mxb order by ixh"),
                  {QStringLiteral("ixh"), QStringLiteral("khbh"), QStringLiteral("strdrq"), QStringLiteral("zdjh")}),
             (QStringList{"1|G002|上期余额(欠款)|HA_1", "2|G002|2024-01-02|HA_1", "3|G002|小计|HA_1", "4|G002|总计|HA_1"}));
    // The header is the summary row's, its period as stored; six columns left unwritten.
    QCOMPARE(headerRows(m_db), (QStringList{
        "''|G002|灯光公司|''|''|''|''|''|0|0|" + kPrinted + "|张会计|账期：2023-12-01 08:30:00 到 2024-01-31|''|''|HA_1"
        "|''|喜庆婚庆服务有限公司|0571-88886666|杭州市西湖路1号|NULL|NULL|NULL|NULL|NULL|NULL"}));

    // The highlighted G003 prints its own lines only, not those of G001 of the same name.
    QVERIFY(StatementPrint::fillBatch(m_db, QStringLiteral("G003"), stamp()));
    // Matching by company number, not name, keeps G001's lines out of G003's print.
    QCOMPARE(rows(m_db, QStringLiteral("select * from tb_mxb order by ixh"),
                  {QStringLiteral("ixh"), QStringLiteral("khbh"), QStringLiteral("strdrq"), QStringLiteral("ye")}),
             (QStringList{"1|G003|上期余额(欠款)|NULL", "2|G003|小计|NULL", "3|G003|总计|3"}));
    // The header row is G003's alone, still grouped under HA_1.
    QCOMPARE(rows(m_db, QStringLiteral("select * from tb_khb"), {QStringLiteral("khbh"), QStringLiteral("zdjh")}),
             QStringList{"G003|HA_1"});
}

void TestStatementPrint::reportDataAndWorkbook()
{
    addLines(m_db, kFlowers, workedStatement());
    addSummary(m_db, kFlowers, 20, 350, 220, 150);
    QVERIFY(StatementPrint::fillSingle(m_db, stamp()));
    // reportData turns the filled tables into pages, one per header row, with records keyed khb,
    // sq and zj.
    const Report::Data data = StatementPrint::reportData(m_db);
    QCOMPARE(data.pages.size(), 1);
    const Report::Page& page = data.pages.at(0);
    QCOMPARE(page.details.size(), 10);
    QCOMPARE(page.records.value(QStringLiteral("khb")).value(QStringLiteral("drq")).toDateTime(),
             QDateTime(kToday, QTime(0, 0)));
    // sq holds the opening row, whose qkje of 20 matches the summary's first amount.
    QCOMPARE(page.records.value(QStringLiteral("sq")).value(QStringLiteral("qkje")).toDouble(), 20.0);
    // zj holds the total row, whose yfkje is the 220 paid in total.
    QCOMPARE(page.records.value(QStringLiteral("zj")).value(QStringLiteral("yfkje")).toDouble(), 220.0);

    // A remark far past 255 characters goes into the workbook whole.
    QString remark;
    // The repeated phrase is appended until the remark reaches at least 9000 characters.
    while (remark.size() < 9000)
        remark += QStringLiteral("婚礼当天布置，延误需提前告知。");
    Report::Data longRemark = data;
    // Detail index 6 is the seventh line, the moved payment.
    longRemark.pages[0].details[6][QStringLiteral("bzsm")] = remark;
    const QString path = m_dir.filePath(QStringLiteral("对账单.xls"));
    QCOMPARE(StatementPrint::writeWorkbook(longRemark, path), 0);
    QByteArray out;
    // runPython returns an empty string on success and puts the script's printed JSON in out.
    const QString problem = runPython(QStringLiteral(
        "import json, sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "print(json.dumps([[c.value for c in s.row(r)] for r in range(s.nrows)]))\n"), {path}, &out);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QJsonArray sheet = QJsonDocument::fromJson(out).array();
    // Four heading rows come before the ten detail rows.
    QCOMPARE(sheet.size(), 4 + 10);
    QCOMPARE(sheet.at(0).toArray().at(0).toString(), QStringLiteral("喜庆婚庆服务有限公司"));
    QCOMPARE(sheet.at(2).toArray().at(4).toString(), QStringLiteral("账期：2024-01-01 到 2024-03-31"));
    QCOMPARE(sheet.at(3).toArray().at(7).toString(), QStringLiteral("付款金额"));
    // Sheet row 4 + 6 is detail 6: its first cell is the line number 7, cell 7 the payment of 40,
    // and cell 10 the full remark.
    const QJsonArray moved = sheet.at(4 + 6).toArray();
    QCOMPARE(moved.at(0).toDouble(), 7.0);
    QCOMPARE(moved.at(7).toDouble(), 40.0);
    QCOMPARE(moved.at(10).toString(), remark);
    // The company's number beside its name, as the printed page has it.
    QCOMPARE(sheet.at(2).toArray().at(0).toString(), QStringLiteral("合作公司：花艺公司（编号 G001）"));
    // Sheet row 4 + 9 is the total row, with 350 charged in cell 6 and a balance of 0 in cell 9.
    const QJsonArray last = sheet.at(4 + 9).toArray();
    QCOMPARE(last.at(1).toString(), QStringLiteral("总计"));
    QCOMPARE(last.at(6).toDouble(), 350.0);
    QCOMPARE(last.at(9).toDouble(), 0.0);
    QCOMPARE(sheet.at(4).toArray().at(4).toString(), QString());   // no quantity on the opening row

    // Each page on a sheet of its own, named for its company.
    Report::Data two = data;
    // A second page copied from the first, renamed, with no company number and only two detail
    // rows.
    two.pages.push_back(page);
    two.pages.back().records[QStringLiteral("khb")][QStringLiteral("khmc")] = QStringLiteral("灯光公司");
    two.pages.back().records[QStringLiteral("khb")][QStringLiteral("khbh")] = QString();
    two.pages.back().details.resize(2);
    // The return value is ignored here; the sheets are checked through xlrd instead.
    StatementPrint::writeWorkbook(two, path);
    const QString sheets = runPython(QStringLiteral(
        "import json, sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1])\n"
        "print(json.dumps([[s.name, s.nrows, s.cell_value(2, 0)] for s in b.sheets()]))\n"), {path}, &out);
    QVERIFY2(sheets.isEmpty(), qPrintable(sheets));
    // Each sheet is named by its page's khmc, and the page with an empty khbh gets a label without
    // the number.
    QCOMPARE(QJsonDocument::fromJson(out).array(),
             QJsonArray({QJsonArray{QStringLiteral("花艺公司"), 4 + 10, QStringLiteral("合作公司：花艺公司（编号 G001）")},
                         QJsonArray{QStringLiteral("灯光公司"), 4 + 2, QStringLiteral("合作公司：灯光公司")}}));

    // A file that cannot be written is an ExportError naming it.
    QVERIFY_THROWS_EXCEPTION(ExportError, StatementPrint::writeWorkbook(data, m_dir.filePath(QStringLiteral("no/such/dir.xls"))));
}

// Runs the tests under QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestStatementPrint)
#include "tst_statementprint.moc"
