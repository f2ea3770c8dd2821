#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// A statement that writes many rows into an SQLite file (a bulk insert),
// prepared once through the engine's own interface: a value goes straight
// to the engine, without the driver's bookkeeping for every bound value.
// For a QSQLITE connection only. Every failure throws DbError, as the
// driver's would.
class SqliteRowWriter {
public:
    SqliteRowWriter(const QSqlDatabase& db, const QString& sql);
    ~SqliteRowWriter();
    SqliteRowWriter(const SqliteRowWriter&) = delete;
    SqliteRowWriter& operator=(const SqliteRowWriter&) = delete;

    // Parameters count from 0, in the order of the statement's "?".
    // Text binds as text; a null string too, as empty text (bindNull for NULL).
    void bindText(int index, QStringView text);
    // ASCII or UTF-8 bytes, copied.
    void bindText(int index, const char* utf8, int size);
    void bindNumber(int index, double value);
    // NULL when empty.
    void bindNumber(int index, const std::optional<double>& value);
    void bindNull(int index);

    // Runs the statement with the values bound, then readies it for the next row.
    void run();

private:
    [[noreturn]] void fail(int code) const;

    QSqlDatabase m_db;
    QString m_sql;
    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};
