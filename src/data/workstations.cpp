#include "data/workstations.h"
#include "data/db.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <map>
#include <memory>

namespace Workstations {

namespace {

// The sign-ins this program holds, by connection.
std::map<QString, std::unique_ptr<QLockFile>>& held()
{
    static std::map<QString, std::unique_ptr<QLockFile>> marks;
    return marks;
}

QString signInDir(const QSqlDatabase& db)
{
    return db.databaseName() + QStringLiteral(".signins");
}

} // namespace

QString programName()
{
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")), QStringLiteral("_"));
    // application_name keeps 63 bytes.
    return (QStringLiteral("velnaro/") + host.left(32) + QLatin1Char('/')
            + QString::number(QCoreApplication::applicationPid()));
}

void signIn(const QSqlDatabase& db)
{
    if (Db::isPostgres(db))
        return;
    signOut(db);
    const QString dir = signInDir(db);
    if (!QDir().mkpath(dir))
        throw DbError(QStringLiteral("无法创建目录 %1").arg(dir));
    // One file per sign-in, so a program may hold more than one connection.
    static int serial = 0;
    const QString file = QDir(dir).filePath(QStringLiteral("%1-%2.lock")
                                                .arg(programName().section(QLatin1Char('/'), 1).replace(QLatin1Char('/'), QLatin1Char('-')))
                                                .arg(++serial));
    auto lock = std::make_unique<QLockFile>(file);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        throw DbError(QStringLiteral("无法登记本工作站：%1").arg(file));
    held()[db.connectionName()] = std::move(lock);
}

void signOut(const QSqlDatabase& db)
{
    held().erase(db.connectionName());
}

int others(const QSqlDatabase& db)
{
    if (Db::isPostgres(db))
        return scalar(db, QStringLiteral("select count(distinct application_name) from pg_stat_activity "
                                         "where datname = current_database() and application_name like 'velnaro/%' "
                                         "and application_name <> current_setting('application_name')"))
            .toInt();
    const auto own = held().find(db.connectionName());
    const QString ownFile = own == held().end() ? QString() : own->second->fileName();
    const QDir dir(signInDir(db));
    int count = 0;
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.lock")}, QDir::Files)) {
        if (f.absoluteFilePath() == QFileInfo(ownFile).absoluteFilePath())
            continue;
        QLockFile probe(f.absoluteFilePath());
        probe.setStaleLockTime(0);
        if (probe.tryLock(0))
            probe.unlock(); // its program ended without signing out
        else if (probe.error() == QLockFile::LockFailedError)
            ++count;
    }
    return count;
}

bool mayBeRunning(const QSqlDatabase& db, const QString& program)
{
    if (program == programName())
        return true;
    if (Db::isPostgres(db))
        return scalar(db, QStringLiteral("select count(*) from pg_stat_activity where application_name = :n"),
                      {{":n", program}})
                   .toInt()
            > 0;
    // Its sign-in files are named by host and process, as signIn() names them.
    const QString stem = program.section(QLatin1Char('/'), 1).replace(QLatin1Char('/'), QLatin1Char('-'))
        + QLatin1Char('-');
    const QDir dir(signInDir(db));
    for (const QFileInfo& f : dir.entryInfoList({stem + QStringLiteral("*.lock")}, QDir::Files)) {
        QLockFile probe(f.absoluteFilePath());
        probe.setStaleLockTime(0);
        if (probe.tryLock(0))
            probe.unlock(); // its program ended without signing out
        else if (probe.error() == QLockFile::LockFailedError)
            return true;
    }
    return false;
}

} // namespace Workstations
