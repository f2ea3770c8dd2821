#include "data/workstations.h"
#include "data/db.h"
#include "platform/base/filesaver.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

namespace Workstations {

namespace {

// The sign-ins this program holds, by connection; null on PostgreSQL.
std::map<QString, std::unique_ptr<QLockFile>>& held()
{
    static std::map<QString, std::unique_ptr<QLockFile>> marks;
    return marks;
}

// Beside the database file itself: every path that leads to the file, a
// link to it or to its folder, leads to the same sign-ins.
QString signInDir(const QSqlDatabase& db)
{
    const QFileInfo file(db.databaseName());
    const QString real = file.canonicalFilePath();
    return (real.isEmpty() ? file.absoluteFilePath() : real) + QStringLiteral(".signins");
}

void setApplicationName(const QSqlDatabase& db, const QString& name)
{
    scalar(db, QStringLiteral("select set_config('application_name', :n, false)"), {{":n", name}});
}

DbError cannotSignIn(const QString& dir, const QString& cause)
{
    return DbError(QStringLiteral("无法登记本工作站：%1（文件夹 %2）").arg(cause, QDir::toNativeSeparators(dir)));
}

// Why a lock file could not be written: the same write again, on a probe
// file, so the system's own error is seen (QLockFile keeps only its kind).
QString writeCause(const QString& path, QLockFile::LockError kind)
{
    QFile probe(path);
    QString cause;
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        cause = fileErrorCause(probe.error(), probe.errorString());
    } else {
        const QByteArray bytes(256, ' ');
        if (probe.write(bytes) != bytes.size())
            cause = fileErrorCause(probe.error(), probe.errorString());
        probe.close();
        probe.remove();
    }
    if (!cause.isEmpty())
        return cause;
    return kind == QLockFile::PermissionError ? QStringLiteral("没有写入权限") : QStringLiteral("写入失败");
}

// A sign-in of another program: its lock file holds the machine's name.
Seen seenFromLock(const QFileInfo& f, const QLockFile& lock)
{
    qint64 pid = 0;
    QString host, app;
    Seen s;
    s.id = f.fileName();
    s.host = lock.getLockInfo(&pid, &host, &app) && !host.isEmpty() ? host : f.completeBaseName().section(QLatin1Char('-'), 0, -3);
    s.since = f.lastModified();
    return s;
}

} // namespace

void signIn(const QSqlDatabase& db)
{
    if (Db::isPostgres(db)) {
        setApplicationName(db, programName());
        held()[db.connectionName()] = nullptr;
        return;
    }
    signOut(db);
    const QString dir = signInDir(db);
    if (const QFileInfo folder(dir); folder.exists() && !folder.isDir())
        throw cannotSignIn(dir, QStringLiteral("同名的文件已存在"));
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(dir.toStdU16String()), made);
    if (made)
        throw cannotSignIn(dir, fileErrorCause(QFileDevice::OpenError, qt_error_string(made.value())));
    // One file per sign-in, so a program may hold more than one connection.
    static int serial = 0;
    const QString file = QDir(dir).filePath(lockFileName(++serial));
    auto lock = std::make_unique<QLockFile>(file);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        const QLockFile::LockError kind = lock->error();
        throw cannotSignIn(dir, kind == QLockFile::LockFailedError ? QStringLiteral("登记文件已被占用")
                                                                   : writeCause(file + QStringLiteral(".probe"), kind));
    }
    held()[db.connectionName()] = std::move(lock);
}

void signOut(const QSqlDatabase& db)
{
    const auto it = held().find(db.connectionName());
    if (it == held().end())
        return;
    held().erase(it);
    if (!Db::isPostgres(db) || !db.isOpen())
        return;
    try {
        setApplicationName(db, waitingName());
    } catch (const DbError&) {
        // The session is gone, and its name with it.
    }
}

QList<Seen> others(const QSqlDatabase& db)
{
    QList<Seen> seen;
    if (Db::isPostgres(db)) {
        SqlQuery q(db, QStringLiteral("select application_name, min(backend_start) as since from pg_stat_activity "
                                      "where datname = current_database() and application_name like 'velnaro/%' "
                                      "and application_name <> current_setting('application_name') "
                                      "group by application_name order by 2, 1"));
        q.exec();
        while (q.next()) {
            const QString name = q.text(QStringLiteral("application_name"));
            seen.append({name, name.section(QLatin1Char('/'), 1, -2), q.value(QStringLiteral("since")).toDateTime()});
        }
        return seen;
    }
    const auto own = held().find(db.connectionName());
    const QString ownFile = own == held().end() || !own->second ? QString() : own->second->fileName();
    const QDir dir(signInDir(db));
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.lock")}, QDir::Files)) {
        if (f.absoluteFilePath() == QFileInfo(ownFile).absoluteFilePath())
            continue;
        QLockFile probe(f.absoluteFilePath());
        probe.setStaleLockTime(0);
        if (probe.tryLock(0))
            probe.unlock(); // its program ended here without signing out
        else if (probe.error() == QLockFile::LockFailedError)
            seen.append(seenFromLock(f, probe));
    }
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
        return a.since != b.since ? a.since < b.since : a.id < b.id;
    });
    return seen;
}

QString describe(const QList<Seen>& seen)
{
    QStringList lines;
    for (const Seen& s : seen)
        lines << (s.since.isValid()
                      ? QStringLiteral("%1（%2 起）").arg(s.host, s.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                      : s.host);
    return lines.join(QLatin1Char('\n'));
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
