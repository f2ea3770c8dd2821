#pragma once
#include "listgrid.h"
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

using SqlBinds = std::vector<std::pair<QString, QVariant>>;

// Every row of a query run through SqlQuery (named binds, dates converted);
// throws DbError.
GridRows queryRows(const QSqlDatabase& db, const QString& sql, const SqlBinds& binds = {});

// Re-runs a grid's query: all rows are read before the grid numbers, sums or
// shows them. Throws DbError and leaves the grid as it was.
void loadGrid(ListGrid& grid, const QSqlDatabase& db, const QString& sql, const SqlBinds& binds = {});
