/*
 * Holds the run's one data module and the shared program values, and opens two named connections:
 * the local SQLite statement file in dat/, and the business database, which is SQLite or
 * PostgreSQL as the settings choose. connectBusiness signs out, closes and reopens the business
 * connection, then brings its tables up to date. Its failures go either to a problem for the user
 * (a newer database) or to a reason built by reasonFor from the settings. reconnectBusiness
 * reopens the same named connection at the host of the last successful connect, and signs in again
 * when an operator was signed in. signIn and signOut pair the workstation sign-in with the
 * operator check run before writes on both connections.
 */
#include "data/datamodule.h"
#include "data/workstations.h"
#include "data/db.h"
#include "data/operators.h"
#include "data/settings.h"
#include "data/schema.h"
#include <QDir>

namespace {
// File-scope state shared by every window; resetProgramValues restores the defaults from the
// struct's initialisers.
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
    // signOut works through business(), so it runs while the named connections still exist, before
    // they are closed and removed.
    signOut();
    Db::close(QString::fromLatin1(kBusiness));
    Db::close(QString::fromLatin1(kLocal));
    // The global is cleared only when it points at this module, so destroying some other module
    // leaves the registered one in place.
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

int Tdbhouse::port() const
{
    bool ok = false;
    const int port = m_settings.value(QStringLiteral("db_port")).toInt(&ok);
    // A missing or non-numeric db_port setting falls back to 10058; for example, "abc" gives
    // 10058.
    return ok ? port : 10058;
}

QSqlDatabase Tdbhouse::openBusiness(const QString& host)
{
    const QString name = QString::fromLatin1(kBusiness);
    const std::optional<DbDriver> driver = dbDriverOf(m_settings.value(QStringLiteral("db_driver")));
    // An unknown driver setting fails here; connectBusiness catches it as a DbError, and reasonFor
    // then gives the error's own text.
    if (!driver)
        throw DbError(dbDriverProblem(m_settings));
    if (*driver == DbDriver::Postgres)
        return Db::openPostgres(name, host.trimmed(), port(),
                                m_settings.value(QStringLiteral("db_name")),
                                m_settings.value(QStringLiteral("db_user")));
    if (!QDir().mkpath(datDir()))
        throw DbError(QStringLiteral("无法创建目录 %1").arg(datDir()));
    // The SQLite business file is db_name plus ".db" in dat/; for example, "shop" gives
    // dat/shop.db.
    return Db::openSqlite(name, QDir(datDir()).filePath(m_settings.value(QStringLiteral("db_name")) + QStringLiteral(".db")));
}

bool Tdbhouse::connectBusiness(const QString& host, QString* error)
{
    const QString name = QString::fromLatin1(kBusiness);
    // Earlier reasons and the connected flag are cleared first, so a failed attempt leaves no
    // stale reason and counts as not connected.
    m_connectProblem.clear();
    m_connectReason.clear();
    m_connected = false;
    signOut();
    try {
        Db::close(name);
        QSqlDatabase db = openBusiness(host);
        schema::ensureBusinessSchema(db, m_settings.value(QStringLiteral("ss_initpd")));
        // The host is kept only after the schema step succeeds, so reconnectBusiness always reuses
        // the last host that fully worked.
        m_host = host;
        m_connected = true;
        return true;
    } catch (const schema::NewerVersionError& e) {
        // A newer-version failure fills the problem for the user and leaves the reason empty.
        m_connectProblem = e.text();
        if (error)
            *error = e.text();
        Db::close(name);
        return false;
    } catch (const DbError& e) {
        m_connectReason = reasonFor(e, host.trimmed());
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

QString Tdbhouse::reasonFor(const DbError& e, const QString& typedHost) const
{
    const std::optional<DbDriver> driver = dbDriverOf(m_settings.value(QStringLiteral("db_driver")));
    if (!driver)
        return e.text();
    // SQLite's texts, and the program's own, name no server account.
    if (*driver == DbDriver::Sqlite || (e.driverText().isEmpty() && e.code().isEmpty()))
        return QStringLiteral("原因：%1").arg(e.text());
    // An empty typed host is shown as the local machine (本机).
    const QString host = typedHost.isEmpty() ? QStringLiteral("本机") : typedHost;
    const QString port = QString::number(this->port());
    const QString database = m_settings.value(QStringLiteral("db_name"));
    const QString user = m_settings.value(QStringLiteral("db_user"));
    switch (Db::connectFailureOf(e.code(), e.driverText())) {
    case Db::ConnectFailure::NoDatabase:
        return QStringLiteral("原因：服务器 %1（端口 %2）上没有数据库 %3，请先建立该数据库。").arg(host, port, database);
    case Db::ConnectFailure::Unreachable:
        return QStringLiteral("原因：连接不到服务器 %1 的端口 %2：服务器没有运行、名称或端口不对，或者被防火墙挡住。")
            .arg(host, port);
    case Db::ConnectFailure::PasswordRefused:
        return QStringLiteral("原因：服务器拒绝了用户 %1 的口令（或者没有这个用户），请核对 ~/.pgpass 或 PGPASSWORD 中的口令。")
            .arg(user);
    case Db::ConnectFailure::NoPassword:
        // The server asks before it says whether the user exists.
        return QStringLiteral("原因：服务器上可能没有用户 %1，或者没有给出该用户的口令：服务器要求口令，"
                              "但 ~/.pgpass 和 PGPASSWORD 中都没有（~/.pgpass 中要有一行与所登录的服务器、端口、"
                              "数据库和用户相符，文件权限为 600）。")
            .arg(user);
    case Db::ConnectFailure::UnknownUser:
        return QStringLiteral("原因：服务器上没有用户 %1。").arg(user);
    case Db::ConnectFailure::HostNotAllowed:
        return QStringLiteral("原因：服务器不允许这台电脑以用户 %1 连接数据库 %2（服务器的 pg_hba.conf）。").arg(user, database);
    case Db::ConnectFailure::NoCreateRight:
        return QStringLiteral("原因：用户 %1 不能在数据库 %2 中建表：数据库应属于该用户。").arg(user, database);
    case Db::ConnectFailure::Other:
        break;
    }
    // The driver's words stay out of the box; whoever runs the server finds them in its log.
    if (e.cause() != DbError::Cause::Other)
        return QStringLiteral("原因：%1").arg(e.text());
    return QStringLiteral("原因不明，详情见数据库服务器的日志。");
}

bool Tdbhouse::reconnectBusiness(QString* error)
{
    m_connectReason.clear();
    try {
        if (!m_connected)
            throw DbError(QStringLiteral("数据库没有连接"));
        // Not closed and removed first: the open functions reuse the named
        // connection, so copies of it held elsewhere see the new session.
        const QSqlDatabase db = openBusiness(m_host);
        // A new PostgreSQL session opens under the waiting name.
        if (!m_signedIn.isEmpty())
            Workstations::signIn(db);
        return true;
    } catch (const DbError& e) {
        m_connectReason = reasonFor(e, m_host.trimmed());
        if (error)
            *error = e.driverText().isEmpty() ? e.text() : e.driverText();
        return false;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
}

void Tdbhouse::signIn(const QString& operatorCode)
{
    // Signing out first undoes any earlier sign-in before the new operator is registered.
    signOut();
    Workstations::signIn(business());
    m_signedIn = operatorCode;
    Operators::checkBeforeWrites(business(), operatorCode, {local()});
    if (m_afterSignIn) {
        // Only DbError is swallowed; any other exception from the after-sign-in work leaves signIn
        // with the operator already signed in.
        try {
            m_afterSignIn(business());
        } catch (const DbError&) {
        }
    }
}

void Tdbhouse::signOut()
{
    // An empty operator code is passed here, where signIn passed the operator's code.
    Operators::checkBeforeWrites(business(), {}, {local()});
    Workstations::signOut(business());
    m_signedIn.clear();
}

QSqlDatabase Tdbhouse::business() const
{
    // Looked up without opening: an invalid handle when the connection was never added or was
    // removed by Db::close.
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
