#include "orders/data/ordertotals.h"
#include "data/amount.h"
#include "data/typedvalue.h"
#include <cmath>

namespace {

// A sum as the fields show it; false when it no longer fits a number the
// header can store, which stops the rule like a text that is not one.
bool sumText(long double sum, QString* text)
{
    const double d = double(sum);
    if (!std::isfinite(d))
        return false;
    *text = d == 0 ? QStringLiteral("0") : amountText(d);
    return true;
}

} // namespace

OrderTotalsResult applyOrderTotals(const OrderTotalsFields& fields, bool fillEmptyExpense)
{
    OrderTotalsFields f = fields;
    const auto zeroIfEmpty = [](QString& s) {
        if (s.isEmpty())
            s = QStringLiteral("0");
    };
    zeroIfEmpty(f.income);
    zeroIfEmpty(f.songFee);
    zeroIfEmpty(f.discount);
    zeroIfEmpty(f.orderTotal);
    zeroIfEmpty(f.received);
    zeroIfEmpty(f.outstanding);
    if (f.expense && fillEmptyExpense)
        zeroIfEmpty(*f.expense);

    [&] {
        double income = 0, song = 0, discount = 0, received = 0, total = 0;
        if (!TypedValue::toNumber(f.income, &income) || !TypedValue::toNumber(f.songFee, &song)
            || !TypedValue::toNumber(f.discount, &discount))
            return;
        QString totalText;
        if (!sumText((long double)income + song - discount, &totalText))
            return;
        f.orderTotal = totalText;
        // From the text just written, as a later run would read it.
        if (!TypedValue::toNumber(f.orderTotal, &total) || !TypedValue::toNumber(f.received, &received))
            return;
        QString outstandingText;
        if (!sumText((long double)total - received, &outstandingText))
            return;
        f.outstanding = outstandingText;
    }();

    OrderTotalsResult r{f, {}};
    r.changed.income = f.income != fields.income;
    r.changed.songFee = f.songFee != fields.songFee;
    r.changed.discount = f.discount != fields.discount;
    r.changed.orderTotal = f.orderTotal != fields.orderTotal;
    r.changed.received = f.received != fields.received;
    r.changed.outstanding = f.outstanding != fields.outstanding;
    r.changed.expense = f.expense != fields.expense;
    return r;
}
