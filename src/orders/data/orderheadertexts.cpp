#include "orderheadertexts.h"
#include "amount.h"
#include "dateformat.h"
#include "orderconvert.h"

namespace {

// The texts alone, dates and amounts left at their defaults.
OrderHeader withTexts(const OrderHeaderTexts& t)
{
    OrderHeader h;
    h.djh = t.djh;
    h.sgdh = t.sgdh;
    h.lb = t.lb;
    h.khmc1 = t.khmc1;
    h.khdh1 = t.khdh1;
    h.khdz1 = t.khdz1;
    h.khmc2 = t.khmc2;
    h.khdh2 = t.khdh2;
    h.khdz2 = t.khdz2;
    h.ywy = t.ywy;
    h.qbaddr = t.qbaddr;
    h.bzsm = t.bzsm;
    h.ddzt = t.ddzt;
    return h;
}

} // namespace

OrderHeaderTexts OrderHeaderToTexts(const OrderHeader& h, bool withExpense)
{
    OrderHeaderTexts t;
    t.djh = h.djh;
    t.sgdh = h.sgdh;
    t.drq = DateFormat::text(h.drq);
    t.lb = h.lb;
    t.khmc1 = h.khmc1;
    t.khdh1 = h.khdh1;
    t.khdz1 = h.khdz1;
    t.khmc2 = h.khmc2;
    t.khdh2 = h.khdh2;
    t.khdz2 = h.khdz2;
    t.fwdrq = DateFormat::text(h.fwdrq);
    t.ywy = h.ywy;
    t.qbaddr = h.qbaddr;
    t.totals = {amountText(h.srzje), amountText(h.dgje), amountText(h.zkje), amountText(h.ddzje),
                amountText(h.yskje), amountText(h.qkje), std::nullopt};
    if (withExpense)
        t.totals.expense = amountText(h.zcje);
    t.bzsm = h.bzsm;
    t.ddzt = h.ddzt;
    return t;
}

OrderHeader OrderHeaderFromTexts(const OrderHeaderTexts& t)
{
    // In the order the save binds them, so the first bad field is the one named.
    OrderHeader h = withTexts(t);
    h.drq = OrderConvert::dateTime(t.drq);
    h.fwdrq = OrderConvert::dateTime(t.fwdrq);
    h.srzje = OrderConvert::number(t.totals.income);
    h.dgje = OrderConvert::number(t.totals.songFee);
    h.zkje = OrderConvert::number(t.totals.discount);
    h.ddzje = OrderConvert::number(t.totals.orderTotal);
    h.yskje = OrderConvert::number(t.totals.received);
    h.qkje = OrderConvert::number(t.totals.outstanding);
    if (t.totals.expense)
        h.zcje = OrderConvert::number(*t.totals.expense);
    return h;
}

OrderHeader OrderHeaderForLine(const OrderHeaderTexts& t, LineKind kind, LineWrite write)
{
    OrderHeader h = withTexts(t);
    const QStringList copies = HeaderCopies(kind, write);
    if (copies.contains(QLatin1String("drq")) || copies.contains(QLatin1String("dddrq")))
        h.drq = OrderConvert::dateTime(t.drq);
    if (copies.contains(QLatin1String("fwdrq")))
        h.fwdrq = OrderConvert::dateTime(t.fwdrq);
    return h;
}

OrderHeader StoreEditedOrderHeader(const QSqlDatabase& db, OrderHeaderTexts t, bool withExpenses)
{
    Transaction tx(db);
    t.totals.income = amountText(OrderLineSum(db, LineKind::Income, t.djh));
    t.totals = applyOrderTotals(t.totals).fields;
    const OrderHeader h = OrderHeaderFromTexts(t);
    if (withExpenses)
        UpdateOrderHeaderWithExpenses(db, h);
    else
        UpdateOrderHeader(db, h);
    tx.commit();
    return h;
}
