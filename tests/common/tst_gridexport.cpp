/*
 * Checks the grid export end to end: ExportGridToXls and ExportGridToFile are driven through
 * FakeUi, which supplies queued file names, filters and OK/Cancel answers and records the boxes
 * shown, the questions asked and the folders opened. The writers writeGridTable and writeGridXls
 * are also called directly with a path, to check exact output bytes, digests and escaping. Sheet
 * reads a written BIFF2 file back into cells keyed by row and column, so .xls checks can look at
 * record kinds and values rather than raw bytes. Each test makes its own QTemporaryDir, so file
 * listings start empty.
 */
#include "exportfixture.h"
#include "testfiles.h"
#include "common/exportwriters.h"
#include "fakeui.h"
#include "common/gridexport.h"
#include "platform/base/xlswriter.h"
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <map>

namespace {

// Lists names only, without "." and "..", so a test can compare a folder's whole contents and see
// both the exported file and any file left behind.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

// The cell records of a BIFF2 file by row and column, and its FORMAT texts.
struct Sheet {
    // One parsed cell: number holds the INTEGER or NUMBER value, and text holds the raw LABEL
    // bytes, which are not decoded here.
    struct Cell {
        int record = 0;    // 2 INTEGER, 3 NUMBER, 4 LABEL
        double number = 0;
        QByteArray text;
    };
    // std::map orders keys by row and then by column; a later record at the same position replaces
    // the earlier one.
    std::map<std::pair<int, int>, Cell> cells;
    // FORMAT strings in file order, so formats.last() is the last FORMAT record written.
    QList<QByteArray> formats;

    // Walks the stream record by record: a 4-byte header with a little-endian id and length, then
    // the body. It stops once fewer than 4 bytes remain.
    explicit Sheet(const QByteArray& b)
    {
        for (qsizetype pos = 0; pos + 4 <= b.size();) {
            const int record = qFromLittleEndian<quint16>(b.constData() + pos);
            const int length = qFromLittleEndian<quint16>(b.constData() + pos + 2);
            const char* d = b.constData() + pos + 4;
            // pos moves past the body before the body is read, so every continue below goes on to
            // the next record.
            pos += 4 + length;
            // A FORMAT body starts with a one-byte length, followed by that many bytes of text.
            if (record == 0x1E) {
                formats << QByteArray(d + 1, quint8(d[0]));
                continue;
            }
            // Only records 2, 3 and 4 are cells; BOF, EOF, column widths and other records are
            // skipped.
            if (record < 2 || record > 4)
                continue;
            Cell c;
            c.record = record;
            // Each cell body is row (2 bytes), column (2 bytes) and 3 attribute bytes, so the
            // value starts at offset 7. For a LABEL, offset 7 is the length byte and the text
            // starts at offset 8.
            if (record == 2)
                c.number = qFromLittleEndian<quint16>(d + 7);
            else if (record == 3)
                c.number = qFromLittleEndian<double>(d + 7);
            else
                c.text = QByteArray(d + 8, quint8(d[7]));
            cells[{qFromLittleEndian<quint16>(d), qFromLittleEndian<quint16>(d + 2)}] = c;
        }
    }
    // Returns nullptr when the file has no record at that position, so callers can tell an absent
    // cell from an empty LABEL.
    const Cell* at(int row, int col) const
    {
        const auto it = cells.find({row, col});
        return it == cells.end() ? nullptr : &it->second;
    }
    QString text(int row, int col) const
    {
        const Cell* c = at(row, col);
        // Decodes LABEL bytes as GBK. A missing cell and a numeric cell both give an empty
        // QString, so checks that need an empty LABEL also look at the record.
        return c && c->record == 4 ? QStringDecoder("GBK").decode(c->text) : QString();
    }
    // True when no cell exists in column col at row fromRow or below. Passing 0 covers the title
    // row too; passing 1 checks only the data rows.
    bool columnEmpty(int col, int fromRow) const
    {
        for (const auto& [key, cell] : cells)
            if (key.second == col && key.first >= fromRow)
                return false;
        return true;
    }
};

// Picks the dialog filter entry for a format by its position in exportFileFilter(). This relies on
// the ExportFormat values running 0..4 in the order that fileFilter pins: xls, txt, csv, htm, rtf.
QString filterOf(ExportFormat f)
{
    return exportFileFilter().split(QStringLiteral(";;")).at(int(f));
}

// A grid of hand-picked texts for the byte-exact checks of the text formats.
std::unique_ptr<ListGrid> smallGrid()
{
    // Three columns: 名称 carries the footer label, 备注 is hidden and must appear in no output, and
    // 金额 shows two decimals and is summed.
    ListGridSpec s;
    s.name = QStringLiteral("dbgrid2");
    s.columns = {GridColumn(QStringLiteral("mc"), QStringLiteral("名称")).footerLabel(QStringLiteral("合计：")),
                 GridColumn(QStringLiteral("bz"), QStringLiteral("备注")).hidden(),
                 GridColumn(QStringLiteral("je"), QStringLiteral("金额")).fixed2().sum()};
    GridRows r;
    r.fields = {QStringLiteral("mc"), QStringLiteral("bz"), QStringLiteral("je")};
    r.types = {QMetaType(QMetaType::QString), QMetaType(QMetaType::QString), QMetaType(QMetaType::Double)};
    // Row 1 needs CSV quoting and quote doubling, row 2 holds a tab, a CR LF and a NULL amount,
    // and row 3 holds the HTML specials. The footer sum is 1.5 + 2.0 = 3.50, and the NULL row adds
    // nothing.
    r.rows = {{QStringLiteral("a,\"b\""), QStringLiteral("x"), 1.5},
              {QStringLiteral("t\tc\r\nl"), QStringLiteral("y"), QVariant(QMetaType(QMetaType::Double))},
              {QStringLiteral("<&>'"), QStringLiteral("z"), 2.0}};
    auto g = std::make_unique<ListGrid>(s);
    g->load(r);
    return g;
}

} // namespace

// Each private slot is a test function; a slot named x_data fills the rows that QFETCH in slot x
// reads, one run per row.
class TestGridExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ExportGridToXls: the sheet, the messages, the folder.
    void xlsSheetAndFlow()
    {
        QTemporaryDir dir;
        FakeUi fake;
        auto grid = exportfixture::grid(14);
        // The name is typed without an extension, and the listing on the next lines shows ".xls"
        // appended to it.
        fake.files.push_back(dir.filePath(QStringLiteral("report")));   // no extension typed
        ExportGridToXls(*grid);
        const QString path = dir.filePath(QStringLiteral("report.xls"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("report.xls")});
        // There is exactly one plain box, and no success hint, on this path.
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Plain);
        // The emoji name and the 400-byte name of the 14 rows are not held as shown.
        QCOMPARE(fake.shown[0].text, QStringLiteral("数据导出完毕！（其中 2 个单元格的内容被截断或含无法保存的字符）"));
        QCOMPARE(fake.opened, QStringList{dir.path()});
        QVERIFY(fake.asked.isEmpty());
        // The busy cursor must be restored once the export returns.
        QVERIFY(!QApplication::overrideCursor());

        const Sheet sheet(readFile(path));
        // Twenty-two FORMAT records, with the date-time format as the last one.
        QCOMPARE(sheet.formats.size(), 22);
        QCOMPARE(sheet.formats.last(), QByteArray("yyyy-mm-dd hh:mm:ss"));
        // Titles over the visible columns at their own indexes; the hidden 备注 leaves column 2 empty.
        QCOMPARE(sheet.text(0, 0), QStringLiteral("名称"));
        QCOMPARE(sheet.text(0, 3), QStringLiteral("金额"));
        // The seventh column's field is absent from the query, yet it still gets its title.
        QCOMPARE(sheet.text(0, 6), QStringLiteral("缺失"));
        QVERIFY(sheet.columnEmpty(2, 0));
        // A column whose field the query lacks: its title and nothing below.
        QVERIFY(sheet.columnEmpty(6, 1));
        // 6 title cells (columns 0, 1, 3, 4, 5 and 6; column 2 is hidden) plus 5 data cells per
        // row (column 6 has none): 6 + 14 × 5 = 76.
        QCOMPARE(int(sheet.cells.size()), 6 + 14 * 5);
        for (int i = 0; i < 14; ++i) {
            const int row = i + 1;
            // The iid key is text.
            QCOMPARE(sheet.at(row, 1)->record, 4);
            // The key is stored as a LABEL even though it looks like a number (1000 + i), so a
            // spreadsheet keeps it as text.
            QCOMPARE(sheet.text(row, 1), QString::number(1000 + i));
            // Dates as the grid shows them.
            QCOMPARE(sheet.text(row, 5), i % 2 ? QStringLiteral("2024-05-%1 14:30:00").arg(i + 1, 2, 10, QLatin1Char('0'))
                                                : QStringLiteral("2024-05-%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        }
        // Each entry names a cell, its expected record kind (2 INTEGER, 3 NUMBER) and its value.
        struct Want { int row, col, record; double value; };
        for (const Want& w : {Want{1, 3, 3, 0.5}, Want{4, 3, 3, 0.0},       // NULL amount: NUMBER 0
                              Want{1, 4, 2, 0}, Want{5, 4, 2, 4},           // integers in 16 bits
                              Want{2, 4, 3, 70001}, Want{3, 4, 3, -3},      // outside: NUMBER
                              Want{6, 4, 2, 0}}) {                          // NULL integer: INTEGER 0
            const Sheet::Cell* c = sheet.at(w.row, w.col);
            QVERIFY2(c, qPrintable(QStringLiteral("row %1 col %2").arg(w.row).arg(w.col)));
            QCOMPARE(c->record, w.record);
            QCOMPARE(c->number, w.value);
        }
        QCOMPARE(sheet.text(7, 0), QString());   // NULL text: an empty LABEL
        QCOMPARE(sheet.at(7, 0)->record, 4);

        // An existing file is replaced without a question.
        fake.clear();
        auto small = exportfixture::grid(2);
        fake.files.push_back(path);
        ExportGridToXls(*small);
        QVERIFY(fake.asked.isEmpty());
        // The two-row grid has neither of the cells that lose text, so the message has no
        // truncation note.
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("数据导出完毕！")});
        // The smaller grid replaced the whole file: 6 + 2 × 5 = 16 cells, with nothing left from
        // the 14-row export.
        QCOMPARE(int(Sheet(readFile(path)).cells.size()), 6 + 2 * 5);
    }

    void xlsNothingToDo()
    {
        QTemporaryDir dir;
        FakeUi fake;
        // An empty grid: no dialog, no message.
        auto empty = exportfixture::grid(0);
        fake.files.push_back(dir.filePath(QStringLiteral("a.xls")));
        ExportGridToXls(*empty);
        // The queued name is still in the queue, which shows the save dialog was never opened for
        // an empty grid.
        QCOMPARE(fake.files.size(), size_t(1));
        // Cancelled dialog.
        fake.files.clear();
        auto grid = exportfixture::grid(3);
        ExportGridToXls(*grid);
        QVERIFY(fake.shown.empty());
        QVERIFY(fake.opened.isEmpty());
        // No file was written and nothing was left behind.
        QVERIFY(entries(dir.path()).isEmpty());
    }

    // ExportGridToFile: the extension rule and where the file lands.
    void fileNames_data()
    {
        // typed is the name entered in the dialog; written is the name found in the folder
        // afterwards.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("written");
        const int csv = int(ExportFormat::Csv);
        // The extension of the chosen filter is appended unless the name already ends in its three
        // letters, compared without regard to case and with or without a dot. So "orders" gets
        // ".csv", "orderscsv" is kept, and "a.xlsx" becomes "a.xlsx.xls".
        QTest::newRow("no extension") << "orders" << csv << "orders.csv";
        QTest::newRow("upper case kept") << "orders.CSV" << csv << "orders.CSV";
        QTest::newRow("letters without dot") << "orderscsv" << csv << "orderscsv";
        QTest::newRow("xlsx under Excel") << "a.xlsx" << int(ExportFormat::Xls) << "a.xlsx.xls";
        // A name carrying another format's extension still gets the chosen format's extension.
        QTest::newRow("other format's extension") << "a.csv" << int(ExportFormat::Html) << "a.csv.htm";
        QTest::newRow("text") << "list" << int(ExportFormat::Text) << "list.txt";
        QTest::newRow("rtf") << "list.Rtf" << int(ExportFormat::Rtf) << "list.Rtf";
    }
    void fileNames()
    {
        QFETCH(QString, typed);
        QFETCH(int, format);
        QFETCH(QString, written);
        QTemporaryDir dir;
        FakeUi fake;
        auto grid = exportfixture::grid(3);
        // The dialog returns a full path inside the temporary folder.
        fake.files.push_back(dir.filePath(typed));
        fake.filters.push_back(filterOf(ExportFormat(format)));
        // nullptr is passed as the second argument on every path these tests cover.
        ExportGridToFile(*grid, nullptr);
        QCOMPARE(entries(dir.path()), QStringList{written});
        QVERIFY(QFileInfo(dir.filePath(written)).size() > 0);
        QCOMPARE(fake.shown.size(), size_t(1));
        // A successful file export shows a Hint box with caption 提示, whereas ExportGridToXls shows
        // a Plain box.
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Hint);
        QCOMPARE(fake.shown[0].caption, QStringLiteral("提示"));
        QCOMPARE(fake.shown[0].text, QStringLiteral("导出成功  "));
        // The folder holding the file is opened, not the file itself.
        QCOMPARE(fake.opened, QStringList{dir.path()});
        QVERIFY(!QApplication::overrideCursor());
    }

    void fileFilter()
    {
        // The order of these entries is what filterOf and the format indexes depend on.
        QCOMPARE(exportFileFilter(), QStringLiteral("Excel 文档 (*.xls);;Text files (*.txt);;Comma separated values (*.csv);;"
                                                    "HTML file (*.htm);;Word 文档 (*.rtf)"));
    }

    void fileNothingToDo_data()
    {
        QTest::addColumn<QString>("typed");     // empty: dialog cancelled
        QTest::addColumn<QString>("filter");
        QTest::newRow("cancelled") << QString() << filterOf(ExportFormat::Csv);
        // A name of spaces only is queued as is, not joined to the folder, and is treated like a
        // cancel.
        QTest::newRow("blank name") << "   " << filterOf(ExportFormat::Csv);
        // A filter that matches no writer aborts without a dialog box or a file.
        QTest::newRow("no writer for the entry") << "orders" << "All files (*)";
    }
    void fileNothingToDo()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QTemporaryDir dir;
        FakeUi fake;
        auto grid = exportfixture::grid(3);
        // An empty typed value queues no name, so the dialog acts as cancelled.
        if (!typed.isEmpty())
            fake.files.push_back(typed.trimmed().isEmpty() ? typed : dir.filePath(typed));
        fake.filters.push_back(filter);
        ExportGridToFile(*grid, nullptr);
        QVERIFY(entries(dir.path()).isEmpty());
        QVERIFY(fake.shown.empty());
        QVERIFY(fake.asked.isEmpty());
        QVERIFY(fake.opened.isEmpty());
    }

    void fileEmptyGrid()
    {
        FakeUi fake;
        auto grid = exportfixture::grid(0);
        // The path would be returned by the dialog, but the empty-grid check comes first and the
        // dialog is never opened.
        fake.files.push_back(QStringLiteral("/tmp/never.csv"));
        ExportGridToFile(*grid, nullptr);
        // Still one queued name, so the dialog was not opened.
        QCOMPARE(fake.files.size(), size_t(1));   // no dialog
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown[0].caption, QStringLiteral("提示"));
        QCOMPARE(fake.shown[0].text, QStringLiteral("没有可导出的数据"));
        QVERIFY(fake.opened.isEmpty());
    }

    void fileOverwrite()
    {
        QTemporaryDir dir;
        FakeUi fake;
        auto grid = exportfixture::grid(3);
        const QString path = dir.filePath(QStringLiteral("orders.csv"));
        writeFile(path, "old bytes");
        // FakeUi records each OK/Cancel question as caption and text joined by "|".
        const QString question = QStringLiteral("提示|文件名已存在，是否覆盖   ");

        // Cancel: the file keeps its bytes, nothing further happens.
        fake.files.push_back(dir.filePath(QStringLiteral("orders")));
        fake.filters.push_back(filterOf(ExportFormat::Csv));
        // The queued answer false stands for pressing Cancel.
        fake.answers.push_back(false);
        ExportGridToFile(*grid, nullptr);
        QCOMPARE(fake.asked, QStringList{question});
        QCOMPARE(readFile(path), QByteArray("old bytes"));
        QVERIFY(fake.shown.empty());
        QVERIFY(fake.opened.isEmpty());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("orders.csv")});

        // OK: replaced.
        fake.clear();
        fake.files.push_back(path);
        fake.filters.push_back(filterOf(ExportFormat::Csv));
        fake.answers.push_back(true);
        ExportGridToFile(*grid, nullptr);
        QCOMPARE(fake.asked, QStringList{question});
        // The new CSV starts with the UTF-8 byte order mark and then the title row.
        QVERIFY(readFile(path).startsWith("\xEF\xBB\xBF名称,序号"));
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("导出成功  ")});
    }

    // A target that cannot be written: the error in the "错误" box, no
    // success, no folder, the normal cursor, nothing left behind.
    void unwritableTarget_data()
    {
        QTest::addColumn<bool>("plainXls");
        // A path relative to the temporary folder, joined with dir.filePath at use.
        QTest::addColumn<QString>("target");     // under the temporary folder
        // Only ExportGridToFile asks before replacing a name that exists, and here that happens
        // only where the name is a folder. ExportGridToXls never asks.
        QTest::addColumn<bool>("overwriteAsked");
        QTest::addColumn<QString>("cause");
        const QString notFolder = QStringLiteral("路径中有一项不是文件夹");
        const QString noFolder = QStringLiteral("文件夹不存在");
        const QString isFolder = QStringLiteral("同名的文件夹已存在");
        QTest::newRow("xls, folder is a file") << true << "file/a.xls" << false << notFolder;
        QTest::newRow("xls, no such folder") << true << "none/a.xls" << false << noFolder;
        QTest::newRow("xls, name of a folder") << true << "folder.xls" << false << isFolder;
        QTest::newRow("csv, folder is a file") << false << "file/a.csv" << false << notFolder;
        QTest::newRow("rtf, no such folder") << false << "none/a.rtf" << false << noFolder;
        QTest::newRow("xls entry, name of a folder") << false << "folder.xls" << true << isFolder;
        QTest::newRow("htm, name of a folder") << false << "folder.htm" << true << isFolder;
    }
    void unwritableTarget()
    {
        QFETCH(bool, plainXls);
        QFETCH(QString, target);
        QFETCH(bool, overwriteAsked);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        // Fixed obstacles: a plain file named "file", which a path uses as a folder, and two
        // folders carrying export names.
        writeFile(dir.filePath(QStringLiteral("file")), "a file");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.xls")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.htm")));
        // The listing before the export, compared afterwards so that a temporary or partly written
        // file would show up.
        const QStringList before = entries(dir.path());
        FakeUi fake;
        auto grid = exportfixture::grid(20);
        fake.files.push_back(dir.filePath(target));
        // If the overwrite question is asked, it is answered OK, so the failure comes from the
        // write and not from a cancel.
        fake.answers.push_back(true);
        if (plainXls) {
            ExportGridToXls(*grid);
        } else {
            // The filter is chosen from the target's last three letters; any other ending falls
            // back to HTML.
            const QString ext = target.right(3);
            fake.filters.push_back(filterOf(ext == QLatin1String("xls") ? ExportFormat::Xls
                                            : ext == QLatin1String("csv") ? ExportFormat::Csv
                                            : ext == QLatin1String("rtf") ? ExportFormat::Rtf : ExportFormat::Html));
            ExportGridToFile(*grid, nullptr);
        }
        QCOMPARE(fake.asked.size(), overwriteAsked ? 1 : 0);
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Error);
        QCOMPARE(fake.shown[0].caption, QStringLiteral("错误"));
        // The error text names the full path and then the cause chosen for that kind of obstacle.
        QCOMPARE(fake.shown[0].text, QStringLiteral("无法保存文件“%1”：%2").arg(dir.filePath(target), cause));
        QVERIFY(fake.opened.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(entries(dir.path()), before);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder.xls"))).isDir());
        // The folder that had an export's name is left empty: nothing was written into it.
        QVERIFY(QDir(dir.filePath(QStringLiteral("folder.xls"))).isEmpty());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("file"))), QByteArray("a file"));
    }

    // A write that fails part way (a full disk) while a good export is
    // replaced: the old file keeps every byte, the error box names the file
    // and the cause, and nothing says success.
    void failedWriteKeepsOldExport_data()
    {
        // A format of -1 means ExportGridToXls; other values are ExportFormat values used through
        // the file dialog.
        QTest::addColumn<int>("format");   // -1: the plain .xls export
        QTest::newRow("plain xls") << -1;
        for (const ExportFormat f : {ExportFormat::Xls, ExportFormat::Text, ExportFormat::Csv, ExportFormat::Html,
                                     ExportFormat::Rtf})
            QTest::newRow(qPrintable(filterOf(f))) << int(f);
    }
    void failedWriteKeepsOldExport()
    {
        QFETCH(int, format);
        QTemporaryDir dir;
        const char* const extensions[] = {"xls", "txt", "csv", "htm", "rtf"};
        // qMax maps -1 to index 0, so the plain export also targets "grid.xls".
        const QString name = QStringLiteral("grid.") + QLatin1String(extensions[qMax(format, 0)]);
        const QString path = dir.filePath(name);
        writeFile(path, "good old export");
        FakeUi fake;
        // Small enough to sit in a write buffer until the file is committed.
        auto grid = exportfixture::grid(40);
        fake.files.push_back(path);
        // The replacement is confirmed, so the write really starts.
        fake.answers.push_back(true);
        {
            // Limits the size of files this process may write to 1024 bytes. The block confines
            // the limit to the export calls.
            FileSizeLimit limit(1024);
            // Where the system cannot set such a limit the case is skipped rather than passed.
            if (!limit.active())
                QSKIP("no file size limit on this system");
            if (format < 0) {
                ExportGridToXls(*grid);
            } else {
                fake.filters.push_back(filterOf(ExportFormat(format)));
                ExportGridToFile(*grid, nullptr);
            }
        }
        // The old export still has every byte, so the new data never replaced it.
        QCOMPARE(readFile(path), QByteArray("good old export"));
        // Only the old file is in the folder: no partial or temporary file is left.
        QCOMPARE(entries(dir.path()), QStringList{name});
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Error);
        // The cause is the file size error, shown in the same "无法保存文件" form as the other write
        // errors.
        QCOMPARE(fake.shown[0].text, QStringLiteral("无法保存文件“%1”：文件超出系统允许的大小").arg(path));
        QVERIFY(fake.opened.isEmpty());
    }

    // The text formats byte for byte: title row of the visible columns, rows
    // as shown, footer row.
    void textFormatBytes()
    {
        QTemporaryDir dir;
        auto grid = smallGrid();
        // GridTable::of takes the grid as shown: the visible columns, the formatted texts and the
        // footer.
        const GridTable t = GridTable::of(*grid);
        writeGridTable(t, ExportFormat::Text, dir.filePath(QStringLiteral("a.txt")));
        // Tab, CR and LF inside a text cell each become a space, so "t\tc\r\nl" is written as "t c
        // l". The NULL amount is empty, and lines end with CR LF after a BOM.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("a.txt"))),
                 "\xEF\xBB\xBF" + QStringLiteral("名称\t金额\r\na,\"b\"\t1.50\r\nt c  l\t\r\n<&>'\t2.00\r\n合计：\t3.50\r\n").toUtf8());
        writeGridTable(t, ExportFormat::Csv, dir.filePath(QStringLiteral("a.csv")));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("a.csv"))),
                 "\xEF\xBB\xBF" + QStringLiteral("名称,金额\r\n\"a,\"\"b\"\"\",1.50\r\n\"t\tc\r\nl\",\r\n<&>',2.00\r\n合计：,3.50\r\n").toUtf8());
        writeGridTable(t, ExportFormat::Html, dir.filePath(QStringLiteral("a.htm")));
        const QString html = QString::fromUtf8(readFile(dir.filePath(QStringLiteral("a.htm"))));
        QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QVERIFY(html.contains(QStringLiteral("<tr><th>名称</th><th>金额</th></tr>")));
        // HTML escapes <, &, > and the apostrophe as entities.
        QVERIFY(html.contains(QStringLiteral("<td>&lt;&amp;&gt;&#39;</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>a,&quot;b&quot;</td>")));
        // The footer goes in a tfoot, and the numeric column is right-aligned.
        QVERIFY(html.contains(QStringLiteral("<tfoot>\n<tr><td>合计：</td><td align=\"right\">3.50</td></tr>")));
        QVERIFY(!html.contains(QStringLiteral("备注")));
    }

    // A sum of 16 digits goes into every format as the grid shows it, every
    // digit: .xls holds the double nearest to it, which reads back as it;
    // a sum past what a double tells apart goes in as the text.
    void sixteenDigitSumsExported()
    {
        QTemporaryDir dir;
        ListGridSpec spec;
        spec.name = QStringLiteral("dbgrid3");
        spec.columns = {GridColumn(QStringLiteral("djh"), QStringLiteral("订单号")).footerLabel(QStringLiteral("合计：")),
                        GridColumn(QStringLiteral("yskje"), QStringLiteral("已收款金额")).sum()};
        GridRows r;
        r.fields = {QStringLiteral("djh"), QStringLiteral("yskje")};
        r.types = {QMetaType(QMetaType::QString), QMetaType(QMetaType::Double)};
        // 99999999999.9999 + 200.5 = 100000000200.4999, a footer of 16 significant digits that
        // must not be rounded on export.
        r.rows = {{QStringLiteral("D1"), 99999999999.9999}, {QStringLiteral("D2"), 200.5}};
        ListGrid grid(spec);
        grid.load(r);
        QCOMPARE(grid.model().footerText(1), QStringLiteral("100000000200.4999"));
        const GridTable t = GridTable::of(grid);
        QCOMPARE(t.footer.value(1), QStringLiteral("100000000200.4999"));
        // Row cells keep the grid's text, every digit included.
        QCOMPARE(t.rows.at(0).value(1), QStringLiteral("99999999999.9999"));
        writeGridTable(t, ExportFormat::Csv, dir.filePath(QStringLiteral("a.csv")));
        QVERIFY(readFile(dir.filePath(QStringLiteral("a.csv"))).endsWith(QStringLiteral("合计：,100000000200.4999\r\n").toUtf8()));
        writeGridTable(t, ExportFormat::Text, dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(readFile(dir.filePath(QStringLiteral("a.txt"))).endsWith(QStringLiteral("合计：\t100000000200.4999\r\n").toUtf8()));
        writeGridTable(t, ExportFormat::Html, dir.filePath(QStringLiteral("a.htm")));
        QVERIFY(QString::fromUtf8(readFile(dir.filePath(QStringLiteral("a.htm"))))
                    .contains(QStringLiteral("<td align=\"right\">100000000200.4999</td>")));
        writeGridTable(t, ExportFormat::Rtf, dir.filePath(QStringLiteral("a.rtf")));
        QVERIFY(readFile(dir.filePath(QStringLiteral("a.rtf"))).contains("\\qr 100000000200.4999\\cell"));
        writeGridTable(t, ExportFormat::Xls, dir.filePath(QStringLiteral("a.xls")));
        const Sheet sheet(readFile(dir.filePath(QStringLiteral("a.xls"))));
        // Rows are title 0, data 1 and 2, and footer 3, so {3, 1} is the footer sum. It is stored
        // as a NUMBER whose double compares equal to the shown value.
        QCOMPARE(sheet.cells.at({3, 1}).record, 3);
        QCOMPARE(sheet.cells.at({3, 1}).number, 100000000200.4999);

        // 929999999999999.07: no double tells its hundredths apart.
        GridTable big = t;
        big.footer = {QStringLiteral("合计："), QStringLiteral("929999999999999.07")};
        // Seventeen digits, which is more than a double keeps exactly.
        big.rows.at(0)[1] = QStringLiteral("12345678901234567");
        writeGridTable(big, ExportFormat::Xls, dir.filePath(QStringLiteral("b.xls")));
        const Sheet bigSheet(readFile(dir.filePath(QStringLiteral("b.xls"))));
        // Values a double cannot keep are written as LABEL text rather than rounded numbers.
        QCOMPARE(bigSheet.text(3, 1), QStringLiteral("929999999999999.07"));
        QCOMPARE(bigSheet.text(1, 1), QStringLiteral("12345678901234567"));
        // 200.5 in row 2 is still a NUMBER.
        QCOMPARE(bigSheet.cells.at({2, 1}).record, 3);
    }

    // A text a spreadsheet would run as a formula opens as text in every text
    // format; numbers, negative ones too, stay numbers; .xls labels are text already.
    void formulaTextOpensAsText()
    {
        QTemporaryDir dir;
        GridTable t;
        t.titles = {QStringLiteral("名称"), QStringLiteral("金额")};
        t.widths = {100, 60};
        // Only the second column is numeric, so its number-like texts must stay unprefixed.
        t.numeric = {false, true};
        // Texts starting with =, +, - or @ get a leading apostrophe. "a=b" does not start with one
        // and stays unchanged. In the numeric column, the texts that read as numbers (-12.50,
        // -1,234.00, 1e5, +5, -3e-2) stay as they are, while "=1+1" is prefixed.
        t.rows = {{QStringLiteral("=cmd|' /C calc'!A0"), QStringLiteral("-12.50")},
                  {QStringLiteral("+1+1"), QStringLiteral("-1,234.00")},
                  {QStringLiteral("-2+3"), QStringLiteral("1e5")},
                  {QStringLiteral("@SUM(A1)"), QStringLiteral("+5")},
                  {QStringLiteral("-"), QStringLiteral("-3e-2")},
                  {QStringLiteral("a=b"), QStringLiteral("=1+1")}};
        t.footer = {QStringLiteral("合计"), QStringLiteral("-1,228.00")};

        writeGridTable(t, ExportFormat::Csv, dir.filePath(QStringLiteral("a.csv")));
        // "-1,234.00" is also quoted because of its comma; the apostrophe is added before CSV
        // quoting is considered.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("a.csv"))),
                 "\xEF\xBB\xBF" + QStringLiteral("名称,金额\r\n'=cmd|' /C calc'!A0,-12.50\r\n'+1+1,\"-1,234.00\"\r\n'-2+3,1e5\r\n"
                                "'@SUM(A1),+5\r\n'-,-3e-2\r\na=b,'=1+1\r\n合计,\"-1,228.00\"\r\n").toUtf8());
        writeGridTable(t, ExportFormat::Text, dir.filePath(QStringLiteral("a.txt")));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("a.txt"))),
                 "\xEF\xBB\xBF" + QStringLiteral("名称\t金额\r\n'=cmd|' /C calc'!A0\t-12.50\r\n'+1+1\t-1,234.00\r\n'-2+3\t1e5\r\n"
                                "'@SUM(A1)\t+5\r\n'-\t-3e-2\r\na=b\t'=1+1\r\n合计\t-1,228.00\r\n").toUtf8());
        writeGridTable(t, ExportFormat::Html, dir.filePath(QStringLiteral("a.htm")));
        const QString html = QString::fromUtf8(readFile(dir.filePath(QStringLiteral("a.htm"))));
        // In HTML the added apostrophe is escaped like any other, as &#39;.
        QVERIFY(html.contains(QStringLiteral("<tr><td>&#39;=cmd|&#39; /C calc&#39;!A0</td><td align=\"right\">-12.50</td></tr>")));
        QVERIFY(html.contains(QStringLiteral("<tr><td>&#39;@SUM(A1)</td><td align=\"right\">+5</td></tr>")));
        writeGridTable(t, ExportFormat::Rtf, dir.filePath(QStringLiteral("a.rtf")));
        const QByteArray rtf = readFile(dir.filePath(QStringLiteral("a.rtf")));
        // In RTF, text cells are left-aligned (\ql) and numeric cells right-aligned (\qr).
        QVERIFY(rtf.contains("\\ql '+1+1\\cell\n\\pard\\intbl\\qr -1,234.00\\cell"));
        QVERIFY(rtf.contains("\\ql '-2+3\\cell"));

        writeGridTable(t, ExportFormat::Xls, dir.filePath(QStringLiteral("a.xls")));
        const Sheet sheet(readFile(dir.filePath(QStringLiteral("a.xls"))));
        QCOMPARE(sheet.cells.at({1, 0}).record, 4);
        // A LABEL cannot run as a formula, so .xls keeps the text without the apostrophe.
        QCOMPARE(sheet.cells.at({1, 0}).text, QByteArray("=cmd|' /C calc'!A0"));
        QCOMPARE(sheet.cells.at({1, 1}).record, 3);
        // A number-like text in a numeric column is stored as a NUMBER.
        QCOMPARE(sheet.cells.at({1, 1}).number, -12.5);
    }

    // Each format byte for byte as it was when the files were built whole in
    // memory (these digests are of that output): the fixture grid sorted, and a
    // table whose cells end and start halfway through a character.
    void formatsKeepTheirBytes_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<int>("format"); // -1: the plain .xls export
        // The expected SHA-256 of the written file, as lowercase hex, the form that toHex returns
        // below.
        QTest::addColumn<QByteArray>("sha256");
        const struct {
            const char* name;
            int format;
            const char* gridDigest;
            const char* tableDigest;
        } kinds[] = {
            {"plain xls", -1, "2dc0151a957cacd0fbcb31f8515c46857e0960d6668e46606bd3705db816597e", nullptr},
            {"xls", int(ExportFormat::Xls),
             "32ebf5f37c4b94743786eba0e1da5a2fbedcc95999663473b6418a261ee642f7",
             "dc49ccaa43aec10127930e694a98d617a7b4cdff8268f983850c9a0d47e4f1c7"},
            {"txt", int(ExportFormat::Text),
             "0b95bf2cbf953822de7bf7b333c9acb488f6cc71207b089335415e971e548127",
             "33537c9aed9985afb0c124efc4fd33b860290358985ab308a08704ada1b9d119"},
            {"csv", int(ExportFormat::Csv),
             "3735ee21b9e0e7dd5149597fab52757c0232b27769d1810345e449c9dc893352",
             "ef0d9aadf5af67e09cfb50e745df67458c7952b821541cc525ecf9722ab1b38e"},
            {"htm", int(ExportFormat::Html),
             "ce009bbf32b2a7a5e83cf78566561c8033f504cc7a53048d96602d56aa2b1e01",
             "76adc4e5b33a383a526a12c4315ac1053cc7ef07f65103ae4fe24c8d4c275771"},
            {"rtf", int(ExportFormat::Rtf),
             "1bb9cba3897b533e91033dcc393dc796acd5345f0a3b82a2f9efb5154b16ca53",
             "8c8608d3bbbb042940be584d4086e7a079f098b0d62e56f508b0b8a6711934e0"},
        };
        for (const auto& k : kinds) {
            // Every format gets a grid case. The plain .xls export takes a grid only, so it has no
            // table digest.
            QTest::addRow("grid %s", k.name) << true << k.format << QByteArray(k.gridDigest);
            if (k.tableDigest)
                QTest::addRow("table %s", k.name) << false << k.format << QByteArray(k.tableDigest);
        }
    }
    void formatsKeepTheirBytes()
    {
        QFETCH(bool, grid);
        QFETCH(int, format);
        QFETCH(QByteArray, sha256);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a"));
        auto g = exportfixture::grid(40);
        // Clicks the title of column 3, so the grid sorts as the comment above says.
        g->titleClicked(3, false);
        GridTable t;
        t.titles = {QStringLiteral("名称"), QStringLiteral("数")};
        t.widths = {100, 40};
        t.numeric = {false, true};
        // High and low surrogate halves used alone or split across cells, plus a 255-character
        // text, to check how each writer treats broken UTF-16 and long texts.
        const QChar high(0xD83C), low(0xDF6C);
        t.rows = {{QStringLiteral("喜") + high, QStringLiteral("1.5")},
                  {QString(low) + QStringLiteral("糖"), QStringLiteral("x")},
                  {QString(high), QString(low)},
                  {QString(254, QLatin1Char('a')) + QStringLiteral("喜"), QString()}};
        t.footer = {QStringLiteral("合计"), QStringLiteral("1.5")};
        int unfaithful = 0;
        // writeGridXls writes straight from the grid; the other cases go through GridTable.
        if (format < 0)
            unfaithful = writeGridXls(*g, path);
        else if (grid)
            unfaithful = writeGridTable(GridTable::of(*g), ExportFormat(format), path);
        else
            unfaithful = writeGridTable(t, ExportFormat(format), path);
        QCOMPARE(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex(), sha256);
        // Only .xls loses anything: the grid's emoji and long texts (three
        // rows each), and every text cell of the table.
        const bool xls = format < 0 || format == int(ExportFormat::Xls);
        // The count returned is the number of cells not kept as shown. Only the .xls writers lose
        // any; the text formats report 0.
        QCOMPARE(unfaithful, xls ? (grid ? 6 : 5) : 0);
    }

    void rtfEscapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("rtf");
        // Plain ASCII passes through unchanged.
        QTest::newRow("ascii") << "ab 1" << QByteArray("ab 1");
        // Backslash and braces are each escaped with a backslash.
        QTest::newRow("specials") << "\\{}" << QByteArray("\\\\\\{\\}");
        QTest::newRow("chinese") << "名称" << QByteArray("\\u21517?\\u31216?");
        // N is a signed 16-bit value, so 0xFF01 = 65281 is written as 65281 − 65536 = -255.
        QTest::newRow("above 32767") << QString(QChar(0xFF01)) << QByteArray("\\u-255?");
        // Characters outside the BMP are written as two UTF-16 halves: 0xD83C → -10180 and 0xDF6C
        // → -8340.
        QTest::newRow("surrogates") << "\U0001F36C" << QByteArray("\\u-10180?\\u-8340?");
        // A tab becomes \tab, and CR LF and a lone LF each become one \line.
        QTest::newRow("tab and lines") << "a\tb\r\nc\nd" << QByteArray("a\\tab b\\line c\\line d");
    }
    void rtfEscapes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, rtf);
        QCOMPARE(ExportText::rtf(text), rtf);
    }

    void rtfIsSevenBit()
    {
        QTemporaryDir dir;
        auto grid = exportfixture::grid(30);
        const QString path = dir.filePath(QStringLiteral("a.rtf"));
        writeGridTable(GridTable::of(*grid), ExportFormat::Rtf, path);
        const QByteArray b = readFile(path);
        QVERIFY(b.startsWith("{\\rtf1"));
        // Every byte is below 0x80, since the escapes above carry all non-ASCII text.
        QVERIFY(std::all_of(b.begin(), b.end(), [](char c) { return uchar(c) < 0x80; }));
        // One \row for the titles, one for each of the 30 data rows and one for the footer: 32.
        QCOMPARE(b.count("\\row"), 1 + 30 + 1);
    }

    // BIFF2 row numbers end at 65535: a larger grid is refused before any file exists.
    void xlsRowLimit()
    {
        QTemporaryDir dir;
        GridTable t;
        t.titles << QStringLiteral("a");
        t.numeric << false;
        t.widths << 10;
        // 65535 data rows plus the title row use row numbers 0..65535, the full 16-bit range.
        t.rows.assign(65535, QStringList{QStringLiteral("x")});
        const QString ok = dir.filePath(QStringLiteral("ok.xls"));
        writeGridTable(t, ExportFormat::Xls, ok);
        // 65536 cells: one title and one cell per data row.
        QCOMPARE(Sheet(readFile(ok)).cells.size(), size_t(65536));
        t.rows.push_back(QStringList{QStringLiteral("x")});
        const QString big = dir.filePath(QStringLiteral("big.xls"));
        // One more row would need row 65536, so the writer throws ExportError before opening the
        // file.
        QVERIFY_THROWS_EXCEPTION(ExportError, writeGridTable(t, ExportFormat::Xls, big));
        QVERIFY(!QFileInfo::exists(big));
    }

    // The real OK/Cancel box of the seam.
    void okCancelBox()
    {
        // The real message box from QtUiServices, not FakeUi.
        QtUiServices real;
        for (const bool pressOk : {true, false}) {
            QStringList buttons;
            // A zero-delay timer fires once askOkCancel's modal box is running its event loop. It
            // checks the caption, collects the button texts and clicks the chosen one.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                QCOMPARE(box->windowTitle(), QStringLiteral("提示"));
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == (pressOk ? QStringLiteral("确定") : QStringLiteral("取消")))
                        b->click();
            });
            // The result matches the button pressed: 确定 gives true and 取消 gives false.
            QCOMPARE(real.askOkCancel(QStringLiteral("文件名已存在，是否覆盖   "), QStringLiteral("提示")), pressOk);
            // Sorted so that the check does not depend on the order of the buttons.
            buttons.sort();
            QCOMPARE(buttons, QStringList({QStringLiteral("取消"), QStringLiteral("确定")}));
        }
    }
};

// QTEST_MAIN creates the application object and runs every test slot. Including the .moc is needed
// because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
