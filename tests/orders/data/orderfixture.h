#pragma once
#include "data/db.h"
#include "moneyliteral.h"
#include "orders/data/orderdb.h"
#include <QDate>
#include <QStringList>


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
    h.incomeTotal = "1200.5"_money;
    h.discount = "0.5"_money;
    h.orderTotal = "1200"_money;
    h.received = "300"_money;
    h.outstanding = "900"_money;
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

