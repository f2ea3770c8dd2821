#include "platform/base/pinyin.h"
#include <QTest>
#include <unicode/translit.h>
#include <memory>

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
        QTest::newRow("kept punctuation") << "!\"#$%&()*+-.:<>?@[]^" << "!\"#$%&()*+-.:<>?@[]^";
        QTest::newRow("dropped punctuation") << "a' ,/;=\\_`{|}~b" << "ab";
        QTest::newRow("blanks and commas") << " , ,  " << "";
        QTest::newRow("full-width letters and digits") << "ＡＢｃ１２" << "ABc12";
        QTest::newRow("full-width punctuation and kana") << "（婚）、あ€" << "h";
        QTest::newRow("control characters") << "a\tb\nc" << "abc";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("lone surrogates") << QString(QChar(0xDC00)) + "婚" + QChar(0xD800) + "a" + QChar(0xD83D) << "ha";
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
        QCOMPARE(PinyinInitials(QStringLiteral("花") + rare + QStringLiteral("艺")), QStringLiteral("hy"));
    }

    void tableMatchesTransliterator()
    {
        // The initials come from a table built from ICU's Han-Latin
        // transliterator; every code point must give what a call to the
        // transliterator gives: the first letter of the reading of a Han
        // character, nothing for any other character above ASCII.
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::Transliterator> toLatin(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII; Lower", UTRANS_FORWARD, status));
        QVERIFY(U_SUCCESS(status) && toLatin);
        int han = 0;
        int mismatches = 0;
        for (char32_t c = 0x80; c <= QChar::LastValidCodePoint; ++c) {
            if (c >= 0xFF10 && c <= 0xFF5A)
                continue; // full-width letters and digits, checked above
            QString expected;
            if (QChar::script(c) == QChar::Script_Han) {
                ++han;
                icu::UnicodeString s(static_cast<UChar32>(c));
                toLatin->transliterate(s);
                if (s.length() > 0 && s.charAt(0) >= u'a' && s.charAt(0) <= u'z')
                    expected = QChar(s.charAt(0));
            }
            const QString got = PinyinInitials(QString::fromUcs4(&c, 1));
            if (got != expected && ++mismatches <= 10)
                qWarning("U+%04X: %s, expected %s", unsigned(c), qPrintable(got), qPrintable(expected));
        }
        QCOMPARE(mismatches, 0);
        QVERIFY(han > 90000); // the CJK blocks and their extensions were all seen
    }
};

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
