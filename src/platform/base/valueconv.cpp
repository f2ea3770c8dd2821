#include "valueconv.h"
#include <cmath>

namespace ValueConv {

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
