/*
 * Clears, counts and lists the local working tables: x_cwhzb for summaries and x_cwmxb for lines.
 * Grid row sources are built over them with the chosen filter or order.
 */
#include "finance/data/statementtables.h"
#include "data/db.h"
#include "data/rowsource.h"
#include "finance/data/statementwriter.h"

void deleteStatements(const QSqlDatabase& local)
{
    // The two deletes run in one transaction, so either both tables empty or neither does.
    Transaction tx(local);
    emptyStatementTables(local);
    tx.commit();
}

int statementCompanyCount(const QSqlDatabase& local)
{
    // x_cwhzb holds one row per company, so its row count is the company count.
    return scalar(local, QStringLiteral("select count(*) as expr1001  from x_cwhzb   ")).toInt();
}

BoundSql statementSummaryQuery(StatementFilter filter)
{
    switch (filter) {
    case StatementFilter::All:
        break;
    // Owing keeps only a positive closing balance bqjyje. Settled takes zero and anything below,
    // so a credit counts as settled.
    case StatementFilter::Owing:
        return {QStringLiteral("select * from x_cwhzb where bqjyje> :t0  order by iid "), {{QStringLiteral(":t0"), 0}}};
    case StatementFilter::Settled:
        return {QStringLiteral("select * from x_cwhzb where bqjyje<= :t0  order by iid "), {{QStringLiteral(":t0"), 0}}};
    }
    // All breaks out of the switch and lists every summary row, with no binds.
    return {QStringLiteral("select * from x_cwhzb    order by iid "), {}};
}

std::unique_ptr<GridRowSource> statementSummaryRows(const QSqlDatabase& local, StatementFilter filter)
{
    return queryRowSource(local, statementSummaryQuery(filter));
}

std::unique_ptr<GridRowSource> statementLineRows(const QSqlDatabase& local, StatementLineOrder order)
{
    // ByDate sorts by pxdrq and breaks ties by insertion iid.
    return queryRowSource(local, {order == StatementLineOrder::ByDate
                                      ? QStringLiteral("select * from x_cwmxb order by pxdrq,iid ")
                                      : QStringLiteral("select * from x_cwmxb order by iid "),
                                  {}});
}

std::unique_ptr<GridRowSource> statementCompanyLineRows(const QSqlDatabase& local, const QString& khbh)
{
    // Selected by number, since two companies may share a name.
    return queryRowSource(local, {QStringLiteral("select * from x_cwmxb where khbh= :khbh  order by iid "),
                                  {{QStringLiteral(":khbh"), khbh}}});
}
