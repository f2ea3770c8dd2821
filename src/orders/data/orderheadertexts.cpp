#include "orders/data/orderheadertexts.h"
#include "data/amount.h"
#include "platform/base/dateformat.h"
#include "data/typedvalue.h"
#include "data/writelock.h"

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
    h.headerRequired = t.headerRequired;
    return h;
}

} // namespace

OrderHeaderTexts orderHeaderToTexts(const OrderHeader& h, bool withExpense)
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

OrderHeader orderHeaderFromTexts(const OrderHeaderTexts& t)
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

OrderHeader orderHeaderForLine(const OrderHeaderTexts& t, LineKind kind, LineWrite write)
{
    OrderHeader h = withTexts(t);
    const QStringList copies = headerCopies(kind, write);
    if (copies.contains(QLatin1String("drq")) || copies.contains(QLatin1String("dddrq")))
        h.drq = TypedValue::dateTime(t.drq, QStringLiteral("订单登记日期"));
    if (copies.contains(QLatin1String("fwdrq")))
        h.fwdrq = TypedValue::dateTime(t.fwdrq, QStringLiteral("服务日期"));
    return h;
}

namespace {

// A header field the editors let the user change, by column.
struct MergedField {
    const char* column;
    const char* caption;
    QString& (*field)(OrderHeaderTexts&);
};

const std::vector<MergedField>& mergedFields()
{
    static const std::vector<MergedField> fields{
        {"sgdh", "订单编号", [](OrderHeaderTexts& t) -> QString& { return t.sgdh; }},
        {"drq", "订单登记日期", [](OrderHeaderTexts& t) -> QString& { return t.drq; }},
        {"lb", "类别", [](OrderHeaderTexts& t) -> QString& { return t.lb; }},
        {"khmc1", "客户姓名1", [](OrderHeaderTexts& t) -> QString& { return t.khmc1; }},
        {"khdh1", "客户电话1", [](OrderHeaderTexts& t) -> QString& { return t.khdh1; }},
        {"khdz1", "客户地址1", [](OrderHeaderTexts& t) -> QString& { return t.khdz1; }},
        {"khmc2", "客户姓名2", [](OrderHeaderTexts& t) -> QString& { return t.khmc2; }},
        {"khdh2", "客户电话2", [](OrderHeaderTexts& t) -> QString& { return t.khdh2; }},
        {"khdz2", "客户地址2", [](OrderHeaderTexts& t) -> QString& { return t.khdz2; }},
        {"fwdrq", "服务日期", [](OrderHeaderTexts& t) -> QString& { return t.fwdrq; }},
        {"ywy", "员工姓名", [](OrderHeaderTexts& t) -> QString& { return t.ywy; }},
        {"qbaddr", "举办地点", [](OrderHeaderTexts& t) -> QString& { return t.qbaddr; }},
        {"dgje", "点歌费用", [](OrderHeaderTexts& t) -> QString& { return t.totals.songFee; }},
        {"zkje", "折扣金额", [](OrderHeaderTexts& t) -> QString& { return t.totals.discount; }},
        {"bzsm", "备注说明", [](OrderHeaderTexts& t) -> QString& { return t.bzsm; }},
    };
    return fields;
}

const MergedField kReceived{"yskje", "收款总额", [](OrderHeaderTexts& t) -> QString& { return t.totals.received; }};
const MergedField kState{"ddzt", "订单状态", [](OrderHeaderTexts& t) -> QString& { return t.ddzt; }};
const MergedField kExpense{"zcje", "支出总额", [](OrderHeaderTexts& t) -> QString& { return *t.totals.expense; }};

} // namespace

std::optional<OpenedOrder> openOrderForEditor(const QSqlDatabase& db, const QString& djh, bool withExpenses)
{
    const std::optional<OrderHeader> stored = readOrderHeader(db, djh);
    if (!stored)
        return std::nullopt;
    OpenedOrder o;
    o.texts = orderHeaderToTexts(*stored, withExpenses);
    // The income total cannot be typed: the lines say what it is.
    o.texts.totals.income = amountText(orderLineSum(db, LineKind::Income, djh));
    // A received or expense total that differs from its lines was typed over
    // and stands until the next line operation of its kind.
    if (stored->yskje != orderLineSum(db, LineKind::Receipt, djh))
        o.received = TotalSource::Typed;
    if (withExpenses && stored->zcje != orderLineSum(db, LineKind::Expense, djh))
        o.expense = TotalSource::Typed;
    return o;
}

EditedOrderSave storeEditedOrderHeader(const QSqlDatabase& db, const EditedOrder& edited,
                                       const std::map<QString, ConflictAnswer>& answers)
{
    // Every typed field converts, or nothing is tried.
    orderHeaderFromTexts(edited.shown);
    const QString djh = edited.shown.djh;

    WriteTransaction tx(db, orderWriteLock(djh));
    requireStoredOrder(db, djh);
    OrderHeaderTexts stored = orderHeaderToTexts(*readOrderHeader(db, djh), edited.withExpenses);
    OrderHeaderTexts opened = edited.opened;
    OrderHeaderTexts shown = edited.shown;
    OrderHeaderTexts out = edited.shown;
    EditedOrderSave result;

    std::vector<const MergedField*> fields;
    for (const MergedField& f : mergedFields())
        fields.push_back(&f);
    if (edited.received == TotalSource::Typed)
        fields.push_back(&kReceived);
    if (edited.withExpenses) {
        fields.push_back(&kState);
        if (edited.expense == TotalSource::Typed && shown.totals.expense && stored.totals.expense
            && opened.totals.expense)
            fields.push_back(&kExpense);
    }
    for (const MergedField* f : fields) {
        const QString& was = f->field(opened);
        const QString& mine = f->field(shown);
        const QString& now = f->field(stored);
        QString& target = f->field(out);
        if (mine == was || mine == now) {
            target = now; // unchanged here: the stored value, newer or not
            continue;
        }
        if (now == was)
            continue; // changed here only: ours
        const auto a = answers.find(QString::fromLatin1(f->column));
        if (a != answers.end() && a->second.storedSeen == now) {
            if (a->second.choice == ConflictChoice::KeepStored)
                target = now;
            continue;
        }
        result.conflicts.push_back({QString::fromLatin1(f->column), QString::fromUtf8(f->caption), now, mine});
    }
    if (!result.conflicts.empty())
        return result; // rolled back: nothing written

    out.totals.income = amountText(orderLineSum(db, LineKind::Income, djh));
    if (edited.received == TotalSource::Lines)
        out.totals.received = amountText(orderLineSum(db, LineKind::Receipt, djh));
    if (edited.withExpenses && edited.expense == TotalSource::Lines)
        out.totals.expense = amountText(orderLineSum(db, LineKind::Expense, djh));
    out.totals = applyOrderTotals(out.totals).fields;
    result.header = orderHeaderFromTexts(out);
    if (edited.withExpenses)
        updateOrderHeaderWithExpenses(db, result.header);
    else
        updateOrderHeader(db, result.header);
    tx.commit();
    result.stored = true;
    return result;
}
