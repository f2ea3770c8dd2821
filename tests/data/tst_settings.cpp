/*
 * Tests TGlobal, the program's settings object: where its ini file lies, the defaults it supplies,
 * and how it writes keys back. On writing it keeps the existing section header, unknown keys, line
 * endings and GBK bytes. setValue changes only memory, and SaveSettings or the destructor writes
 * the file, so most cases scope a TGlobal in a block and read the file once the block ends. It
 * also checks which db_driver values dbDriverOf and dbDriverProblem accept. A last case checks
 * that a save failing on a file size limit leaves the old file and reports through the save-failed
 * handler.
 */
#include "data/settings.h"
#include "testfiles.h"
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The ini path is the program path with its last suffix replaced by ".ini". So wedding.exe
    // gives wedding.ini, a name without a dot gets ".ini" appended, and a.b.c keeps a.b.
    void iniNameFollowsProgramFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("ini");
        QTest::newRow("windows") << "/app/wedding.exe" << "/app/wedding.ini";
        QTest::newRow("linux") << "/opt/v/velnaro" << "/opt/v/velnaro.ini";
        QTest::newRow("two dots") << "/app/a.b.c" << "/app/a.b.ini";
    }
    void iniNameFollowsProgramFile()
    {
        QFETCH(QString, program);
        QFETCH(QString, ini);
        QCOMPARE(TGlobal::iniPathFor(program), ini);
    }

    void newFileWrittenInOrder()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("velnaro"));
        {
            TGlobal g(program);
            // With no file present, these values come from the defaults.
            QCOMPARE(g.value(QStringLiteral("server_name")), QStringLiteral("127.0.0.1"));
            QCOMPARE(g.value(QStringLiteral("ss_tqts")), QStringLiteral("3"));
            QCOMPARE(g.value(QStringLiteral("strjfz2")), QStringLiteral("1"));
            QCOMPARE(g.value(QStringLiteral("db_driver")), QStringLiteral("sqlite"));
        } // saved by the destructor
        const QStringList lines = QString::fromUtf8(readFile(dir.filePath(QStringLiteral("velnaro.ini")))).split('\n', Qt::SkipEmptyParts);
        // A new file starts with the "[Judge]" header, followed by the keys in exactly the order
        // writtenKeys gives.
        QCOMPARE(lines.first(), QStringLiteral("[Judge]"));
        QStringList keys;
        for (const QString& l : lines.mid(1))
            keys << l.section('=', 0, 0);
        QCOMPARE(keys, TGlobal::writtenKeys());
        // strjfz2 has a default, as checked above, yet it is never written to a new file.
        QVERIFY(!keys.contains(QStringLiteral("strjfz2")));
        QVERIFY(!keys.contains(QStringLiteral("strjfz3")));
    }

    void lowerCaseSectionUpdatedInPlace()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("velnaro.ini"));
        // The section name here is lower case and includes a key TGlobal does not know.
        writeFile(ini, QStringLiteral("[judge]\nss_czy=li\nmykey=stays\nstrjfz2=7\n").toUtf8());
        {
            TGlobal g(dir.filePath(QStringLiteral("velnaro")));
            QCOMPARE(g.value(QStringLiteral("ss_czy")), QStringLiteral("li"));
            QCOMPARE(g.value(QStringLiteral("strjfz2")), QStringLiteral("7"));
            g.setValue(QStringLiteral("ss_czy"), QStringLiteral("wang"));
        }
        const QString text = QString::fromUtf8(readFile(ini));
        // The lower-case header, the changed ss_czy in its old place, mykey and strjfz2 all stay
        // as they were. Keys missing from the file, such as server_name, are appended after them.
        // A single "[" shows that no second section was added.
        QVERIFY(text.startsWith(QStringLiteral("[judge]\nss_czy=wang\nmykey=stays\nstrjfz2=7\nserver_name=127.0.0.1\n")));
        QCOMPARE(text.count(QStringLiteral("[")), 1);
    }

    void assignmentStaysInMemoryUntilSaved()
    {
        QTemporaryDir dir;
        TGlobal g(dir.filePath(QStringLiteral("velnaro")));
        g.setValue(QStringLiteral("ss_tqts"), QStringLiteral("x"));
        // setValue alone creates no file. Only SaveSettings, which returns true on success, writes
        // it.
        QVERIFY(!QFile::exists(g.iniPath()));
        QVERIFY(g.SaveSettings());
        QVERIFY(QString::fromUtf8(readFile(g.iniPath())).contains(QStringLiteral("ss_tqts=x\n")));
    }

    // Written by another program in GBK: the company name and unknown keys are
    // read as written and stay byte for byte; the operator we change is GBK too.
    void gbkFileStaysGbk()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("velnaro.ini"));
        QStringEncoder encoder("GBK");
        auto gbk = [&encoder](const QString& text) { return QByteArray(encoder.encode(text)); };
        // head is the file's existing lines with CRLF endings. The saved bytes must begin with
        // head unchanged, so unknown keys and the company name keep their exact GBK bytes.
        const QByteArray head = gbk(QStringLiteral("[Judge]\r\ns_gsmc=喜洋洋婚庆服务公司\r\n备注=老程序写的\r\n"));
        writeFile(ini, head + gbk(QStringLiteral("ss_czy=李\r\n")));
        {
            TGlobal g(dir.filePath(QStringLiteral("velnaro")));
            QCOMPARE(g.value(QStringLiteral("s_gsmc")), QStringLiteral("喜洋洋婚庆服务公司"));
            QCOMPARE(g.value(QStringLiteral("ss_czy")), QStringLiteral("李"));
            g.setValue(QStringLiteral("ss_czy"), QStringLiteral("王"));
        }
        const QByteArray bytes = readFile(ini);
        // The changed value and the appended defaults are also written in GBK with CRLF, following
        // the file's encoding and line endings.
        QVERIFY(bytes.startsWith(head + gbk(QStringLiteral("ss_czy=王\r\nserver_name=127.0.0.1\r\n"))));
        // Default values containing Chinese text are written in GBK as well.
        QVERIFY(bytes.contains(gbk(QStringLiteral("strdxgg=Taviro婚庆费用管理软件  诚信服务 用心经营\r\n"))));
        // No encoder error means every expected text could be encoded in GBK.
        QVERIFY(!encoder.hasError());
    }

    // A save that fails part way (a full disk) leaves the old file as it was
    // and tells whoever listens which file and why.
    // Only the two values the README names open a database; a misspelt one
    // is refused, naming itself, the accepted ones and the file.
    void dbDriverValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("sqlite") << "sqlite" << true;
        QTest::newRow("postgres") << "postgres" << true;
        // Surrounding blanks and letter case are ignored, so " Postgres " is accepted.
        QTest::newRow("case and blanks") << " Postgres " << true;
        QTest::newRow("postgresql") << "postgresql" << false;
        QTest::newRow("sqlite3") << "sqlite3" << false;
        QTest::newRow("pg") << "pg" << false;
        QTest::newRow("empty") << "" << false;
    }
    void dbDriverValues()
    {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        TGlobal g(dir.filePath(QStringLiteral("velnaro")));
        g.setValue(QStringLiteral("db_driver"), value);
        QCOMPARE(dbDriverOf(value).has_value(), accepted);
        // dbDriverProblem reads db_driver from g and returns empty text when the value is
        // accepted.
        const QString problem = dbDriverProblem(g);
        QCOMPARE(problem.isEmpty(), accepted);
        if (!accepted) {
            // A refusal quotes the value in Chinese quotation marks, lists the accepted values,
            // and names the ini file in native separators.
            QVERIFY2(problem.contains(QStringLiteral("“%1”").arg(value)), qPrintable(problem));
            QVERIFY2(problem.contains(QStringLiteral("sqlite 或 postgres")), qPrintable(problem));
            QVERIFY2(problem.contains(QDir::toNativeSeparators(g.iniPath())), qPrintable(problem));
        }
    }

    void failedSaveKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("velnaro.ini"));
        const QByteArray old = "[Judge]\nss_czy=li\n";
        writeFile(ini, old);
        TGlobal g(dir.filePath(QStringLiteral("velnaro")));
        QStringList told;
        g.setSaveFailedHandler([&told](const QString& message) { told << message; });
        // A 5000-character value makes the file larger than the 4096-byte limit set just below.
        g.setValue(QStringLiteral("strdxnr"), QString(5000, QLatin1Char('x')));
        {
            FileSizeLimit limit(4096);
            // The limit holds only inside this block. Where it cannot be set, the case is skipped.
            if (!limit.active())
                QSKIP("no file size limit on this system");
            QVERIFY(!g.SaveSettings());
        }
        // The old bytes are untouched, and the handler was called once with a message naming the
        // ini path and the size limit.
        QCOMPARE(readFile(ini), old);
        QCOMPARE(told, QStringList{QStringLiteral("无法保存文件“%1”：文件超出系统允许的大小").arg(ini)});
        g.setValue(QStringLiteral("strdxnr"), QString());   // the destructor's save succeeds
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
