#pragma once
#include "data/db.h"
#include "orders/data/orderdb.h"

// The lines of an order as stored, through the statement the editors' grids read.
inline SqlQuery storedOrderLines(const QSqlDatabase& db, LineKind kind, const QString& documentNo)
{
    const BoundSql b = orderLinesQuery(kind, documentNo);
    SqlQuery q(db, b.sql);
    for (const auto& [name, value] : b.params)
        q.bind(name, value);
    q.exec();
    return q;
}
