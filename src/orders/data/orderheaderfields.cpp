/*
 * Builds the single table of order header fields and answers lookups into it. Each entry pairs an
 * h_ddhzb column with an OrderHeader member pointer, whose variant type decides how the value
 * converts, and says where OrderHeaderTexts keeps its text. text() resolves that place, textIn()
 * reads it without writing, and headerFieldText() renders a stored value as an editor shows it.
 * orderHeaderFieldIndex() and orderHeaderField() find an entry by column name and throw
 * std::logic_error for a column the table lacks.
 */
#include "orders/data/orderheaderfields.h"
#include "orders/data/orderheadertexts.h"
#include "platform/base/dateformat.h"
#include <stdexcept>

namespace {

// One instantiation per member pointer yields a plain function pointer, which is what the texts
// field of an entry can hold.
template <QString OrderHeaderTexts::*M> QString* text(OrderHeaderTexts& t) { return &(t.*M); }

} // namespace

QString* OrderHeaderField::text(OrderHeaderTexts& t, bool create) const
{
    // Amounts are checked first, so an amount yields null even if its entry named a text member.
    if (kind == HeaderFieldKind::Amount)
        return nullptr;
    // Every non-amount entry in the table below names a member, so the by-column map serves only
    // entries without one.
    if (texts)
        return texts(t);
    const QString key = QString::fromLatin1(column);
    // operator[] inserts an empty text when the column is missing; this is how orderHeaderToTexts
    // makes a place to fill.
    if (create)
        return &t.byColumn[key];
    // Without create the map is only searched, so a missing column gives null and nothing is
    // inserted; textIn's const_cast relies on this.
    const auto it = t.byColumn.find(key);
    return it == t.byColumn.end() ? nullptr : &it->second;
}

QString OrderHeaderField::textIn(const OrderHeaderTexts& t) const
{
    // Without create nothing is written.
    const QString* s = text(const_cast<OrderHeaderTexts&>(t), false);
    return s ? *s : QString();
}

const std::vector<OrderHeaderField>& orderHeaderFields()
{
    using K = HeaderFieldKind;
    using S = HeaderFieldSource;
    using T = OrderHeaderTexts;
    using H = OrderHeader;
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid for the program's life. place follows reading order, not column order: bzsm is 21,
    // ddzt 19, zcje 18.
    static const std::vector<OrderHeaderField> fields{
        {.column = "djh", .caption = "", .kind = K::Key, .value = &H::documentNo, .objectName = "edjh",
         .texts = text<&T::documentNo>},
        {.column = "sgdh", .caption = "订单编号", .kind = K::Text, .value = &H::orderNo, .objectName = "Edit2",
         .place = 1, .texts = text<&T::orderNo>},
        {.column = "drq", .caption = "订单登记日期", .kind = K::Date, .value = &H::registrationDate,
         .objectName = "Edit1", .place = 0, .dateButton = "BitBtn11", .texts = text<&T::registrationDate>},
        {.column = "lb", .caption = "类别", .kind = K::Choice, .value = &H::category, .objectName = "ComboBox1",
         .place = 2, .choiceRows = 22, .choices = orderCategoryNames, .texts = text<&T::category>},
        {.column = "khmc1", .caption = "客户姓名1", .kind = K::Text, .value = &H::customer1, .objectName = "Edit3",
         .place = 3, .label = "客户姓名", .texts = text<&T::customer1>},
        {.column = "khdh1", .caption = "客户电话1", .kind = K::Text, .value = &H::phone1, .objectName = "Edit4",
         .place = 4, .label = "客户电话", .texts = text<&T::phone1>},
        {.column = "khdz1", .caption = "客户地址1", .kind = K::Text, .value = &H::address1, .objectName = "Edit5",
         .place = 5, .label = "客户地址", .texts = text<&T::address1>},
        {.column = "khmc2", .caption = "客户姓名2", .kind = K::Text, .value = &H::customer2, .objectName = "Edit6",
         .place = 6, .label = "客户姓名", .texts = text<&T::customer2>},
        {.column = "khdh2", .caption = "客户电话2", .kind = K::Text, .value = &H::phone2, .objectName = "Edit7",
         .place = 7, .label = "客户电话", .texts = text<&T::phone2>},
        {.column = "khdz2", .caption = "客户地址2", .kind = K::Text, .value = &H::address2, .objectName = "Edit8",
         .place = 8, .label = "客户地址", .texts = text<&T::address2>},
        {.column = "fwdrq", .caption = "服务日期", .kind = K::Date, .value = &H::serviceDate, .objectName = "Edit9",
         .place = 9, .dateButton = "BitBtn12", .texts = text<&T::serviceDate>},
        {.column = "ywy", .caption = "员工姓名", .kind = K::Choice, .value = &H::employee, .objectName = "ComboBox2",
         .place = 10, .choiceRows = 33, .choices = orderEmployeeNames, .texts = text<&T::employee>},
        {.column = "qbaddr", .caption = "举办地点", .kind = K::Text, .value = &H::venue, .objectName = "Edit10",
         .place = 11, .texts = text<&T::venue>},
        {.column = "srzje", .caption = "收入总额", .kind = K::Amount, .value = &H::incomeTotal, .objectName = "Edit11",
         .place = 12, .source = S::Lines, .lines = LineKind::Income},
        {.column = "dgje", .caption = "点歌费用", .kind = K::Amount, .value = &H::songFee, .objectName = "Edit12",
         .place = 13},
        {.column = "zkje", .caption = "折扣金额", .kind = K::Amount, .value = &H::discount, .objectName = "Edit13",
         .place = 14},
        {.column = "ddzje", .caption = "订单总金额", .kind = K::Amount, .value = &H::orderTotal, .objectName = "Edit14",
         .place = 15, .source = S::TotalsRule},
        {.column = "yskje", .caption = "收款总额", .kind = K::Amount, .value = &H::received, .objectName = "Edit15",
         .place = 16, .source = S::Lines, .lines = LineKind::Receipt},
        {.column = "qkje", .caption = "欠款金额", .kind = K::Amount, .value = &H::outstanding, .objectName = "Edit16",
         .place = 17, .source = S::TotalsRule},
        {.column = "bzsm", .caption = "备注说明", .kind = K::Text, .value = &H::remark, .objectName = "Edit17",
         .place = 21, .wide = true, .maxLength = 245, .texts = text<&T::remark>},
        {.column = "ddzt", .caption = "订单状态", .kind = K::State, .value = &H::state, .objectName = "ComboBox3",
         .place = 19, .withExpensesOnly = true, .texts = text<&T::state>},
        {.column = "zcje", .caption = "支出总额", .kind = K::Amount, .value = &H::expenseTotal, .objectName = "Edit18",
         .place = 18, .source = S::Lines, .lines = LineKind::Expense, .withExpensesOnly = true},
    };
    return fields;
}

// A linear scan comparing C strings by content; for example "ddzt" is the 21st entry and returns
// 20.
size_t orderHeaderFieldIndex(const char* column)
{
    const std::vector<OrderHeaderField>& fields = orderHeaderFields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (qstrcmp(fields[i].column, column) == 0)
            return i;
    // An unknown column can only come from the calling code, so it is treated as a logic error and
    // not as bad input.
    throw std::logic_error("no such header field");
}

const OrderHeaderField& orderHeaderField(const char* column)
{
    return orderHeaderFields()[orderHeaderFieldIndex(column)];
}

QString headerFieldText(const OrderHeader& h, const OrderHeaderField& f)
{
    // The variant's alternative decides the rendering: text as is, dates through DateFormat::text,
    // and the only remaining case, Money, through its own text().
    if (const auto* m = std::get_if<QString OrderHeader::*>(&f.value))
        return h.*(*m);
    if (const auto* m = std::get_if<QDateTime OrderHeader::*>(&f.value))
        return DateFormat::text(h.*(*m));
    return (h.*std::get<Money OrderHeader::*>(f.value)).text();
}
