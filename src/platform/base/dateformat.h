#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// The program's own date and time formats; every date shown or read as text uses them.
namespace DateFormat {
inline const QString shortDate = QStringLiteral("yyyy-MM-dd");
inline const QString longTime = QStringLiteral("HH:mm:ss");

inline QDate parse(const QString& s) { return QDate::fromString(s.trimmed(), shortDate); }
namespace detail {
inline char16_t* digits(char16_t* at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char16_t(u'0' + value % 10);
    return at + width;
}
// yyyy-MM-dd of a date of the years 1000 to 9999, then the time as HH:mm:ss
// when t is given: written from the numbers, as the formats would write
// them, into at (room for 19); returns the end.
inline char16_t* write(char16_t* at, const QDate& d, const QTime* t)
{
    at = digits(at, d.year(), 4);
    *at++ = u'-';
    at = digits(at, d.month(), 2);
    *at++ = u'-';
    at = digits(at, d.day(), 2);
    if (t) {
        *at++ = u' ';
        at = digits(at, t->hour(), 2);
        *at++ = u':';
        at = digits(at, t->minute(), 2);
        *at++ = u':';
        at = digits(at, t->second(), 2);
    }
    return at;
}
inline QString written(const QDate& d, const QTime* t)
{
    char16_t buf[19];
    return QString(reinterpret_cast<const QChar*>(buf), write(buf, d, t) - buf);
}
inline bool plainYear(const QDate& d) { return d.year() >= 1000 && d.year() <= 9999; }
}

inline QString text(const QDate& d)
{
    return d.isValid() && detail::plainYear(d) ? detail::written(d, nullptr) : d.toString(shortDate);
}

// The date, followed by the time only when it is not midnight; empty when invalid.
inline QString text(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (t == QTime(0, 0))
        return text(d);
    if (detail::plainYear(d))
        return detail::written(d, &t);
    return text(d) + QLatin1Char(' ') + t.toString(longTime);
}
}
