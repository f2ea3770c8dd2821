/*
 * Tests LineAmounts::afterChange, which takes the dialog, the field the user changed and the
 * quantity, price and amount texts, and returns the three texts after the change. The rows show
 * that the amount becomes quantity × price when both parse, that a text that does not parse keeps
 * the old amount, and that an emptied quantity reads as 1 or 0 depending on the dialog and the
 * changed field. In the modify-expense dialog only a price change recomputes.
 */
#include "orderlineamounts.h"
#include <QTest>

using LineAmounts::Changed;
using LineAmounts::Dialog;
using LineAmounts::Fields;

// Declared so these types can be QTest data columns.
Q_DECLARE_METATYPE(LineAmounts::Dialog)
Q_DECLARE_METATYPE(LineAmounts::Changed)
Q_DECLARE_METATYPE(LineAmounts::Fields)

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
    QTest::addColumn<Fields>("before");
    QTest::addColumn<Fields>("after");
    const auto Q = Changed::Quantity;
    const auto P = Changed::Price;

    // Each Fields reads quantity, price, amount: 3 × 12.5 = 37.5.
    QTest::newRow("new income: product") << Dialog::NewIncome << Q << Fields{"3", "12.5", "0"} << Fields{"3", "12.5", "37.5"};
    // The new-income dialog writes an empty quantity back as "1", so the amount becomes 1 × 80.
    QTest::newRow("new income: empty quantity reads 1") << Dialog::NewIncome << Q << Fields{"", "80", "5"} << Fields{"1", "80", "80"};
    QTest::newRow("new income: empty price and amount read 0") << Dialog::NewIncome << P << Fields{"2", "", ""} << Fields{"2", "0", "0"};
    QTest::newRow("new income: zero quantity stays") << Dialog::NewIncome << Q << Fields{"0", "80", "80"} << Fields{"0", "80", "0"};
    // "-" does not parse, so the amount 160 is kept rather than zeroed.
    QTest::newRow("new income: quantity not a number keeps amount") << Dialog::NewIncome << Q << Fields{"-", "80", "160"} << Fields{"-", "80", "160"};
    QTest::newRow("new income: two points keep amount") << Dialog::NewIncome << P << Fields{"2", "1.2.3", "7"} << Fields{"2", "1.2.3", "7"};
    // Even when the step fails, an empty amount is written back as "0".
    QTest::newRow("new income: empty amount of a failed step reads 0") << Dialog::NewIncome << Q << Fields{"-", "5", ""} << Fields{"-", "5", "0"};
    // 3 × 0.1 must show "0.3", not a binary rounding tail.
    QTest::newRow("new income: no float noise") << Dialog::NewIncome << Q << Fields{"3", "0.1", "0"} << Fields{"3", "0.1", "0.3"};
    QTest::newRow("modify income: empty quantity reads 0") << Dialog::ModifyIncome << Q << Fields{"", "80", "160"} << Fields{"0", "80", "0"};
    QTest::newRow("modify income: price change recomputes") << Dialog::ModifyIncome << P << Fields{"2", "90", "160"} << Fields{"2", "90", "180"};

    // In the new-expense dialog an empty quantity reads 1 after a quantity change but 0 after a
    // price change.
    QTest::newRow("new expense: empty quantity after quantity change reads 1") << Dialog::NewExpense << Q << Fields{"", "12", "0"} << Fields{"1", "12", "12"};
    QTest::newRow("new expense: empty quantity after price change reads 0") << Dialog::NewExpense << P << Fields{"", "12", "9"} << Fields{"0", "12", "0"};
    QTest::newRow("new expense: zero quantity") << Dialog::NewExpense << Q << Fields{"0", "12", "12"} << Fields{"0", "12", "0"};
    QTest::newRow("new expense: letters keep amount") << Dialog::NewExpense << Q << Fields{"abc", "12", "24"} << Fields{"abc", "12", "24"};
    // Negative prices compute normally: 2 × -1.5 = -3.
    QTest::newRow("new expense: negative") << Dialog::NewExpense << P << Fields{"2", "-1.5", "0"} << Fields{"2", "-1.5", "-3"};

    // A quantity change in the modify-expense dialog never touches the amount, but an empty
    // quantity is still written back as "0".
    QTest::newRow("modify expense: quantity 0 stays 0, amount kept") << Dialog::ModifyExpense << Q << Fields{"0", "80", "160"} << Fields{"0", "80", "160"};
    QTest::newRow("modify expense: emptied quantity reads 0, amount kept") << Dialog::ModifyExpense << Q << Fields{"", "80", "160"} << Fields{"0", "80", "160"};
    QTest::newRow("modify expense: quantity change keeps amount") << Dialog::ModifyExpense << Q << Fields{"3", "80", "160"} << Fields{"3", "80", "160"};
    // A price change does recompute: 3 × 70 = 210.
    QTest::newRow("modify expense: price change recomputes") << Dialog::ModifyExpense << P << Fields{"3", "70", "160"} << Fields{"3", "70", "210"};
    QTest::newRow("modify expense: price change, empty quantity reads 0") << Dialog::ModifyExpense << P << Fields{"", "70", "160"} << Fields{"0", "70", "0"};
    QTest::newRow("modify expense: price not a number keeps amount") << Dialog::ModifyExpense << P << Fields{"3", "x", "160"} << Fields{"3", "x", "160"};
}

void TestOrderLineAmounts::afterChange()
{
    QFETCH(Dialog, dialog);
    QFETCH(Changed, changed);
    QFETCH(Fields, before);
    QFETCH(Fields, after);
    // afterChange takes only these three inputs and returns new texts; before is not changed.
    const Fields got = LineAmounts::afterChange(dialog, changed, before);
    QCOMPARE(got.quantity, after.quantity);
    QCOMPARE(got.price, after.price);
    QCOMPARE(got.amount, after.amount);
}

QTEST_GUILESS_MAIN(TestOrderLineAmounts)
#include "tst_orderlineamounts.moc"
