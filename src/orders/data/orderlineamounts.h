#pragma once
#include "platform/base/money.h"
#include <QString>
#include <optional>

// The amount step of the line dialogs: what the quantity, price and amount
// fields show after the quantity or the price changed.
namespace LineAmounts {

enum class Dialog {
    NewIncome,    // empty quantity reads 1
    ModifyIncome, // empty quantity reads 0
    Expense,      // new or modify: empty quantity reads 1 after a quantity change, 0 after a price change
};

enum class Changed { Quantity, Price };

// A field as the dialog reads it: empty, or the value of its text; none
// while the text is no number (the user is still typing).
struct Field {
    bool empty = false;
    std::optional<Money> value;
};

struct Fields {
    Field quantity, price, amount;
};

// What the step writes into the fields; a field left none keeps its text.
struct Written {
    std::optional<Money> quantity, price, amount;
    // Quantity × price past the range, every digit: the amount field shows
    // it, so that a save refuses it as it would a typed one.
    QString amountPastRange;
    bool operator==(const Written&) const = default;
};

// Fills the empty fields with their defaults and sets the amount to
// quantity × price, rounded to 4 decimals as a save stores it (an exact half
// to the even neighbour: 12.5 × 0.0001 is 0.0012). A quantity or price that
// is no number leaves the amount as it is.
Written afterChange(Dialog dialog, Changed changed, const Fields& fields);

} // namespace LineAmounts
