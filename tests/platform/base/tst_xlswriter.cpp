/*
 * Checks the spreadsheet writer at two levels: the streaming XlsBeginFile / XlsWrite* / XlsEndFile
 * calls, whose records are compared byte for byte, and XlsBook, whose saved workbooks are read
 * back by xlrd and, for long texts, by LibreOffice too, through Python helpers. The byte tests
 * isolate one call's output with cellsOf, which compares against an empty file. A streamed file
 * replaces the target only once XlsEndFile runs. XlsEndFile and XlsBook::save both return how many
 * labels did not keep their text as given. Failures come out as ExportError, and the old file
 * keeps its bytes.
 */
#include "platform/base/xlswriter.h"
#include "platform/base/filesaver.h"
#include "pyfixture.h"
#include "testfiles.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Spaces are stripped before decoding so byte tables can be written in readable groups.
QByteArray hex(const char* s) { return QByteArray::fromHex(QByteArray(s).replace(' ', "")); }

// The records after the built-in formats of a file holding only what write() wrote.
QByteArray cellsOf(const std::function<void(XlsFile&)>& write)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xls"));
    // The empty file is written first because its last 4 bytes are the end record (see emptyFile),
    // so its length marks where the built-in records stop.
    XlsHandle h = XlsBeginFile(path);
    XlsEndFile(*h);
    const QByteArray empty = readFile(path);
    XlsHandle h2 = XlsBeginFile(path);
    write(*h2);
    XlsEndFile(*h2);
    const QByteArray full = readFile(path);
    // If the empty file is E bytes and the full one E + N, mid(E - 4, N) starts where the empty
    // file's end record stood and takes the N bytes write() added; this relies on both files
    // sharing the same leading records.
    return full.mid(empty.size() - 4, full.size() - empty.size());
}
}

class TestXls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("e.xls"));
        XlsHandle h = XlsBeginFile(path);
        XlsEndFile(*h);
        const QByteArray b = readFile(path);
        // The file opens with fixed leading records followed by the first built-in format's text.
        QVERIFY(b.startsWith(hex("09 00 04 00 05 00 10 00  42 00 02 00 A8 03  1F 00 02 00 15 00  1E 00 08 00 07") + "General"));
        QVERIFY(b.endsWith(hex("0A 00 00 00")));
        // BOF 8 + CODEPAGE 6 + FORMATCOUNT 6 + 21 formats (4 + 1 + n each) + EOF 4.
        int formats = 0;
        // Text lengths of the 21 built-in formats in file order; each record adds 5 bytes, 4 of
        // header plus a length byte, so "General" takes 12.
        for (int n : {7, 1, 4, 5, 8, 29, 34, 35, 40, 2, 5, 8, 6, 12, 7, 8, 12, 15, 4, 7, 13})
            formats += 5 + n;
        QCOMPARE(b.size(), 8 + 6 + 6 + formats + 4);
        // One built-in currency format, checked with its escaping exactly as stored.
        QVERIFY(b.contains("/\"$/\"#,##0.00_);[Red]//(/\"$/\"#,##0.00//)"));
    }

    void cellRecords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("bytes");
        // The kind column picks which call cellRecords makes; bytes is the whole expected record.
        QTest::newRow("integer 300 at 1,2") << 0 << hex("02 00 09 00 01 00 02 00 00 00 00 2C 01");
        QTest::newRow("label ab at 0,0") << 1 << hex("04 00 0A 00 00 00 00 00 00 00 00 02 61 62");
        QTest::newRow("number 1.5 at 3,0") << 2 << hex("03 00 0F 00 03 00 00 00 00 00 00 00 00 00 00 00 00 F8 3F");
        QTest::newRow("empty label") << 3 << hex("04 00 08 00 00 00 00 00 00 00 00 00");
        // Rows 4 and 5 expect the 19-byte record shape of the 1.5 row rather than the 13-byte
        // shape of row 0, so 70000 and -1 are written as numbers.
        QTest::newRow("integer 70000 as number") << 4 << hex("03 00 0F 00 00 00 00 00 00 00 00 00 00 00 00 00 17 F1 40");
        QTest::newRow("negative integer as number") << 5 << hex("03 00 0F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 BF");
    }
    void cellRecords()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        const QByteArray got = cellsOf([kind](XlsFile& f) {
            switch (kind) {
            case 0: XlsWriteInteger(f, 1, 2, 300); break;
            case 1: XlsWriteLabel(f, 0, 0, QStringLiteral("ab")); break;
            case 2: XlsWriteNumber(f, 3, 0, 1.5); break;
            case 3: XlsWriteLabel(f, 0, 0, QString()); break;
            case 4: XlsWriteInteger(f, 0, 0, 70000); break;
            case 5: XlsWriteInteger(f, 0, 0, -1); break;
            }
        });
        // Comparing hex text makes a failure print both byte runs readably.
        QCOMPARE(got.toHex(' '), bytes.toHex(' '));
    }

    void chineseLabelIsGbk()
    {
        const QByteArray got = cellsOf([](XlsFile& f) { XlsWriteLabel(f, 0, 0, QStringLiteral("婚庆服务")); });
        // Four Chinese characters take two bytes each, so the record carries 8 text bytes: byte 11
        // holds that count and the text starts at byte 12.
        QCOMPARE(got.left(4), hex("04 00 10 00"));
        QCOMPARE(quint8(got.at(11)), quint8(8));
        QCOMPARE(got.mid(12), hex("BB E9 C7 EC B7 FE CE F1"));
    }

    void longTextCutAtCharacterBoundary()
    {
        // 1 ASCII byte then Chinese characters of 2 bytes: 255 bytes would split one.
        const QString text = QStringLiteral("a") + QString(200, QChar(0x5A5A)); // 婚 x 200
        const QByteArray odd = cellsOf([&](XlsFile& f) { XlsWriteLabel(f, 0, 0, text); });
        // "a" plus 127 two-byte characters is exactly 255 bytes, so the limit falls on a boundary
        // and nothing is lost to the cut.
        QCOMPARE(quint8(odd.at(11)), quint8(255));
        const QByteArray even = cellsOf([](XlsFile& f) { XlsWriteLabel(f, 0, 0, QString(200, QChar(0x5A5A))); });
        // With only two-byte characters, 255 would end mid-character, so the cut goes back to 254.
        QCOMPARE(quint8(even.at(11)), quint8(254));
        const QByteArray got = cellsOf([&](XlsFile& f) {
            XlsWriteLabel(f, 0, 0, QString(300, QLatin1Char('x')));
            XlsWriteInteger(f, 1, 0, 7);
        });
        QCOMPARE(quint8(got.at(11)), quint8(255));
        // The 300-byte label is cut to 255 and its record is 12 bytes plus text, so the integer
        // record begins at 8 + 255 + 4 = 267 and is unharmed by the cut.
        QCOMPARE(got.mid(8 + 255 + 4), hex("02 00 09 00 01 00 00 00 00 00 00 07 00"));
    }

    // XlsEndFile counts the labels that do not hold their text as given.
    void unfaithfulLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // The second label and the number that unfaithfulLabels writes never count, so count
        // reflects only this text.
        QTest::newRow("chinese") << "婚庆服务" << 0;
        QTest::newRow("full-width yen") << "￥5" << 0;
        // The full-width yen encodes, but the plain yen sign does not and counts as one.
        QTest::newRow("yen sign") << "¥5" << 1;
        QTest::newRow("emoji") << "喜糖\U0001F36C" << 1;
        QTest::newRow("rare name character") << "张\U00020000" << 1;
        QTest::newRow("255 bytes") << QString(255, QLatin1Char('x')) << 0;
        // 255 bytes is the label limit; one byte more is cut and counted.
        QTest::newRow("256 bytes") << QString(256, QLatin1Char('x')) << 1;
        // Three hundred yen signs are both cut and replaced, yet they count once, as one label.
        QTest::newRow("cut and replaced") << QString(300, QChar(0xA5)) << 1;
        // Format characters the encoder drops without a word are lost all the same.
        QTest::newRow("zero-width space") << QStringLiteral("婚\u200B庆") << 1;
        QTest::newRow("right-to-left override") << QStringLiteral("\u202Eab") << 1;
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF婚庆") << 1;
        QTest::newRow("soft hyphen") << QStringLiteral("ab\u00AD") << 1;
    }
    void unfaithfulLabels()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QTemporaryDir dir;
        XlsHandle h = XlsBeginFile(dir.filePath(QStringLiteral("a.xls")));
        XlsWriteLabel(*h, 0, 0, text);
        XlsWriteLabel(*h, 1, 0, QStringLiteral("ok"));
        XlsWriteNumber(*h, 2, 0, 1.5);
        QCOMPARE(XlsEndFile(*h), count);
    }

    // One encoder serves the whole file: each label is counted and encoded on
    // its own, a "?" of the text is no loss, and a surrogate left dangling at
    // a label's end does not reach into the next one.
    void labelsStandAlone()
    {
        // The labels that lose text are "¥", the lone high surrogate, the one with the emoji and
        // the one with format characters, giving the 4 below; "what?" and "婚?" hold only question
        // marks of their own.
        const QStringList texts = {QStringLiteral("¥"), QStringLiteral("what?"), QString(QChar(0xD83C)),
                                   QStringLiteral("x"), QStringLiteral("?\U0001F36C"), QStringLiteral("婚?"),
                                   QStringLiteral("\uFEFF婚\u200B?\u202E")};
        auto write = [&](XlsFile& f) {
            for (int r = 0; r < texts.size(); ++r)
                XlsWriteLabel(f, r, 0, texts.at(r));
        };
        QTemporaryDir dir;
        XlsHandle h = XlsBeginFile(dir.filePath(QStringLiteral("a.xls")));
        write(*h);
        QCOMPARE(XlsEndFile(*h), 4);
        const QByteArray got = cellsOf(write);
        // The lone surrogate becomes a single "?", and the "x" written after it stays intact.
        const QList<QByteArray> want = {"?", "what?", "?", "x", "??", hex("BB E9 3F"), "?" + hex("BB E9") + "???"};
        qsizetype at = 0;
        for (const QByteArray& w : want) {
            // Each label record is 12 header bytes with the text length at byte 11, so at steps
            // from record to record; ending exactly at got.size() shows there are no extra bytes.
            QCOMPARE(quint8(got.at(at + 11)), quint8(w.size()));
            QCOMPARE(got.mid(at + 12, w.size()), w);
            at += 12 + w.size();
        }
        QCOMPARE(at, got.size());
    }

    // A write that fails part way (a full disk): XlsEndFile throws naming the
    // file and the cause, and the old file keeps every byte.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.xls"));
        writeFile(path, "old bytes");
        FileSizeLimit limit(4096);
        // The limit works only where the system supports one; elsewhere the test is skipped
        // instead of passing without a failure.
        if (!limit.active())
            QSKIP("no file size limit on this system");
        XlsHandle h = XlsBeginFile(path);
        // 5000 labels of 8 text bytes each come to roughly 100 KB, far beyond the 4096-byte limit.
        for (int r = 0; r < 5000; ++r)   // past the first chunk handed to the file
            XlsWriteLabel(*h, r, 0, QStringLiteral("婚庆服务"));
        try {
            XlsEndFile(*h);
            QFAIL("no error");
        } catch (const ExportError& e) {
            QCOMPARE(e.text(), fileSaveMessage(path, QStringLiteral("文件超出系统允许的大小")));
        }
        QCOMPARE(readFile(path), QByteArray("old bytes"));
    }

    void failedFileLeavesOldOneAlone()
    {
        QTemporaryDir dir;
        // A missing directory fails at XlsBeginFile itself, before any label is written.
        QVERIFY_THROWS_EXCEPTION(ExportError, XlsBeginFile(dir.filePath(QStringLiteral("no/such/dir/a.xls"))));
        const QString path = dir.filePath(QStringLiteral("keep.xls"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
        old.close();
        {
            XlsHandle h = XlsBeginFile(path);
            XlsWriteLabel(*h, 0, 0, QStringLiteral("new"));
        } // dropped without XlsEndFile
        // Dropping the handle without XlsEndFile leaves the existing file untouched.
        QCOMPARE(readFile(path), QByteArray("old bytes"));
    }

    // The workbook of several sheets, read back by xlrd: a small one (its
    // stream padded to a whole compound-document stream), sheet names Excel
    // would refuse, and one large enough to need more than 109 FAT sectors.
    void bookReadsBack_data()
    {
        QTest::addColumn<int>("sheets");
        QTest::addColumn<int>("rows");
        QTest::newRow("one small sheet") << 1 << 3;
        QTest::newRow("three sheets") << 3 << 200;
        // 60000 rows on three sheets push the file past 109 × 128 × 512 = 7,143,424 bytes, which
        // is what the header's 109 FAT entries can map at 128 sector numbers per 512-byte sector.
        QTest::newRow("past the header's FAT list") << 3 << 60000;
    }
    void bookReadsBack()
    {
        QFETCH(int, sheets);
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xls"));
        // The repeated first name and the slash and colon of the second exercise sheet-name
        // cleanup, as wantNames shows.
        const QStringList names{QStringLiteral("花艺公司"), QStringLiteral("a/b:c"), QStringLiteral("花艺公司")};
        XlsBook book;
        for (int s = 0; s < sheets; ++s) {
            book.addSheet(names.at(s));
            book.label(0, 0, QStringLiteral("合作公司：") + names.at(s) + QStringLiteral("\U0001F36C"));
            for (int r = 1; r < rows; ++r) {
                book.number(r, 0, r);
                book.number(r, 1, -0.5 * s);
                book.number(r, 2, r);
            }
        }
        // This label is written after the loop, so it lands only on the last sheet added, hence
        // the wide check below.
        book.label(0, 3, QString(300, QLatin1Char('x')));
        // save returns 0 although one label exceeds 255 bytes and others hold an emoji, whereas
        // XlsWriteLabel counts both cases.
        QCOMPARE(book.save(path), 0);
        if (rows > 50000)
            QVERIFY(QFileInfo(path).size() > 109 * 128 * 512);

        QByteArray out;
        const QString problem = runPython(QStringLiteral(
            "import json, sys, xlrd\n"
            "b = xlrd.open_workbook(sys.argv[1])\n"
            "print(json.dumps([{'name': s.name, 'rows': s.nrows, 'first': s.cell_value(0, 0),"
            " 'last': s.row_values(s.nrows - 1)[:2], 'wide': len(s.cell_value(0, 3)) if s.ncols > 3 else 0}"
            " for s in b.sheets()]))\n"), {path}, &out);
        // runPython returns an empty string on success and puts the script's standard output in
        // out.
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QJsonArray got = QJsonDocument::fromJson(out).array();
        QCOMPARE(got.size(), sheets);
        const QStringList wantNames{QStringLiteral("花艺公司"), QStringLiteral("a_b_c"), QStringLiteral("花艺公司(2)")};
        for (int s = 0; s < sheets; ++s) {
            const QJsonObject sheet = got.at(s).toObject();
            QCOMPARE(sheet.value(QStringLiteral("name")).toString(), wantNames.at(s));
            QCOMPARE(sheet.value(QStringLiteral("rows")).toInt(), rows);
            QCOMPARE(sheet.value(QStringLiteral("first")).toString(),
                     QStringLiteral("合作公司：") + names.at(s) + QStringLiteral("\U0001F36C"));
            const QJsonArray last = sheet.value(QStringLiteral("last")).toArray();
            // The last row holds rows - 1 in column 0 and -0.5 * s in column 1.
            QCOMPARE(last.at(0).toDouble(), double(rows - 1));
            QCOMPARE(last.at(1).toDouble(), -0.5 * s);
            QCOMPARE(sheet.value(QStringLiteral("wide")).toInt(), s == sheets - 1 ? 300 : 0);
        }
    }

    // Sheet names as xlrd reads them: cut to 31 units at a character
    // boundary, apostrophes at either end and broken characters cleaned like
    // the other forbidden characters, repeats numbered within the 31.
    void sheetNamesStayWhole()
    {
        const QString thirty(30, QChar(0x5A5A));   // 30 x 婚
        const QString yoshi = QStringLiteral("\U00020BB7");
        // Thirty units plus a surrogate pair make 32, and a cut at 31 would split the pair, so
        // only the 30 stay; 29 plus the pair is exactly 31 and stays. Cases 7 and 8 are 30 units
        // each, and the repeat needs "(2)"; keeping 28 units would split the emoji's pair, so the
        // name keeps 27 units plus "(2)". In case 5 the cut leaves an apostrophe at the end, and
        // it becomes "_".
        const struct {
            QString given, written;
        } cases[] = {
            {thirty + yoshi + QStringLiteral("更多"), thirty},
            {thirty.left(29) + yoshi + QStringLiteral("x"), thirty.left(29) + yoshi},
            {QStringLiteral("'报价'"), QStringLiteral("_报价_")},
            {QStringLiteral("'"), QStringLiteral("_")},
            {QStringLiteral("甲") + thirty.left(29) + QStringLiteral("'x"), QStringLiteral("甲") + thirty.left(29) + QStringLiteral("_")},
            {QStringLiteral("a") + QChar(0xD842) + QStringLiteral("b"), QStringLiteral("a_b")},
            {thirty.left(27) + QStringLiteral("\U0001F36Cx"), thirty.left(27) + QStringLiteral("\U0001F36Cx")},
            {thirty.left(27) + QStringLiteral("\U0001F36Cx"), thirty.left(27) + QStringLiteral("(2)")},
            {QStringLiteral("it's"), QStringLiteral("it's")},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.xls"));
        XlsBook book;
        QStringList want;
        for (const auto& c : cases) {
            book.addSheet(c.given);
            // Each sheet gets a cell so that every sheet is written out.
            book.label(0, 0, QStringLiteral("x"));
            want << c.written;
        }
        book.save(path);
        QByteArray out;
        const QString problem = runPython(QStringLiteral(
            "import json, sys, xlrd\n"
            "print(json.dumps([s.name for s in xlrd.open_workbook(sys.argv[1]).sheets()]))\n"), {path}, &out);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QStringList got;
        for (const QJsonValue& v : QJsonDocument::fromJson(out).array())
            got << v.toString();
        QCOMPARE(got, want);
    }

    // Long texts are kept whole (continued over records, a character split
    // between two of them too) up to Excel's 32,767 a cell; xlrd and
    // LibreOffice read the same texts. What is cut or broken is counted.
    void longTextsKeptWhole()
    {
        QString remark;
        while (remark.size() < 9000)
            remark += QStringLiteral("备注\U00020BB7x");   // pairs land on every offset
        const QStringList texts{QString(300, QLatin1Char('y')), remark, QStringLiteral("短"),
                                QString(XlsBook::kMaxCellText, QLatin1Char('z')), remark.left(4101)};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.xls"));
        XlsBook book;
        book.addSheet(QStringLiteral("长文本"));
        for (int r = 0; r < texts.size(); ++r)
            book.label(r, 0, texts.at(r));
        // The same text in two cells is expected to be stored as one string.
        book.label(0, 1, texts.at(1));   // the same text twice is one string
        // 40000 units exceed kMaxCellText, so this text is cut and counted.
        book.label(5, 0, QString(40000, QLatin1Char('w')));
        // A lone low surrogate is broken text; it reads back as U+FFFD and is counted, which makes
        // save's 2.
        book.label(6, 0, QStringLiteral("断") + QChar(0xDC00));
        QCOMPARE(book.save(path), 2);

        QByteArray out;
        // The reader script is found relative to this source file.
        const QString script = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../../fixtures/readexports.py"));
        const QString problem = runPython(QString::fromUtf8(readFile(script)), {dir.path()}, &out);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The script's output is keyed first by file name, then by reader.
        const QJsonObject file = QJsonDocument::fromJson(out).object().value(QStringLiteral("long.xls")).toObject();
        for (const char* reader : {"xlrd", "soffice"}) {
            const QJsonArray rows = file.value(QLatin1String(reader)).toArray();
            // Seven rows: the five texts plus rows 5 and 6.
            QCOMPARE(rows.size(), 7);
            for (int r = 0; r < texts.size(); ++r)
                QVERIFY2(rows.at(r).toArray().at(0).toString() == texts.at(r), reader);
            QCOMPARE(rows.at(0).toArray().at(1).toString(), remark);
            QCOMPARE(rows.at(5).toArray().at(0).toString(), QString(XlsBook::kMaxCellText, QLatin1Char('w')));
            QCOMPARE(rows.at(6).toArray().at(0).toString(), QStringLiteral("断\uFFFD"));
        }
    }

    void bookFailsWhole()
    {
        QTemporaryDir dir;
        XlsBook book;
        book.label(0, 0, QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(ExportError, book.save(dir.filePath(QStringLiteral("no/such/dir/a.xls"))));
        const QString path = dir.filePath(QStringLiteral("keep.xls"));
        writeFile(path, "old bytes");
        FileSizeLimit limit(2048);
        // Here the limit must be active; the test fails instead of skipping.
        QVERIFY(limit.active());
        QVERIFY_THROWS_EXCEPTION(ExportError, book.save(path));
        QCOMPARE(readFile(path), QByteArray("old bytes"));
    }
};

QTEST_GUILESS_MAIN(TestXls)
#include "tst_xlswriter.moc"
