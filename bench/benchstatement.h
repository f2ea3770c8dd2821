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

// The same statements built by a C program: the same reads, each statement
// prepared once (sqlite3's interface on the business file, or libpq on the
// PostgreSQL database named business), then the rows the program wrote last
// in localFile written again, in one transaction, a prepared insert a row.
// Prints "ms=" of that work.
int statementAnchor(const QString& business, bool postgres, const QString& localFile, bool all, int months);
