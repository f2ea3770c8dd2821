#include "settings.h"
#include "testfiles.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
            QCOMPARE(g.value(QStringLiteral("server_name")), QStringLiteral("127.0.0.1"));
            QCOMPARE(g.value(QStringLiteral("ss_tqts")), QStringLiteral("3"));
            QCOMPARE(g.value(QStringLiteral("strjfz2")), QStringLiteral("1"));
            QCOMPARE(g.value(QStringLiteral("db_driver")), QStringLiteral("sqlite"));
        } // saved by the destructor
        const QStringList lines = QString::fromUtf8(readFile(dir.filePath(QStringLiteral("velnaro.ini")))).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("[Judge]"));
        QStringList keys;
        for (const QString& l : lines.mid(1))
            keys << l.section('=', 0, 0);
        QCOMPARE(keys, TGlobal::writtenKeys());
        QVERIFY(!keys.contains(QStringLiteral("strjfz2")));
        QVERIFY(!keys.contains(QStringLiteral("strjfz3")));
    }

    void lowerCaseSectionUpdatedInPlace()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("velnaro.ini"));
        writeFile(ini, QStringLiteral("[judge]\nss_czy=li\nmykey=stays\nstrjfz2=7\n").toUtf8());
        {
            TGlobal g(dir.filePath(QStringLiteral("velnaro")));
            QCOMPARE(g.value(QStringLiteral("ss_czy")), QStringLiteral("li"));
            QCOMPARE(g.value(QStringLiteral("strjfz2")), QStringLiteral("7"));
            g.setValue(QStringLiteral("ss_czy"), QStringLiteral("wang"));
        }
        const QString text = QString::fromUtf8(readFile(ini));
        QVERIFY(text.startsWith(QStringLiteral("[judge]\nss_czy=wang\nmykey=stays\nstrjfz2=7\nserver_name=127.0.0.1\n")));
        QCOMPARE(text.count(QStringLiteral("[")), 1);
    }

    void assignmentStaysInMemoryUntilSaved()
    {
        QTemporaryDir dir;
        TGlobal g(dir.filePath(QStringLiteral("velnaro")));
        g.setValue(QStringLiteral("ss_tqts"), QStringLiteral("x"));
        QVERIFY(!QFile::exists(g.iniPath()));
        QVERIFY(g.SaveSettings());
        QVERIFY(QString::fromUtf8(readFile(g.iniPath())).contains(QStringLiteral("ss_tqts=x\n")));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
