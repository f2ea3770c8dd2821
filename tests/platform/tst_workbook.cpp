/*
 * Tests the Workbook reader against .xls files written by Python's xlwt and against damaged copies
 * of them. initTestCase runs the fixture script into one temporary folder and derives the broken
 * files from good.xls, so it must run before the other slots, which only read from that folder.
 * The slots check typed cell values and the counts of the first sheet, the reason text for each
 * refused file, and a 20000-row sheet. They also run 2000 random mutations, each of which must
 * either read within .xls limits or raise WorkbookError.
 */
#include "pyfixture.h"
#include "testfiles.h"
#include "workbook.h"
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
)PY";

} // namespace

// The temporary folder is a member, so the fixtures last for the whole run and are removed with
// the test object.
class TestWorkbook : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // runPython returns an empty string when the script succeeds, otherwise the text shown
        // with the failure; Qt Test skips the other slots when initTestCase fails.
        const QString failure = runPython(QString::fromUtf8(fixtureScript), {m_dir.path()});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const QByteArray good = readFile(path("good.xls"));
        QVERIFY(!good.isEmpty());
        // Plain CSV text under an .xls name, for the row that expects the not-an-xls reason.
        writeFile(path("text.xls"), "名称,单价\n鲜花,100\n");
        writeFile(path("empty.xls"), {});
        // Keeps the first half of good.xls and drops the rest, so the reader meets a file that
        // ends early.
        writeFile(path("truncated.xls"), good.left(good.size() / 2));
        // The compound-file header claims 65534 more allocation sectors,
        // chained from sector 0: freexl would allocate until memory runs out.
        QByteArray counts = good;
        // 0xFFFE is the 65534 of the comment above; both fields are written little-endian into a
        // copy, and the rest of good.xls is left unchanged.
        qToLittleEndian<quint32>(0, counts.data() + 0x44);
        qToLittleEndian<quint32>(0xFFFE, counts.data() + 0x48);
        writeFile(path("counts.xls"), counts);
        // A folder with an .xls name, for the not-a-file row.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.xls")));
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
        QCOMPARE(wb.cell(1, 1).type(), WorkbookCell::Integer);
        QCOMPARE(wb.cell(1, 1).toDouble(), 2.0);
        QCOMPARE(wb.cell(1, 2).type(), WorkbookCell::Double);
        QCOMPARE(wb.cell(1, 2).toString(), QStringLiteral("150.5"));
        // Shown as "1,200.00"; read as the number.
        QVERIFY(wb.cell(1, 3).isNumber());
        QCOMPARE(wb.cell(1, 3).toDouble(), 1200.0);
        // The money format is ignored: 1200 prints with no fraction digits and no grouping.
        QCOMPARE(wb.cell(1, 3).toString(), QStringLiteral("1200"));
        QVERIFY(wb.cell(1, 4).isEmpty());
        QCOMPARE(wb.cell(1, 4).toString(), QString());
        QCOMPARE(wb.cell(1, 5).type(), WorkbookCell::Date);
        QCOMPARE(wb.cell(1, 5).toDate(), QDate(2024, 5, 7));
        QCOMPARE(wb.cell(1, 5).toString(), QStringLiteral("2024-05-07"));

        // Row 2 lies inside the used range, yet every one of its cells reads as empty.
        for (int c = 0; c < 6; ++c)
            QVERIFY(wb.cell(2, c).isEmpty());

        QCOMPARE(wb.cell(3, 0).toString(), QStringLiteral(" Flowers ")); // trimming is the importer's
        QCOMPARE(wb.cell(3, 1).toDouble(), -3.0);
        QCOMPARE(wb.cell(3, 1).toString(), QStringLiteral("-3"));
        QCOMPARE(wb.cell(3, 2).toString(), QStringLiteral("0.1"));
        QCOMPARE(wb.cell(3, 3).toDouble(), 1234567.891);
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
        // Negative indexes read as empty instead of failing.
        QVERIFY(wb.cell(-1, 0).isEmpty());
        QVERIFY(wb.cell(0, -1).isEmpty());
    }

    void headerOnlySheet()
    {
        const Workbook wb(path("header.xls"));
        QCOMPARE(wb.rowCount(), 1);
        QCOMPARE(wb.columnCount(), 3);
        QCOMPARE(wb.cell(0, 2).toString(), QStringLiteral("备注"));
        QVERIFY(wb.cell(1, 0).isEmpty());
    }

    // Each row pairs a fixture with its exact reason text; missing.xls is never created.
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
    }
    void unreadableFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        try {
            Workbook wb(m_dir.filePath(file));
            QFAIL("read without an error");
        } catch (const WorkbookError& e) {
            QCOMPARE(e.reason(), reason);
            // The full message is a fixed prefix plus the reason, and what() carries the same text
            // as UTF-8.
            QCOMPARE(e.text(), QStringLiteral("无法读取Excel文件：") + reason);
            QCOMPARE(QString::fromStdString(e.what()), e.text());
        }
    }

    void largeSheet()
    {
        const Workbook wb(path("large.xls"));
        // Reads through to the last of the 20000 rows, with the text, integer and fractional
        // values intact.
        QCOMPARE(wb.rowCount(), 20000);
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
        // A fixed seed makes the 2000 cases the same on every run, so a failing case can be
        // reproduced.
        std::mt19937 rng(20240507);
        // below(n) gives 0 to n-1, so n must be positive; this holds because truncation always
        // keeps at least one byte.
        auto below = [&rng](qsizetype n) { return qsizetype(rng() % quint32(n)); };
        // Boundary values for 32-bit fields: zero, one, the byte and sign edges, and the 16-bit
        // and 32-bit maxima.
        static const quint32 edges[] = {0, 1, 0x7f, 0x80, 0xff, 0xffff, 0x7fffffff, 0xfffffffe, 0xffffffff};

        int read = 0, refused = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 2000; ++i) {
            QByteArray bytes = good;
            // One to four mutations stack on each copy.
            const int rounds = 1 + int(below(4));
            for (int k = 0; k < rounds; ++k) {
                switch (below(5)) {
                case 0: // bit flip
                    bytes[below(bytes.size())] ^= char(1u << below(8));
                    break;
                case 1: // truncation
                    // below(size)+1 keeps between 1 byte and the whole file; for example, a
                    // 4096-byte file shrinks to 1 to 4096 bytes.
                    bytes.truncate(below(bytes.size()) + 1);
                    break;
                case 2: // inserted bytes
                    // The insert position runs up to size, so bytes may also be appended at the
                    // end; 1 to 8 copies of one random byte go in.
                    bytes.insert(below(bytes.size() + 1), QByteArray(1 + int(below(8)), char(rng())));
                    break;
                case 3: { // a size or index field set to an edge value
                    const quint32 v = edges[below(std::size(edges))];
                    const qsizetype at = below(bytes.size());
                    // Writes the value low byte first and stops at the end of the data, so a field
                    // near the end is cut short instead of growing the file.
                    for (int b = 0; b < 4 && at + b < bytes.size(); ++b)
                        bytes[at + b] = char(v >> (8 * b));
                    break;
                }
                default: // random byte
                    bytes[below(bytes.size())] = char(rng());
                    break;
                }
            }
            writeFile(target, bytes);
            try {
                const Workbook wb(target);
                // 65536 rows and 256 columns are the .xls sheet limits; a count outside them would
                // mean the reader trusted a damaged field.
                QVERIFY(wb.rowCount() >= 0 && wb.rowCount() <= 65536);
                QVERIFY(wb.columnCount() >= 0 && wb.columnCount() <= 256);
                // Every cell and every conversion is touched, so bad values surface inside this
                // try and not later.
                for (int r = 0; r < wb.rowCount(); ++r)
                    for (int c = 0; c < wb.columnCount(); ++c) {
                        const WorkbookCell& cell = wb.cell(r, c);
                        cell.toString();
                        cell.toDouble();
                        cell.toDateTime();
                    }
                ++read;
            } catch (const WorkbookError& e) {
                // A refusal still needs the standard prefix and a reason; any other exception type
                // escapes and fails the test.
                QVERIFY2(e.text().startsWith(QStringLiteral("无法读取Excel文件：")) && !e.reason().isEmpty(),
                         qPrintable(e.text()));
                ++refused;
            }
        }
        // The counts and the time are only logged, not checked.
        qInfo("2000 mutated workbooks: %d read, %d refused, %lld ms", read, refused, timer.elapsed());
        // Both outcomes must occur, or the mutations missed the reader.
        QVERIFY(read > 0);
        QVERIFY(refused > 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
