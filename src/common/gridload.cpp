#include "gridload.h"
#include "db.h"
#include <QSqlRecord>

GridRows queryRows(const QSqlDatabase& db, const QString& sql, const SqlBinds& binds)
{
    SqlQuery q(db, sql);
    q.raw().setForwardOnly(true);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.exec();
    GridRows out = GridRows::withFields(q.raw().record());
    if (!q.raw().isSelect())
        return out;
    const int n = int(out.fields.size());
    // Every row or an error: a damaged file must not show as a shorter list.
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.raw().value(i);
        out.rows.push_back(std::move(row));
    }
    return out;
}

void loadGrid(ListGrid& grid, const QSqlDatabase& db, const QString& sql, const SqlBinds& binds)
{
    grid.load(queryRows(db, sql, binds));
}
