#pragma once
// Partner companies, expense lines and payments for the statement tests,
// written with plain SQL as the order and payment windows store them.
#include "data/db.h"
#include "finance/data/statementbuild.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

inline const QString kNote = QStringLiteral("(所在月份没有销售明细记录,财务对账放到最后了)");

inline QDateTime at(const char* text)
{
    const QString s = QString::fromLatin1(text);
    return s.size() > 10 ? QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm"))
                         : QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
}

inline void partner(const QSqlDatabase& db, const QString& gsbh, const QString& name, const QString& phone = {})
{
    execSql(db, QStringLiteral("insert into h_hzgsmcb(gsbh, hzgsmc, lxdh) values(:g, :n, :p)"),
            {{":g", gsbh}, {":n", name}, {":p", phone}});
}

// Numbers of the rows a test inserts, from 1 in each test.
inline int g_expenseSerial = 0;
inline int g_paymentSerial = 0;

inline void expense(const QSqlDatabase& db, const QString& gsbh, const char* date, double je, const char* item = "鲜花")
{
    const int serial = ++g_expenseSerial;
    execSql(db,
            QStringLiteral("insert into h_ddzcmxb(djh, zcdrq, zcgsbh, zcgsmc, zcxmmc, sl, dj, je, bzsm) "
                           "values(:djh, :d, :g, :g, :item, 2, :dj, :je, :bz)"),
            {{":djh", QStringLiteral("H%1").arg(serial, 4, 10, QLatin1Char('0'))}, {":d", at(date)}, {":g", gsbh},
             {":item", QString::fromUtf8(item)}, {":dj", je / 2}, {":je", je}, {":bz", QStringLiteral("线%1").arg(serial)}});
}

inline void payment(const QSqlDatabase& db, const QString& khbh, const char* date, double hkje,
                    const QString& bz = QStringLiteral("应付款"))
{
    const int serial = ++g_paymentSerial;
    execSql(db,
            QStringLiteral("insert into dd_hkb(zddh, khbh, khmc, djrq, hkje, bz, zy, bzsm) "
                           "values(:z, :k, :k, :d, :h, :bz, '', :bzsm)"),
            {{":z", QStringLiteral("CW%1").arg(serial, 5, 10, QLatin1Char('0'))}, {":k", khbh}, {":d", at(date)},
             {":h", hkje}, {":bz", bz}, {":bzsm", QStringLiteral("付%1").arg(serial)}});
}

inline void resetFixtureSerials()
{
    g_expenseSerial = 0;
    g_paymentSerial = 0;
}

inline const StatementPeriod kFirstQuarter{QDate(2024, 1, 1), QDate(2024, 3, 31), QDate(2024, 6, 30)};

// The worked example for G001, with what must stay out of it: lines
// and payments of G002 (same name), a payment of another kind, a line after
// the end; a line at 18:30 on the end day belongs in it.
inline void workedExample(const QSqlDatabase& db)
{
    partner(db, QStringLiteral("G001"), QStringLiteral("花艺公司"), QStringLiteral("13800000000"));
    partner(db, QStringLiteral("G002"), QStringLiteral("花艺公司"));
    expense(db, QStringLiteral("G001"), "2023-11-02", 10.1);
    expense(db, QStringLiteral("G001"), "2023-12-31 18:00", 19.9);
    payment(db, QStringLiteral("G001"), "2023-12-15", 9.7);
    payment(db, QStringLiteral("G001"), "2023-12-16", 0.3);
    expense(db, QStringLiteral("G001"), "2024-01-20", 50);
    expense(db, QStringLiteral("G001"), "2024-01-05", 100);
    expense(db, QStringLiteral("G001"), "2024-03-03", 200);
    expense(db, QStringLiteral("G001"), "2024-03-31 18:30", 25);
    expense(db, QStringLiteral("G001"), "2024-04-01", 1000);
    payment(db, QStringLiteral("G001"), "2024-01-10", 80);
    payment(db, QStringLiteral("G001"), "2024-02-15", 40);
    payment(db, QStringLiteral("G001"), "2024-03-20", 100);
    payment(db, QStringLiteral("G001"), "2024-03-21", 500, QStringLiteral("预付款"));
    expense(db, QStringLiteral("G002"), "2024-01-06", 7);
    payment(db, QStringLiteral("G002"), "2024-01-07", 3);
}

