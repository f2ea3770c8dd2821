#pragma once
#include "platform/listgrid.h"
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

using SqlBinds = std::vector<std::pair<QString, QVariant>>;

// Every row of a query run through SqlQuery (named binds, dates converted);
// throws DbError.
GridRows queryRows(const QSqlDatabase& db, const QString& sql, const SqlBinds& binds = {});

// A query's rows for a grid that takes them a slice at a time. Runs the
// query at once (throws DbError). On SQLite the rows are read as the grid
// asks for them; on PostgreSQL the whole result arrives here (a result still
// streaming would be cut short by the next statement on the connection) and
// only the conversion waits. A failure in a later slice goes to the error
// box through the one guard.
std::unique_ptr<GridRowSource> queryRowSource(const QSqlDatabase& db, const QString& sql, const SqlBinds& binds = {});

// Re-runs a grid's query: the first screen of rows now, the rest from the
// event loop. Throws DbError (the query or its first rows failed) and leaves
// the grid as it was.
void loadGrid(ListGrid& grid, const QSqlDatabase& db, const QString& sql, const SqlBinds& binds = {});
