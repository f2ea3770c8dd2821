#include "orders/data/orderheadertexts.h"
#include "data/amount.h"
#include "platform/base/dateformat.h"
#include "data/typedvalue.h"
#include "data/writelock.h"
#include <stdexcept>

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

template <QString OrderHeaderTexts::*M> QString* text(OrderHeaderTexts& t, bool) { return &(t.*M); }
template <QString OrderTotalsFields::*M> QString* amount(OrderHeaderTexts& t, bool) { return &(t.totals.*M); }
QString* expense(OrderHeaderTexts& t, bool create)
{
    if (create && !t.totals.expense)
        t.totals.expense.emplace();
    return t.totals.expense ? &*t.totals.expense : nullptr;
}

// The columns an edited header merges with the stored one whatever happened
// to its totals (the received and expense totals only when typed over, the
// state only in the editor with expenses).
const char* const kMerged[] = {"sgdh", "drq", "lb", "khmc1", "khdh1", "khdz1", "khmc2", "khdh2", "khdz2",
                               "fwdrq", "ywy", "qbaddr", "dgje", "zkje", "bzsm"};

} // namespace

const std::vector<OrderHeaderField>& orderHeaderFields()
{
    using K = HeaderFieldKind;
    using T = OrderHeaderTexts;
    using A = OrderTotalsFields;
    static const std::vector<OrderHeaderField> fields{
        {"djh", "", "edjh", K::Text, text<&T::djh>},
        {"sgdh", "订单编号", "Edit2", K::Text, text<&T::sgdh>},
        {"drq", "订单登记日期", "Edit1", K::Date, text<&T::drq>},
        {"lb", "类别", "ComboBox1", K::Choice, text<&T::lb>},
        {"khmc1", "客户姓名1", "Edit3", K::Text, text<&T::khmc1>},
        {"khdh1", "客户电话1", "Edit4", K::Text, text<&T::khdh1>},
        {"khdz1", "客户地址1", "Edit5", K::Text, text<&T::khdz1>},
        {"khmc2", "客户姓名2", "Edit6", K::Text, text<&T::khmc2>},
        {"khdh2", "客户电话2", "Edit7", K::Text, text<&T::khdh2>},
        {"khdz2", "客户地址2", "Edit8", K::Text, text<&T::khdz2>},
        {"fwdrq", "服务日期", "Edit9", K::Date, text<&T::fwdrq>},
        {"ywy", "员工姓名", "ComboBox2", K::Choice, text<&T::ywy>},
        {"qbaddr", "举办地点", "Edit10", K::Text, text<&T::qbaddr>},
        {"srzje", "收入总额", "Edit11", K::Amount, amount<&A::income>},
        {"dgje", "点歌费用", "Edit12", K::Amount, amount<&A::songFee>},
        {"zkje", "折扣金额", "Edit13", K::Amount, amount<&A::discount>},
        {"ddzje", "订单总金额", "Edit14", K::Amount, amount<&A::orderTotal>},
        {"yskje", "收款总额", "Edit15", K::Amount, amount<&A::received>},
        {"qkje", "欠款金额", "Edit16", K::Amount, amount<&A::outstanding>},
        {"zcje", "支出总额", "Edit18", K::Amount, expense},
        {"ddzt", "订单状态", "ComboBox3", K::State, text<&T::ddzt>},
        {"bzsm", "备注说明", "Edit17", K::Text, text<&T::bzsm>},
    };
    return fields;
}

const OrderHeaderField& orderHeaderField(const char* column)
{
    for (const OrderHeaderField& f : orderHeaderFields())
        if (qstrcmp(f.column, column) == 0)
            return f;
    throw std::logic_error("no such header field");
}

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

    std::vector<const OrderHeaderField*> fields;
    for (const char* column : kMerged)
        fields.push_back(&orderHeaderField(column));
    if (edited.received == TotalSource::Typed)
        fields.push_back(&orderHeaderField("yskje"));
    if (edited.withExpenses) {
        fields.push_back(&orderHeaderField("ddzt"));
        if (edited.expense == TotalSource::Typed && shown.totals.expense && stored.totals.expense
            && opened.totals.expense)
            fields.push_back(&orderHeaderField("zcje"));
    }
    for (const OrderHeaderField* f : fields) {
        const QString& was = *f->field(opened, false);
        const QString& mine = *f->field(shown, false);
        const QString& now = *f->field(stored, false);
        QString& target = *f->field(out, false);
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
