/*
 * Checks that Workbook reads the first sheet of an .xls file by value, and that each bad file
 * becomes a WorkbookError with a readable reason. initTestCase prepares the fixtures once, in a
 * temporary directory that all the slots share. It writes workbooks with xlwt through a Python
 * script, damaged copies of one of them, and compound documents built byte by byte with the record
 * helpers below. Later slots read those files or write their own into the same directory.
 * numberAsTyped is tested on its own, and a seeded loop feeds 2000 damaged copies of good.xls to
 * the reader.
 */
#include "pyfixture.h"
#include "testfiles.h"
#include "platform/base/workbook.h"
#include "platform/base/xlswriter.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <random>

namespace {

// Writes the fixture workbooks with xlwt, an .xls writer none of us wrote.
const char* const fixtureScript = R"PY(
import datetime, os, sys
import xlwt
out = sys.argv[1]

wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('数据')
money = xlwt.easyxf(num_format_str='#,##0.00')
for c, h in enumerate(['名称', '数量', '单价', '金额', '备注', '日期']):
    ws.write(0, c, h)
ws.write(1, 0, '婚礼主持')
ws.write(1, 1, 2)
ws.write(1, 2, 150.5)
ws.write(1, 3, 1200, money)
ws.write(1, 5, datetime.date(2024, 5, 7), xlwt.easyxf(num_format_str='yyyy-mm-dd'))
# row 2 left wholly blank
ws.write(3, 0, ' Flowers ')
ws.write(3, 1, -3)
ws.write(3, 2, 0.1)
ws.write(3, 3, 1234567.891, money)
ws.write(3, 4, '备注')
ws.write(3, 5, datetime.datetime(2024, 5, 7, 13, 45, 10), xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss'))
ws.write(4, 0, '灯光')
ws.write(4, 1, 100000)
ws.write(4, 3, 1234.5, money)
ws.write(4, 5, datetime.time(8, 30, 0), xlwt.easyxf(num_format_str='hh:mm:ss'))
# formatted but empty cells below and beside the data
ws.write(8, 0, '', money)
ws.write(2, 9, '', money)
other = wb.add_sheet('第二页')
for r in range(20):
    other.write(r, 0, 'x')
wb.save(os.path.join(out, 'good.xls'))

wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Sheet1')
for c, h in enumerate(['名称', '单价', '备注']):
    ws.write(0, c, h)
wb.save(os.path.join(out, 'header.xls'))

wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Sheet1')
for r in range(20000):
    ws.write(r, 0, '项目%d' % r)
    ws.write(r, 1, r)
    ws.write(r, 2, r + 0.25)
wb.save(os.path.join(out, 'large.xls'))

# One long shared string in every row: small on disk, gigabytes as cells.
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Sheet1')
long = '长' * 30000
for r in range(65536):
    ws.write(r, 0, long)
wb.save(os.path.join(out, 'sharedtext.xls'))

# A value in the last column of every row: 16 million cells to hold.
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Sheet1')
for r in range(65536):
    ws.write(r, 255, r)
wb.save(os.path.join(out, 'wide.xls'))
)PY";

// Little-endian encoders for the 16-bit, 32-bit and double fields of records and compound
// documents; le16(0x0809) gives the bytes 09 08.
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray f64(double v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
// A record is its id, then its data length as 16 bits, then the data, so record(0x000A, {}) is
// four bytes with a length of 0.
QByteArray record(quint16 id, const QByteArray& data)
{
    return le16(id) + le16(quint16(data.size())) + data;
}
QByteArray cellHeader(quint16 row, quint16 col) // BIFF3 and later: row, column, XF 15
{
    return le16(row) + le16(col) + le16(15);
}
// A FORMULA result that is no number: 0 text (a STRING follows), 1 boolean, 2 error, 3 empty text.
QByteArray specialResult(quint8 kind, quint8 value = 0)
{
    // Eight bytes, the width of the double that a numeric result takes, so a formula record has
    // the same layout whichever result it holds. For example, specialResult(1, 1) puts 1 in the
    // third byte.
    return QByteArray(1, char(kind)) + '\0' + QByteArray(1, char(value)) + QByteArray(3, '\0') + le16(0xFFFF);
}

// A version 3 compound document holding `stream` as its "Workbook"; a stream
// under 4096 bytes goes to the mini stream, as writers put small streams.
// loop: the stream's first sector points to itself.
QByteArray compoundFile(const QByteArray& stream, bool loop = false)
{
    // end closes a chain, and free marks an unused slot or link in both allocation tables and in
    // the directory entries.
    const quint32 end = 0xFFFFFFFE, free = 0xFFFFFFFF;
    // Streams under 4096 bytes are cut into 64-byte mini sectors, longer ones into 512-byte
    // sectors. A 100-byte stream takes 2 mini sectors: it is padded to 128 bytes, then to one
    // 512-byte sector.
    const bool mini = stream.size() < 4096;
    const qsizetype unit = mini ? 64 : 512;
    const quint32 units = quint32((stream.size() + unit - 1) / unit);
    QByteArray data = stream + QByteArray(units * unit - stream.size(), '\0');
    // dataSectors counts the 512-byte sectors that the padded data fills, starting at sector 3.
    const quint32 dataSectors = quint32((data.size() + 511) / 512);
    data += QByteArray(dataSectors * 512 - data.size(), '\0');

    // Sectors: 0 FAT, 1 directory, 2 mini FAT, 3.. the data.
    QByteArray fat = le32(0xFFFFFFFD) + le32(end) + le32(end);
    // Each data sector links to the next, and the last one ends the chain. With loop and regular
    // sectors, sector 3 links to itself, so the chain never reaches end.
    for (quint32 i = 0; i < dataSectors; ++i)
        fat += le32(loop && !mini && i == 0 ? 3 : i + 1 < dataSectors ? 3 + i + 1 : end);
    fat += QByteArray(512 - fat.size(), '\xFF');
    QByteArray miniFat;
    // The mini FAT links the mini sectors in the same way, and with loop mini sector 0 links to
    // itself. For a regular stream the whole mini FAT is free.
    for (quint32 i = 0; mini && i < units; ++i)
        miniFat += le32(loop && i == 0 ? 0 : i + 1 < units ? i + 1 : end);
    miniFat += QByteArray(512 - miniFat.size(), '\xFF');

    // Builds one 128-byte directory entry: the name in UTF-16LE, its byte length including the
    // terminator (18 for Workbook), the type, a start and a size. The root (type 5) gets entry 1
    // as its child, and every other link is free.
    auto entry = [&](const QString& name, quint8 type, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        for (int i = 0; i < name.size(); ++i)
            qToLittleEndian<quint16>(name.at(i).unicode(), e.data() + 2 * i);
        qToLittleEndian<quint16>(quint16(2 * (name.size() + 1)), e.data() + 0x40);
        e[0x42] = char(type);
        qToLittleEndian<quint32>(free, e.data() + 0x44);
        qToLittleEndian<quint32>(free, e.data() + 0x48);
        qToLittleEndian<quint32>(type == 5 ? 1 : free, e.data() + 0x4C);
        qToLittleEndian<quint32>(start, e.data() + 0x74);
        qToLittleEndian<quint32>(size, e.data() + 0x78);
        return e;
    };
    // For a mini stream, the root entry owns the mini-stream container, from sector 3 across the
    // data sectors, and Workbook starts at mini sector 0. Otherwise the root holds nothing and
    // Workbook starts at sector 3.
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, mini ? 3 : end, mini ? dataSectors * 512 : 0)
        + entry(QStringLiteral("Workbook"), 2, mini ? 0 : 3, quint32(stream.size()));
    dir += QByteArray(512 - dir.size(), '\0');

    // The header places the FAT at sector 0, the directory at sector 1 and the mini FAT at sector
    // 2, with 4096 as the mini-stream cutoff, matching the mini test above.
    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0')
        + le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9) + le16(6) + QByteArray(10, '\0')
        + le32(1) + le32(1) + le32(0) + le32(4096) + le32(2) + le32(1) + le32(end) + le32(0) + le32(0);
    // Pads the header to a full 512 bytes with free values.
    while (header.size() < 512)
        header += le32(free);
    // The header is not a numbered sector; the FAT right after it is sector 0.
    return header + fat + dir + miniFat + data;
}

// A worksheet as BIFF8 writers lay it out: the workbook globals, then the sheet.
QByteArray biff8Workbook(const QByteArray& cells)
{
    // Both BOF records share one layout. Only their second 16-bit field differs: 0x0005 for the
    // globals, 0x0010 for the worksheet.
    const QByteArray globalsBof = record(0x0809, le16(0x0600) + le16(0x0005) + QByteArray(12, '\0'));
    const QByteArray name("Sheet1");
    QByteArray globals = record(0x0042, le16(1200));
    QByteArray sheetEntry = le32(0) + QByteArray(2, '\0') + QByteArray(1, char(name.size())) + '\0' + name;
    // The sheet entry's first four bytes hold the offset of the sheet's BOF: globals BOF 20 +
    // first globals record 6 + entry record header 4 + entry 14 + end record 4 = 48. This must be
    // computed before the entry record is appended.
    const qsizetype sheetAt = globalsBof.size() + globals.size() + 4 + sheetEntry.size() + 4;
    qToLittleEndian<quint32>(quint32(sheetAt), sheetEntry.data());
    globals += record(0x0085, sheetEntry);
    // The globals BOF, the globals and their end record, then the sheet BOF, the cells and the
    // sheet's end record.
    return globalsBof + globals + record(0x000A, {})
        + record(0x0809, le16(0x0600) + le16(0x0010) + QByteArray(12, '\0')) + cells + record(0x000A, {});
}

} // namespace

// All slots share one temporary directory. initTestCase fills it, and later slots depend on the
// files it wrote there.
class TestWorkbook : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // runPython returns an empty string on success, or else the text that QVERIFY2 prints.
        const QString failure = runPython(QString::fromUtf8(fixtureScript), {m_dir.path()});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const QByteArray good = readFile(path("good.xls"));
        QVERIFY(!good.isEmpty());
        // Plain text saved under an .xls name.
        writeFile(path("text.xls"), "名称,单价\n鲜花,100\n");
        writeFile(path("empty.xls"), {});
        // The first half of a real workbook, cut off mid-stream.
        writeFile(path("truncated.xls"), good.left(good.size() / 2));
        // The compound-file header claims 65534 more allocation sectors,
        // chained from sector 0: freexl would allocate until memory runs out.
        QByteArray counts = good;
        qToLittleEndian<quint32>(0, counts.data() + 0x44);
        qToLittleEndian<quint32>(0xFFFE, counts.data() + 0x48);
        writeFile(path("counts.xls"), counts);
        // A directory that is named like a workbook.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.xls")));

        // FILEPASS in place of the globals' INTERFACEHDR: the records that
        // follow would be encrypted.
        QByteArray locked = good;
        // The pattern must be present in xlwt's output. The replacement has the same length, so no
        // offset or size elsewhere in the file shifts.
        const qsizetype at = locked.indexOf(QByteArray("\xE1\x00\x02\x00\xB0\x04", 6));
        QVERIFY(at > 0);
        locked.replace(at, 6, QByteArray("\x2F\x00\x02\x00\x00\x00", 6));
        writeFile(path("password.xls"), locked);
        // The same record id as the replacement above, placed right after a BIFF2 BOF.
        writeFile(path("biff2password.xls"),
                  record(0x0009, le16(2) + le16(0x10)) + record(0x002F, le16(0) + le16(0)) + record(0x000A, {}));

        // A 100-byte record that the reader must skip, then one numeric cell holding 42.5. The
        // whole stream is about 194 bytes, so it goes to the mini stream.
        const QByteArray sheet = biff8Workbook(record(0x0000, QByteArray(100, 'x')) // a record we do not read
                                               + record(0x0203, cellHeader(0, 0) + f64(42.5)));
        writeFile(path("mini.xls"), compoundFile(sheet));
        writeFile(path("miniloop.xls"), compoundFile(sheet, true));
        // The same sheet with a 5000-byte filler record, which pushes the stream past 4096 bytes
        // and into regular sectors.
        const QByteArray big = biff8Workbook(record(0x0000, QByteArray(5000, 'x'))
                                             + record(0x0203, cellHeader(0, 0) + f64(42.5)));
        writeFile(path("big.xls"), compoundFile(big));
        writeFile(path("bigloop.xls"), compoundFile(big, true));
    }

    void readsFirstSheetByValue()
    {
        const Workbook wb(path("good.xls"));
        // Header, two data rows, the blank row between them and the last row;
        // the formatted empty row 8 and column 9 do not count.
        QCOMPARE(wb.rowCount(), 5);
        QCOMPARE(wb.columnCount(), 6);

        QCOMPARE(wb.cell(0, 0).toString(), QStringLiteral("名称"));
        QCOMPARE(wb.cell(0, 5).toString(), QStringLiteral("日期"));

        QCOMPARE(wb.cell(1, 0).type(), WorkbookCell::Text);
        QCOMPARE(wb.cell(1, 0).toString(), QStringLiteral("婚礼主持"));
        // A whole number reads as Integer, while 150.5 in the next column reads as Double.
        QCOMPARE(wb.cell(1, 1).type(), WorkbookCell::Integer);
        QCOMPARE(wb.cell(1, 1).toDouble(), 2.0);
        QCOMPARE(wb.cell(1, 2).type(), WorkbookCell::Double);
        QCOMPARE(wb.cell(1, 2).toString(), QStringLiteral("150.5"));
        // Shown as "1,200.00"; read as the number.
        QVERIFY(wb.cell(1, 3).isNumber());
        QCOMPARE(wb.cell(1, 3).toDouble(), 1200.0);
        QCOMPARE(wb.cell(1, 3).toString(), QStringLiteral("1200"));
        // Column 4 of row 1 was never written.
        QVERIFY(wb.cell(1, 4).isEmpty());
        QCOMPARE(wb.cell(1, 4).toString(), QString());
        // Cells written with date, date-time and time formats read as Date, DateTime and Time.
        QCOMPARE(wb.cell(1, 5).type(), WorkbookCell::Date);
        QCOMPARE(wb.cell(1, 5).toDate(), QDate(2024, 5, 7));
        QCOMPARE(wb.cell(1, 5).toString(), QStringLiteral("2024-05-07"));

        for (int c = 0; c < 6; ++c)
            QVERIFY(wb.cell(2, c).isEmpty());

        QCOMPARE(wb.cell(3, 0).toString(), QStringLiteral(" Flowers ")); // trimming is the importer's
        QCOMPARE(wb.cell(3, 1).toDouble(), -3.0);
        QCOMPARE(wb.cell(3, 1).toString(), QStringLiteral("-3"));
        QCOMPARE(wb.cell(3, 2).toString(), QStringLiteral("0.1"));
        QCOMPARE(wb.cell(3, 3).toDouble(), 1234567.891);
        // Numbers print without grouping or padding, with as many decimals as the value needs.
        QCOMPARE(wb.cell(3, 3).toString(), QStringLiteral("1234567.891"));
        QCOMPARE(wb.cell(3, 4).toString(), QStringLiteral("备注"));
        QCOMPARE(wb.cell(3, 5).type(), WorkbookCell::DateTime);
        QCOMPARE(wb.cell(3, 5).toDateTime(), QDateTime(QDate(2024, 5, 7), QTime(13, 45, 10)));
        QCOMPARE(wb.cell(3, 5).toString(), QStringLiteral("2024-05-07 13:45:10"));

        QCOMPARE(wb.cell(4, 0).toString(), QStringLiteral("灯光"));
        QCOMPARE(wb.cell(4, 1).toString(), QStringLiteral("100000"));
        QCOMPARE(wb.cell(4, 3).toDouble(), 1234.5);
        QCOMPARE(wb.cell(4, 3).toString(), QStringLiteral("1234.5"));
        QCOMPARE(wb.cell(4, 5).type(), WorkbookCell::Time);
        QCOMPARE(wb.cell(4, 5).toTime(), QTime(8, 30));
        QVERIFY(!wb.cell(4, 5).toDateTime().isValid());
        QCOMPARE(wb.cell(4, 5).toDouble(), 0.0);

        // Outside the used range, and the second sheet's longer column, read as empty.
        QVERIFY(wb.cell(5, 0).isEmpty());
        QVERIFY(wb.cell(19, 0).isEmpty());
        QVERIFY(wb.cell(1, 6).isEmpty());
        // Negative indices read as empty, not as an error.
        QVERIFY(wb.cell(-1, 0).isEmpty());
        QVERIFY(wb.cell(0, -1).isEmpty());
    }

    void headerOnlySheet()
    {
        const Workbook wb(path("header.xls"));
        // Only the header row is present, so row 1 already lies outside the used range.
        QCOMPARE(wb.rowCount(), 1);
        QCOMPARE(wb.columnCount(), 3);
        QCOMPARE(wb.cell(0, 2).toString(), QStringLiteral("备注"));
        QVERIFY(wb.cell(1, 0).isEmpty());
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing.xls" << "文件不存在";
        QTest::newRow("folder") << "folder.xls" << "不是文件";
        QTest::newRow("empty") << "empty.xls" << "文件是空的";
        QTest::newRow("text renamed .xls") << "text.xls" << "不是Excel 97-2003工作簿（.xls）文件";
        QTest::newRow("truncated") << "truncated.xls" << "文件已损坏或不完整";
        QTest::newRow("header counts past the end") << "counts.xls" << "文件已损坏或不完整";
        QTest::newRow("mini stream chain loops") << "miniloop.xls" << "文件已损坏或不完整";
        QTest::newRow("stream chain loops") << "bigloop.xls" << "文件已损坏或不完整";
        QTest::newRow("password") << "password.xls" << "工作簿有密码保护";
        QTest::newRow("BIFF2 password") << "biff2password.xls" << "工作簿有密码保护";
        // These limits apply to the cells held, not to the file's size. sharedtext repeats one
        // 30000-character string in 65536 rows, nearly two billion characters. wide fills 65536
        // rows × 256 columns = 16,777,216 cells.
        QTest::newRow("one long shared text in every row") << "sharedtext.xls" << "工作簿中的文字超过 64 MB，无法导入";
        QTest::newRow("a cell in the last column of every row") << "wide.xls" << "工作表的单元格超过 200 万个，无法导入";
    }
    void unreadableFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        // The constructor must throw; reaching QFAIL means the file was read.
        try {
            Workbook wb(m_dir.filePath(file));
            QFAIL("read without an error");
        } catch (const WorkbookError& e) {
            // reason() is the cause alone, text() adds the fixed prefix, and what() carries the
            // same text as a std::string.
            QCOMPARE(e.reason(), reason);
            QCOMPARE(e.text(), QStringLiteral("无法读取Excel文件：") + reason);
            QCOMPARE(QString::fromStdString(e.what()), e.text());
        }
    }

    void streamInMiniOrRegularSectors()
    {
        // The same sheet, once in the mini stream and once in regular sectors. Both must yield the
        // one numeric cell.
        for (const char* file : {"mini.xls", "big.xls"}) {
            const Workbook wb(path(file));
            QCOMPARE(wb.rowCount(), 1);
            QCOMPARE(wb.cell(0, 0).toString(), QStringLiteral("42.5"));
        }
    }

    // Formula cells give the result stored beside the formula; where the
    // file holds none, or an error value, the cell says it has no value.
    void formulaResultsAndErrors()
    {
        // BIFF2 cell headers have three attribute bytes where later versions have a 16-bit XF
        // index.
        const QByteArray attr("\0\0\0", 3);
        auto cell2 = [&](quint16 row, quint16 col) { return le16(row) + le16(col) + attr; };
        const QByteArray gbk("\xBB\xE9\xB3\xB5"); // 婚车 in GBK
        // Row 0 stays empty, so the sheet spans rows 0 to 5 and rowCount is 6. A text result takes
        // its value from the record after it. At row 2 another cell follows instead, and at row 5
        // the sheet's end, so both cells have no value.
        const QByteArray biff2 = record(0x0009, le16(2) + le16(0x10)) + record(0x0042, le16(936))
            + record(0x0006, cell2(1, 0) + specialResult(0) + QByteArray(2, '\0'))
            + record(0x0007, QByteArray(1, char(gbk.size())) + gbk)
            + record(0x0006, cell2(1, 1) + f64(800) + QByteArray(2, '\0'))
            + record(0x0006, cell2(2, 0) + specialResult(0) + QByteArray(2, '\0')) // its STRING is missing
            + record(0x0003, cell2(2, 1) + f64(1.5))
            + record(0x0005, cell2(3, 0) + QByteArray("\x07\x01", 2)) // #DIV/0!
            + record(0x0005, cell2(3, 1) + QByteArray("\x01\x00", 2)) // TRUE
            + record(0x0006, cell2(4, 0) + specialResult(3) + QByteArray(2, '\0'))
            + record(0x0006, cell2(4, 1) + specialResult(2, 0x2A) + QByteArray(2, '\0'))
            + record(0x0006, cell2(5, 0) + specialResult(0) + QByteArray(2, '\0')) // and the sheet ends
            + record(0x000A, {});
        writeFile(path("formulas2.xls"), biff2);

        // BIFF8: a text result of 5000 characters runs from its STRING record
        // into a CONTINUE, which switches from one-byte to two-byte characters.
        const QString head(3000, QLatin1Char('a')), tail(2000, QChar(0x4E2D));
        QByteArray tailBytes;
        for (QChar c : tail)
            tailBytes += le16(c.unicode());
        // Cell header, then the 8-byte result, then 16-bit, 32-bit and 16-bit fields, all left
        // zero.
        const QByteArray formula = cellHeader(0, 0) + specialResult(0) + le16(0) + le32(0) + le16(0);
        const QByteArray biff8 = biff8Workbook(
            record(0x0006, formula) + record(0x04BC, QByteArray(10, '\0')) // a shared formula between
            + record(0x0207, le16(5000) + QByteArray(1, '\0') + head.toLatin1())
            + record(0x003C, QByteArray(1, '\1') + tailBytes)
            + record(0x0006, cellHeader(0, 1) + f64(-0.25) + le16(0) + le32(0) + le16(0))
            + record(0x0006, cellHeader(0, 2) + specialResult(1, 1) + le16(0) + le32(0) + le16(0)));
        writeFile(path("formulas8.xls"), compoundFile(biff8));

        const Workbook wb2(path("formulas2.xls"));
        QCOMPARE(wb2.rowCount(), 6);
        QCOMPARE(wb2.cell(1, 0).type(), WorkbookCell::Text);
        QCOMPARE(wb2.cell(1, 0).toString(), QStringLiteral("婚车"));
        QCOMPARE(wb2.cell(1, 1).type(), WorkbookCell::Double);
        QCOMPARE(wb2.cell(1, 1).toDouble(), 800.0);
        // hasNoValue differs from isEmpty. The empty text result at (4, 0) is empty, while error
        // results and text results without a STRING have no value.
        QVERIFY(wb2.cell(2, 0).hasNoValue());
        QCOMPARE(wb2.cell(2, 0).toString(), QString());
        QCOMPARE(wb2.cell(2, 1).toDouble(), 1.5);
        QVERIFY(wb2.cell(3, 0).hasNoValue());
        QVERIFY(!wb2.cell(3, 0).isNumber());
        // An error cell is no number, and it converts to 0.
        QCOMPARE(wb2.cell(3, 0).toDouble(), 0.0);
        QCOMPARE(wb2.cell(3, 1).toString(), QStringLiteral("1"));
        QVERIFY(wb2.cell(4, 0).isEmpty());
        QVERIFY(wb2.cell(4, 1).hasNoValue());
        QVERIFY(wb2.cell(5, 0).hasNoValue());

        const Workbook wb8(path("formulas8.xls"));
        // Both parts join into one 5000-character string.
        QCOMPARE(wb8.cell(0, 0).toString(), head + tail);
        QCOMPARE(wb8.cell(0, 1).toDouble(), -0.25);
        QCOMPARE(wb8.cell(0, 2).toDouble(), 1.0);
    }

    // The .xls files the program writes itself (the import templates, the
    // exports): BIFF2 with GBK text.
    void readsOwnBiff2()
    {
        const QString file = path("own.xls");
        XlsHandle h = XlsBeginFile(file);
        XlsWriteLabel(*h, 0, 0, QStringLiteral("项目名称"));
        XlsWriteInteger(*h, 1, 1, 800);
        // 13800000000 does not fit in 32 bits, yet it must come back whole.
        XlsWriteInteger(*h, 2, 1, 13800000000);
        XlsWriteNumber(*h, 3, 1, 880.5);
        XlsWriteNumber(*h, 4, 1, 45419);
        XlsEndFile(*h);
        // The last cell in the format written twelfth ("m/d/yy"): its record's
        // second attribute byte, which the writer itself leaves 0.
        QByteArray bytes = readFile(file);
        // The exact record the writer emits for row 4, column 1: three zero attribute bytes and
        // the double 45419. If the writer lays it out differently, the test stops here.
        const QByteArray dateCell = record(0x0003, le16(4) + le16(1) + QByteArray(3, '\0') + f64(45419));
        const qsizetype at = bytes.indexOf(dateCell);
        QVERIFY(at > 0);
        // Offset 4 + 4 + 1 skips the record header (4), the row and column (4) and the first
        // attribute byte.
        bytes[at + 4 + 4 + 1] = char(12);
        writeFile(file, bytes);

        const Workbook wb(file);
        QCOMPARE(wb.rowCount(), 5);
        QCOMPARE(wb.cell(0, 0).toString(), QStringLiteral("项目名称"));
        QCOMPARE(wb.cell(1, 1).type(), WorkbookCell::Integer);
        QCOMPARE(wb.cell(1, 1).toDouble(), 800.0);
        QCOMPARE(wb.cell(2, 1).toString(), QStringLiteral("13800000000"));
        QCOMPARE(wb.cell(3, 1).toDouble(), 880.5);
        // With that format, the number 45419 reads as the date 2024-05-07.
        QCOMPARE(wb.cell(4, 1).toDate(), QDate(2024, 5, 7));
    }

    void numbersAsTyped_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Whole numbers print in full, without decimals, up to 1e20; from 1e21 on they use an
        // exponent.
        QTest::newRow("phone number") << 13800000000.0 << "13800000000";
        QTest::newRow("negative whole") << -13800000000.0 << "-13800000000";
        QTest::newRow("zero") << 0.0 << "0";
        // Negative zero prints without its sign.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("decimal") << 150.5 << "150.5";
        QTest::newRow("fraction") << 1234567.891 << "1234567.891";
        // 0.1 + 0.2 is 0.30000000000000004 as a double; keeping 15 significant digits gives 0.3.
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
        // Digits beyond the fifteenth become zeros, so 123456789012345678 rounds to
        // 123456789012346000.
        QTest::newRow("15 significant digits") << 123456789012345678.0 << "123456789012346000";
        QTest::newRow("large whole") << 1e20 << "100000000000000000000";
        // 0.000001 stays plain, while 1.5e-12 uses an exponent.
        QTest::newRow("small") << 0.000001 << "0.000001";
        QTest::newRow("beyond typing") << 1e21 << "1e+21";
        QTest::newRow("tiny") << 1.5e-12 << "1.5e-12";
    }
    void numbersAsTyped()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numberAsTyped(value), text);
    }

    void largeSheet()
    {
        const Workbook wb(path("large.xls"));
        QCOMPARE(wb.rowCount(), 20000);
        // The last of the 20000 rows checks that nothing toward the end was dropped.
        QCOMPARE(wb.cell(19999, 0).toString(), QStringLiteral("项目19999"));
        QCOMPARE(wb.cell(19999, 1).toDouble(), 19999.0);
        QCOMPARE(wb.cell(19999, 2).toDouble(), 19999.25);
    }

    // Damaged copies of a good workbook either read or fail with a clean
    // error; none may crash, hang or throw anything else.
    void mutatedWorkbooks()
    {
        const QByteArray good = readFile(path("good.xls"));
        QVERIFY(!good.isEmpty());
        const QString target = path("mutated.xls");
        // The fixed seed makes the 2000 mutations the same on every run, so a failure can be
        // replayed.
        std::mt19937 rng(20240507);
        // n must be positive. Truncation keeps at least one byte, no other case shrinks the data,
        // and insert passes size + 1.
        auto below = [&rng](qsizetype n) { return qsizetype(rng() % quint32(n)); };
        static const quint32 edges[] = {0, 1, 0x7f, 0x80, 0xff, 0xffff, 0x7fffffff, 0xfffffffe, 0xffffffff};

        int read = 0, refused = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 2000; ++i) {
            QByteArray bytes = good;
            // Each copy gets one to four mutations.
            const int rounds = 1 + int(below(4));
            for (int k = 0; k < rounds; ++k) {
                switch (below(5)) {
                case 0: // bit flip
                    bytes[below(bytes.size())] ^= char(1u << below(8));
                    break;
                case 1: // truncation
                    // Keeps 1 to size bytes, never zero, so later calls to below(bytes.size())
                    // never divide by zero.
                    bytes.truncate(below(bytes.size()) + 1);
                    break;
                case 2: // inserted bytes
                    // Inserts 1 to 8 copies of one random byte at any position, the end included.
                    bytes.insert(below(bytes.size() + 1), QByteArray(1 + int(below(8)), char(rng())));
                    break;
                case 3: { // a size or index field set to an edge value
                    // Writes v little-endian over up to four bytes at a random offset, stopping at
                    // the end of the data.
                    const quint32 v = edges[below(std::size(edges))];
                    const qsizetype at = below(bytes.size());
                    for (int b = 0; b < 4 && at + b < bytes.size(); ++b)
                        bytes[at + b] = char(v >> (8 * b));
                    break;
                }
                default: // random byte
                    bytes[below(bytes.size())] = char(rng());
                    break;
                }
            }
            // Every copy overwrites the same file.
            writeFile(target, bytes);
            try {
                const Workbook wb(target);
                // A read must stay within 65536 rows and 256 columns, and every cell must convert
                // to text, number and date-time without crashing.
                QVERIFY(wb.rowCount() >= 0 && wb.rowCount() <= 65536);
                QVERIFY(wb.columnCount() >= 0 && wb.columnCount() <= 256);
                for (int r = 0; r < wb.rowCount(); ++r)
                    for (int c = 0; c < wb.columnCount(); ++c) {
                        const WorkbookCell& cell = wb.cell(r, c);
                        cell.toString();
                        cell.toDouble();
                        cell.toDateTime();
                    }
                ++read;
            } catch (const WorkbookError& e) {
                // Any refusal must be a WorkbookError that has the standard prefix and a non-empty
                // reason.
                QVERIFY2(e.text().startsWith(QStringLiteral("无法读取Excel文件：")) && !e.reason().isEmpty(),
                         qPrintable(e.text()));
                ++refused;
            }
        }
        // The counts and the time are only logged; the time is not checked.
        qInfo("2000 mutated workbooks: %d read, %d refused, %lld ms", read, refused, timer.elapsed());
        // Both outcomes must occur, or the mutations missed the reader.
        QVERIFY(read > 0);
        QVERIFY(refused > 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
