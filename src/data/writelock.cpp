/*
 * Opens a write transaction: BEGIN IMMEDIATE on SQLite, or BEGIN plus an advisory lock scoped to
 * the transaction and keyed by the lock name's hash on PostgreSQL.
 */
#include "data/writelock.h"
#include "data/db.h"
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Key space of our advisory locks, apart from any other program's on the server.
constexpr int kLockClass = 58210017;


} // namespace

WriteTransaction::WriteTransaction(QSqlDatabase db, const QString& lockName) : m_db(std::move(db))
{
    Db::runWriteCheck(m_db);
    if (!m_db.isOpen())
        throw DbError(DbError::sentence(DbError::Cause::ConnectionLost), DbError::Cause::ConnectionLost);
    if (!Db::isPostgres(m_db)) {
        Db::beginImmediate(m_db);
        return;
    }
    if (!m_db.transaction())
        throw Db::errorOf(m_db, m_db.lastError(), QStringLiteral("BEGIN"));
    try {
        execSql(m_db, QStringLiteral("select pg_advisory_xact_lock(:c, hashtext(:k))"),
                {{":c", kLockClass}, {":k", lockName}});
    } catch (...) {
        // A throwing constructor never reaches the destructor, so the transaction just begun is
        // rolled back here before the error goes on.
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
    Db::commit(m_db);
    // Set only after Db::commit returns, so a failed commit still rolls back in the destructor.
    m_done = true;
}
