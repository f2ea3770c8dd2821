#pragma once
#include "data/db.h"
#include <QSqlDatabase>
#include <QString>

// A transaction that holds the write lock from its first statement, for work
// that reads and then writes what it read (the schema pass, a document
// number): nobody can change the database between the read and the write.
// SQLite: BEGIN IMMEDIATE, which waits its turn behind another writer
// (Db::retryWhileBusy). PostgreSQL: a transaction holding an advisory lock on
// lockName; only work that takes the same name waits. Rolls back unless
// committed. Throws DbError.
class WriteTransaction {
public:
    WriteTransaction(QSqlDatabase db, const QString& lockName);
    ~WriteTransaction();
    void commit();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

private:
    Db::OpenTransactionMark m_mark;
    QSqlDatabase m_db;
    bool m_done = false;
};
