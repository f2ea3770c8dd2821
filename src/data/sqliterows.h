#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>
#include <vector>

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
    std::vector<QByteArray> m_texts; // each parameter's UTF-8, bound in place
};

// A statement that reads many rows from an SQLite file, prepared once
// through the engine's own interface: each value is taken by its type,
// without the driver's copy of every row into variants and of every text
// into UTF-16 inside the engine. The values read as the driver and
// SqlQuery give them. For a QSQLITE connection only; every failure throws
// DbError, as the driver's would.
class SqliteRowReader {
public:
    SqliteRowReader(const QSqlDatabase& db, const QString& sql);
    ~SqliteRowReader();
    SqliteRowReader(const SqliteRowReader&) = delete;
    SqliteRowReader& operator=(const SqliteRowReader&) = delete;

    // A named parameter (":name" or "name"), converted as SqlQuery::bind converts it.
    SqliteRowReader& bind(const QString& name, const QVariant& value);
    // Runs the statement from its start with the values bound.
    void exec();
    // False after the last row.
    bool next();

    // The current row's values, columns counted from 0.
    QVariant value(int column) const;   // as the driver gives it
    QString text(int column) const;     // value(column).toString()
    double number(int column) const;    // Db::toNumber(value(column))
    qint64 integer(int column) const;   // value(column).toLongLong()
    QDateTime dateTime(int column) const; // Db::toDateTime(value(column))

private:
    [[noreturn]] void fail(int code) const;
    int step();

    QSqlDatabase m_db;
    QString m_sql;
    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_pending = false; // exec stepped to a row next has not handed out
    bool m_done = true;
};
