/*
 * Maps h_rczcb rows to DailyExpense values and back. It builds the filtered list statement,
 * inserts under a freshly drawn document number, updates the dialog's columns by iid, deletes by
 * iid and reads the expense names. The list filter and the window share allExpenseNames() as the
 * choice that adds no name condition.
 */
#include "finance/data/dailyexpenses.h"
#include "data/rowsource.h"
#include "data/db.h"
#include "data/recordgone.h"
#include "data/docnumbers.h"

// Date and amount go through the Db converters; every other field is read as text.
DailyExpense dailyExpenseFromRow(const std::function<QVariant(const QString& field)>& value)
{
    DailyExpense e;
    e.iid = value(QStringLiteral("iid")).toLongLong();
    e.documentNo = value(QStringLiteral("djh")).toString();
    e.date = Db::toDateTime(value(QStringLiteral("drq")));
    e.expenseName = value(QStringLiteral("fymc")).toString();
    e.amount = Db::toMoney(value(QStringLiteral("je")));
    e.settlementMethod = value(QStringLiteral("jsfs")).toString();
    e.remark = value(QStringLiteral("bzsm")).toString();
    return e;
}

QString allExpenseNames()
{
    return QStringLiteral("所有");
}

BoundSql dailyExpenseList(const ExpenseListFilter& filter)
{
    // The "1=1" lets every later condition start with " and ", whichever of them are appended.
    BoundSql q{QStringLiteral("select * from h_rczcb where  1=1 "), {}};
    appendDateRange(q, QStringLiteral("drq"), filter.from, filter.to, false, QStringLiteral("日期"));
    // An empty name and the "所有" choice both leave the name unconstrained.
    if (!filter.name.isEmpty() && filter.name != allExpenseNames()) {
        q.sql += QStringLiteral(" and fymc= :fymc ");
        q.params.emplace_back(QStringLiteral(":fymc"), filter.name);
    }
    q.sql += QStringLiteral(" order by djh ");
    return q;
}

RowQuery dailyExpenseRows(const QSqlDatabase& db, const ExpenseListFilter& filter)
{
    return rowQuery(db, dailyExpenseList(filter));
}

DailyExpense addDailyExpense(QSqlDatabase db, const DailyExpense& e, const QDate& today, const QString& operatorId)
{
    DailyExpense stored = e;
    // storeWithNewNumber passes the drawn number to the callback. The number it returns becomes
    // the stored expense's documentNo.
    stored.documentNo = storeWithNewNumber(db, DocumentKind::Expense, today, operatorId, [&](const QString& number) {
        SqlQuery q(db, QStringLiteral("insert into h_rczcb(djh,drq,fymc,zy,je,jbr,czy,bzsm,lx,cphm,sjxm,jsfs )"
                                      " values(:djh,:drq,:fymc,:zy,:je,:jbr,:czy,:bzsm,:lx,:cphm,:sjxm,:jsfs )"));
        q.bind(QStringLiteral("djh"), number).bind(QStringLiteral("drq"), e.date).bind(QStringLiteral("fymc"), e.expenseName);
        q.bind(QStringLiteral("je"), Db::moneyParam(e.amount)).bind(QStringLiteral("bzsm"), e.remark).bind(QStringLiteral("jsfs"), e.settlementMethod);
        // Columns the dialog does not show; no operator is recorded.
        for (const char* unused : {"zy", "jbr", "czy", "lx", "cphm", "sjxm"})
            q.bind(QString::fromLatin1(unused), QString());
        // Of the twelve inserted columns, only six carry the expense's fields; the rest get empty
        // text.
        q.exec();
        const QVariant iid = q.raw().lastInsertId();
        // Without an id from the driver the caller could not find the row again, so the callback
        // throws DbError instead.
        if (!iid.isValid())
            throw DbError(QStringLiteral("无法取得新记录的编号"));
        stored.iid = iid.toLongLong();
    });
    return stored;
}

void updateDailyExpense(const QSqlDatabase& db, const DailyExpense& e)
{
    // Only five columns are written; djh and the columns the insert leaves empty keep their stored
    // values.
    const int rows = execSql(db, QStringLiteral("update h_rczcb set drq= :drq,fymc= :fymc,je= :je,bzsm= :bzsm,jsfs= :jsfs "
                                                "where iid= :iid "),
                             {{":drq", e.date}, {":fymc", e.expenseName}, {":je", Db::moneyParam(e.amount)}, {":bzsm", e.remark}, {":jsfs", e.settlementMethod},
                              {":iid", e.iid}});
    // Zero affected rows means no row has that iid any more.
    if (rows == 0)
        throw DbError(QStringLiteral("这条支出记录已不存在，可能已被其他工作站删除"));
}

void deleteDailyExpense(const QSqlDatabase& db, qint64 iid)
{
    requireRecord(execSql(db, QStringLiteral("delete from h_rczcb where iid= :iid "), {{":iid", iid}}));
}

QStringList expenseNames(const QSqlDatabase& db)
{
    // The names come back sorted with the pinyin collation.
    return Db::columnTexts(db, QStringLiteral("select zcmc from h_zcmcb order by zcmc collate pinyin "), QStringLiteral("zcmc"));
}
