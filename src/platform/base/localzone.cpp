#include "platform/base/localzone.h"
#include <QByteArray>
#include <QtGlobal>

void keepLocalZoneLoaded()
{
#ifdef Q_OS_LINUX
    // ":/etc/localtime" is the file glibc reads when TZ is unset, so every
    // conversion gives what it gave before; Qt's QTimeZone takes this value
    // as "the system zone" too.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
#endif
}
