#pragma once
#include "platform/base/gridrowsource.h"
#include "orders/data/orderdb.h"
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <memory>

// A statement with its values (data/db.h), for the library and its tests.
struct BoundSql;

class TGlobal;

// The reads of the order lists, the due-order list with its reminder, and
// the order queries and statistics. Statements come with their values; a
// typed date that does not convert raises ConversionError before anything
// runs, a failing statement DbError.

// The filter group of the order lists. Dates as typed: an empty field drops
// its bound; the end date takes its whole day (it binds as "before the next
// day", so an order of that day registered with a time of day is in).
struct OrderListFilter {
    QString customer;  // part of either customer name; "%" and "_" are wildcards
    QString from;      // registration date
    QString to;
    QString state;     // empty or "所有": every state
};

QString allStatesText();

// A page of the orders of the filter in order-number order: at most limit
// orders, from the first one after the order number after (from the first
// order when it is null).
BoundSql orderListPage(const OrderListFilter& filter, const QVariant& after, int limit);

// The same, for a grid: a page at a time, so the first screen shows at once.
std::unique_ptr<GridRowSource> orderListRows(const QSqlDatabase& db, const OrderListFilter& filter);

// ---- Statistics ----
// Date ranges as typed, the end taking its whole day. Staff meals and
// receipts need both dates (an empty one does not convert); the profit drops
// the bound of an empty one.

// Income lines whose item name holds "工作餐", by the line's registration date.
BoundSql staffMealQuery(const QString& from, const QString& to);
// Receipt lines by receipt date.
BoundSql receiptDetailQuery(const QString& from, const QString& to);
// Orders of every state by registration date, with their profit lljez: the
// order total less the expense total (empty where that is).
BoundSql orderProfitQuery(const QString& from, const QString& to);
// Those statistics for a grid.
std::unique_ptr<GridRowSource> staffMealRows(const QSqlDatabase& db, const QString& from, const QString& to);
std::unique_ptr<GridRowSource> receiptDetailRows(const QSqlDatabase& db, const QString& from, const QString& to);
std::unique_ptr<GridRowSource> orderProfitRows(const QSqlDatabase& db, const QString& from, const QString& to);

// ---- Due orders ----

// The lead days of the reminder and the due list: an optional sign and
// digits, at most kMaxLeadDays either way (blanks around them allowed);
// anything else is no number of days.
constexpr int kDefaultLeadDays = 3;
constexpr int kMaxLeadDays = 36500;
std::optional<int> leadDaysFromText(const QString& text);
// The setting ss_tqts as a number of days; a text that is none becomes "3"
// in the settings (saved with them) and counts 3.
int leadDaysSetting(TGlobal& settings);

// The last service date that is due: today's midnight plus the lead days. A
// service date later that day, even by a minute, is not due yet.
QDateTime dueLimit(const QDate& today, int leadDays);

// Open orders whose service date is no later than the limit, overdue ones
// included, in order-number order: the due list. The reminder counts the
// same rows.
BoundSql dueOrdersQuery(const QDateTime& limit);
std::unique_ptr<GridRowSource> dueOrderRows(const QSqlDatabase& db, const QDateTime& limit);
int dueOrderCount(const QSqlDatabase& db, const QDateTime& limit);
