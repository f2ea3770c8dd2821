#include "orders/data/orderheadertexts.h"
#include "data/amount.h"
#include "platform/base/dateformat.h"
#include "data/typedvalue.h"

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
    h.drq = TypedValue::dateTime(t.drq, QStringLiteral("订单登记日期"));
    h.fwdrq = TypedValue::dateTime(t.fwdrq, QStringLiteral("服务日期"));
    h.srzje = TypedValue::number(t.totals.income, QStringLiteral("收入总额"));
    h.dgje = TypedValue::number(t.totals.songFee, QStringLiteral("点歌费用"));
    h.zkje = TypedValue::number(t.totals.discount, QStringLiteral("折扣金额"));
    h.ddzje = TypedValue::number(t.totals.orderTotal, QStringLiteral("订单总金额"));
    h.yskje = TypedValue::number(t.totals.received, QStringLiteral("收款总额"));
    h.qkje = TypedValue::number(t.totals.outstanding, QStringLiteral("欠款金额"));
    if (t.totals.expense)
        h.zcje = TypedValue::number(*t.totals.expense, QStringLiteral("支出总额"));
    return h;
}

OrderHeader OrderHeaderForLine(const OrderHeaderTexts& t, LineKind kind, LineWrite write)
{
    OrderHeader h = withTexts(t);
    const QStringList copies = HeaderCopies(kind, write);
    if (copies.contains(QLatin1String("drq")) || copies.contains(QLatin1String("dddrq")))
        h.drq = TypedValue::dateTime(t.drq, QStringLiteral("订单登记日期"));
    if (copies.contains(QLatin1String("fwdrq")))
        h.fwdrq = TypedValue::dateTime(t.fwdrq, QStringLiteral("服务日期"));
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
