#include "pinyin.h"
#include <QList>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <memory>
#include <mutex>

namespace {

icu::Transliterator* toLatin()
{
    static std::unique_ptr<icu::Transliterator> t;
    static std::once_flag once;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        t.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII; Lower", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            t.reset();
    });
    return t.get();
}

bool keptPunctuation(char16_t c)
{
    return (c >= 33 && c <= 38) || (c >= 40 && c <= 43) || c == 45 || c == 46 || c == 58 || c == 60
        || (c >= 62 && c <= 64) || c == 91 || c == 93 || c == 94;
}

bool asciiAlnum(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QChar initialOf(char32_t han)
{
    icu::Transliterator* t = toLatin();
    if (!t)
        return {};
    icu::UnicodeString s = icu::UnicodeString(UChar32(han));
    t->transliterate(s);
    // A character the table does not know comes back unchanged.
    if (s.length() == 0)
        return {};
    const char16_t first = s.charAt(0);
    return first >= 'a' && first <= 'z' ? QChar(first) : QChar();
}

} // namespace

QString PinyinInitials(const QString& text)
{
    QString out;
    const auto codepoints = text.toUcs4();
    for (const uint c : codepoints) {
        if (c < 128) {
            if (asciiAlnum(char16_t(c)) || keptPunctuation(char16_t(c)))
                out += QChar(char16_t(c));
        } else if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) {
            out += QChar(char16_t(c - 0xFEE0));
        } else if (QChar::script(c) == QChar::Script_Han) {
            const QChar initial = initialOf(c);
            if (!initial.isNull())
                out += initial;
        }
    }
    return out;
}
