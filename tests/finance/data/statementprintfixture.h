/*
 * Writes statement rows into x_cwmxb and the summary into x_cwhzb as print tests expect to find
 * them, and reads tables back as strings. The Line helpers each fill one kind of row, and addLines
 * inserts a list of them under one Company and its period. The pxdrq dates are offsets from
 * kToday: the opening row is 3650 days before it, so it sorts ahead of any 2024 row, and moved
 * payments (+3000) and the total (+3640) are far after it, so ordering by pxdrq puts them at the
 * end with the total last. cell and rows turn query results into strings that keep NULL, empty
 * text and numbers distinct.
 */
#pragma once
// Statements in the local working tables, inserted as a build leaves them.
#include "data/db.h"
#include "finance/data/statementprint.h"
#include <QDate>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace statementfixture {

// Used as the summary's dzrq and as the base for the pxdrq offsets of the opening, moved and total
// rows.
inline const QDate kToday(2024, 4, 10);
inline const QString kOpening = QStringLiteral("上期余额(欠款)");
inline const QString kMovedNote = QStringLiteral("(所在月份没有销售明细记录,财务对账放到最后了)");

struct Company {
    QString khbh;
    QString khmc;
    QDate start;
    QDate end;
    QString lxdh;
};

inline const Company kFlowers{QStringLiteral("G001"), QStringLiteral("花艺公司"), QDate(2024, 1, 1), QDate(2024, 3, 31),
                              QStringLiteral("13900001111")};

struct Line {
    QString strdrq;            // a date text, or the row caption
    QString djh;
    QString spmc;
    // These are QVariants so a cell can stay NULL; for example, payment rows leave sl, dj and je
    // empty.
    QVariant sl, dj, je, yfkje, qkje, ye;
    QString bzsm;
    QDate px;                  // pxdrq
    QDate drq;                 // expense and payment rows only
};

inline Line expense(const QDate& d, const QString& djh, const QString& item, double sl, double dj, double je)
{
    // Quantity, price and amount go in sl, dj and je, and the expense date serves as both pxdrq
    // and drq.
    return {d.toString(Qt::ISODate), djh, item, sl, dj, je, {}, {}, {}, {}, d, d};
}
inline Line payment(const QDate& d, double amount, const QDate& px = {})
{
    // The payment amount goes in yfkje, and pxdrq defaults to the payment date unless px is given.
    return {d.toString(Qt::ISODate), {}, QStringLiteral("合作公司付款"), {}, {}, {}, amount, {}, {}, {},
            px.isValid() ? px : d, d};
}
inline Line movedPayment(const QDate& d, double amount)
{
    // Sorts at kToday + 3000 days, about eight years ahead, so after every dated row but before
    // the total at +3640. drq keeps the real payment date.
    return {d.toString(Qt::ISODate), {}, QStringLiteral("合作公司付款."), {}, {}, {}, amount, {}, {}, kMovedNote,
            kToday.addDays(3000), d};
}
inline Line opening(double je, double yfkje, QVariant qkje, QVariant ye = {})
{
    // drq is left invalid, so addLines binds it as NULL. The opening's qkje and ye are QVariants
    // so a test can also leave them NULL.
    return {kOpening, {}, {}, {}, {}, je, yfkje, qkje, ye, {}, kToday.addDays(-3650), {}};
}
inline Line subtotal(const QDate& px, double je, double yfkje)
{
    // A subtotal sorts on the month-end date it is given, which places it after that month's dated
    // rows.
    return {QStringLiteral("小计"), {}, {}, {}, {}, je, yfkje, {}, {}, {}, px, {}};
}
inline Line total(double je, double yfkje, QVariant qkje, QVariant ye = {})
{
    return {QStringLiteral("总计"), {}, {}, {}, {}, je, yfkje, qkje, ye, {}, kToday.addDays(3640), {}};
}

inline void addLines(const QSqlDatabase& db, const Company& c, const QList<Line>& lines)
{
    for (const Line& l : lines) {
        SqlQuery q(db, QStringLiteral(
            "insert into x_cwmxb(khbh,khmc,drq,strdrq,djh,spmc,xhgg,dw,sl,dj,je,yfkje,qkje,ye,bzsm,ksrq,jsrq,pxdrq) "
            "values(:khbh,:khmc,:drq,:strdrq,:djh,:spmc,:xhgg,:dw,:sl,:dj,:je,:yfkje,:qkje,:ye,:bzsm,:ksrq,:jsrq,:pxdrq)"));
        // An invalid drq is bound as NULL. xhgg repeats spmc only on rows that have a djh (the
        // expense rows). ksrq and jsrq come from the company's period for every row.
        q.bind(QStringLiteral("khbh"), c.khbh).bind(QStringLiteral("khmc"), c.khmc)
            .bind(QStringLiteral("drq"), l.drq.isValid() ? QVariant(l.drq) : QVariant())
            .bind(QStringLiteral("strdrq"), l.strdrq).bind(QStringLiteral("djh"), l.djh)
            .bind(QStringLiteral("spmc"), l.spmc).bind(QStringLiteral("xhgg"), l.djh.isEmpty() ? QString() : l.spmc)
            .bind(QStringLiteral("dw"), QString())
            .bind(QStringLiteral("sl"), l.sl).bind(QStringLiteral("dj"), l.dj).bind(QStringLiteral("je"), l.je)
            .bind(QStringLiteral("yfkje"), l.yfkje).bind(QStringLiteral("qkje"), l.qkje).bind(QStringLiteral("ye"), l.ye)
            .bind(QStringLiteral("bzsm"), l.bzsm)
            .bind(QStringLiteral("ksrq"), c.start).bind(QStringLiteral("jsrq"), c.end).bind(QStringLiteral("pxdrq"), l.px)
            .exec();
    }
}

// The summary row a build writes; lxr stays empty.
inline void addSummary(const QSqlDatabase& db, const Company& c, double sqje, double bqxsje, double bqfkje, double bqjyje)
{
    // lxr, czhm, zdjh and bzsm are written as empty-text literals, and dzrq is always kToday.
    execSql(db, QStringLiteral(
                    "insert into x_cwhzb(khbh,khmc,lxr,lxdh,czhm,ksrq,jsrq,sqje,bqxsje,bqfkje,bqjyje,dzrq,zdr,zdjh,bzsm) "
                    "values(:khbh,:khmc,'',:lxdh,'',:ksrq,:jsrq,:sqje,:bqxsje,:bqfkje,:bqjyje,:dzrq,'会计','','')"),
            {{QStringLiteral(":khbh"), c.khbh}, {QStringLiteral(":khmc"), c.khmc}, {QStringLiteral(":lxdh"), c.lxdh},
             {QStringLiteral(":ksrq"), c.start}, {QStringLiteral(":jsrq"), c.end}, {QStringLiteral(":sqje"), sqje},
             {QStringLiteral(":bqxsje"), bqxsje}, {QStringLiteral(":bqfkje"), bqfkje},
             {QStringLiteral(":bqjyje"), bqjyje}, {QStringLiteral(":dzrq"), kToday}});
}

// The worked statement: before the period 30 bought and 10 paid; in it 100 on
// 01-05, 50 on 01-20 and 200 on 03-03 bought, 80 on 01-10, 40 on 02-15 (a month
// without expense lines) and 100 on 03-20 paid. In insertion order.
inline QList<Line> workedStatement()
{
    // Opening: 30 bought, 10 paid, so 20 owed. January subtotal: 100 + 50 = 150 bought and 80
    // paid. The March subtotal counts 200 bought and only the 100 paid on 03-20, without the moved
    // 40. Total: 350 = 150 + 200 bought, 220 = 80 + 40 + 100 paid, and 150 = 20 + 350 − 220 owed.
    return {opening(30, 10, 20),
            expense(QDate(2024, 1, 5), QStringLiteral("H240105010001"), QStringLiteral("鲜花布置"), 2, 50, 100),
            expense(QDate(2024, 1, 20), QStringLiteral("H240120010002"), QStringLiteral("灯光音响"), 1, 50, 50),
            payment(QDate(2024, 1, 10), 80),
            subtotal(QDate(2024, 1, 31), 150, 80),
            expense(QDate(2024, 3, 3), QStringLiteral("H240303010003"), QStringLiteral("舞台搭建"), 4, 50, 200),
            movedPayment(QDate(2024, 2, 15), 40),
            payment(QDate(2024, 3, 20), 100),
            subtotal(QDate(2024, 3, 31), 200, 100),
            total(350, 220, 150)};
}

inline PrintStamp stamp()
{
    return {kToday, QStringLiteral("张会计"), QStringLiteral("喜庆婚庆服务有限公司"), QStringLiteral("0571-88886666"),
            QStringLiteral("杭州市西湖路1号")};
}

// A stored value as a test compares it: NULL, empty text and numbers told apart.
inline QString cell(const QVariant& v)
{
    // Null is checked first, so a NULL text column reads "NULL" rather than ''.
    if (v.isNull())
        return QStringLiteral("NULL");
    // Empty text is shown as '' so that it differs from NULL, and other text is shown as it is.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().isEmpty() ? QStringLiteral("''") : v.toString();
    // Anything else is printed as a number with up to 15 significant digits, so 20.0 shows as "20"
    // and 12.5 as "12.5".
    return QString::number(v.toDouble(), 'g', 15);
}

// The rows of a query, each as its listed columns joined by "|".
inline QStringList rows(const QSqlDatabase& db, const QString& sql, const QStringList& columns)
{
    // Columns are read by name, and each row becomes one string in result order.
    SqlQuery q(db, sql);
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (const QString& c : columns)
            cells << cell(q.value(c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace statementfixture
