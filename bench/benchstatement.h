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

// The period the statement measures build: a month near the data's end.
inline const QDate kStatementStart(2024, 11, 1);
inline const QDate kStatementEnd(2024, 11, 30);
// The company with the most lines.
QString largestPartner();

void makeSqliteStatements(const QString& path, const StatementBenchSize& n);
void makePgStatements(const PgTarget& t, const StatementBenchSize& n);

// The reads of the statements as a command-line script: the program's own
// statements with the values written in, for the largest company (single,
// with its telephone) or for every company after the list of them.
QString statementScript(bool single, int partners);
