/*
 * Builds the names this process goes by on a database: the host name with its odd characters
 * replaced, plus the process id, as an application_name prefix or as a lock file's name.
 */
#include "data/workstationnames.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>

namespace Workstations {

namespace {

QString hostPart()
{
    QString host = QSysInfo::machineHostName();
    // Every character outside letters, digits, "." and "-" becomes "_": "my pc" gives "my_pc".
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")), QStringLiteral("_"));
    // application_name keeps 63 bytes.
    return host.left(32);
}

QString pidPart()
{
    return QString::number(QCoreApplication::applicationPid());
}

} // namespace

QString programName()
{
    return QStringLiteral("velnaro/") + hostPart() + QLatin1Char('/') + pidPart();
}

QString waitingName()
{
    return QStringLiteral("velnaro-login/") + hostPart() + QLatin1Char('/') + pidPart();
}

QString lockFileName(int serial)
{
    // For example "host-1234-2.lock" for the second sign-in of process 1234.
    return QStringLiteral("%1-%2-%3.lock").arg(hostPart(), pidPart()).arg(serial);
}

} // namespace Workstations
