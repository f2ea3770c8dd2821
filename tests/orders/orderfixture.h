#pragma once
#include "db.h"
#include "login.h"
#include "orderdb.h"
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>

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
        auto* login = static_cast<Tloginfm*>(d);
        login->codeEdit->setText(QStringLiteral("admin"));
        login->passwordEdit->setText(QStringLiteral("1"));
        login->attemptButton->click();
        return login->result();
    };
}
