/*
 * Builds sample workbooks once, then drives importItems and the income-item import dialog against
 * them and checks what lands in h_srmcb. initTestCase writes every fixture into one temporary
 * directory: xlwt-made .xls files from an embedded Python script, hand-made broken files, and a
 * LibreOffice conversion of a flat ODS sheet with formulas. Each data-driven test takes its rows
 * from addBackendRows or its own table, opens a fresh test database and creates the business
 * schema before importing. The dialog tests go through TFormCatalogueList's import button, with
 * FakeUi answering the modal dialog, the file picker and the message boxes.
 */
#include "catalogues/data/cataloguedb.h"
#include "catalogues/cataloguelist.h"
#include "data/amount.h"
#include "data/db.h"
#include "data/datamodule.h"
#include "fakeui.h"
#include "catalogues/importdialog.h"
#include "catalogues/data/itemimport.h"
#include "platform/listgrid.h"
#include "pyfixture.h"
#include "data/schema.h"
#include "testdb.h"
#include "platform/base/workbook.h"
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {
// Runs with the output directory as its only argument. In items.xls the None row leaves sheet row
// 4 empty and None cells stay blank; the later write at (5, 1) puts a formatted 1200 into the
// blank price of the 灯光 row. header.xls has only the title row, toolarge.xls holds 1e11 in its
// third sheet row, and each price_*.xls holds one data row whose price is written as text or as a
// number, as the tuple gives it.
const char* const kFixtures = R"PY(
import os, sys, xlwt
out = sys.argv[1]
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('items')
money = xlwt.easyxf(num_format_str='#,##0.00')
rows = [
    ('项目名称', '单价', '备注说明'),
    ('婚车', 800, '豪华'),
    ('鲜花', 'abc', ''),
    ('', 50, '有价无名'),
    None,
    (' 灯光 ', None, '  换新  '),
    ('婚车', 880.5, '后者'),
    ('摄像', '', ''),
]
for r, row in enumerate(rows):
    if row is None:
        continue
    for c, v in enumerate(row):
        if v is None:
            continue
        ws.write(r, c, v)
ws.write(5, 1, 1200, money)
wb.save(os.path.join(out, 'items.xls'))
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('items')
for c, v in enumerate(('项目名称', '单价', '备注说明')):
    ws.write(0, c, v)
wb.save(os.path.join(out, 'header.xls'))
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('items')
for r, row in enumerate((('项目名称', '单价', '备注说明'), ('婚车', 800, 'a'), ('鲜花', 100000000000, 'b'))):
    for c, v in enumerate(row):
        ws.write(r, c, v)
wb.save(os.path.join(out, 'toolarge.xls'))
for tag, price in (('half_text', '1.00025'), ('half_up_text', '1.00035'), ('max_number', 99999999999.9999),
                   ('max_text', '99999999999.9999'), ('min_text', '-99999999999.9999'), ('limit_text', '1e11'),
                   ('rounds_to_limit_text', '99999999999.99995')):
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('items')
    for r, row in enumerate((('项目名称', '单价', '备注说明'), ('婚车', price, 'r'))):
        for c, v in enumerate(row):
            ws.write(r, c, v)
    wb.save(os.path.join(out, 'price_%s.xls' % tag))
)PY";

// A sheet as a user keeps it in LibreOffice: names and prices that are
// formulas, an error value, a phone number in text columns, a long remark.
// The formulas carry no stored result here, so LibreOffice computes them
// and writes the results beside the formulas, as any spreadsheet does.
QByteArray formulasSheet()
{
    auto text = [](const QString& t) {
        return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>").arg(t);
    };
    auto number = [](const QString& v) {
        return QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\"/>").arg(v);
    };
    // No office:value is written, so the cell has no stored result. The formula text is
    // HTML-escaped because it sits inside an XML attribute, and =\"婚\"&\"车\" holds quotes and an
    // ampersand.
    auto formula = [](const QString& f) {
        return QStringLiteral("<table:table-cell table:formula=\"of:%1\"/>").arg(f.toHtmlEscaped());
    };
    // The 婚车 row has a fourth cell of 9000 characters past the three titled columns; the 坏价 row
    // has no remark cell; =[.B2] and =[.A3] refer to the 800 price and the number 13800000000 of
    // the rows above.
    const QStringList rows = {
        text(QStringLiteral("项目名称")) + text(QStringLiteral("单价")) + text(QStringLiteral("备注说明")),
        formula(QStringLiteral("=\"婚\"&\"车\"")) + formula(QStringLiteral("=100*8")) + text(QString(200, QChar(0x5907)))
            + text(QString(9000, QChar(0x957F))),
        number(QStringLiteral("13800000000")) + number(QStringLiteral("5")) + number(QStringLiteral("13800000000")),
        text(QStringLiteral("坏价")) + formula(QStringLiteral("=1/0")),
        formula(QStringLiteral("=\"灯\"&\"光\"")) + formula(QStringLiteral("=[.B2]+0.5")) + formula(QStringLiteral("=[.A3]")),
    };
    QString body;
    for (const QString& r : rows)
        body += QStringLiteral("<table:table-row>%1</table:table-row>").arg(r);
    // The rows go into one table named items inside a minimal office:document, returned as UTF-8
    // bytes ready to be written as a .fods file.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="items">%1</table:table></office:spreadsheet></office:body>
</office:document>
)").arg(body).toUtf8();
}

// One stored item row as the tests compare it; the defaulted == compares name, price and remark,
// so the price must match exactly as a double.
struct Item {
    QString name;
    double price;
    QString remark;
    bool operator==(const Item&) const = default;
};

// Reads every row of h_srmcb ordered by the pinyin collation, which is why the expected lists run
// 灯光, 婚车, 摄像, 鲜花 rather than in sheet order.
QList<Item> items(const QSqlDatabase& db)
{
    SqlQuery q(db, QStringLiteral("select * from h_srmcb order by xmmc collate pinyin"));
    q.exec();
    QList<Item> out;
    while (q.next())
        out << Item{q.text(QStringLiteral("xmmc")), q.number(QStringLiteral("dj")), q.text(QStringLiteral("bzsm"))};
    return out;
}

// Lets QCOMPARE print a mismatching Item as name/price/remark; it sits in the same namespace as
// Item so argument-dependent lookup finds it.
char* toString(const Item& i) { return QTest::toString(QStringLiteral("%1/%2/%3").arg(i.name).arg(i.price).arg(i.remark)); }
}

class TestItemImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Resolves a fixture name inside the temporary directory that initTestCase fills and every
    // test reads.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        // runPython returns an error text, empty on success; a failure here stops the whole test
        // case, since every later test reads these files.
        const QString failure = runPython(QString::fromUtf8(kFixtures), {m_dir.path()});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // text.xls is comma-separated text under an .xls name; empty.xls is created with zero
        // bytes by a temporary QFile that closes when destroyed.
        QFile text(path("text.xls"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("项目名称,单价\n婚车,800\n");
        text.close();
        QFile(path("empty.xls")).open(QIODevice::WriteOnly);
        // truncated.xls keeps the first half of the bytes of items.xls, so it begins as a workbook
        // but ends early.
        QFile good(path("items.xls"));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        QFile cut(path("truncated.xls"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
        cut.close();

        // FILEPASS where xlwt puts INTERFACEHDR: an encrypted workbook.
        QByteArray locked = bytes;
        // at > 0 checks the record was found before its six bytes are overwritten in place; the
        // file keeps its length.
        const qsizetype at = locked.indexOf(QByteArray("\xE1\x00\x02\x00\xB0\x04", 6));
        QVERIFY(at > 0);
        locked.replace(at, 6, QByteArray("\x2F\x00\x02\x00\x00\x00", 6));
        QFile password(path("password.xls"));
        QVERIFY(password.open(QIODevice::WriteOnly));
        password.write(locked);
        password.close();

        QFile fods(path("formulas.fods"));
        QVERIFY(fods.open(QIODevice::WriteOnly));
        fods.write(formulasSheet());
        fods.close();
        // The UserInstallation profile under the temporary directory keeps the conversion off the
        // user's own profile; the output lands beside the input as formulas.xls.
        QProcess soffice;
        soffice.start(QStringLiteral("soffice"),
                      {QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("lo-profile")),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
                       QStringLiteral("--outdir"), m_dir.path(), fods.fileName()});
        // Waits up to 180 s; the existence check then reports soffice's standard error when no
        // file came out.
        QVERIFY2(soffice.waitForFinished(180000), "soffice (libreoffice-calc-nogui, scripts/deps.sh test) did not run");
        QVERIFY2(QFile::exists(path("formulas.xls")), soffice.readAllStandardError().constData());
    }

    void importsRows_data() { addBackendRows(); }
    void importsRows()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        // Pre-stores 灯光 at price 1 with remark 旧 so the import has an existing item to replace.
        QCOMPARE(addItem(t.db(), ItemKind::Income, {QStringLiteral("灯光"), *Money::fromText(u"1"), QStringLiteral("旧")}), SaveResult::Saved);
        QList<std::pair<int, int>> progress;
        // The callback records each (position, maximum) pair; the maximum is 7 because items.xls
        // has seven sheet rows after the title, the empty row included.
        const ImportCount n = importItems(t.db(), ItemKind::Income, Workbook(path("items.xls")),
                                          [&](int pos, int max) { progress << std::pair{pos, max}; });
        // Five stored: 婚车 twice, 鲜花, 灯光 and 摄像. The empty row counts as neither stored nor
        // skipped.
        QCOMPARE(n.stored, 5);
        QCOMPARE(n.skipped, 1); // the price without a name
        QCOMPARE(progress.first(), (std::pair{0, 7}));
        QCOMPARE(progress.last(), (std::pair{7, 7}));
        // Four items remain because the two 婚车 rows share one name and 灯光 replaces the pre-stored
        // item.
        const QList<Item> expected = {
            {QStringLiteral("灯光"), 1200, QStringLiteral("换新")},   // trimmed name replaces the old item; formatted number keeps its value
            {QStringLiteral("婚车"), 880.5, QStringLiteral("后者")}, // the later row wins
            {QStringLiteral("摄像"), 0, QString()},
            {QStringLiteral("鲜花"), 0, QString()},                  // "abc" is 0
        };
        QCOMPARE(items(t.db()), expected);
        // pyzjh holds the initials of the name's pinyin: 婚车 gives hc.
        QCOMPARE(scalar(t.db(), QStringLiteral("select pyzjh from h_srmcb where xmmc='婚车'")).toString(), QStringLiteral("hc"));

        // A sheet with only the title row stores nothing and leaves the four items as they were.
        QCOMPARE(importItems(t.db(), ItemKind::Income, Workbook(path("header.xls"))).stored, 0);
        QCOMPARE(items(t.db()).size(), 4);
    }

    // A row the database refuses (here the second empty remark, under a
    // unique index) undoes the rows before it too.
    void failedRowStoresNothing_data() { addBackendRows(); }
    void failedRowStoresNothing()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        QCOMPARE(addItem(t.db(), ItemKind::Income, {QStringLiteral("灯光"), *Money::fromText(u"1"), QStringLiteral("旧")}), SaveResult::Saved);
        // With this index, the sheet's rows collide on their remark: 鲜花 and 摄像 both carry an empty
        // one.
        execSql(t.db(), QStringLiteral("create unique index one_remark on h_srmcb(bzsm)"));
        int lastRow = 0;
        try {
            importItems(t.db(), ItemKind::Income, Workbook(path("items.xls")), [&](int pos, int) { lastRow = pos; });
            QFAIL("the refused row did not throw");
        } catch (const DbError& e) {
            QVERIFY2(e.isUniqueViolation(), qPrintable(e.driverText()));
        }
        // Progress reached 7 of 7, so the refusal came at the last data row and every row before
        // it was still undone.
        QCOMPARE(lastRow, 7);
        const QList<Item> before = {{QStringLiteral("灯光"), 1, QStringLiteral("旧")}};
        // Only the pre-stored item is left, with its old price and remark, so the 灯光 row's
        // replacement was undone too.
        QCOMPARE(items(t.db()), before);
        // The connection is usable again, outside any transaction.
        QCOMPARE(importItems(t.db(), ItemKind::Income, Workbook(path("header.xls"))).stored, 0);
        // transaction() succeeds only when no transaction is still open on the connection;
        // rollback then ends the one just begun.
        QVERIFY(t.db().transaction());
        QVERIFY(t.db().rollback());
    }

    // A price past the books' range refuses the whole import and says which
    // row of the sheet holds it.
    void tooLargePriceNamesTheRow_data() { addBackendRows(); }
    void tooLargePriceNamesTheRow()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        try {
            // The sheet counts the title as row 1, so 1e11 sits on 第3行; it fails the rule that the
            // absolute value stay under 1000亿, which is 1e11 itself.
            importItems(t.db(), ItemKind::Income, Workbook(path("toolarge.xls")));
            QFAIL("the price past the range was taken");
        } catch (const ConversionError& e) {
            QCOMPARE(e.message(), QStringLiteral("导入失败，没有导入任何记录：第3行，单价 '100000000000' 超出范围（绝对值必须小于 1000 亿）"));
        }
        // The valid 婚车 row before it is not stored either.
        QVERIFY(items(t.db()).isEmpty());
    }

    // A price as the sheet holds it: a number cell rounded on its value, a
    // text cell on its typed digits (a half to even), both kept up to the
    // books' limit and refused, naming the row, past it.
    void priceAsTheSheetHoldsIt_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("stored"); // empty: the import was refused
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("导入失败，没有导入任何记录：第2行，单价 '%1' 超出范围（绝对值必须小于 1000 亿）");
        // Every case runs on both backends. Text prices round to four places with halves to even:
        // 1.00025 keeps its even 2 and gives 1.0002, while 1.00035 rounds its odd 3 up to 1.0004.
        for (const char* backend : {"sqlite", "postgres"}) {
            const auto row = [&](const char* tag, const QString& stored, const QString& message) {
                QTest::addRow("%s %s", backend, tag) << QString::fromLatin1(backend) << QStringLiteral("price_%1.xls").arg(QLatin1String(tag))
                                                     << stored << message;
            };
            row("half_text", QStringLiteral("1.0002"), {});
            row("half_up_text", QStringLiteral("1.0004"), {});
            row("max_number", QStringLiteral("99999999999.9999"), {});
            row("max_text", QStringLiteral("99999999999.9999"), {});
            row("min_text", QStringLiteral("-99999999999.9999"), {});
            row("limit_text", {}, refused.arg(QStringLiteral("1e11")));
            // 99999999999.99995 rounds to 100000000000.0000, the limit itself, so it is refused
            // though the typed value is below it; both refusals name 第2行, the only data row.
            row("rounds_to_limit_text", {}, refused.arg(QStringLiteral("99999999999.99995")));
        }
    }
    void priceAsTheSheetHoldsIt()
    {
        QFETCH(QString, file);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        QString said;
        try {
            // A refused file throws before the comparison, leaving said set and the table empty.
            QCOMPARE(importItems(t.db(), ItemKind::Income, Workbook(m_dir.filePath(file))).stored, 1);
        } catch (const ConversionError& e) {
            said = e.message();
        }
        QCOMPARE(said, message);
        // scalar yields an invalid QVariant when the table has no row, which maps to the empty
        // stored value of a refused case; otherwise the value is rendered through Money's text.
        const QVariant price = scalar(t.db(), QStringLiteral("select dj from h_srmcb"));
        QCOMPARE(price.isValid() ? Db::toMoney(price).text() : QString(), stored);
    }

    // Formula cells import by the results LibreOffice stored; the row whose
    // price is an error value is skipped and counted, not stored as 0.
    void importsFormulaResults_data() { addBackendRows(); }
    void importsFormulaResults()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const Workbook book(path("formulas.xls"));
        // Row 1, column 3 is the fourth cell of the 婚车 row, the 9000-character text past the
        // imported columns.
        QCOMPARE(book.cell(1, 3).toString(), QString(9000, QChar(0x957F))); // read across CONTINUE records
        // The =1/0 price of the 坏价 row is an error value and reads as having no value.
        QVERIFY(book.cell(3, 1).hasNoValue());

        const ImportCount n = importItems(t.db(), ItemKind::Income, book);
        QCOMPARE(n.stored, 3);
        QCOMPARE(n.skipped, 1);
        // Number cells in the name and remark columns come back as their full digits; 灯光's price
        // is 800 + 0.5 from =[.B2]+0.5; 婚车 keeps its 200-character remark whole.
        const QList<Item> expected = {
            {QStringLiteral("13800000000"), 5, QStringLiteral("13800000000")}, // not "1.38e+10"
            {QStringLiteral("灯光"), 800.5, QStringLiteral("13800000000")},
            {QStringLiteral("婚车"), 800, QString(200, QChar(0x5907))},
        };
        QCOMPARE(items(t.db()), expected);
        QCOMPARE(importMessage(n), QStringLiteral("导入完成：成功 3 条，跳过 1 条"));
    }

    void dialogReportsAndStaysOpenOnBadFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("rows");
        // Each row gives the file picked, whether the dialog closes accepted, the one message
        // shown, the count stored, and the rows the list shows afterwards: items.xls shows 4
        // because its two 婚车 rows merge.
        QTest::newRow("text renamed") << "text.xls" << false << "无法读取Excel文件：不是Excel 97-2003工作簿（.xls）文件." << 0 << 0;
        QTest::newRow("empty") << "empty.xls" << false << "无法读取Excel文件：文件是空的." << 0 << 0;
        QTest::newRow("truncated") << "truncated.xls" << false << "无法读取Excel文件：文件已损坏或不完整." << 0 << 0;
        QTest::newRow("password") << "password.xls" << false << "无法读取Excel文件：工作簿有密码保护." << 0 << 0;
        QTest::newRow("header only") << "header.xls" << true << "导入成功" << 0 << 0;
        QTest::newRow("items") << "items.xls" << true << "导入完成：成功 5 条，跳过 1 条" << 5 << 4;
        QTest::newRow("formulas") << "formulas.xls" << true << "导入完成：成功 3 条，跳过 1 条" << 3 << 3;
    }
    void dialogReportsAndStaysOpenOnBadFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, good);
        QFETCH(QString, message);
        QFETCH(int, stored);
        QFETCH(int, rows);
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        TFormCatalogueList list(Catalogue::IncomeItems);
        list.show();
        bool closed = false;
        int storedCount = -1;
        // The window repaints while the import runs: pending events are
        // handled before the closing message.
        bool handledDuringImport = false;
        // Runs in place of the import dialog's exec: it sets the file to be picked, clicks the
        // import button and reads the result and count before handing the dialog's result back to
        // the list.
        fake.onModal = [&](QDialog* d) {
            fake.files = {m_dir.filePath(file)};
            // A zero-delay timer fires only when events are processed; it notes whether no message
            // had been shown yet, which holds only if events were handled while importing, before
            // the closing message.
            QTimer::singleShot(0, d, [&] { handledDuringImport = fake.shown.empty(); });
            auto* dialog = static_cast<TFormItemImport*>(d);
            dialog->BitBtn1->click();
            closed = d->result() == QDialog::Accepted;
            // storedCount starts at -1, so a dialog that is never shown fails the comparison
            // against 0.
            storedCount = dialog->imported().stored;
            return d->result();
        };
        list.importButton->click();
        QCOMPARE(closed, good);
        QCOMPARE(storedCount, stored);
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.lastText(), message);
        if (!good)
            QCOMPARE(fake.shown[0].kind, UiServices::Box::Stop);
        // For a bad file the message comes before any event processing, so the timer finds a box
        // already shown.
        QCOMPARE(handledDuringImport, good);
        QCOMPARE(list.grid()->rowCount(), rows);
    }

    // The guard shows the refusal and says nothing went in; the dialog stays
    // open and the list behind is unchanged.
    void dialogOnDatabaseError()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        // The unique remark index makes the items.xls import fail at its second empty remark.
        execSql(app.data().business(), QStringLiteral("create unique index one_remark on h_srmcb(bzsm)"));
        TFormCatalogueList list(Catalogue::IncomeItems);
        list.show();
        int result = -1;
        int bar = -1;
        fake.onModal = [&](QDialog* d) {
            fake.files = {path("items.xls")};
            auto* dialog = static_cast<TFormItemImport*>(d);
            dialog->BitBtn1->click();
            // The progress bar is read after the failed click; it must be back at 0.
            bar = dialog->pg1->value();
            result = d->result();
            return d->result();
        };
        list.importButton->click();
        // The failed import does not accept the dialog, so the list gets Rejected and the dialog
        // stayed open.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(bar, 0);
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Stop);
        QVERIFY2(fake.lastText().startsWith(QStringLiteral("导入失败，没有导入任何记录：")), qPrintable(fake.lastText()));
        QVERIFY(!QGuiApplication::overrideCursor());
        // The list and the table stay empty, the rollback having left no rows.
        QCOMPARE(list.grid()->rowCount(), 0);
        QCOMPARE(scalar(app.data().business(), QStringLiteral("select count(*) from h_srmcb")).toInt(), 0);
    }

    void templateFolderOpens()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        TFormItemImport d(ItemKind::Expense, nullptr);
        // The folder is 导入模板 under the app directory and must exist before the link is followed.
        const QString folder = app.dir() + QStringLiteral("/导入模板");
        QVERIFY(QDir().mkpath(folder));
        // The signal is emitted directly with the link #, as a click on the label would.
        Q_EMIT d.Label2->linkActivated(QStringLiteral("#"));
        QCOMPARE(fake.opened, QStringList{folder});
        QVERIFY(fake.shown.empty());
        // A desktop that cannot open it: the user learns where it is.
        fake.openFails = true;
        // With openFails set the open fails, and the folder's full path is shown as the only
        // message.
        Q_EMIT d.Label2->linkActivated(QStringLiteral("#"));
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("无法打开导入模板文件夹，请在文件管理器中打开：\n") + folder});
    }
};

QTEST_MAIN(TestItemImport)
#include "tst_itemimport.moc"
