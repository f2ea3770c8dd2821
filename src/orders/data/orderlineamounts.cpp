/*
 * Works out what a line dialog's quantity, price and amount fields show after the quantity or the
 * price changes. afterChange fills each empty field with its default for the dialog. It then sets
 * the amount to quantity times price. If the product does not fit in Money, productText writes it
 * out in full instead.
 */
#include "orders/data/orderlineamounts.h"
#include "platform/base/moneysum.h"

namespace LineAmounts {

static Money emptyQuantity(Dialog dialog, Changed changed)
{
    const Money one = Money::fromUnits(Money::kScale);
    switch (dialog) {
    case Dialog::NewIncome:
        return one;
    case Dialog::Expense:
        return changed == Changed::Quantity ? one : Money{};
    case Dialog::ModifyIncome:
        break;
    }
    return Money{};
}

// A product past the range, rounded as Money::times rounds, in the sum's
// digits: no double carries a product of up to 30 digits.
static QString productText(Money quantity, Money price)
{
    MoneySum sum;
    sum.addProduct(quantity, price);
    return sum.text();
}

Written afterChange(Dialog dialog, Changed changed, const Fields& f)
{
    Written w;
    std::optional<Money> quantity = f.quantity.value, price = f.price.value;
    if (f.quantity.empty)
        quantity = w.quantity = emptyQuantity(dialog, changed);
    if (f.price.empty)
        price = w.price = Money{};
    if (f.amount.empty)
        w.amount = Money{};
    // A quantity or price that is no number stops the step here. The amount keeps its text, unless
    // it was empty and got 0 just above.
    if (!quantity || !price)
        return w;
    if (const std::optional<Money> amount = quantity->times(*price)) {
        w.amount = amount;
    } else {
        // This clears a 0 that was set above for an empty amount. The caller shows amountPastRange
        // only when amount is none.
        w.amount.reset();
        w.amountPastRange = productText(*quantity, *price);
    }
    return w;
}

} // namespace LineAmounts
