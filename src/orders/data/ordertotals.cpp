#include "orders/data/ordertotals.h"
#include "data/amount.h"
#include "data/typedvalue.h"
#include <cmath>

namespace {

std::optional<double> shownSum(long double sum)
{
    const double d = double(sum);
    if (!std::isfinite(d))
        return std::nullopt;
    return TypedValue::computedAsStored(d);
}

} // namespace

std::optional<double> orderTotalOf(double income, double songFee, double discount)
{
    return shownSum((long double)income + songFee - discount);
}

std::optional<double> outstandingOf(double orderTotal, double received)
{
    return shownSum((long double)orderTotal - received);
}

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
        // Each field's number as a save stores it, so the totals shown are
        // the ones stored.
        double income = 0, song = 0, discount = 0, received = 0;
        if (!TypedValue::toNumber(f.income, &income) || !TypedValue::toNumber(f.songFee, &song)
            || !TypedValue::toNumber(f.discount, &discount))
            return;
        income = TypedValue::asStored(income);
        song = TypedValue::asStored(song);
        discount = TypedValue::asStored(discount);
        const std::optional<double> total = orderTotalOf(income, song, discount);
        if (!total)
            return;
        f.orderTotal = amountText(*total);
        if (!TypedValue::toNumber(f.received, &received))
            return;
        received = TypedValue::asStored(received);
        const std::optional<double> outstanding = outstandingOf(*total, received);
        if (!outstanding)
            return;
        f.outstanding = amountText(*outstanding);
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
