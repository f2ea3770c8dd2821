#pragma once
#include "platform/base/gridrowsource.h"
#include "platform/base/money.h"
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>
#include <memory>

// A statement with its values (data/db.h), for the library and its tests.
struct BoundSql;

// The daily other expenses (h_rczcb): the company's expenses that belong to
// no wedding order. Every function throws DbError; a typed text that does
// not convert throws ConversionError before anything is written.

// One expense as its edit dialog shows it.
struct DailyExpense {
    qint64 iid = 0;            // 0 until stored
    QString documentNo;        // djh; a new one is drawn when it is stored
    QDateTime date;            // drq
    QString expenseName;       // fymc
    Money amount;              // je
    QString settlementMethod;  // jsfs
    QString remark;            // bzsm
    bool operator==(const DailyExpense&) const = default;
};

// A row of the expense list as an expense; value gives a field of the row.
DailyExpense dailyExpenseFromRow(const std::function<QVariant(const QString& field)>& value);

// The expense list's filter as typed: dates "yyyy-MM-dd" (empty: that end
// is open) and an expense name ("所有" or empty: every name).
struct ExpenseListFilter {
    QString from;
    QString to;
    QString name;
};
// The expense list's choice that narrows nothing.
QString allExpenseNames();
// Every expense from the start of `from` to the end of `to`, every time of
// that day included, in number order. Throws ConversionError for a date.
BoundSql dailyExpenseList(const ExpenseListFilter& filter);
// That list for a grid, read again as it ran each time it is called.
// Throws ConversionError at once.
RowQuery dailyExpenseRows(const QSqlDatabase& db, const ExpenseListFilter& filter);

// Stores a new expense under a number drawn as it is stored, so an expense
// stored meanwhile under the number the dialog showed stays as it is.
// Returns the expense as stored, with its number and iid.
DailyExpense addDailyExpense(QSqlDatabase db, const DailyExpense& e, const QDate& today, const QString& operatorId);
// Writes the dialog's columns into the row e.iid; the row keeps its iid and
// number. Throws DbError when the row is gone.
void updateDailyExpense(const QSqlDatabase& db, const DailyExpense& e);
void deleteDailyExpense(const QSqlDatabase& db, qint64 iid);

// The dialog's expense item names (h_zcmcb), in pinyin order.
QStringList expenseNames(const QSqlDatabase& db);
