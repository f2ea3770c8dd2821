#pragma once
#include "benchdata.h"
#include <QDate>

// The statement of account's data: partner companies, expense lines and
// payments, spread over five years, most of them on the first companies.
struct StatementBenchSize {
    int partners = 0;
    int lines = 0;
    int payments = 0;
};
StatementBenchSize statementBenchSize(bool quick);

// The periods the statement measures build: the last `months` months up to
// the end of November 2024, near the data's end.
inline const QDate kStatementEnd(2024, 11, 30);
inline QDate statementStart(int months) { return QDate(2024, 11, 1).addMonths(1 - months); }
// The company with the most lines.
QString largestPartner();

void makeSqliteStatements(const QString& path, const StatementBenchSize& n);
void makePgStatements(const PgTarget& t, const StatementBenchSize& n);

// The reads of the statements as a command-line script: the program's own
// statements with the values written in, for the largest company (single,
// with its telephone) or for every company after the list of them.
QString statementScript(bool single, int partners, int months);

class QSqlDatabase;
// The working tables a build left in local as a script of the same inserts
// (rows per statement as the program writes them), between the same deletes,
// in one transaction.
QString statementInsertScript(const QSqlDatabase& local);

// Runs SQL scripts with the engine's C interface, each statement prepared
// and every column of every row read as text, as the command line does
// before printing it; prints "ms=" of the statements' time. Arguments: pairs
// of a database file and a script.
int runSqliteScripts(int argc, char** argv);
