#pragma once
#include "finance/data/statement.h"
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The builds behind "查询统计": read the business database, build, replace the
// local working tables. Everything is converted and checked, and today taken
// once, before the working tables are touched; the tables change in one
// transaction, so a failure leaves the previous statement as it was.

// The period and the day of one build.
struct StatementPeriod {
    QDate start, end;
    QDate today;
};

// The message for the first empty field, in the order a build checks them
// (the company number only where needNumber); empty when none is.
QString statementMissingField(const QString& number, const QString& startText, const QString& endText,
                              bool needNumber);
// The period typed into the page: dates, or dates with a time of day, which
// counts no further (the build goes by days). Throws ConversionError.
StatementPeriod statementPeriodFromTexts(const QString& startText, const QString& endText, const QDate& today);

// One company's statement under the name typed for it. Throws DbError.
Statement buildPartnerStatement(const QSqlDatabase& business, const QSqlDatabase& local, const QString& number,
                                const QString& name, const StatementPeriod& period, const QString& operatorName);

// Every partner company in number order; progress(done, total) after each
// company, and once with (0, total) before the first. Returns how many. Throws DbError.
int buildAllStatements(const QSqlDatabase& business, const QSqlDatabase& local, const StatementPeriod& period,
                       const QString& operatorName, const std::function<void(int, int)>& progress = {});
