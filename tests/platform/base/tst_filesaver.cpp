/*
 * Tests two things. fileErrorCause turns a QFileDevice error and Qt's system error text into a
 * Chinese cause. saveWholeFile, when a write fails part way, leaves the previous file whole and
 * reports fileSaveMessage of the path and that cause.
 */
#include "platform/base/filesaver.h"
#include "testfiles.h"
#include <QDir>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cerrno>

class TestFileSaver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt reports system errors by text; the cause comes out the same with
    // Qt's Chinese translations loaded, as the program runs.
    void causes_data()
    {
        QTest::addColumn<bool>("translated");
        QTest::newRow("English") << false;
        QTest::newRow("Qt in Chinese") << true;
    }
    void causes()
    {
        QFETCH(bool, translated);
        QTranslator qtTexts;
        if (translated) {
            // The Chinese row depends on Qt's installed zh_CN translation and is skipped when it
            // cannot be loaded.
            if (!qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                QSKIP("Qt's Chinese translations are not installed (qt6-translations-l10n)");
            QCoreApplication::installTranslator(&qtTexts);
            // This proves the translator is active, so the row does not just repeat the English
            // texts.
            QVERIFY(qt_error_string(ENOSPC) != QLatin1String("No space left on device"));
        }
        using F = QFileDevice;
        // The error code and the text work together. ResourceError without text still means a full
        // disk, and an empty OpenError text means the file could not be created. "Unknown error"
        // gives the generic 写入失败, while any other unrecognised text is passed through as the
        // cause.
        const struct {
            F::FileError error;
            QString text;
            const char* cause;
        } cases[] = {
            {F::WriteError, qt_error_string(ENOSPC), "磁盘空间不足"},
            {F::ResourceError, QString(), "磁盘空间不足"},
            {F::WriteError, qt_error_string(EROFS), "只读文件系统"},
            {F::OpenError, qt_error_string(EACCES), "没有写入权限"},
            {F::OpenError, qt_error_string(ENOENT), "文件夹不存在"},
            {F::WriteError, qt_error_string(EFBIG), "文件超出系统允许的大小"},
            {F::WriteError, QStringLiteral("Unknown error"), "写入失败"},
            {F::OpenError, QString(), "文件无法创建"},
            {F::WriteError, QStringLiteral("some driver text"), "some driver text"},
        };
        for (const auto& c : cases)
            QCOMPARE(fileErrorCause(c.error, c.text), QString::fromUtf8(c.cause));
        // The translator is removed before qtTexts leaves scope, so the next data row starts
        // untranslated.
        QCoreApplication::removeTranslator(&qtTexts);
    }

    // A write that fails part way (the disk fills): the old file keeps every
    // byte, no temporary file stays, and the message names file and cause.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeFile(path, "good old content\n");
        QString error;
        {
            // The limit lasts only for this block, so the checks after it read and list files
            // without it.
            FileSizeLimit limit(4096);
            if (!limit.active())
                QSKIP("no file size limit on this system");
            // The 4096-byte write that exactly fits shows the limit allows that size, so the
            // 10000-byte failure comes from exceeding it.
            QVERIFY(saveWholeFile(path, QByteArray(4096, 'x'), &error));   // exactly fits
            writeFile(path, "good old content\n");
            QVERIFY(!saveWholeFile(path, QByteArray(10000, 'x'), &error));
        }
        QCOMPARE(readFile(path), QByteArray("good old content\n"));
        QCOMPARE(error, fileSaveMessage(path, QStringLiteral("文件超出系统允许的大小")));
        QCOMPARE(error, QStringLiteral("无法保存文件“%1”：文件超出系统允许的大小").arg(path));
        // Only a.txt remains in the directory, so any temporary file used during the save was
        // removed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
    }
};

QTEST_GUILESS_MAIN(TestFileSaver)
#include "tst_filesaver.moc"
