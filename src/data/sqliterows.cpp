#include "data/sqliterows.h"
#include "data/db.h"
#include <QSqlDriver>
#include <sqlite3.h>

SqliteRowWriter::SqliteRowWriter(const QSqlDatabase& db, const QString& sql) : m_db(db), m_sql(sql)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (db.driverName() != QLatin1String("QSQLITE") || !h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("数据库连接不可用"));
    m_handle = *static_cast<sqlite3* const*>(h.data());
    if (!m_handle)
        throw DbError(QStringLiteral("数据库连接不可用"));
    const QByteArray text = sql.toUtf8();
    if (const int rc = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_stmt, nullptr);
        rc != SQLITE_OK)
        fail(rc);
}

SqliteRowWriter::~SqliteRowWriter()
{
    sqlite3_finalize(m_stmt);
}

void SqliteRowWriter::bindText(int index, QStringView text)
{
    // The engine takes a U+FEFF at the start of UTF-16 for a byte-order
    // mark and drops it: such a text goes as UTF-8.
    if (text.startsWith(QChar(0xFEFF))) {
        const QByteArray utf8 = text.toUtf8();
        bindText(index, utf8.constData(), int(utf8.size()));
        return;
    }
    // An empty view may carry no pointer, which the engine would take for NULL.
    const int rc = text.isEmpty()
        ? sqlite3_bind_text(m_stmt, index + 1, "", 0, SQLITE_STATIC)
        : sqlite3_bind_text16(m_stmt, index + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteRowWriter::bindText(int index, const char* utf8, int size)
{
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
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(m_stmt);
        return;
    }
    try {
        fail(rc);
    } catch (...) {
        sqlite3_reset(m_stmt);
        throw;
    }
}

void SqliteRowWriter::fail(int code) const
{
    // The extended code and text of the failure, as the driver reports them.
    const int extended = sqlite3_extended_errcode(m_handle);
    throw DbError::fromBackend(false, QString::fromUtf8(sqlite3_errmsg(m_handle)).trimmed(),
                               QString::number(extended != SQLITE_OK ? extended : code), m_sql);
}
