#pragma once
#include "data/db.h"
#include "shell/login.h"
#include "orders/data/orderdb.h"
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>

// An order header with every field filled, for tests that store or copy it.
inline OrderHeader sampleOrderHeader()
{
    OrderHeader h;
    h.djh = QStringLiteral("H2405070100001");
    h.sgdh = QStringLiteral("A-1");
    h.drq = QDateTime(QDate(2024, 5, 7), QTime(0, 0));
    h.lb = QStringLiteral("婚礼");
    h.khmc1 = QStringLiteral("张三");
    h.khdh1 = QStringLiteral("13800000001");
    h.khdz1 = QStringLiteral("东街1号");
    h.khmc2 = QStringLiteral("李四");
    h.khdh2 = QStringLiteral("13800000002");
    h.khdz2 = QStringLiteral("西街2号");
    h.fwdrq = QDateTime(QDate(2024, 10, 1), QTime(0, 0));
    h.ywy = QStringLiteral("王五");
    h.qbaddr = QStringLiteral("大酒店");
    h.srzje = 1200.5;
    h.dgje = 0;
    h.zkje = 0.5;
    h.ddzje = 1200;
    h.yskje = 300;
    h.qkje = 900;
    h.bzsm = QStringLiteral("备注");
    return h;
}


// An order header as the list tests want it: registered on drq, served on
// fwdrq, its first customer named after it, total and outstanding amount.
inline OrderHeader testOrder(const QString& djh, const QDate& drq, const QDate& fwdrq, double total = 100)
{
    OrderHeader h;
    h.djh = djh;
    h.sgdh = djh;
    h.drq = drq.startOfDay();
    h.fwdrq = fwdrq.startOfDay();
    h.khmc1 = QStringLiteral("客户") + djh;
    h.srzje = h.ddzje = h.qkje = total;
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

// Answers the login dialog as the initial operator.
inline std::function<int(QDialog*)> loginAsAdmin()
{
    return [](QDialog* d) {
        auto* login = static_cast<TFormLogin*>(d);
        login->codeEdit->setText(QStringLiteral("admin"));
        login->passwordEdit->setText(QStringLiteral("1"));
        login->attemptButton->click();
        return login->result();
    };
}
