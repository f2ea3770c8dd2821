#pragma once
// Several processes at once: a test runs its own executable again as workers
// (VELNARO_TEST_WORKER names the role), and the executable's main() runs the
// worker instead of the tests. The workers start their work together.
#include "data/db.h"
#include "testdb.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QDeadlineTimer>
#include <memory>
#include <vector>

namespace workers {

inline QString role() { return qEnvironmentVariable("VELNARO_TEST_WORKER"); }

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

inline bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// Starts count workers of the role with env added, waits until each is
// ready, lets them all go at once and waits for them to end.
inline std::vector<Run> run(const QString& roleName, int count, const QProcessEnvironment& env)
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("VELNARO_TEST_WORKER"), roleName);
        e.insert(QStringLiteral("VELNARO_TEST_WORKER_DIR"), dir.path());
        e.insert(QStringLiteral("VELNARO_TEST_WORKER_INDEX"), QString::number(i));
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {});
        procs.push_back(std::move(p));
    }
    // Each worker says it is ready once it has done its setup.
    QDeadlineTimer ready(60000);
    for (int i = 0; i < count; ++i)
        while (!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("ready%1").arg(i))) && !ready.hasExpired()
               && procs[size_t(i)]->state() != QProcess::NotRunning)
            QThread::msleep(2);
    touch(QDir(dir.path()).filePath(QStringLiteral("go")));
    std::vector<Run> runs;
    for (auto& p : procs) {
        Run r;
        r.finished = p->waitForFinished(240000) && p->exitStatus() == QProcess::NormalExit;
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished();
        }
        r.exitCode = p->exitCode();
        r.output = QString::fromUtf8(p->readAll());
        runs.push_back(r);
    }
    return runs;
}

// One worker kept at work while the test looks on: the constructor returns
// once it is ready (or has ended), finish() lets it go and waits for its end.
class Running {
public:
    Running(const QString& roleName, const QProcessEnvironment& env)
    {
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("VELNARO_TEST_WORKER"), roleName);
        e.insert(QStringLiteral("VELNARO_TEST_WORKER_DIR"), m_dir.path());
        e.insert(QStringLiteral("VELNARO_TEST_WORKER_INDEX"), QStringLiteral("0"));
        m_proc.setProcessEnvironment(e);
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.start(QCoreApplication::applicationFilePath(), {});
        QDeadlineTimer ready(60000);
        while (!QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("ready0"))) && !ready.hasExpired()
               && m_proc.state() != QProcess::NotRunning)
            QThread::msleep(2);
    }
    ~Running() { finish(); }
    Run finish()
    {
        Run r;
        touch(QDir(m_dir.path()).filePath(QStringLiteral("go")));
        r.finished = m_proc.waitForFinished(240000) && m_proc.exitStatus() == QProcess::NormalExit;
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished();
        }
        r.exitCode = m_proc.exitCode();
        r.output = QString::fromUtf8(m_proc.readAll());
        return r;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
};

// The environment that sends workers to the test's database.
inline QProcessEnvironment databaseEnv(const QString& backend, const TestDb& db)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELNARO_TEST_BACKEND"), backend);
    env.insert(QStringLiteral("VELNARO_TEST_SQLITE"), db.sqlitePath());
    env.insert(QStringLiteral("VELNARO_TEST_PGDB"), db.pgDatabaseName());
    return env;
}

// In a worker: opens that database under the connection name; throws DbError.
inline QSqlDatabase openDatabase(const QString& connection)
{
    if (qEnvironmentVariable("VELNARO_TEST_BACKEND") == QLatin1String("postgres"))
        return Db::openPostgres(connection, qEnvironmentVariable("VELNARO_PG_HOST"),
                                qEnvironmentVariableIntValue("VELNARO_PG_PORT"), qEnvironmentVariable("VELNARO_TEST_PGDB"),
                                qEnvironmentVariable("VELNARO_PG_USER", QStringLiteral("postgres")));
    return Db::openSqlite(connection, qEnvironmentVariable("VELNARO_TEST_SQLITE"));
}

// In a worker: reports ready and waits for the others.
inline void readyAndWait()
{
    const QDir dir(qEnvironmentVariable("VELNARO_TEST_WORKER_DIR"));
    touch(dir.filePath(QStringLiteral("ready") + qEnvironmentVariable("VELNARO_TEST_WORKER_INDEX")));
    QDeadlineTimer limit(60000);
    while (!QFile::exists(dir.filePath(QStringLiteral("go"))) && !limit.hasExpired())
        QThread::usleep(200);
}

} // namespace workers
