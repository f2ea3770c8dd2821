#include "data/datamodule.h"
#include "data/workstations.h"
#include "data/db.h"
#include "data/settings.h"
#include "data/schema.h"
#include <QDir>

namespace {
ProgramValues g_values;
Tdbhouse* g_dbhouse = nullptr;
}

ProgramValues& programValues() { return g_values; }
void resetProgramValues() { g_values = ProgramValues(); }

Tdbhouse& dbhouse()
{
    Q_ASSERT(g_dbhouse);
    return *g_dbhouse;
}

void setDbhouse(Tdbhouse* module) { g_dbhouse = module; }

Tdbhouse* dbhouseIfAny() { return g_dbhouse; }

Tdbhouse::Tdbhouse(TGlobal& settings) : m_settings(settings) {}

Tdbhouse::~Tdbhouse()
{
    Workstations::signOut(business());
    Db::setWriteCheck(QString::fromLatin1(kBusiness), {});
    Db::close(QString::fromLatin1(kBusiness));
    Db::close(QString::fromLatin1(kLocal));
    if (g_dbhouse == this)
        g_dbhouse = nullptr;
}

QString Tdbhouse::datDir() const
{
    return QDir(m_settings.programDir()).filePath(QStringLiteral("dat"));
}

bool Tdbhouse::openLocal(QString* error)
{
    try {
        if (!QDir().mkpath(datDir()))
            throw DbError(QStringLiteral("无法创建目录 %1").arg(datDir()));
        QSqlDatabase db = Db::openSqlite(QString::fromLatin1(kLocal), QDir(datDir()).filePath(localFileName()));
        // Working copies rebuilt from the business data at will: a power cut
        // may cost the last build (never the file's consistency), so a
        // commit does not wait for the disk.
        execSql(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        schema::ensureLocalSchema(db);
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = e.text();
        return false;
    }
}

QSqlDatabase Tdbhouse::openBusiness(const QString& host)
{
    const QString name = QString::fromLatin1(kBusiness);
    if (m_settings.value(QStringLiteral("db_driver")).trimmed().compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int port = m_settings.value(QStringLiteral("db_port")).toInt(&ok);
        return Db::openPostgres(name, host.trimmed(), ok ? port : 10058,
                                m_settings.value(QStringLiteral("db_name")),
                                m_settings.value(QStringLiteral("db_user")));
    }
    if (!QDir().mkpath(datDir()))
        throw DbError(QStringLiteral("无法创建目录 %1").arg(datDir()));
    return Db::openSqlite(name, QDir(datDir()).filePath(m_settings.value(QStringLiteral("db_name")) + QStringLiteral(".db")));
}

bool Tdbhouse::connectBusiness(const QString& host, QString* error)
{
    const QString name = QString::fromLatin1(kBusiness);
    m_connectProblem.clear();
    m_connected = false;
    try {
        Db::close(name);
        QSqlDatabase db = openBusiness(host);
        schema::ensureBusinessSchema(db, m_settings.value(QStringLiteral("ss_initpd")));
        Workstations::signIn(db);
        m_host = host;
        m_connected = true;
        return true;
    } catch (const schema::NewerVersionError& e) {
        m_connectProblem = e.text();
        if (error)
            *error = e.text();
        Db::close(name);
        return false;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        Db::close(name);
        return false;
    }
}

bool Tdbhouse::reconnectBusiness(QString* error)
{
    try {
        if (!m_connected)
            throw DbError(QStringLiteral("数据库没有连接"));
        // Not closed and removed first: the open functions reuse the named
        // connection, so copies of it held elsewhere see the new session.
        openBusiness(m_host);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
}

QSqlDatabase Tdbhouse::business() const
{
    return QSqlDatabase::database(QString::fromLatin1(kBusiness), false);
}

QSqlDatabase Tdbhouse::local() const
{
    return QSqlDatabase::database(QString::fromLatin1(kLocal), false);
}

bool Tdbhouse::isPostgres() const
{
    return Db::isPostgres(business());
}
