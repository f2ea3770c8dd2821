/*
 * Checks PinyinInitials against a data table: Han characters become lowercase reading initials,
 * ASCII letters and digits keep their case, full-width ones fold to ASCII, and blanks, control
 * characters, kana and some punctuation vanish.
 */
#include "pinyin.h"
#include <QTest>

class TestPinyin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("chinese and ascii") << "婚庆A1" << "hqA1";
        QTest::newRow("case kept") << "Abc张三" << "Abczs";
        QTest::newRow("sentence") << "北京花艺有限公司" << "bjhyyxgs";
        // This row and the next together cover every printable ASCII punctuation mark and the
        // space, split into kept and dropped sets, so moving a character between the sets breaks
        // one row.
        QTest::newRow("kept punctuation") << "!\"#$%&()*+-.:<>?@[]^" << "!\"#$%&()*+-.:<>?@[]^";
        QTest::newRow("dropped punctuation") << "a' ,/;=\\_`{|}~b" << "ab";
        QTest::newRow("blanks and commas") << " , ,  " << "";
        QTest::newRow("full-width letters and digits") << "ＡＢｃ１２" << "ABc12";
        QTest::newRow("full-width punctuation and kana") << "（婚）、あ€" << "h";
        QTest::newRow("control characters") << "a\tb\nc" << "abc";
        QTest::newRow("empty") << "" << "";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(PinyinInitials(name), code);
    }

    void characterWithoutReadingGivesNothing()
    {
        // A Han character outside the reading table (CJK Extension B).
        const QString rare = QString::fromUcs4(U"\U0002A6D6");
        // Readable characters on both sides show that only the unread one drops out.
        QCOMPARE(PinyinInitials(QStringLiteral("花") + rare + QStringLiteral("艺")), QStringLiteral("hy"));
    }
};

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
