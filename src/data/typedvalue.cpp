/*
 * Turns what a user types, or what a workbook cell holds, into numbers, money and date-times.
 * toNumber checks the text against a strict grammar with wellFormed before std::from_chars
 * converts it; the money overloads go through Money::parse or Money::fromDouble and turn a failure
 * into a ConversionError that quotes the text and names the field by its caption. The workbook
 * helpers trim the cell's text first, then reuse the same conversions.
 */
#include "data/typedvalue.h"
#include "platform/base/workbook.h"
#include <charconv>
#include <cmath>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the grammar first: from_chars alone would take "1." or "nan" or
// stop quietly before trailing garbage.
bool wellFormed(const QByteArray& s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && s[i] == '-')
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while ".", "-"
    // and "nan" have none and fail.
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++expDigits;
        // An exponent mark needs at least one digit after its optional sign: "1e" and "1e+" fail.
        if (expDigits == 0)
            return false;
    }
    // Anything left over fails: "1.2.3" stops at the second "." and "1,5" at the comma.
    return i == n;
}

QString rangeMessage(const QString& caption, const QString& text)
{
    return QStringLiteral("%1 '%2' 超出范围（绝对值必须小于 1000 亿）").arg(caption, text);
}

// Reads 1 to maxDigits ASCII digits at i; false when there are none or more.
bool digitsAt(const QString& s, qsizetype& i, int minDigits, int maxDigits, int* value)
{
    int n = 0, v = 0;
    while (i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9')) {
        // Stops at the first digit past the maximum, so a five-digit year such as "20245" fails at
        // its fifth digit.
        if (++n > maxDigits)
            return false;
        v = v * 10 + (s.at(i).unicode() - '0');
        ++i;
    }
    *value = v;
    // The minimum is what makes minutes and seconds take exactly two digits: "9:5" fails here.
    return n >= minDigits;
}

bool skip(const QString& s, qsizetype& i, char c)
{
    if (i >= s.size() || s.at(i) != QLatin1Char(c))
        return false;
    ++i;
    return true;
}

} // namespace

namespace TypedValue {

bool toNumber(const QString& text, double* value)
{
    // Only ASCII digits, "-", "+", ".", "e" and "E" can satisfy the grammar, so any other
    // character in the text fails the check below.
    const QByteArray s = text.trimmed().toLatin1();
    if (!wellFormed(s))
        return false;
    double d = 0;
    // from_chars ignores the locale; "5." and ".5" need no special case.
    const auto res = std::from_chars(s.constData(), s.constData() + s.size(), d);
    // A value past the range of double, such as "1e999", fails here even though its grammar is
    // right.
    if (res.ec != std::errc() || res.ptr != s.constData() + s.size() || !std::isfinite(d))
        return false;
    *value = d == 0 ? 0.0 : d; // "-0" is 0
    return true;
}

Money money(const QString& text, const QString& caption)
{
    Money m;
    switch (Money::parse(text, &m)) {
    case Money::Parse::Ok: return m;
    // Out of range means a range message only when the text is a finite number; otherwise it falls
    // through to the general message below.
    case Money::Parse::OutOfRange: {
        double d = 0;
        if (toNumber(text, &d))   // past a double ("1e999") is no number, as number() says
            throw ConversionError(text, rangeMessage(caption, text));
        break;
    }
    case Money::Parse::NotANumber: break;
    }
    throw ConversionError(text, conversionError(text, caption));
}

Money money(double value, const QString& caption, const QString& text)
{
    if (const std::optional<Money> m = Money::fromDouble(value))
        return *m;
    // The message quotes the caller's text; with none it shows the value through amountText.
    const QString shown = text.isEmpty() ? amountText(value) : text;
    throw ConversionError(shown, rangeMessage(caption, shown));
}

bool toDateTime(const QString& text, QDateTime* value)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    // The date part is a four-digit year and a one- or two-digit month and day, separated by "-":
    // "2024-3-5" passes, "24-3-5" fails.
    if (!digitsAt(s, i, 4, 4, &y) || !skip(s, i, '-') || !digitsAt(s, i, 1, 2, &mo) || !skip(s, i, '-')
        || !digitsAt(s, i, 1, 2, &d))
        return false;
    // Any text after the day must be a single space, an hour of one or two digits, ":" and
    // two-digit minutes; the seconds are optional.
    if (i < s.size()) {
        if (!skip(s, i, ' ') || !digitsAt(s, i, 1, 2, &h) || !skip(s, i, ':') || !digitsAt(s, i, 2, 2, &mi))
            return false;
        if (i < s.size() && (!skip(s, i, ':') || !digitsAt(s, i, 2, 2, &sec)))
            return false;
        if (i != s.size())
            return false;
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    // QDate and QTime reject what the digits alone allow, such as "2023-2-30" or an hour of 24.
    if (!date.isValid() || !time.isValid())
        return false;
    // Never ok with a value that would be stored as NULL.
    const QDateTime dt(date, time);
    if (!dt.isValid())
        return false;
    *value = dt;
    return true;
}

QDateTime dateTime(const QString& text, const QString& caption)
{
    QDateTime d;
    if (!toDateTime(text, &d))
        throw ConversionError(text, QStringLiteral("%1 '%2' 不是有效的日期时间").arg(caption, text));
    return d;
}

namespace {
QString trimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    // Drops every UTF-16 unit up to 32 (the space and the C0 control characters) from both ends;
    // other whitespace stays.
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}
} // namespace

QString cellText(const WorkbookCell& cell)
{
    return trimControls(cell.toString());
}

Money cellMoney(const WorkbookCell& cell, const QString& caption)
{
    // A number cell goes straight to the range check, quoted as amountText of its value.
    if (cell.isNumber())
        return money(cell.toDouble(), caption);
    const QString text = cellText(cell);
    double v = 0;
    // Text that is no number, an empty cell among it, gives zero money; numeric text is parsed
    // again by money(text) so that a range error names the column.
    return toNumber(text, &v) ? money(text, caption) : Money{};
}

} // namespace TypedValue
