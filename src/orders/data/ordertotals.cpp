/*
 * Computes an order's total and outstanding amount from the amount fields of an order editor.
 * applyOrderTotals first writes 0 into empty fields. It then derives the total, and the
 * outstanding from that total. It records which fields it gave a new value, so the editor rewrites
 * only those. The sums are made in ten-thousandths and range-checked only on the whole result.
 */
#include "orders/data/ordertotals.h"

Money orderTotalOf(Money income, Money songFee, Money discount)
{
    // Amounts of the books are below 2^50 ten-thousandths: no wrap.
    return Money::fromUnits(income.units() + songFee.units() - discount.units());
}

Money outstandingOf(Money orderTotal, Money received)
{
    return Money::fromUnits(orderTotal.units() - received.units());
}

OrderTotalsResult applyOrderTotals(const OrderTotalsFields& fields, bool fillEmptyExpense)
{
    OrderTotalsResult r{fields, {}};
    OrderTotalsFields& f = r.fields;
    // Emptiness is checked before values, so an empty field becomes 0 and is marked changed even
    // though it held no value.
    const auto zeroIfEmpty = [](TotalsAmount& a, bool& changed) {
        if (a.empty) {
            a = {Money(), false};
            changed = true;
        }
    };
    zeroIfEmpty(f.income, r.changed.income);
    zeroIfEmpty(f.songFee, r.changed.songFee);
    zeroIfEmpty(f.discount, r.changed.discount);
    zeroIfEmpty(f.orderTotal, r.changed.orderTotal);
    zeroIfEmpty(f.received, r.changed.received);
    zeroIfEmpty(f.outstanding, r.changed.outstanding);
    if (f.expense && fillEmptyExpense)
        zeroIfEmpty(*f.expense, r.changed.expense);

    const auto write = [](TotalsAmount& a, Money m, bool& changed) {
        // Only a differing value counts as a change. A total of 150 written over 150 leaves
        // changed false.
        if (a.value != m) {
            a.value = m;
            changed = true;
        }
    };
    // A non-number in income, song fee or discount stops before the total. The zeros written above
    // stay written.
    if (!f.income.value || !f.songFee.value || !f.discount.value)
        return r;
    const Money total = orderTotalOf(*f.income.value, *f.songFee.value, *f.discount.value);
    if (!total.inRange())
        return r;
    write(f.orderTotal, total, r.changed.orderTotal);
    // The outstanding amount depends on the total just written, so it is reached only with an
    // in-range total and a numeric received amount.
    if (!f.received.value)
        return r;
    const Money outstanding = outstandingOf(total, *f.received.value);
    if (outstanding.inRange())
        write(f.outstanding, outstanding, r.changed.outstanding);
    return r;
}
