#include "platform/base/valueconv.h"
#include <cmath>

namespace ValueConv {

namespace {

// The digits at s[at..at+n) as a number; -1 when one is no digit.
int digits(const QString& s, int at, int n)
{
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss", the forms both backends store,
// read without the general parser, which costs tens of microseconds a value.
// Invalid when s has neither form or names no real date and time.
QDateTime stored(const QString& s)
{
    if (s.size() != 10 && s.size() != 19)
        return {};
    if (s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return {};
    const QDate d(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
    QTime t(0, 0);
    if (s.size() == 19) {
        if (s.at(10) != QLatin1Char(' ') || s.at(13) != QLatin1Char(':') || s.at(16) != QLatin1Char(':'))
            return {};
        t = QTime(digits(s, 11, 2), digits(s, 14, 2), digits(s, 17, 2));
    }
    if (!d.isValid() || !t.isValid() || digits(s, 0, 4) < 0)
        return {};
    const QDateTime dt(d, t);
    // A local time the clock skips is left to the general parser.
    return dt.isValid() && dt.date() == d && dt.time() == t ? dt : QDateTime();
}

} // namespace

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return v.toDate().startOfDay();
    case QMetaType::QString: case QMetaType::QByteArray: break;
    default: return {};
    }
    QString s = v.toString().trimmed();
    if (s.size() > 10 && s.at(10) == QLatin1Char('T'))
        s[10] = QLatin1Char(' ');
    if (const QDateTime dt = stored(s); dt.isValid())
        return dt;
    // "z" reads one to three digits, so ".5" and ".500" are both half a second.
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.z", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return {};
}

double toNumber(const QVariant& v, bool* ok)
{
    bool good = false;
    double d = 0;
    if (!v.isNull()) {
        switch (v.metaType().id()) {
        case QMetaType::QString: case QMetaType::QByteArray:
            d = v.toString().trimmed().toDouble(&good);
            break;
        case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::QTime:
            break;
        default:
            d = v.toDouble(&good);
            break;
        }
    }
    good = good && std::isfinite(d);
    if (ok)
        *ok = good;
    return good ? d : 0;
}

} // namespace ValueConv
