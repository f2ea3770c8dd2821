#include "writelock.h"
#include "db.h"
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Key space of our advisory locks, apart from any other program's on the server.
constexpr int kLockClass = 58210017;

QString errorText(const QSqlError& e)
{
    const QString t = e.databaseText().trimmed();
    return t.isEmpty() ? e.text().trimmed() : t;
}

} // namespace

WriteTransaction::WriteTransaction(QSqlDatabase db, const QString& lockName) : m_db(std::move(db))
{
    if (!m_db.isOpen())
        throw DbError(QStringLiteral("数据库没有连接"));
    if (!Db::isPostgres(m_db)) {
        // Qt begins SQLite transactions deferred; commit and rollback are plain.
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw DbError(errorText(q.lastError()), q.lastError().nativeErrorCode());
        return;
    }
    if (!m_db.transaction())
        throw DbError(errorText(m_db.lastError()), m_db.lastError().nativeErrorCode());
    try {
        execSql(m_db, QStringLiteral("select pg_advisory_xact_lock(:c, hashtext(:k))"),
                {{":c", kLockClass}, {":k", lockName}});
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

WriteTransaction::~WriteTransaction()
{
    if (!m_done)
        m_db.rollback();
}

void WriteTransaction::commit()
{
    if (!m_db.commit())
        throw DbError(errorText(m_db.lastError()), m_db.lastError().nativeErrorCode());
    m_done = true;
}
