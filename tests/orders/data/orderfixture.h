#pragma once
#include "data/db.h"
#include "orders/data/orderdb.h"
#include <QDate>
#include <QStringList>

// An amount written as the books keep it ("1200.5").
inline Money moneyOf(const char* text)
{
    return *Money::fromText(QString::fromLatin1(text));
}

// An order header with every field filled, for tests that store or copy it.
inline OrderHeader sampleOrderHeader()
{
    OrderHeader h;
    h.documentNo = QStringLiteral("H2405070100001");
    h.orderNo = QStringLiteral("A-1");
    h.registrationDate = QDateTime(QDate(2024, 5, 7), QTime(0, 0));
    h.category = QStringLiteral("婚礼");
    h.customer1 = QStringLiteral("张三");
    h.phone1 = QStringLiteral("13800000001");
    h.address1 = QStringLiteral("东街1号");
    h.customer2 = QStringLiteral("李四");
    h.phone2 = QStringLiteral("13800000002");
    h.address2 = QStringLiteral("西街2号");
    h.serviceDate = QDateTime(QDate(2024, 10, 1), QTime(0, 0));
    h.employee = QStringLiteral("王五");
    h.venue = QStringLiteral("大酒店");
    h.incomeTotal = moneyOf("1200.5");
    h.discount = moneyOf("0.5");
    h.orderTotal = moneyOf("1200");
    h.received = moneyOf("300");
    h.outstanding = moneyOf("900");
    h.remark = QStringLiteral("备注");
    return h;
}

// An order header as the list tests want it: registered on drq, served on
// fwdrq, its first customer named after it, total and outstanding amount.
inline OrderHeader testOrder(const QString& documentNo, const QDate& drq, const QDate& fwdrq, double total = 100)
{
    OrderHeader h;
    h.documentNo = documentNo;
    h.orderNo = documentNo;
    h.registrationDate = drq.startOfDay();
    h.serviceDate = fwdrq.startOfDay();
    h.customer1 = QStringLiteral("客户") + documentNo;
    h.incomeTotal = h.orderTotal = h.outstanding = *Money::fromDouble(total);
    return h;
}

// One column of a statement's rows, as text ("NULL" for none); numbers in
// general format.
inline QStringList columnOf(const QSqlDatabase& db, const BoundSql& b, const QString& field, bool number = false)
{
    SqlQuery q(db, b.sql);
    for (const auto& [name, value] : b.params)
        q.bind(name, value);
    q.exec();
    QStringList out;
    while (q.next()) {
        if (q.value(field).isNull())
            out << QStringLiteral("NULL");
        else
            out << (number ? QString::number(q.number(field), 'g', 15) : q.text(field));
    }
    return out;
}
