#include "platform/base/pinyin.h"
#include <iterator>

namespace {

// Generated at build time by tools/mkpinyintable.cpp from ICU's Han-Latin
// transliterator: one initial per Han character, looked up without calling ICU.
#include "pinyintable.inc"

bool keptPunctuation(char16_t c)
{
    return (c >= 33 && c <= 38) || (c >= 40 && c <= 43) || c == 45 || c == 46 || c == 58 || c == 60
        || (c >= 62 && c <= 64) || c == 91 || c == 93 || c == 94;
}

bool asciiAlnum(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QChar initialOf(char32_t c)
{
    const char32_t page = c / kPinyinPageSize;
    if (page >= std::size(kPinyinPageOf))
        return {};
    const char initial = kPinyinPages[kPinyinPageOf[page] * kPinyinPageSize + c % kPinyinPageSize];
    return initial == kPinyinNone ? QChar() : QChar::fromLatin1(initial);
}

} // namespace

QString PinyinInitials(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        if (c < 128) {
            if (asciiAlnum(char16_t(c)) || keptPunctuation(char16_t(c)))
                out += QChar(char16_t(c));
        } else if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) {
            out += QChar(char16_t(c - 0xFEE0));
        } else {
            // The table holds Han characters only; any other code point, a lone
            // surrogate among them, has no initial.
            const QChar initial = initialOf(c);
            if (!initial.isNull())
                out += initial;
        }
    }
    return out;
}
