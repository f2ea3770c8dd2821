/*
 * Converts the order windows' field texts into numbers, dates and date-times, and throws
 * ConversionError with the untrimmed text on any failure. A number must first pass the
 * hand-written grammar in wellFormed. Only then does std::from_chars read it, and a result of -0
 * is stored as 0. A date must be exactly ten characters that DateFormat::parse accepts. A
 * date-time is that date alone, read as midnight, or the date followed by one space and a
 * DateFormat::longTime time.
 */
#include "orderconvert.h"
#include "dateformat.h"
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
    // Digits are counted on both sides of the point, so "." and "-" alone fail while "5." and ".5"
    // pass.
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    // Anything left over makes the text fail, for example "12a" or "1 2", since trimming does not
    // remove an inner space.
    return i == n;
}

QString dateMessage(const QString& text)
{
    return QStringLiteral("'%1' 不是有效的日期").arg(text);
}

QString dateTimeMessage(const QString& text)
{
    return QStringLiteral("'%1' 不是有效的日期时间").arg(text);
}

} // namespace

namespace OrderConvert {

bool toNumber(const QString& text, double* value)
{
    // toLatin1 turns any non-Latin-1 character into '?', which the grammar then rejects.
    const QByteArray s = text.trimmed().toLatin1();
    if (!wellFormed(s))
        return false;
    double d = 0;
    // from_chars ignores the locale; "5." and ".5" need no special case.
    const auto res = std::from_chars(s.constData(), s.constData() + s.size(), d);
    // A value beyond double range, such as "1e999", fails here instead of becoming infinity.
    if (res.ec != std::errc() || res.ptr != s.constData() + s.size() || !std::isfinite(d))
        return false;
    *value = d == 0 ? 0.0 : d; // "-0" is 0
    return true;
}

double number(const QString& text)
{
    double d = 0;
    if (!toNumber(text, &d))
        throw ConversionError(text, conversionError(text));
    return d;
}

QDate date(const QString& text)
{
    const QString s = text.trimmed();
    // Two-digit month and day only: Qt's parser also takes "2024-1-5".
    const QDate d = s.size() == 10 ? DateFormat::parse(s) : QDate();
    if (!d.isValid())
        throw ConversionError(text, dateMessage(text));
    return d;
}

QDateTime dateTime(const QString& text)
{
    const QString s = text.trimmed();
    // Only the first ten characters are taken as the date. For example, "2024-01-05 9:30:00" gives
    // the date 2024-01-05 and the 7-character time text "9:30:00".
    const QDate d = s.size() >= 10 ? DateFormat::parse(s.left(10)) : QDate();
    if (d.isValid() && s.size() == 10)
        return QDateTime(d, QTime(0, 0));
    // A size above 11 guarantees at least one character after the separating space.
    if (d.isValid() && s.size() > 11 && s.at(10) == QLatin1Char(' ')) {
        const QString timeText = s.mid(11);
        const QTime t = QTime::fromString(timeText, DateFormat::longTime);
        // "H" takes one or two digits; minutes and seconds must be two.
        if (t.isValid() && (timeText.size() == 7 || timeText.size() == 8))
            return QDateTime(d, t);
    }
    throw ConversionError(text, dateTimeMessage(text));
}

} // namespace OrderConvert
