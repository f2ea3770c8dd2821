#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throwaway business database on either backend. PostgreSQL comes from
// VELNARO_PG_HOST/PORT/USER; with VELNARO_PG_REQUIRED set a missing server
// is a failure, otherwise the test skips.
class TestDb {
public:
    enum class Backend { Sqlite, Postgres };
    static Backend backendFromName(const QString& name);
    static bool pgConfigured();
    static bool pgRequired();

    explicit TestDb(Backend backend, const QString& connectionName = QStringLiteral("testdb"));
    ~TestDb();

    bool ok() const { return m_ok; }
    const QString& problem() const { return m_problem; }
    Backend backend() const { return m_backend; }
    QSqlDatabase db() const;
    // For TGlobal: the settings that make Tdbhouse reach this database.
    QString pgDatabaseName() const { return m_pgName; }
    // A second, independent connection to the same database.
    QSqlDatabase openAnother(const QString& connectionName) const;
    QString sqlitePath() const { return m_sqlitePath; }

private:
    Backend m_backend;
    QString m_conn;
    QString m_pgName;
    QString m_sqlitePath;
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_problem;
};

// A second connection standing for another workstation, closed at the end
// of its scope.
class TestApp;
struct OtherWorkstation {
    OtherWorkstation(const TestDb& t, const QString& name) : name(name), db(t.openAnother(name)) {}
    // On the database the test program's data module reaches.
    OtherWorkstation(const TestApp& app, const QString& name);
    ~OtherWorkstation();
    OtherWorkstation(const OtherWorkstation&) = delete;
    OtherWorkstation& operator=(const OtherWorkstation&) = delete;
    QString name;
    QSqlDatabase db;
};

// Adds the "backend" column with a sqlite and a postgres row.
void addBackendRows();

// In a data-driven test: makes a fresh database for the current row, or
// skips/fails the row when PostgreSQL is not there.
#define OPEN_TEST_DB(var)                                                                  \
    QFETCH(QString, backend);                                                              \
    TestDb var(TestDb::backendFromName(backend));                                          \
    if (!var.ok()) {                                                                       \
        if (var.backend() == TestDb::Backend::Postgres && !TestDb::pgRequired())           \
            QSKIP(qPrintable(var.problem()));                                              \
        QFAIL(qPrintable(var.problem()));                                                  \
    }

// For its life the test runs as the program does on a machine in the zone
// (an IANA name): the program's start (useWallClockTime) taken again with TZ
// set to it. Restores the zone before it.
class ZoneForTest {
public:
    explicit ZoneForTest(const QByteArray& zone);
    ~ZoneForTest();
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

private:
    QByteArray m_before;
};

// Adds "backend", "zone" and "typed" columns: each backend with a time each
// zone's clocks skipped (Shanghai 1988, New York 2024).
void addSkippedTimeRows();

class TGlobal;
class Tdbhouse;

// A program folder with its settings file and data module, pointed at a
// fresh business database of the given backend. Installs itself as the
// run's settings and data module.
class TestApp {
public:
    explicit TestApp(TestDb::Backend backend);
    ~TestApp();
    bool ok() const { return m_db.ok(); }
    const QString& problem() const { return m_db.problem(); }
    TestDb::Backend backend() const { return m_db.backend(); }
    QString dir() const { return m_dir.path(); }
    QString programFile() const;
    TGlobal& settings() { return *m_settings; }
    Tdbhouse& data() { return *m_data; }
    // Connects the data module's business connection as a login would.
    void connect();
    // A connection of its own to the business database the data module
    // reaches, as another workstation's program has; closed by Db::close.
    QSqlDatabase openAnother(const QString& connectionName) const;

private:
    QTemporaryDir m_dir;
    TestDb m_db;
    TGlobal* m_settings = nullptr;
    Tdbhouse* m_data = nullptr;
};

#define OPEN_TEST_APP(var)                                                                 \
    QFETCH(QString, backend);                                                              \
    TestApp var(TestDb::backendFromName(backend));                                         \
    if (!var.ok()) {                                                                       \
        if (var.backend() == TestDb::Backend::Postgres && !TestDb::pgRequired())           \
            QSKIP(qPrintable(var.problem()));                                              \
        QFAIL(qPrintable(var.problem()));                                                  \
    }

struct BoundSql;

// One column of a statement's rows, as text ("NULL" for none); numbers in
// general format.
QStringList columnOf(const QSqlDatabase& db, const BoundSql& b, const QString& field, bool number = false);
