#pragma once
#include "platform/base/money.h"
#include <optional>

// The totals rule on values: the order total is income + song fee -
// discount, the outstanding amount order total - received. Both are exact,
// and may be past what the books hold (!inRange()): the editors' rule
// stops there, a save refuses the figure naming its field. (A step of the
// sum may pass the range where the whole does not, so the sum is made in
// ten-thousandths and checked once, by the caller.)
Money orderTotalOf(Money income, Money songFee, Money discount);
Money outstandingOf(Money orderTotal, Money received);

// An amount field of an order editor as the rule reads it: its value,
// none where its text is not a number; an empty field counts as 0, and the
// rule writes the 0 into it.
struct TotalsAmount {
    std::optional<Money> value;
    bool empty = false;

    bool operator==(const TotalsAmount&) const = default;
};

// The amount fields of an order editor.
struct OrderTotalsFields {
    TotalsAmount income;      // srzje: income total (line sum)
    TotalsAmount songFee;     // dgje
    TotalsAmount discount;    // zkje
    TotalsAmount orderTotal;  // ddzje: income + song fee - discount
    TotalsAmount received;    // yskje: received total (line sum, or typed over)
    TotalsAmount outstanding; // qkje: order total - received
    // zcje: only the order editor with expenses has it; it never enters the sums.
    std::optional<TotalsAmount> expense;

    bool operator==(const OrderTotalsFields&) const = default;
};

// Which fields the rule gave a value to show: the editor rewrites only
// those (with the value's text), so a rewrite that would change nothing
// fires no change handler.
struct OrderTotalsChanges {
    bool income = false;
    bool songFee = false;
    bool discount = false;
    bool orderTotal = false;
    bool received = false;
    bool outstanding = false;
    bool expense = false;

    bool any() const { return income || songFee || discount || orderTotal || received || outstanding || expense; }
};

struct OrderTotalsResult {
    OrderTotalsFields fields; // what the fields hold after the rule
    OrderTotalsChanges changed;
};

// The rule as every order editor runs it on each change of an amount field:
// empty fields become 0; then the order total and outstanding amount are
// computed from the fields' values. A field that is not a number, or a total
// past what the books hold, ends the rule silently where it is met: what was
// written before stays written, the rest keeps its text.
// fillEmptyExpense false leaves an empty expense total as it is (the editor
// with expenses does so when the received total started the run).
OrderTotalsResult applyOrderTotals(const OrderTotalsFields& fields, bool fillEmptyExpense = true);
