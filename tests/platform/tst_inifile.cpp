/*
 * Checks IniFile reading and writing, both on text in memory and through a file. Section names and
 * keys match whatever their case, and a value loses its surrounding spaces. A write replaces a
 * value where it stands or adds a new key after its section's last entry. A file that does not
 * exist yet gets its section spelled as setValue was given it. Where a file is involved, load,
 * setValue and save are called in that order.
 */
#include "inifile.h"
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sectionMatchesAnyCase()
    {
        IniFile ini;
        ini.setText(QStringLiteral("[other]\nserver_name=x\n[judge]\nServer_Name = 10.0.0.9 \nss_czy=li\n"));
        QCOMPARE(ini.value(QStringLiteral("Judge"), QStringLiteral("server_name")), QStringLiteral("10.0.0.9"));
        // A key the section lacks gives the default passed in.
        QCOMPARE(ini.value(QStringLiteral("JUDGE"), QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
    }

    void writesInPlaceAndKeepsTheRest()
    {
        IniFile ini;
        ini.setText(QStringLiteral("; note\n[judge]\nss_czy=li\nmine=keep me\n\n[other]\na=1\n"));
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("ss_czy"), QStringLiteral("wang"));
        ini.setValue(QStringLiteral("Judge"), QStringLiteral("ss_tqts"), QStringLiteral("5"));
        // The new key lands before the blank line that ends the section, and the comment line and
        // unknown keys are kept as they were.
        QCOMPARE(ini.text(), QStringLiteral("; note\n[judge]\nss_czy=wang\nmine=keep me\nss_tqts=5\n\n[other]\na=1\n"));
    }

    void newFileGetsSectionAsWritten()
    {
        QTemporaryDir dir;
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
        IniFile ini(QStringLiteral("/nonexistent-dir/x.ini"));
        QString why;
        QVERIFY(!ini.save(&why));
        QVERIFY(!why.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
