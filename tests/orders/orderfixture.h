#pragma once
#include "orderdb.h"
#include <QDate>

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
