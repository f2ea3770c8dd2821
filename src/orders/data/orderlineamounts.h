#pragma once
#include <QString>

// The amount step of the line dialogs: what the quantity, price and amount
// fields show after the quantity or the price changed.
namespace LineAmounts {

enum class Dialog {
    NewIncome,    // empty quantity reads 1
    ModifyIncome, // empty quantity reads 0
    Expense,      // new or modify: empty quantity reads 1 after a quantity change, 0 after a price change
};

enum class Changed { Quantity, Price };

struct Fields {
    QString quantity, price, amount;
    bool operator==(const Fields&) const = default;
};

// Fills the empty fields with their defaults and sets the amount to
// quantity × price as a save will store it (TypedValue::computedAsStored:
// 12.5 × 0.0001 shows 0.0013, not 0.00125). A text that is not a number
// leaves the amount as it is: the user is still typing.
Fields afterChange(Dialog dialog, Changed changed, Fields fields);

} // namespace LineAmounts
