#include "platform/base/localzone.h"
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace {

// Function statics: the tests switch from a constructor function, which may
// run before this file's globals are constructed.
QTimeZone& realZone()
{
    static QTimeZone zone;
    return zone;
}
bool g_switched = false; // constant-initialised

QProcessEnvironment& startEnvironment()
{
    static QProcessEnvironment env(QProcessEnvironment::InheritFromParent);
    return env;
}

QTimeZone zoneNow()
{
    const QTimeZone named = QTimeZone::systemTimeZone();
    if (named.isValid())
        return named;
    // A TZ Qt cannot name: its present offset, fixed.
    return QTimeZone(QDateTime::currentDateTime().offsetFromUtc());
}

} // namespace

void useWallClockTime()
{
    if (!g_switched)
        startEnvironment() = QProcessEnvironment::systemEnvironment();
    realZone() = zoneNow();
    g_switched = true;
    // POSIX form: needs no zone file, and glibc has nothing to look up again
    // for each conversion.
    qputenv("TZ", QByteArrayLiteral("UTC0"));
#ifndef Q_OS_WIN
    tzset();
#endif
}

QTimeZone realLocalZone()
{
    return g_switched && realZone().isValid() ? realZone() : zoneNow();
}

QDateTime wallClockNow()
{
    const QDateTime there = QDateTime::currentDateTimeUtc().toTimeZone(realLocalZone());
    if (!there.isValid())
        return QDateTime::currentDateTime();
    return QDateTime(there.date(), there.time());
}

QProcessEnvironment userEnvironment()
{
    return g_switched ? startEnvironment() : QProcessEnvironment::systemEnvironment();
}
