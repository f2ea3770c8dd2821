/*
 * Tests IniFile. It reads a section and key regardless of case, trims the spaces around values,
 * and rewrites a changed key in place. A new key goes after its section's last key, and a new
 * section goes at the end. Files are read as GBK or UTF-8, and unchanged lines keep their original
 * bytes, BOM and line ends. A value the encoding cannot hold, or a save that fails, leaves the
 * file untouched and reports the fileSaveMessage text.
 */
#include "platform/base/inifile.h"
#include "platform/base/filesaver.h"
#include "testfiles.h"
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Builds the GBK bytes another program would have written. The assert, active only in debug
// builds, catches test text that GBK cannot encode.
QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    Q_ASSERT(!encoder.hasError());
    return bytes;
}
} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sectionMatchesAnyCase()
    {
        IniFile ini;
        // The key matches regardless of case too ("Server_Name" for "server_name"), and the spaces
        // around the value are trimmed. The same key in [other] must not be found.
        ini.setText(QStringLiteral("[other]\nserver_name=x\n[judge]\nServer_Name = 10.0.0.9 \nss_czy=li\n"));
        QCOMPARE(ini.value(QStringLiteral("Judge"), QStringLiteral("server_name")), QStringLiteral("10.0.0.9"));
        QCOMPARE(ini.value(QStringLiteral("JUDGE"), QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
    }

    void writesInPlaceAndKeepsTheRest()
    {
        IniFile ini;
        ini.setText(QStringLiteral("; note\n[judge]\nss_czy=li\nmine=keep me\n\n[other]\na=1\n"));
        // ss_czy is replaced on its own line. ss_tqts goes after the section's last key, mine, and
        // before the blank line, so the comment, the unknown key and [other] stay where they were.
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("ss_czy"), QStringLiteral("wang"));
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("ss_tqts"), QStringLiteral("5"));
        QCOMPARE(ini.text(), QStringLiteral("; note\n[judge]\nss_czy=wang\nmine=keep me\nss_tqts=5\n\n[other]\na=1\n"));
    }

    void newFileGetsSectionAsWritten()
    {
        QTemporaryDir dir;
        // Loading a file that does not exist leaves an empty text. The new section is then written
        // with the case given to setValue, [Judge].
        IniFile ini(dir.filePath(QStringLiteral("a.ini")));
        ini.load();
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("k"), QStringLiteral("中文"));
        QVERIFY(ini.save());
        IniFile again(ini.path());
        again.load();
        QCOMPARE(again.text(), QStringLiteral("[Judge]\nk=中文\n"));
    }

    void unwritableFileReportsError()
    {
        // The directory does not exist, so the save fails with the message for that cause: 文件夹不存在,
        // the same cause fileErrorCause gives for ENOENT.
        IniFile ini(QStringLiteral("/nonexistent-dir/x.ini"));
        QString why;
        QVERIFY(!ini.save(&why));
        QCOMPARE(why, QStringLiteral("无法保存文件“/nonexistent-dir/x.ini”：文件夹不存在"));
    }

    // A file another program wrote in the local code page: read as GBK, every
    // line we did not change written back as it was, changed and new lines in GBK.
    void gbkFileKeepsItsBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        // The head holds a value with spaces around it and an unknown key. Both must come back
        // byte for byte. The tail has no final line end.
        const QByteArray head = gbk(QStringLiteral("; 婚庆公司设置\r\n[Judge]\r\ns_gsmc = 喜洋洋婚庆 \r\n未知键=保留\r\n"));
        const QByteArray tail = gbk(QStringLiteral("[其他]\r\nx=中文"));   // no line end at the end
        writeFile(path, head + gbk(QStringLiteral("ss_czy=li\r\n")) + tail);
        IniFile ini(path);
        ini.load();
        QCOMPARE(ini.encoding(), IniFile::Encoding::Gbk);
        QCOMPARE(ini.value(QStringLiteral("judge"), QStringLiteral("s_gsmc")), QStringLiteral("喜洋洋婚庆"));
        QCOMPARE(ini.value(QStringLiteral("其他"), QStringLiteral("x")), QStringLiteral("中文"));
        // Setting a value equal to the stored one counts as no change, so " = 喜洋洋婚庆 " keeps its
        // spaces and its GBK bytes.
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("s_gsmc"), QStringLiteral("喜洋洋婚庆"));   // unchanged
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("ss_czy"), QStringLiteral("王"));
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("strdxnr"), QStringLiteral("新短信"));
        ini.setValue(QStringLiteral("新节"), QStringLiteral("k"), QStringLiteral("值"));
        QVERIFY(ini.save());
        // The changed and new Judge keys stay before [其他] and use the file's CRLF. The new section
        // is written after the tail, beginning with a line end because the tail had none.
        QCOMPARE(readFile(path), head + gbk(QStringLiteral("ss_czy=王\r\nstrdxnr=新短信\r\n")) + tail
                                     + gbk(QStringLiteral("\r\n[新节]\r\nk=值\r\n")));
    }

    // A UTF-8 file keeps its byte order mark and line ends.
    void utf8FileKeepsBomAndLineEnds()
    {
        IniFile ini;
        // The bytes start with a UTF-8 BOM and use CRLF line ends. a = 1 is set to the same value,
        // so its spaced form stays; c is added with CRLF.
        ini.setBytes("\xEF\xBB\xBF[Judge]\r\na = 1\r\n" + QStringLiteral("b=中\r\n").toUtf8());
        QCOMPARE(ini.encoding(), IniFile::Encoding::Utf8);
        QCOMPARE(ini.value(QStringLiteral("Judge"), QStringLiteral("a")), QStringLiteral("1"));
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("a"), QStringLiteral("1"));
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("c"), QStringLiteral("喜"));
        QByteArray bytes;
        QVERIFY(ini.toBytes(&bytes));
        QCOMPARE(bytes, "\xEF\xBB\xBF[Judge]\r\na = 1\r\n" + QStringLiteral("b=中\r\nc=喜\r\n").toUtf8());
    }

    // A new value GBK cannot hold is not written as "?" nor without the
    // character: the save fails and the file stays as it was.
    void gbkFileRefusesWhatGbkCannotHold_data()
    {
        QTest::addColumn<QString>("value");
        // An emoji lies outside GBK. The rows after it are characters the encoder would drop
        // silently, so the save must refuse them as well.
        QTest::newRow("emoji") << QStringLiteral("喜\U0001F36C");
        // The encoder drops these without an error.
        QTest::newRow("zero-width space") << QStringLiteral("喜\u200B洋");
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF喜洋洋");
    }
    void gbkFileRefusesWhatGbkCannotHold()
    {
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        const QByteArray old = gbk(QStringLiteral("[Judge]\ns_gsmc=喜洋洋\n"));
        writeFile(path, old);
        IniFile ini(path);
        ini.load();
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("s_gsmc"), value);
        QString why;
        QVERIFY(!ini.save(&why));
        // QVERIFY2 prints the actual message when the prefix does not match.
        QVERIFY2(why.startsWith(QStringLiteral("无法保存文件“%1”：").arg(path)), qPrintable(why));
        QVERIFY(why.contains(QStringLiteral("GBK")));
        QCOMPARE(readFile(path), old);
    }

    // A write that fails part way (a full disk): the old file stays byte for byte.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        const QByteArray old = "[Judge]\nss_czy=li\n";
        writeFile(path, old);
        IniFile ini(path);
        ini.load();
        // A 5000-character value makes the file larger than the 4096-byte limit set below.
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("strdxgg"), QString(5000, QLatin1Char('x')));
        QString why;
        {
            FileSizeLimit limit(4096);
            if (!limit.active())
                QSKIP("no file size limit on this system");
            QVERIFY(!ini.save(&why));
        }
        QCOMPARE(readFile(path), old);
        // The cause is the same one saveWholeFile reports for a file past the system's size limit.
        QCOMPARE(why, fileSaveMessage(path, QStringLiteral("文件超出系统允许的大小")));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
