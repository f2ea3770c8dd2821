#include "gridload.h"
#include "db.h"

GridRows queryRows(const QSqlDatabase& db, const QString& sql, const SqlBinds& binds)
{
    SqlQuery q(db, sql);
    q.raw().setForwardOnly(true);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.exec();
    return GridRows::fromQuery(q.raw());
}

void loadGrid(ListGrid& grid, const QSqlDatabase& db, const QString& sql, const SqlBinds& binds)
{
    grid.load(queryRows(db, sql, binds));
}
