/*
 * Salary book logic: the displayed total is computed from the typed components, typed months are
 * parsed, and rows map to Salary values. salaryList builds the filtered statement and salaryRows
 * wraps it for the grid. addSalary and updateSalary bind the same columns through bindSalary; the
 * update also matches the row by iid and throws when that row is gone. The employee lookups feed
 * the dialogs' name list and proposed base salary.
 */
#include "finance/data/salaries.h"
#include "data/rowsource.h"
#include "data/db.h"
#include "data/recordgone.h"
#include "data/typedvalue.h"

std::optional<MoneySum> salaryTotal(const SalaryComponents& c)
{
    MoneySum sum;
    // Attendance days are left out of the sum. As soon as one component is none, the result is
    // none; with base 3000, service 200, commission 0 and other none, no total is returned.
    for (const std::optional<Money>& money : {c.base, c.service, c.commission, c.other}) {
        if (!money)
            return std::nullopt;
        sum.add(*money);
    }
    return sum;
}

int monthNumber(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are dropped and leading zeros parse, so " 03 " gives 3. No range is
    // checked, so "13" gives 13.
    const int month = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError(text, QStringLiteral("月份 '%1' 不是有效的整数").arg(text));
    return month;
}

Salary salaryFromRow(const std::function<QVariant(const QString& field)>& value)
{
    Salary s;
    s.iid = value(QStringLiteral("iid")).toLongLong();
    s.employeeName = value(QStringLiteral("xm")).toString();
    s.baseSalary = Db::toMoney(value(QStringLiteral("jbgz")));
    s.serviceFee = Db::toMoney(value(QStringLiteral("fwje")));
    // Days are held as Money, so they keep the same four decimals as the amounts.
    s.attendanceDays = Db::toMoney(value(QStringLiteral("cqts")));
    s.commission = Db::toMoney(value(QStringLiteral("tcje")));
    s.otherAmount = Db::toMoney(value(QStringLiteral("qtje")));
    s.total = Db::toMoney(value(QStringLiteral("zje")));
    s.remark = value(QStringLiteral("bzsm")).toString();
    s.year = value(QStringLiteral("nf")).toString();
    const QVariant month = value(QStringLiteral("yf"));
    bool ok = false;
    const int m = month.toInt(&ok);
    // A null or non-integer month leaves month unset instead of becoming 0.
    if (!month.isNull() && ok)
        s.month = m;
    return s;
}

QString allMonths()
{
    return QStringLiteral("所有");
}

BoundSql salaryList(const QString& name, const QString& year, const QString& month)
{
    BoundSql q{QStringLiteral("select * from h_yggzb where xm like :xm "),
                      {{QStringLiteral(":xm"), QStringLiteral("%") + name + QStringLiteral("%")}}};
    if (!year.isEmpty()) {
        q.sql += QStringLiteral(" and nf= :nf ");
        q.params.emplace_back(QStringLiteral(":nf"), year);
    }
    // Any text other than the "所有" choice, empty text included, goes through monthNumber, so an
    // empty month throws ConversionError.
    if (month != allMonths()) {
        q.sql += QStringLiteral(" and yf= :yf ");
        q.params.emplace_back(QStringLiteral(":yf"), monthNumber(month));
    }
    // Rows are ordered by name with the pinyin collation, then by year and month.
    q.sql += QStringLiteral(" order by xm collate pinyin,nf,yf ");
    return q;
}

RowQuery salaryRows(const QSqlDatabase& db, const QString& name, const QString& year, const QString& month)
{
    return rowQuery(db, salaryList(name, year, month));
}

namespace {

// The columns both writes bind, in the insert's order.
void bindSalary(SqlQuery& q, const Salary& s)
{
    q.bind(QStringLiteral("xm"), s.employeeName);
    q.bind(QStringLiteral("jbgz"), Db::moneyParam(s.baseSalary)).bind(QStringLiteral("fwje"), Db::moneyParam(s.serviceFee));
    q.bind(QStringLiteral("cqts"), Db::moneyParam(s.attendanceDays)).bind(QStringLiteral("tcje"), Db::moneyParam(s.commission));
    q.bind(QStringLiteral("qtje"), Db::moneyParam(s.otherAmount)).bind(QStringLiteral("zje"), Db::moneyParam(s.total));
    q.bind(QStringLiteral("bzsm"), s.remark).bind(QStringLiteral("nf"), s.year);
    // A salary without a month writes a typed null integer, so yf is stored as NULL.
    q.bind(QStringLiteral("yf"), s.month ? QVariant(*s.month) : QVariant(QMetaType(QMetaType::Int)));
}

} // namespace

qint64 addSalary(const QSqlDatabase& db, const Salary& s)
{
    SqlQuery q(db, QStringLiteral("insert into h_yggzb(xm,jbgz,fwje,cqts,tcje,qtje,zje,bzsm,nf,yf)"
                                  " values(:xm,:jbgz,:fwje,:cqts,:tcje,:qtje,:zje,:bzsm,:nf,:yf) "));
    bindSalary(q, s);
    q.exec();
    // Without an id from the driver the caller could not reach the new row, so DbError is thrown
    // instead.
    const QVariant iid = q.raw().lastInsertId();
    if (!iid.isValid())
        throw DbError(QStringLiteral("无法取得新记录的编号"));
    return iid.toLongLong();
}

void updateSalary(const QSqlDatabase& db, const Salary& s)
{
    SqlQuery q(db, QStringLiteral("update h_yggzb set xm= :xm,jbgz= :jbgz,fwje= :fwje,cqts= :cqts,tcje= :tcje,"
                                  "qtje= :qtje,zje= :zje,bzsm= :bzsm,nf= :nf,yf= :yf  where iid= :iid "));
    bindSalary(q, s);
    // The iid is bound after the shared columns because only the update has the where clause.
    q.bind(QStringLiteral("iid"), s.iid).exec();
    // Zero affected rows means no row has that iid any more.
    if (q.rowsAffected() == 0)
        throw DbError(QStringLiteral("这条工资记录已不存在，可能已被其他工作站删除"));
}

void deleteSalary(const QSqlDatabase& db, qint64 iid)
{
    requireRecord(execSql(db, QStringLiteral("delete from h_yggzb where iid= :iid "), {{":iid", iid}}));
}

QStringList employeeNames(const QSqlDatabase& db)
{
    return Db::columnTexts(db, QStringLiteral("select xm from h_ygb order by xm collate pinyin "), QStringLiteral("xm"));
}

Money proposedBaseSalary(const QSqlDatabase& db, const QString& name)
{
    // The query is ordered by iid, so the earliest employee row of that name supplies the base
    // salary.
    return Db::toMoney(scalar(db, QStringLiteral("select jbgz from h_ygb where xm= :xm order by iid "), {{":xm", name}}));
}
