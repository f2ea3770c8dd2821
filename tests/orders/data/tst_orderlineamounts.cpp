/*
 * Checks LineAmounts::afterChange, the step that recomputes an order line's quantity, price and
 * amount texts after the user edits the quantity or the price. A local helper plays the dialog's
 * part. It reads the three texts into fields, runs the step, and writes back only the fields the
 * step returns. The data table pairs a dialog kind and the changed field with the texts before and
 * after. Each row pins down one reading rule, rounding case or range edge.
 */
#include "orders/data/orderlineamounts.h"
#include <QStringList>
#include <QTest>

using LineAmounts::Changed;
using LineAmounts::Dialog;

// Needed so these enums can serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(LineAmounts::Dialog)
Q_DECLARE_METATYPE(LineAmounts::Changed)

namespace {

// The three fields' texts, as a dialog shows them.
using Texts = QStringList;

// The step as the dialog runs it: each field's text read, the fields the
// step writes rewritten.
Texts afterChange(Dialog dialog, Changed changed, Texts texts)
{
    // A field carries both whether its text is empty and what Money::fromText makes of it, because
    // an empty quantity reads 1 or 0 depending on the dialog and the changed field.
    const auto read = [](const QString& t) { return LineAmounts::Field{t.isEmpty(), Money::fromText(t)}; };
    const LineAmounts::Written w =
        LineAmounts::afterChange(dialog, changed, {read(texts[0]), read(texts[1]), read(texts[2])});
    // A field the step leaves unset keeps the user's text, so an unreadable quantity or price
    // keeps the amount already shown.
    if (w.quantity)
        texts[0] = w.quantity->text();
    if (w.price)
        texts[1] = w.price->text();
    // A product past the range has no Money value, so its full text comes from amountPastRange
    // instead.
    if (w.amount)
        texts[2] = w.amount->text();
    else if (!w.amountPastRange.isEmpty())
        texts[2] = w.amountPastRange;
    return texts;
}

} // namespace

// One data-driven slot; each row runs the helper once and compares all three texts.
class TestOrderLineAmounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void afterChange_data();
    void afterChange();
};

void TestOrderLineAmounts::afterChange_data()
{
    QTest::addColumn<Dialog>("dialog");
    QTest::addColumn<Changed>("changed");
    QTest::addColumn<Texts>("before");
    QTest::addColumn<Texts>("after");
    const auto Q = Changed::Quantity;
    const auto P = Changed::Price;

    QTest::newRow("new income: product") << Dialog::NewIncome << Q << Texts{"3", "12.5", "0"} << Texts{"3", "12.5", "37.5"};
    // The empty quantity is written back as "1", so the amount becomes 1 × 80 = 80.
    QTest::newRow("new income: empty quantity reads 1") << Dialog::NewIncome << Q << Texts{"", "80", "5"} << Texts{"1", "80", "80"};
    QTest::newRow("new income: empty price and amount read 0") << Dialog::NewIncome << P << Texts{"2", "", ""} << Texts{"2", "0", "0"};
    // A typed zero is kept, not replaced by 1, and the amount becomes 0.
    QTest::newRow("new income: zero quantity stays") << Dialog::NewIncome << Q << Texts{"0", "80", "80"} << Texts{"0", "80", "0"};
    QTest::newRow("new income: quantity not a number keeps amount") << Dialog::NewIncome << Q << Texts{"-", "80", "160"} << Texts{"-", "80", "160"};
    QTest::newRow("new income: two points keep amount") << Dialog::NewIncome << P << Texts{"2", "1.2.3", "7"} << Texts{"2", "1.2.3", "7"};
    // Although the unreadable quantity leaves the amount unset, an empty amount text still comes
    // back as "0".
    QTest::newRow("new income: empty amount of a failed step reads 0") << Dialog::NewIncome << Q << Texts{"-", "5", ""} << Texts{"-", "5", "0"};
    // 3 × 0.1 gives exactly 0.3, not the binary float 0.30000000000000004.
    QTest::newRow("new income: no float noise") << Dialog::NewIncome << Q << Texts{"3", "0.1", "0"} << Texts{"3", "0.1", "0.3"};
    // "37.50" is replaced by 37.5, the amount's own text form.
    QTest::newRow("new income: a typed amount gives way") << Dialog::NewIncome << Q << Texts{"3", "12.5", "37.50"} << Texts{"3", "12.5", "37.5"};
    // The amount as it will be stored, listed and totalled: the exact
    // product to 4 decimals, an exact half to the even neighbour.
    QTest::newRow("new income: a half to even, down") << Dialog::NewIncome << Q << Texts{"12.5", "0.0001", "0"} << Texts{"12.5", "0.0001", "0.0012"};
    // 0.5 × 0.0001 = 0.00005 lies halfway at 4 decimals; the even neighbour is 0.
    QTest::newRow("new income: a half to even, to 0") << Dialog::NewIncome << P << Texts{"0.5", "0.0001", "0"} << Texts{"0.5", "0.0001", "0"};
    QTest::newRow("expense: a half to even, up") << Dialog::Expense << Q << Texts{"1.5", "0.0003", "0"} << Texts{"1.5", "0.0003", "0.0004"};
    // The product of what a save stores: a typed fifth decimal rounds first.
    QTest::newRow("new income: of the price as stored") << Dialog::NewIncome << P << Texts{"3", "0.33333", "0"} << Texts{"3", "0.33333", "0.9999"};
    // 1.00025 rounds to the even 1.0002, and 1.0002 × 10000 = 10002.
    QTest::newRow("new income: quantity's fifth decimal to even") << Dialog::NewIncome << Q << Texts{"1.00025", "10000", "0"} << Texts{"1.00025", "10000", "10002"};
    // Unlike a new income, an empty quantity here reads 0 and is written as "0".
    QTest::newRow("modify income: empty quantity reads 0") << Dialog::ModifyIncome << Q << Texts{"", "80", "160"} << Texts{"0", "80", "0"};
    QTest::newRow("modify income: price change recomputes") << Dialog::ModifyIncome << P << Texts{"2", "90", "160"} << Texts{"2", "90", "180"};

    QTest::newRow("expense: empty quantity after quantity change reads 1") << Dialog::Expense << Q << Texts{"", "12", "0"} << Texts{"1", "12", "12"};
    QTest::newRow("expense: empty quantity after price change reads 0") << Dialog::Expense << P << Texts{"", "12", "9"} << Texts{"0", "12", "0"};
    QTest::newRow("expense: zero quantity") << Dialog::Expense << Q << Texts{"0", "12", "12"} << Texts{"0", "12", "0"};
    QTest::newRow("expense: letters keep amount") << Dialog::Expense << Q << Texts{"abc", "12", "24"} << Texts{"abc", "12", "24"};
    // 2 × -1.5 = -3; negatives are allowed.
    QTest::newRow("expense: negative") << Dialog::Expense << P << Texts{"2", "-1.5", "0"} << Texts{"2", "-1.5", "-3"};

    // A stored line shows its own amount; the user's next change of quantity
    // or price recomputes it.
    QTest::newRow("expense: stored amount gives way to a quantity change") << Dialog::Expense << Q << Texts{"10", "80", "500"} << Texts{"10", "80", "800"};
    QTest::newRow("expense: stored amount gives way to a price change") << Dialog::Expense << P << Texts{"3", "70", "160"} << Texts{"3", "70", "210"};
    QTest::newRow("expense: price not a number keeps amount") << Dialog::Expense << P << Texts{"3", "x", "160"} << Texts{"3", "x", "160"};

    // The range: the largest amount is a product; a quantity or price past
    // it is no number to the step; a product past it shows every digit.
    QTest::newRow("range: largest product") << Dialog::NewIncome << P << Texts{"-1", "99999999999.9999", "0"} << Texts{"-1", "99999999999.9999", "-99999999999.9999"};
    // 1e11 is past the range, so the step treats it as no number and the amount 7 stays.
    QTest::newRow("range: price of 1e11 keeps amount") << Dialog::NewIncome << P << Texts{"1", "1e11", "7"} << Texts{"1", "1e11", "7"};
    // 99999999999.9999 × 2 has no Money value and shows as 199999999999.9998.
    QTest::newRow("range: product past it") << Dialog::NewIncome << P << Texts{"99999999999.9999", "2", "0"} << Texts{"99999999999.9999", "2", "199999999999.9998"};
    // The exact product -105000000000.00525 is halfway; the even neighbour ends in 2.
    QTest::newRow("range: product past it, a half to even") << Dialog::Expense << Q << Texts{"-10000000000.0005", "10.5", ""} << Texts{"-10000000000.0005", "10.5", "-105000000000.0052"};
    // The exact product 105000000000.01575 is halfway; the even neighbour ends in 8.
    QTest::newRow("range: product past it, a half up") << Dialog::Expense << Q << Texts{"10000000000.0015", "10.5", ""} << Texts{"10000000000.0015", "10.5", "105000000000.0158"};
}

void TestOrderLineAmounts::afterChange()
{
    QFETCH(Dialog, dialog);
    QFETCH(Changed, changed);
    QFETCH(Texts, before);
    QFETCH(Texts, after);
    // The leading :: picks the helper in the unnamed namespace, not this slot of the same name.
    QCOMPARE(::afterChange(dialog, changed, before), after);
}

QTEST_GUILESS_MAIN(TestOrderLineAmounts)
#include "tst_orderlineamounts.moc"
