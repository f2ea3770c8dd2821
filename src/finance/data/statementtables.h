#pragma once
#include "platform/base/gridrowsource.h"
#include <QSqlDatabase>
#include <QString>
#include <memory>

// A statement with its values (data/db.h), for the library and its tests.
struct BoundSql;

// The working tables of the local database: x_cwmxb (lines) and x_cwhzb
// (one summary row per company). They hold the workstation's last statement,
// of one company or of all of them.

// Empties both working tables (the print tables keep the last print).
void deleteStatements(const QSqlDatabase& local);
// How many companies the working tables hold.
int statementCompanyCount(const QSqlDatabase& local);

// The orders the working table's lines show in.
enum class StatementLineOrder {
    ByInsertion,   // the stored statement as it was built
    ByDate,        // a fresh single statement: by date, the undated rows where their sort key puts them
};
// Every line of the working table, for a grid.
std::unique_ptr<GridRowSource> statementLineRows(const QSqlDatabase& local, StatementLineOrder order);
// One company's lines of a batch, by number (names may repeat), in insertion order.
std::unique_ptr<GridRowSource> statementCompanyLineRows(const QSqlDatabase& local, const QString& khbh);

// The summary filters of the batch page.
enum class StatementFilter {
    All,     // "所有"
    Owing,   // "欠款记录": a debt at the end
    Settled, // "结清款记录": nothing owed, a credit included
};

// The summary rows a filter lists, in insertion order.
BoundSql statementSummaryQuery(StatementFilter filter);
std::unique_ptr<GridRowSource> statementSummaryRows(const QSqlDatabase& local, StatementFilter filter);
