/*
 * Gives each test a throwaway business database: either a SQLite file under m_dir, or a freshly
 * created, uniquely named PostgreSQL database that is dropped afterwards. Data rows name which
 * backend to use. TestApp builds the program's settings and data module on top of it and installs
 * them as globals. OtherWorkstation opens a second connection to the same data, and ZoneForTest
 * swaps the process time zone for one scope. The remaining helpers add data rows and read one
 * query column as text.
 */
#include "testdb.h"
#include "platform/base/localzone.h"
#include "data/db.h"
#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace {
QString env(const char* name) { return qEnvironmentVariable(name); }

QString pgHost() { return env("VELNARO_PG_HOST"); }
// toInt gives 0 for an unset or non-numeric value, and pgConfigured then treats PostgreSQL as not
// configured.
int pgPort() { return env("VELNARO_PG_PORT").toInt(); }
QString pgUser() { return env("VELNARO_PG_USER").isEmpty() ? QStringLiteral("postgres") : env("VELNARO_PG_USER"); }
}

TestDb::Backend TestDb::backendFromName(const QString& name)
{
    // Any name other than "postgres", a misspelling included, selects SQLite.
    return name == QLatin1String("postgres") ? Backend::Postgres : Backend::Sqlite;
}

bool TestDb::pgConfigured() { return !pgHost().isEmpty() && pgPort() > 0; }
// PostgreSQL is required when that variable is set to anything, or when CI is exactly "true".
bool TestDb::pgRequired() { return !env("VELNARO_PG_REQUIRED").isEmpty() || env("CI") == QLatin1String("true"); }

TestDb::TestDb(Backend backend, const QString& connectionName) : m_backend(backend), m_conn(connectionName)
{
    try {
        if (backend == Backend::Sqlite) {
            m_sqlitePath = QDir(m_dir.path()).filePath(QStringLiteral("business.db"));
            Db::openSqlite(m_conn, m_sqlitePath);
            m_ok = true;
            return;
        }
        if (!pgConfigured()) {
            // m_ok stays false; m_problem tells the caller why there is no database.
            m_problem = QStringLiteral("PostgreSQL not configured (VELNARO_PG_HOST/PORT)");
            return;
        }
        // QUuid's Id128 form is 32 lowercase hex digits, and 16 of them are kept. The name then
        // has only lowercase letters, digits and underscores, so it can go unquoted into CREATE
        // DATABASE.
        m_pgName = QStringLiteral("velnaro_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        {
            // The admin connection goes to the postgres maintenance database under its own
            // connection name. The block ends before Db::close, so no QSqlDatabase or query still
            // uses the connection when it is removed.
            QSqlDatabase admin = Db::openPostgres(m_conn + QStringLiteral("_admin"), pgHost(), pgPort(),
                                                  QStringLiteral("postgres"), pgUser());
            QSqlQuery q(admin);
            // PostgreSQL accepts an explicit encoding reliably only when copying template0.
            if (!q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(m_pgName)))
                throw DbError(q.lastError().text());
        }
        Db::close(m_conn + QStringLiteral("_admin"));
        Db::openPostgres(m_conn, pgHost(), pgPort(), m_pgName, pgUser());
        m_ok = true;
    } catch (const DbError& e) {
        m_problem = QStringLiteral("database not available: ") + e.text();
        // The admin connection is closed on failure too; any DbError from either step ends up in
        // m_problem.
        Db::close(m_conn + QStringLiteral("_admin"));
    }
}

TestDb::~TestDb()
{
    Db::close(m_conn);
    // Only a setup that succeeded is dropped.
    if (m_backend == Backend::Postgres && !m_pgName.isEmpty() && m_ok) {
        try {
            QSqlDatabase admin = Db::openPostgres(m_conn + QStringLiteral("_drop"), pgHost(), pgPort(),
                                                  QStringLiteral("postgres"), pgUser());
            QSqlQuery q(admin);
            // WITH (FORCE) ends sessions still attached, such as OtherWorkstation connections. The
            // result is ignored and DbError is swallowed, so the destructor does not throw.
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        } catch (const DbError&) {
        }
        Db::close(m_conn + QStringLiteral("_drop"));
    }
}

// Passing false returns the already open connection without reopening it.
QSqlDatabase TestDb::db() const { return QSqlDatabase::database(m_conn, false); }

QSqlDatabase TestDb::openAnother(const QString& connectionName) const
{
    if (m_backend == Backend::Sqlite)
        return Db::openSqlite(connectionName, m_sqlitePath);
    return Db::openPostgres(connectionName, pgHost(), pgPort(), m_pgName, pgUser());
}

OtherWorkstation::~OtherWorkstation()
{
    // The handle is released before closing, so the named connection is no longer in use when
    // Db::close removes it.
    db = QSqlDatabase();
    Db::close(name);
}

void addBackendRows()
{
    // A test using these rows runs once for SQLite and once for PostgreSQL.
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

#include "data/datamodule.h"
#include "data/settings.h"

TestApp::TestApp(TestDb::Backend backend) : m_db(backend, QStringLiteral("testapp_setup"))
{
    // For SQLite the settings keep their defaults; for PostgreSQL they are pointed at the database
    // TestDb created.
    m_settings = new TGlobal(programFile());
    if (backend == TestDb::Backend::Postgres) {
        m_settings->setValue(QStringLiteral("db_driver"), QStringLiteral("postgres"));
        m_settings->setValue(QStringLiteral("server_name"), pgHost());
        m_settings->setValue(QStringLiteral("db_port"), QString::number(pgPort()));
        m_settings->setValue(QStringLiteral("db_name"), m_db.pgDatabaseName());
        m_settings->setValue(QStringLiteral("db_user"), pgUser());
    }
    // The settings are installed globally before Tdbhouse is built from them. The data module
    // keeps a reference to the settings, so the destructor deletes it first.
    setGlobal(m_settings);
    m_data = new Tdbhouse(*m_settings);
    setDbhouse(m_data);
    resetProgramValues();
}

TestApp::~TestApp()
{
    delete m_data;
    delete m_settings;
}

QString TestApp::programFile() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("velnaro"));
}

void TestApp::connect()
{
    QString why;
    // qFail records the failure at this file and line, but the calling test keeps running.
    if (!m_data->connectBusiness(m_settings->value(QStringLiteral("server_name")), &why))
        QTest::qFail(qPrintable(QStringLiteral("connect: ") + why), __FILE__, __LINE__);
}

QSqlDatabase TestApp::openAnother(const QString& connectionName) const
{
    if (m_db.backend() == TestDb::Backend::Postgres)
        return m_db.openAnother(connectionName);
    // For SQLite the program uses its own file, db_name plus ".db" under datDir, not TestDb's
    // file; the folder is created first.
    QDir().mkpath(m_data->datDir());
    return Db::openSqlite(connectionName, QDir(m_data->datDir())
                                              .filePath(m_settings->value(QStringLiteral("db_name")) + QStringLiteral(".db")));
}

OtherWorkstation::OtherWorkstation(const TestApp& app, const QString& name) : name(name), db(app.openAnother(name)) {}

// The zone in use at construction is remembered. TZ is changed before useWallClockTime in both
// directions, so the program picks up the zone that is current at that moment.
ZoneForTest::ZoneForTest(const QByteArray& zone) : m_before(realLocalZone().id())
{
    qputenv("TZ", zone);
    useWallClockTime();
}

ZoneForTest::~ZoneForTest()
{
    qputenv("TZ", m_before);
    useWallClockTime();
}

// Each typed time falls inside the hour that the zone skipped when its clocks went forward that
// day; each case runs once per backend.
void addSkippedTimeRows()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("typed");
    for (const char* backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s Shanghai", backend) << QString::fromLatin1(backend) << QByteArray("Asia/Shanghai")
                                              << QStringLiteral("1988-04-17 02:30:00");
        QTest::addRow("%s New York", backend) << QString::fromLatin1(backend) << QByteArray("America/New_York")
                                              << QStringLiteral("2024-03-10 02:30:00");
    }
}

// Named parameters are bound before exec. A NULL cell reads "NULL". Numbers keep 15 significant
// digits, so a stored 2.5 gives "2.5" and 12345678901234567 prints in exponent form.
QStringList columnOf(const QSqlDatabase& db, const BoundSql& b, const QString& field, bool number)
{
    SqlQuery q(db, b.sql);
    for (const auto& [name, value] : b.params)
        q.bind(name, value);
    q.exec();
    QStringList out;
    while (q.next()) {
        if (q.value(field).isNull())
            out << QStringLiteral("NULL");
        else
            out << (number ? QString::number(q.number(field), 'g', 15) : q.text(field));
    }
    return out;
}
