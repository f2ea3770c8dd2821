/*
 * Builds the SQL statements, each with its bound values, for the order list, the statistics and
 * the due-order reminder. It also wraps them as grid row sources. Each builder starts a BoundSql,
 * adds date bounds through appendDateRange and then its own clauses, adding each parameter along
 * with the text that names it. The grid functions pass the statement to queryRowSource, or to
 * pagedRowSource for the order list. The due list and the due count share one predicate and one
 * binder, so the reminder counts exactly the rows the list shows.
 */
#include "orders/data/orderqueries.h"
#include "data/rowsource.h"
#include "data/db.h"
#include "data/typedvalue.h"
#include "data/settings.h"
#include <QRegularExpression>
#include <algorithm>

namespace {

// The due predicate, shared by the due list and the reminder's count.
const QString kDueWhere = QStringLiteral(" where   ddzt= :ddzt and fwdrq<= :fwdrq  ");

// Binds the two placeholders that kDueWhere names. Every statement that appends kDueWhere must
// call this.
void bindDue(BoundSql& b, const QDateTime& limit)
{
    b.params.emplace_back(QStringLiteral(":ddzt"), orderOpenState());
    b.params.emplace_back(QStringLiteral(":fwdrq"), limit);
}

} // namespace

QString allStatesText()
{
    return QStringLiteral("所有");
}

namespace {

// The list's statement up to its order.
BoundSql orderListWhere(const OrderListFilter& f)
{
    // The customer text becomes a contains pattern. "abc" gives "%abc%", and an empty text gives
    // "%%".
    const QString like = QStringLiteral("%") + f.customer + QStringLiteral("%");
    // A pattern of wildcards alone matches every name there is. Said so,
    // PostgreSQL need not fold the case of every name of the list (ILIKE),
    // which takes longer than reading the rows.
    const bool anyName = std::all_of(like.cbegin(), like.cend(), [](QChar c) { return c == QLatin1Char('%'); });
    // A customer text of "%" gives "%%%", which is all wildcards, so the unfiltered branch is
    // taken. That branch still leaves out orders with both names null, which a like would not
    // match either.
    BoundSql b = anyName
        ? BoundSql{QStringLiteral("select * from h_ddhzb where (khmc1 is not null or khmc2 is not null ) "), {}}
        : BoundSql{QStringLiteral("select * from h_ddhzb where (khmc1 like :khmc1 or khmc2 like :khmc2 ) "),
                   {{QStringLiteral(":khmc1"), like}, {QStringLiteral(":khmc2"), like}}};
    appendDateRange(b, QStringLiteral("drq"), f.from, f.to, false, QStringLiteral("登记日期"));
    // The state filter is skipped for an empty state and for the all-states text, so either one
    // lists every state.
    if (!f.state.isEmpty() && f.state != allStatesText()) {
        b.sql += QStringLiteral(" and ddzt= :ddzt ");
        b.params.emplace_back(QStringLiteral(":ddzt"), f.state);
    }
    return b;
}

} // namespace

BoundSql orderListPage(const OrderListFilter& f, const QVariant& after, int limit)
{
    BoundSql b = orderListWhere(f);
    // Keyset paging: each page continues after the last djh of the previous one, so it relies on
    // the order by djh below. A null after starts from the first order.
    if (!after.isNull()) {
        b.sql += QStringLiteral(" and djh> :after ");
        b.params.emplace_back(QStringLiteral(":after"), after);
    }
    // limit is written into the text, not bound.
    b.sql += QStringLiteral(" order by djh limit %1").arg(limit);
    return b;
}

std::unique_ptr<GridRowSource> orderListRows(const QSqlDatabase& db, const OrderListFilter& filter)
{
    // The filter is captured by value, so later pages use the filter as it was when the source was
    // made.
    return pagedRowSource(
        db, [filter](const QVariant& after, int limit) { return orderListPage(filter, after, limit); },
        QStringLiteral("djh"));
}

std::unique_ptr<GridRowSource> staffMealRows(const QSqlDatabase& db, const QString& from, const QString& to)
{
    return queryRowSource(db, staffMealQuery(from, to));
}

std::unique_ptr<GridRowSource> receiptDetailRows(const QSqlDatabase& db, const QString& from, const QString& to)
{
    return queryRowSource(db, receiptDetailQuery(from, to));
}

std::unique_ptr<GridRowSource> orderProfitRows(const QSqlDatabase& db, const QString& from, const QString& to)
{
    return queryRowSource(db, orderProfitQuery(from, to));
}

BoundSql staffMealQuery(const QString& from, const QString& to)
{
    BoundSql b{QStringLiteral("select * from h_ddsrmxb where srmc like :srmc "),
               {{QStringLiteral(":srmc"), QStringLiteral("%工作餐%")}}};
    // true means both dates must convert, so an empty one raises ConversionError. The order list
    // and the profit pass false, which drops the bound of an empty date.
    appendDateRange(b, QStringLiteral("drq"), from, to, true, QStringLiteral("服务日期"));
    b.sql += QStringLiteral(" order by djh ");
    return b;
}

BoundSql receiptDetailQuery(const QString& from, const QString& to)
{
    // where 1=1 gives the date bounds appended after it a condition to follow.
    BoundSql b{QStringLiteral("select * from h_ddskmxb where 1=1 "), {}};
    appendDateRange(b, QStringLiteral("skrq"), from, to, true, QStringLiteral("服务日期"));
    b.sql += QStringLiteral(" order by djh ");
    return b;
}

BoundSql orderProfitQuery(const QString& from, const QString& to)
{
    // lljez is computed in the statement. Where either total is null, the SQL difference is null
    // too.
    BoundSql b{QStringLiteral("select fwdrq,sgdh,lb,qbaddr,ywy,srzje,dgje,zkje,ddzje,zcje,(ddzje-zcje) as lljez,bzsm "
                              "from h_ddhzb where 1=1 "),
               {}};
    appendDateRange(b, QStringLiteral("drq"), from, to, false, QStringLiteral("登记日期"));
    b.sql += QStringLiteral(" order by djh ");
    return b;
}

std::optional<int> leadDaysFromText(const QString& text)
{
    // At most 9 digits, so toInt cannot overflow before the range check: 999999999 fits in an int.
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString s = text.trimmed();
    if (!form.match(s).hasMatch())
        return std::nullopt;
    const int days = s.toInt();
    // "+36500" passes. "36501" and "1e3" give no number of days.
    if (days < -kMaxLeadDays || days > kMaxLeadDays)
        return std::nullopt;
    return days;
}

int leadDaysSetting(TGlobal& settings)
{
    const QString key = QStringLiteral("ss_tqts");
    if (const std::optional<int> days = leadDaysFromText(settings.value(key)))
        return *days;
    // A missing or malformed value is overwritten with the default, so the next read finds 3.
    settings.setValue(key, QString::number(kDefaultLeadDays));
    return kDefaultLeadDays;
}

QDateTime dueLimit(const QDate& today, int leadDays)
{
    // With 3 lead days, the limit is midnight at the start of the third day after today. Negative
    // lead days move it into the past.
    return today.addDays(leadDays).startOfDay();
}

BoundSql dueOrdersQuery(const QDateTime& limit)
{
    BoundSql b{QStringLiteral("select * from h_ddhzb") + kDueWhere + QStringLiteral(" order by djh "), {}};
    bindDue(b, limit);
    return b;
}

std::unique_ptr<GridRowSource> dueOrderRows(const QSqlDatabase& db, const QDateTime& limit)
{
    return queryRowSource(db, dueOrdersQuery(limit));
}

int dueOrderCount(const QSqlDatabase& db, const QDateTime& limit)
{
    BoundSql b{QStringLiteral("select count(*) from h_ddhzb") + kDueWhere, {}};
    bindDue(b, limit);
    SqlQuery q(db, b.sql);
    for (const auto& [name, value] : b.params)
        q.bind(name, value);
    q.exec();
    // A count query returns one row. The 0 covers a query that yields none.
    return q.next() ? q.raw().value(0).toInt() : 0;
}
