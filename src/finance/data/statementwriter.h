#pragma once
#include "data/db.h"
#include "data/sqliterows.h"
#include "finance/data/statement.h"
#include <QSqlDatabase>

// The writing of the working tables (finance/data/statementtables.h), for
// the statement's build alone.

// Replaces the working tables' content in one transaction: nothing of a
// build that fails shows, and the previous statement stays until commit.
// The rows go in through the engine's own prepared statements (the local
// file is SQLite). Throws DbError.
class StatementWriter {
public:
    // Begins and empties both tables.
    explicit StatementWriter(const QSqlDatabase& local);
    ~StatementWriter();
    StatementWriter(const StatementWriter&) = delete;
    StatementWriter& operator=(const StatementWriter&) = delete;

    // The rows in insertion order, then the summary row.
    void add(const Statement& s);
    void commit();

private:
    Transaction m_tx;
    SqliteRowWriter m_line;      // one line a run
    SqliteRowWriter m_summary;
};

// Empties both working tables, in the caller's transaction.
void emptyStatementTables(const QSqlDatabase& local);
