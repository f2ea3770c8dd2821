#pragma once
#include <QByteArrayView>
#include <QDate>
#include <QStringView>
#include <QTime>
#include <type_traits>

// A stored date-time as a wall-clock time: milliseconds from the start of
// the Julian day count, no zone. The row sources hand dates over this way
// and the grid keeps them so.
namespace WallClock {
inline constexpr qint64 dayMs = 86400000;

inline QDate date(qint64 ms) { return QDate::fromJulianDay(ms / dayMs); }
inline QTime time(qint64 ms) { return QTime::fromMSecsSinceStartOfDay(int(ms % dayMs)); }

// "yyyy-MM-dd HH:mm:ss", or with dateAlone "yyyy-MM-dd" too, of a real date
// and time from the year minYear on; false for any other text. View is
// QByteArrayView (a driver's text) or QStringView (a stored cell).
template <class View> bool parse(View s, bool dateAlone, int minYear, qint64* ms)
{
    const auto unit = [&](qsizetype i) -> char16_t {
        if constexpr (std::is_same_v<View, QByteArrayView>)
            return char16_t(uchar(s[i]));
        else
            return s[i].unicode();
    };
    const auto digits = [&](qsizetype at, int n) {
        int v = 0;
        for (qsizetype i = at; i < at + n; ++i) {
            const char16_t c = unit(i);
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const bool withTime = s.size() == 19;
    if (!(withTime || (dateAlone && s.size() == 10)) || unit(4) != u'-' || unit(7) != u'-')
        return false;
    const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
    int h = 0, mi = 0, sec = 0;
    if (withTime) {
        if (unit(10) != u' ' || unit(13) != u':' || unit(16) != u':')
            return false;
        h = digits(11, 2), mi = digits(14, 2), sec = digits(17, 2);
    }
    if (y < minYear || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0)
        return false;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    if (!date.isValid() || !time.isValid())
        return false;
    *ms = date.toJulianDay() * dayMs + time.msecsSinceStartOfDay();
    return true;
}
} // namespace WallClock
