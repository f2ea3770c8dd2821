#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// The program's own date and time formats; every date shown or read as text uses them.
namespace DateFormat {
inline const QString shortDate = QStringLiteral("yyyy-MM-dd");
inline const QString longTime = QStringLiteral("HH:mm:ss");

inline QString text(const QDate& d) { return d.toString(shortDate); }
inline QDate parse(const QString& s) { return QDate::fromString(s.trimmed(), shortDate); }
// The date, followed by the time only when it is not midnight; empty when invalid.
inline QString text(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    if (dt.time() == QTime(0, 0))
        return text(dt.date());
    return text(dt.date()) + QLatin1Char(' ') + dt.time().toString(longTime);
}
}
