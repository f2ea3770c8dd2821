#include "orders/data/orderheadertexts.h"
#include "data/amount.h"
#include "platform/base/dateformat.h"
#include "data/typedvalue.h"
#include "data/writelock.h"
#include <stdexcept>

namespace {

// Which fields a conversion converts; the others keep the header's value.
enum class Convert { All, Shown, ForLine };

OrderHeader fromTexts(OrderHeaderTexts t, OrderHeader h, Convert how, const QStringList& copies = {})
{
    // In the table's order, which is the order the save binds them, so the
    // first bad field is the one named.
    for (const OrderHeaderField& f : orderHeaderFields()) {
        const QString* text = f.field(t, false);
        if (!text)
            continue; // an expense total the editor does not show
        const QString caption = QString::fromUtf8(f.caption);
        if (const auto* m = std::get_if<QString OrderHeader::*>(&f.value)) {
            h.*(*m) = *text;
        } else if (const auto* m = std::get_if<QDateTime OrderHeader::*>(&f.value)) {
            if (how == Convert::ForLine && !copies.contains(QLatin1String(f.column))
                && !(qstrcmp(f.column, "drq") == 0 && copies.contains(QLatin1String("dddrq"))))
                continue;
            QDateTime d;
            if (how != Convert::Shown)
                h.*(*m) = TypedValue::dateTime(*text, caption);
            else if (TypedValue::toDateTime(*text, &d))
                h.*(*m) = d;
        } else if (const auto* m = std::get_if<double OrderHeader::*>(&f.value)) {
            if (how == Convert::All) {
                h.*(*m) = TypedValue::number(*text, caption);
            } else if (how == Convert::Shown) {
                try {
                    h.*(*m) = TypedValue::number(*text, caption);
                } catch (const ConversionError&) {
                }
            }
        }
    }
    h.headerRequired = t.headerRequired;
    return h;
}

} // namespace

QString headerFieldText(const OrderHeader& h, const OrderHeaderField& f)
{
    if (const auto* m = std::get_if<QString OrderHeader::*>(&f.value))
        return h.*(*m);
    if (const auto* m = std::get_if<QDateTime OrderHeader::*>(&f.value))
        return DateFormat::text(h.*(*m));
    return amountText(h.*std::get<double OrderHeader::*>(f.value));
}

OrderHeaderTexts orderHeaderToTexts(const OrderHeader& h, bool withExpense)
{
    OrderHeaderTexts t;
    for (const OrderHeaderField& f : orderHeaderFields())
        if (QString* text = f.field(t, withExpense))
            *text = headerFieldText(h, f);
    return t;
}

OrderHeader orderHeaderFromTexts(const OrderHeaderTexts& t)
{
    return fromTexts(t, OrderHeader{}, Convert::All);
}

OrderHeader orderHeaderShown(const OrderHeaderTexts& t, const OrderHeader& base)
{
    return fromTexts(t, base, Convert::Shown);
}

OrderHeader orderHeaderForLine(const OrderHeaderTexts& t, LineKind kind, LineWrite write)
{
    return fromTexts(t, OrderHeader{}, Convert::ForLine, headerCopies(kind, write));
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
    using H = OrderHeader;
    static const std::vector<OrderHeaderField> fields{
        {"djh", "", "edjh", K::Text, text<&T::documentNo>, &H::documentNo},
        {"sgdh", "订单编号", "Edit2", K::Text, text<&T::orderNo>, &H::orderNo},
        {"drq", "订单登记日期", "Edit1", K::Date, text<&T::registrationDate>, &H::registrationDate},
        {"lb", "类别", "ComboBox1", K::Choice, text<&T::category>, &H::category},
        {"khmc1", "客户姓名1", "Edit3", K::Text, text<&T::customer1>, &H::customer1},
        {"khdh1", "客户电话1", "Edit4", K::Text, text<&T::phone1>, &H::phone1},
        {"khdz1", "客户地址1", "Edit5", K::Text, text<&T::address1>, &H::address1},
        {"khmc2", "客户姓名2", "Edit6", K::Text, text<&T::customer2>, &H::customer2},
        {"khdh2", "客户电话2", "Edit7", K::Text, text<&T::phone2>, &H::phone2},
        {"khdz2", "客户地址2", "Edit8", K::Text, text<&T::address2>, &H::address2},
        {"fwdrq", "服务日期", "Edit9", K::Date, text<&T::serviceDate>, &H::serviceDate},
        {"ywy", "员工姓名", "ComboBox2", K::Choice, text<&T::employee>, &H::employee},
        {"qbaddr", "举办地点", "Edit10", K::Text, text<&T::venue>, &H::venue},
        {"srzje", "收入总额", "Edit11", K::Amount, amount<&A::income>, &H::incomeTotal},
        {"dgje", "点歌费用", "Edit12", K::Amount, amount<&A::songFee>, &H::songFee},
        {"zkje", "折扣金额", "Edit13", K::Amount, amount<&A::discount>, &H::discount},
        {"ddzje", "订单总金额", "Edit14", K::Amount, amount<&A::orderTotal>, &H::orderTotal},
        {"yskje", "收款总额", "Edit15", K::Amount, amount<&A::received>, &H::received},
        {"qkje", "欠款金额", "Edit16", K::Amount, amount<&A::outstanding>, &H::outstanding},
        {"zcje", "支出总额", "Edit18", K::Amount, expense, &H::expenseTotal},
        {"ddzt", "订单状态", "ComboBox3", K::State, text<&T::state>, &H::state},
        {"bzsm", "备注说明", "Edit17", K::Text, text<&T::remark>, &H::remark},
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
    o.header = *stored;
    // The income total cannot be typed: the lines say what it is, shown as
    // a save stores it.
    o.header.incomeTotal = TypedValue::computedAsStored(orderLineSum(db, LineKind::Income, djh));
    // A received or expense total that differs from its lines, as a save
    // stores their sum, was typed over and stands until the next line
    // operation of its kind. (SQLite sums 0.1 + 0.2 to 0.30000000000000004.)
    if (stored->received != TypedValue::computedAsStored(orderLineSum(db, LineKind::Receipt, djh)))
        o.received = TotalSource::Typed;
    if (withExpenses && stored->expenseTotal != TypedValue::computedAsStored(orderLineSum(db, LineKind::Expense, djh)))
        o.expense = TotalSource::Typed;
    return o;
}

namespace {

bool sameValue(const OrderHeader& a, const OrderHeader& b, const OrderHeaderField& f)
{
    return std::visit([&](auto m) { return a.*m == b.*m; }, f.value);
}

void copyValue(const OrderHeader& from, OrderHeader& to, const OrderHeaderField& f)
{
    std::visit([&](auto m) { to.*m = from.*m; }, f.value);
}

} // namespace

EditedOrderSave storeEditedOrderHeader(const QSqlDatabase& db, const EditedOrder& edited,
                                       const std::map<QString, ConflictAnswer>& answers)
{
    const QString djh = edited.shown.documentNo;
    WriteTransaction tx(db, orderWriteLock(djh));
    requireStoredOrder(db, djh);
    const OrderHeader stored = *readOrderHeader(db, djh);
    const OrderHeader& opened = edited.opened;
    const OrderHeader& shown = edited.shown;
    OrderHeader out = shown;
    EditedOrderSave result;

    std::vector<const OrderHeaderField*> fields;
    for (const char* column : kMerged)
        fields.push_back(&orderHeaderField(column));
    if (edited.received == TotalSource::Typed)
        fields.push_back(&orderHeaderField("yskje"));
    if (edited.withExpenses) {
        fields.push_back(&orderHeaderField("ddzt"));
        if (edited.expense == TotalSource::Typed)
            fields.push_back(&orderHeaderField("zcje"));
    }
    for (const OrderHeaderField* f : fields) {
        if (sameValue(shown, opened, *f) || sameValue(shown, stored, *f)) {
            copyValue(stored, out, *f); // unchanged here: the stored value, newer or not
            continue;
        }
        if (sameValue(stored, opened, *f))
            continue; // changed here only: ours
        const QString now = headerFieldText(stored, *f);
        const auto a = answers.find(QString::fromLatin1(f->column));
        if (a != answers.end() && a->second.storedSeen == now) {
            if (a->second.choice == ConflictChoice::KeepStored)
                copyValue(stored, out, *f);
            continue;
        }
        result.conflicts.push_back(
            {QString::fromLatin1(f->column), QString::fromUtf8(f->caption), now, headerFieldText(shown, *f)});
    }
    if (!result.conflicts.empty())
        return result; // rolled back: nothing written

    out.incomeTotal = orderLineSum(db, LineKind::Income, djh);
    if (edited.received == TotalSource::Lines)
        out.received = orderLineSum(db, LineKind::Receipt, djh);
    if (edited.withExpenses && edited.expense == TotalSource::Lines)
        out.expenseTotal = orderLineSum(db, LineKind::Expense, djh);
    // Every amount as its field would show it; then the totals rule, which
    // a sum past a double stops, leaving what the fields had.
    for (const OrderHeaderField& f : orderHeaderFields())
        if (const auto* m = std::get_if<double OrderHeader::*>(&f.value))
            out.*(*m) = amountShown(out.*(*m));
    if (const std::optional<double> total = orderTotalOf(out.incomeTotal, out.songFee, out.discount)) {
        out.orderTotal = *total;
        if (const std::optional<double> outstanding = outstandingOf(out.orderTotal, out.received))
            out.outstanding = *outstanding;
    }
    // Stored as a typed amount is: to 4 decimals, refused past the limit.
    for (const OrderHeaderField& f : orderHeaderFields())
        if (const auto* m = std::get_if<double OrderHeader::*>(&f.value))
            out.*(*m) = TypedValue::number(out.*(*m), QString::fromUtf8(f.caption));
    result.header = out;
    if (edited.withExpenses)
        updateOrderHeaderWithExpenses(db, result.header);
    else
        updateOrderHeader(db, result.header);
    tx.commit();
    result.stored = true;
    return result;
}
