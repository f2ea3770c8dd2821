#include "orders/data/orderlineamounts.h"
#include "data/amount.h"
#include "data/typedvalue.h"

namespace LineAmounts {

static QString emptyQuantity(Dialog dialog, Changed changed)
{
    switch (dialog) {
    case Dialog::NewIncome:
        return QStringLiteral("1");
    case Dialog::Expense:
        return changed == Changed::Quantity ? QStringLiteral("1") : QStringLiteral("0");
    case Dialog::ModifyIncome:
        break;
    }
    return QStringLiteral("0");
}

Fields afterChange(Dialog dialog, Changed changed, Fields f)
{
    if (f.quantity.isEmpty())
        f.quantity = emptyQuantity(dialog, changed);
    if (f.price.isEmpty())
        f.price = QStringLiteral("0");
    if (f.amount.isEmpty())
        f.amount = QStringLiteral("0");
    double quantity = 0, price = 0;
    if (TypedValue::toNumber(f.quantity, &quantity) && TypedValue::toNumber(f.price, &price))
        f.amount = amountText(TypedValue::computedAsStored(quantity * price));
    return f;
}

} // namespace LineAmounts
