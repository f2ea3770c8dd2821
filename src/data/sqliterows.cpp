/*
 * Runs SQL directly on the sqlite3 engine behind a Qt QSQLITE connection instead of through the Qt
 * query layer. SqliteRowWriter prepares one statement once. For each row it binds parameters by
 * zero-based index and calls run, which steps and then resets so the next row can be bound.
 * SqliteRowReader binds named parameters, and exec starts the run, retrying while the file is busy
 * when no transaction is open. Its next walks the rows, and the typed getters convert the current
 * row's columns. Both classes finalize their statement in the destructor and turn each engine
 * failure into a DbError carrying the extended code, the engine's text and the SQL.
 */
#include "data/sqliterows.h"
#include "data/busywait.h"
#include "data/db.h"
#include "platform/base/textbytes.h"
#include <QSqlDriver>
#include <QStringEncoder>
#include <sqlite3.h>
#include <cmath>

namespace {

sqlite3* engineOf(const QSqlDatabase& db)
{
    // Throws unless the connection is QSQLITE and its handle is a non-null sqlite3*, so a
    // PostgreSQL connection fails here, at construction.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (db.driverName() != QLatin1String("QSQLITE") || !h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("数据库连接不可用"));
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    if (!handle)
        throw DbError(QStringLiteral("数据库连接不可用"));
    return handle;
}

// The extended code and text of the failure, as the driver reports them.
[[noreturn]] void engineFailed(sqlite3* handle, int code, const QString& sql)
{
    // The extended code is preferred; when it is SQLITE_OK, as it can be for the SQLITE_RANGE
    // raised by this file's own checks, the given code is reported instead.
    const int extended = sqlite3_extended_errcode(handle);
    throw DbError::fromBackend(false, QString::fromUtf8(sqlite3_errmsg(handle)).trimmed(),
                               QString::number(extended != SQLITE_OK ? extended : code), sql);
}

sqlite3_stmt* prepared(sqlite3* handle, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement of sql is compiled and any text after it is ignored. A failure
    // throws, so a constructed object always holds a prepared statement.
    if (const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr); rc != SQLITE_OK)
        engineFailed(handle, rc, sql);
    return stmt;
}

} // namespace

SqliteRowWriter::SqliteRowWriter(const QSqlDatabase& db, const QString& sql)
    : m_db(db), m_sql(sql), m_handle(engineOf(db)), m_stmt(prepared(m_handle, sql))
{
    // One reusable UTF-8 buffer per parameter, indexed from zero like bindText's index.
    m_texts.resize(size_t(sqlite3_bind_parameter_count(m_stmt)));
}

SqliteRowWriter::~SqliteRowWriter()
{
    sqlite3_finalize(m_stmt);
}

void SqliteRowWriter::bindText(int index, QStringView text)
{
    // As UTF-8, the file's encoding, into the parameter's own buffer: the
    // engine neither copies nor converts it. (UTF-16 would also lose a
    // U+FEFF at the start, which the engine takes for a byte-order mark.)
    if (index < 0 || size_t(index) >= m_texts.size())
        fail(SQLITE_RANGE);
    QByteArray& utf8 = m_texts[size_t(index)];
    // Each UTF-16 unit needs at most three UTF-8 bytes, so "婚庆" (2 units) gets 6 bytes. The buffer
    // only grows and is reused for later rows. Because of SQLITE_STATIC below, its bytes must stay
    // as they are until run; the next bindText of the same index rewrites them.
    if (utf8.size() < text.size() * 3)
        utf8.resize(text.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const int size = int(encoder.appendToBuffer(utf8.data(), text) - utf8.data());
    // An empty text still needs a pointer: none would be NULL.
    if (const int rc = sqlite3_bind_text(m_stmt, index + 1, size ? utf8.constData() : "", size, SQLITE_STATIC);
        rc != SQLITE_OK)
        fail(rc);
}

void SqliteRowWriter::bindText(int index, const char* utf8, int size)
{
    // SQLITE_TRANSIENT makes the engine copy the bytes, so the caller's buffer may go at once.
    // There is no index check here; the engine itself returns SQLITE_RANGE, which fail turns into
    // a DbError.
    if (const int rc = sqlite3_bind_text(m_stmt, index + 1, size ? utf8 : "", size, SQLITE_TRANSIENT); rc != SQLITE_OK)
        fail(rc);
}

void SqliteRowWriter::bindNumber(int index, double value)
{
    if (const int rc = sqlite3_bind_double(m_stmt, index + 1, value); rc != SQLITE_OK)
        fail(rc);
}

void SqliteRowWriter::bindNumber(int index, const std::optional<double>& value)
{
    // An empty optional binds NULL.
    if (value)
        bindNumber(index, *value);
    else
        bindNull(index);
}

void SqliteRowWriter::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_stmt, index + 1); rc != SQLITE_OK)
        fail(rc);
}

void SqliteRowWriter::run()
{
    const int rc = sqlite3_step(m_stmt);
    // The reset after a row lets the next one be bound, but the bindings stay, so a parameter not
    // bound again keeps the previous row's value. A statement that returns rows yields only its
    // first step here.
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(m_stmt);
        return;
    }
    // The reset on failure leaves the statement ready for the next row before the DbError travels
    // on.
    try {
        fail(rc);
    } catch (...) {
        sqlite3_reset(m_stmt);
        throw;
    }
}

void SqliteRowWriter::fail(int code) const
{
    engineFailed(m_handle, code, m_sql);
}

SqliteRowReader::SqliteRowReader(const QSqlDatabase& db, const QString& sql)
    : m_db(db), m_sql(sql), m_handle(engineOf(db)), m_stmt(prepared(m_handle, sql))
{
}

SqliteRowReader::~SqliteRowReader()
{
    sqlite3_finalize(m_stmt);
}

SqliteRowReader& SqliteRowReader::bind(const QString& name, const QVariant& value)
{
    // Accepts "id" or ":id". A name the statement lacks gives index 0 and throws SQLITE_RANGE.
    const QByteArray key = (name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name).toUtf8();
    const int index = sqlite3_bind_parameter_index(m_stmt, key.constData());
    if (index == 0)
        fail(SQLITE_RANGE);
    // A run not read to its end is over: the engine binds only before a run.
    if (!m_done) {
        sqlite3_reset(m_stmt);
        m_pending = false;
        m_done = true;
    }
    const QVariant v = Db::param(value);
    int rc;
    if (v.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (v.metaType().id()) {
        // Whole numbers and booleans bind as 64-bit integers, and doubles as floats. Any other
        // type, unsigned 64-bit included, is bound as its text, which SQLITE_TRANSIENT copies
        // because utf8 ends with this block.
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
            break;
        default: {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, utf8.size() ? utf8.constData() : "", int(utf8.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

int SqliteRowReader::step()
{
    const int rc = sqlite3_step(m_stmt);
    // On failure the statement is reset and marked done first, so a later next() returns false
    // instead of stepping a broken run.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        m_done = true;
        fail(rc);
    }
    // Done, it is reset at once, as the driver does: the file's read lock
    // is not held until the next run.
    m_done = rc == SQLITE_DONE;
    if (m_done)
        sqlite3_reset(m_stmt);
    return rc;
}

void SqliteRowReader::exec()
{
    // As SqlQuery runs a statement: one outside a transaction is tried
    // again while another workstation holds the file.
    const auto run = [&] {
        sqlite3_reset(m_stmt);
        // The reset makes exec restart from the first row even after an earlier run. The first
        // row, if there is one, waits in m_pending for next().
        m_pending = step() == SQLITE_ROW;
    };
    if (Db::outsideTransaction(m_db))
        Db::retryWhileBusy(run);
    else
        run();
}

bool SqliteRowReader::next()
{
    if (m_pending) {
        m_pending = false;
        return true;
    }
    // Once the run is done the statement is already reset, so another step would restart the query
    // from the start; m_done prevents that.
    return !m_done && step() == SQLITE_ROW;
}

QVariant SqliteRowReader::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
    // NULL comes back as a null QString variant: isNull() is true and toString() gives an empty
    // text.
    case SQLITE_NULL: return QVariant(QMetaType(QMetaType::QString));
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(m_stmt, column);
        return QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(m_stmt, column));
    }
    default: return text(column);
    }
}

QString SqliteRowReader::text(int column) const
{
    // Non-text columns go through value(), so an integer 5 becomes "5" and NULL becomes an empty
    // text.
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return value(column).toString();
    // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that of the
    // UTF-8 form.
    const char* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const QByteArrayView utf8(bytes, sqlite3_column_bytes(m_stmt, column));
    // A U+FEFF at the start is the text's own, as the driver reads it.
    return utf8.startsWith("\xEF\xBB\xBF") ? TextBytes::fromUtf8(utf8) : QString::fromUtf8(utf8);
}

double SqliteRowReader::number(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return double(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(m_stmt, column);
        // An infinite or NaN stored value reads as 0, as NULL does; text and blobs go through
        // Db::toNumber.
        return std::isfinite(d) ? d : 0;
    }
    case SQLITE_NULL: return 0;
    default: return Db::toNumber(value(column));
    }
}

qint64 SqliteRowReader::integer(int column) const
{
    if (sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER)
        return sqlite3_column_int64(m_stmt, column);
    // Other storage classes convert through value(); NULL gives 0.
    return value(column).toLongLong();
}

QDateTime SqliteRowReader::dateTime(int column) const
{
    return Db::toDateTime(value(column));
}

// Each object reports with its own SQL text, so the DbError names the statement that failed.
void SqliteRowReader::fail(int code) const
{
    engineFailed(m_handle, code, m_sql);
}
