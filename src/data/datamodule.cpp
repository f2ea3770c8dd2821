#include "datamodule.h"
#include "db.h"
#include "settings.h"
#include "schema.h"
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

Tdbhouse::Tdbhouse(TGlobal& settings) : m_settings(settings) {}

Tdbhouse::~Tdbhouse()
{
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
        schema::ensureLocalSchema(db);
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = e.text();
        return false;
    }
}

bool Tdbhouse::connectBusiness(const QString& host, QString* error)
{
    const QString name = QString::fromLatin1(kBusiness);
    m_connectProblem.clear();
    try {
        Db::close(name);
        QSqlDatabase db;
        if (m_settings.value(QStringLiteral("db_driver")).trimmed().compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int port = m_settings.value(QStringLiteral("db_port")).toInt(&ok);
            db = Db::openPostgres(name, host.trimmed(), ok ? port : 10058,
                                  m_settings.value(QStringLiteral("db_name")),
                                  m_settings.value(QStringLiteral("db_user")));
        } else {
            if (!QDir().mkpath(datDir()))
                throw DbError(QStringLiteral("无法创建目录 %1").arg(datDir()));
            db = Db::openSqlite(name, QDir(datDir()).filePath(m_settings.value(QStringLiteral("db_name")) + QStringLiteral(".db")));
        }
        schema::ensureBusinessSchema(db, m_settings.value(QStringLiteral("ss_initpd")));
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
