#pragma once
#include "data/db.h"
#include "platform/base/gridrowsource.h"
#include <QSqlDatabase>
#include <functional>
#include <memory>

// A statement's rows for a grid that takes them a slice at a time. Runs the
// statement at once (throws DbError). On SQLite the rows are read as the
// grid asks for them, as the driver's values; on PostgreSQL the whole
// result arrives here (a result still streaming would be cut short by the
// next statement on the connection) and its texts are decoded into the
// grid's cells (SourceCell) without a QVariant per cell. A row that cannot be
// read throws from next().
std::unique_ptr<GridRowSource> queryRowSource(const QSqlDatabase& db, const BoundSql& statement);

// A list's statement on its connection, run anew each time it is called.
RowQuery rowQuery(const QSqlDatabase& db, BoundSql statement);

// The statement of one page of an ordered list: at most limit rows, from the
// first one after the key value after (from the first row when it is null).
using PageQuery = std::function<BoundSql(const QVariant& after, int limit)>;

// The rows of a list read a page at a time, each page its own statement that
// starts after the key of the last row read; the key must be unique and the
// list ordered by it. The first page holds just the first screen, so a list
// of any length shows at once on either backend (PostgreSQL hands over the
// whole result of a statement before its first row); the pages after it
// start at nextPages rows and grow to twice that. Throws DbError
// when the first page fails.
std::unique_ptr<GridRowSource> pagedRowSource(const QSqlDatabase& db, PageQuery page, const QString& keyField,
                                              int firstPage = 256, int nextPages = 4096);
