/*
 * Decodes PostgreSQL's text forms of integers, NUMERICs, whole-second timestamps and UTF-8 text
 * straight into grid cells. Each decoder refuses any text that is not in the exact form the server
 * writes, and the caller then falls back on the driver. fieldOf picks a decoder once per column,
 * and CellReader::read sends each cell's text to it while keeping its text buffers from one call
 * to the next.
 */
#include "data/pgtext.h"
#include "platform/base/textbytes.h"
#include "platform/base/wallclock.h"

namespace PgText {

bool integer(QByteArrayView s, qint64* out)
{
    // The server's own form, an optional minus and up to 18 digits, read here.
    const bool negative = !s.isEmpty() && s[0] == '-';
    const qsizetype digits = s.size() - (negative ? 1 : 0);
    // Eighteen digits stay below 10^18, so the loop cannot overflow qint64; "-12" gives 2 digits,
    // v = 12 and -12.
    if (digits > 0 && digits <= 18) {
        qint64 v = 0;
        qsizetype i = negative ? 1 : 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            v = v * 10 + (s[i] - '0');
        // The loop stopped at a non-digit, as in "1a" or "+5", so the fast path gives up.
        if (i == s.size()) {
            *out = negative ? -v : v;
            return true;
        }
    }
    // Nineteen digits, a plus sign or an empty text land here; toLongLong reports overflow and
    // malformed input.
    bool ok = false;
    *out = s.toLongLong(&ok);
    return ok;
}

bool decimal(QByteArrayView s, int scale, qint64* units)
{
    // Beyond 18 decimals, no value could fit in 18 digits.
    if (scale < 0 || scale > 18)
        return false;
    const auto digit = [&s](qsizetype at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
    const bool negative = !s.isEmpty() && s[0] == '-';
    qsizetype i = negative ? 1 : 0;
    const qsizetype wholeStart = i;
    while (digit(i))
        ++i;
    // Whole and decimal digits together are capped at 18, so the sum below cannot overflow.
    const qsizetype wholeLength = i - wholeStart;
    // Only the server's form: no leading zero, no sign of zero, every decimal.
    if (wholeLength == 0 || (wholeLength > 1 && s[wholeStart] == '0') || wholeLength + scale > 18)
        return false;
    if (scale > 0) {
        if (i >= s.size() || s[i] != '.')
            return false;
        ++i;
        for (int k = 0; k < scale; ++k)
            if (!digit(i + k))
                return false;
        i += scale;
    }
    if (i != s.size())
        return false;
    qint64 u = 0;
    // With scale 2, "-12.50" has the digits 1, 2, 5 and 0 read in turn past the point, giving u =
    // 1250 and units = -1250.
    for (qsizetype k = wholeStart; k < s.size(); ++k)
        if (s[k] != '.')
            u = u * 10 + (s[k] - '0');
    if (negative && u == 0)
        return false;
    *units = negative ? -u : u;
    return true;
}

bool timestamp(QByteArrayView s, qint64* ms)
{
    // Fractions of a second, zones and eras are the driver's to convert.
    return WallClock::parse(s, false, 1, ms);
}

// No sequence yields more units than it has bytes (four bytes give two units), so s.size() units
// of room always suffice.
qsizetype utf16(QByteArrayView in, char16_t* out)
{
    const auto* p = reinterpret_cast<const uchar*>(in.data());
    const uchar* const end = p + in.size();
    char16_t* o = out;
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
            continue;
        }
        char32_t cp = 0;
        int more = 0;
        // Lead bytes C0, C1, F5 and above, and stray continuation bytes, are refused outright.
        if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            more = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            more = 3;
        } else {
            return -1;
        }
        // The lead needs more bytes after it; a two-byte lead as the last byte gives end - p = 1
        // and is refused.
        if (end - p <= more)
            return -1;
        for (int k = 1; k <= more; ++k) {
            const uchar c = p[k];
            if ((c & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong three- and four-byte forms, surrogates, code points past U+10FFFF, the
        // noncharacters U+FDD0 to U+FDEF, any code point ending in FFFE or FFFF, and U+FEFF.
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE || cp == 0xFEFF)
            return -1;
        p += more + 1;
        // U+1F600 minus 0x10000 is 0xF600, which becomes the high unit 0xD83D and the low unit
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
    }
    return o - out;
}

Field fieldOf(QMetaType declared, unsigned typeOid, bool exactDecimals)
{
    // These are PostgreSQL's oids for numeric and for timestamp without time zone.
    constexpr unsigned kNumeric = 1700, kTimestamp = 1114;
    switch (declared.id()) {
    case QMetaType::Int: return Field::Int;
    case QMetaType::LongLong: return Field::BigInt;
    case QMetaType::QString: return Field::Text;
    // Only a NUMERIC that the driver hands over at high precision is decoded exactly; float
    // columns stay with the driver.
    case QMetaType::Double: return typeOid == kNumeric && exactDecimals ? Field::Decimal : Field::Driver;
    case QMetaType::QDateTime: return typeOid == kTimestamp ? Field::Timestamp : Field::Driver;
    default: return Field::Driver;
    }
}

bool CellReader::read(Field field, QByteArrayView text, QMetaType declared, int scale, SourceCell* cell)
{
    qint64 n = 0;
    switch (field) {
    case Field::Int:
        // An int column whose text overflows int goes to the driver.
        if (!integer(text, &n) || n != qint64(int(n)))
            return false;
        *cell = SourceCell::number(n, declared);
        return true;
    case Field::BigInt:
        // The driver makes a bigint unsigned unless it has a sign.
        if (!integer(text, &n))
            return false;
        *cell = SourceCell::number(n, QMetaType::fromType<qulonglong>());
        return true;
    case Field::Decimal:
        if (!decimal(text, scale, &n))
            return false;
        *cell = SourceCell::decimal(n, scale);
        return true;
    case Field::Timestamp:
        if (!timestamp(text, &n))
            return false;
        *cell = SourceCell::wallClock(n);
        return true;
    case Field::Text: {
        // As the program stores text: a U+FEFF at the start is kept.
        if (m_utf16.size() < size_t(text.size()))
            m_utf16.resize(size_t(text.size()));
        // The buffer grows to the text's byte count and is kept for later cells.
        const qsizetype length = utf16(text, m_utf16.data());
        if (length >= 0) {
            *cell = SourceCell::ofText(QStringView(m_utf16.data(), length));
        } else {
            // When utf16 refuses the text, TextBytes decodes it into m_other, and the cell lasts
            // until the next read.
            m_other = TextBytes::fromUtf8(text);
            *cell = SourceCell::ofText(m_other);
        }
        return true;
    }
    case Field::Driver:
        break;
    }
    return false;
}

} // namespace PgText
