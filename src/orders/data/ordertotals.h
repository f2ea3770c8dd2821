#pragma once
#include <QString>
#include <optional>

// The totals rule on numbers: the order total is income + song fee -
// discount, the outstanding amount order total - received. Each is summed in
// extended precision and kept as a save stores its field
// (TypedValue::computedAsStored: to 4 decimals, not to cents); none when it
// no longer fits a number the header can store, which stops the rule where
// it is met.
std::optional<double> orderTotalOf(double income, double songFee, double discount);
std::optional<double> outstandingOf(double orderTotal, double received);

// The amount fields of an order editor, as texts.
struct OrderTotalsFields {
    QString income;      // srzje: income total (line sum)
    QString songFee;     // dgje
    QString discount;    // zkje
    QString orderTotal;  // ddzje: income + song fee - discount
    QString received;    // yskje: received total (line sum, or typed over)
    QString outstanding; // qkje: order total - received
    // zcje: only the order editor with expenses has it; it never enters the sums.
    std::optional<QString> expense;

    bool operator==(const OrderTotalsFields&) const = default;
};

// Which fields the rule gave a different text: the editor rewrites only
// those, so a rewrite that would change nothing fires no change handler.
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
    OrderTotalsFields fields;
    OrderTotalsChanges changed;
};

// The rule as every order editor runs it on each change of an amount field:
// empty fields become "0"; then the order total and outstanding amount are
// computed from the fields' numbers and written as amount text. A text that
// is not a number ends the rule silently where it is met: what was written
// before stays written, the rest keeps its text.
// fillEmptyExpense false leaves an empty expense total as it is (the editor
// with expenses does so when the received total started the run).
OrderTotalsResult applyOrderTotals(const OrderTotalsFields& fields, bool fillEmptyExpense = true);
