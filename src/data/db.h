#pragma once
#include "data/busywait.h"
#include "data/dberror.h"
#include "platform/base/money.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QSqlError;
class QSqlRecord;
class QSqlResult;
struct pg_result;

namespace Db {

bool isPostgres(const QSqlDatabase& db);
// The error a driver reported for a statement (or BEGIN, COMMIT), with its cause.
DbError errorOf(const QSqlDatabase& db, const QSqlError& e, const QString& sql);

// Opens a SQLite file under the given connection name with the pinyin
// collation registered; throws DbError.
QSqlDatabase openSqlite(const QString& connectionName, const QString& path);
// Opens a PostgreSQL database; the password comes from libpq (~/.pgpass,
// PGPASSWORD), never from us. Throws DbError.
QSqlDatabase openPostgres(const QString& connectionName, const QString& host, int port,
                          const QString& dbName, const QString& user);
// One more connection like the open PostgreSQL connection `of` (server,
// database, user, options, settings), under connectionName, for the calling
// thread. Throws DbError.
QSqlDatabase openPostgresCopy(const QString& of, const QString& connectionName);
void close(const QString& connectionName);

// Why PostgreSQL could not be reached or refused the program, from the
// error's SQLSTATE and the driver's text. libpq gives no SQLSTATE for a
// failed connect, so the text decides there: the server's part in its own
// language, libpq's in the workstation's (English and Chinese are known).
enum class ConnectFailure {
    Other,
    NoDatabase,     // no database of that name on the server
    Unreachable,    // no server at that host and port, or no answer in time
    PasswordRefused,
    NoPassword,     // the server asks for one; ~/.pgpass and PGPASSWORD hold none
    UnknownUser,
    HostNotAllowed, // pg_hba.conf has no line for this workstation, user and database
    NoCreateRight,  // connected, but the user may not create the tables
};
ConnectFailure connectFailureOf(const QString& code, const QString& driverText);

// Dates travel as "yyyy-MM-dd HH:mm:ss" text on both backends, so range
// filters compare like with like.
QVariant dateParam(const QDate& d);
QVariant dateParam(const QDateTime& dt);
// The last second of a day: the inclusive end ("<=") of a range of whole
// days. The day after 9999-12-31 has no date text ("10000-01-01" sorts
// before every stored date), so ranges never bind it.
QVariant dayEndParam(const QDate& d);
// Stored values read the way the list grid reads them (ValueConv); a value
// that is no date gives an invalid one, no number gives 0.
QDateTime toDateTime(const QVariant& v);
QDate toDate(const QVariant& v);
double toNumber(const QVariant& v);
// A stored amount: PostgreSQL's NUMERIC text exactly, SQLite's REAL as the
// ten-thousandths it stands for; 0 for NULL or no number.
Money toMoney(const QVariant& v);
// An amount as both backends bind it: the double nearest to it, which
// NUMERIC(19,4) and SQLite's REAL both keep as that value.
QVariant moneyParam(Money m);

// The SQL text as the backend needs it: LIKE is case-insensitive on both.
QString adapt(const QSqlDatabase& db, const QString& sql);

// Text as both backends store it: without C0 control characters other than
// tab, line feed and carriage return. PostgreSQL cannot hold a NUL in text
// (its driver fails with an English message) while SQLite would keep it; so
// neither gets one, in a value written or a pattern searched.
QString storedText(const QString& text);

// A value as the statements bind it: QDate and QDateTime through dateParam,
// a null QString as empty text (an empty QVariant stays NULL), text through
// storedText.
QVariant param(const QVariant& value);

// The driver's result behind a PostgreSQL query, its texts as the server
// sent them; null on another backend.
const pg_result* postgresResult(const QSqlResult* result);
// A value of the query's current row as stored. PostgreSQL's driver decodes
// text with QString::fromUtf8, which drops a U+FEFF at its start: such a
// text is decoded again from the driver's bytes.
QVariant storedValue(const QSqlQuery& q, int field);
// The current row with its texts as storedValue reads them.
QSqlRecord storedRecord(const QSqlQuery& q);

// A check run before each insert, update or delete outside a transaction,
// and as each transaction begins (a read-only one too). It throws to refuse the write (the signed-in operator was
// deleted). None: no check; checks do not nest.
void setWriteCheck(const QString& connectionName, std::function<void(const QSqlDatabase&)> check);
void runWriteCheck(const QSqlDatabase& db);

// Whether db runs statements outside a transaction now (each its own).
bool outsideTransaction(const QSqlDatabase& db);
// SQLite: begins a transaction holding the write lock (BEGIN IMMEDIATE),
// waiting its turn. A deferred one that reads and then writes fails at once
// when another program wrote meanwhile.
void beginImmediate(const QSqlDatabase& db);
// Commits db's transaction; SQLite's, refused as busy, waits its turn.
void commit(const QSqlDatabase& db);

} // namespace Db

// A prepared statement with named parameters; every failure throws DbError.
class SqlQuery {
public:
    SqlQuery(const QSqlDatabase& db, const QString& sql);

    // QDate and QDateTime are converted with Db::dateParam; a null QString binds
    // as empty text (bind an empty QVariant for NULL). Binding a name again
    // replaces its value, so one query runs again with new values.
    SqlQuery& bind(const QString& name, const QVariant& value);
    // The statement is prepared at the first run only.
    SqlQuery& exec();
    // Prepared now rather than at the first run, which then finds the
    // server ready (no DDL).
    SqlQuery& prepare();

    // False after the last row; a row the backend failed to deliver (a
    // damaged file, a lost connection) throws like a failed statement.
    bool next();
    bool first();
    QVariant value(const QString& column) const;
    QVariant value(int field) const { return Db::storedValue(m_q, field); }
    QSqlRecord record() const { return Db::storedRecord(m_q); }
    QString text(const QString& column) const { return value(column).toString(); }
    double number(const QString& column) const { return Db::toNumber(value(column)); }
    Money money(const QString& column) const { return Db::toMoney(value(column)); }
    QDateTime dateTime(const QString& column) const { return Db::toDateTime(value(column)); }
    int rowsAffected() const { return m_q.numRowsAffected(); }
    QSqlQuery& raw() { return m_q; }

private:
    QSqlDatabase m_db;
    QSqlQuery m_q;
    QString m_sql;
    std::vector<std::pair<QString, QVariant>> m_binds;
    bool m_prepared = false;
};

// One statement prepared once and run for many rows (an import), binds
// converted as SqlQuery's; every failure throws DbError.
class PreparedQuery {
public:
    PreparedQuery(const QSqlDatabase& db, const QString& sql);
    PreparedQuery& bind(const QString& name, const QVariant& value);
    void exec();

private:
    QSqlDatabase m_db;
    QSqlQuery m_q;
    QString m_sql;
};

// The values of a statement's named parameters.
using SqlBinds = std::vector<std::pair<QString, QVariant>>;

// A statement with the values its named parameters take: the one shape the
// data libraries hand a statement on in.
struct BoundSql {
    QString sql;
    SqlBinds params;
};

// Appends the bounds of a typed date range on column. Unless required, an
// empty field drops its bound. The end binds as its last second, inclusive:
// the whole end day is in, whatever time of day a row carries. caption names
// the range as its window labels it ("日期" for "日期从"/"日期到"), for the
// ConversionError of a text that is no date.
void appendDateRange(BoundSql& b, const QString& column, const QString& from, const QString& to, bool required,
                     const QString& caption);

// Runs one statement with its parameters; returns the rows affected.
int execSql(const QSqlDatabase& db, const QString& sql,
            std::initializer_list<std::pair<QString, QVariant>> params = {});
// First column of the first row, or an invalid QVariant when there is none.
QVariant scalar(const QSqlDatabase& db, const QString& sql,
                std::initializer_list<std::pair<QString, QVariant>> params = {});

namespace Db {
// One column of every row, as text, in the order the statement gives them.
QStringList columnTexts(const QSqlDatabase& db, const QString& sql, const QString& column,
                        std::initializer_list<std::pair<QString, QVariant>> params = {});
} // namespace Db

// Rolls back unless committed: a sequence that must not stay half done. On
// SQLite it holds the write lock from the start (Db::beginImmediate).
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
private:
    Db::OpenTransactionMark m_mark;
    QSqlDatabase m_db;
    bool m_done = false;
};
