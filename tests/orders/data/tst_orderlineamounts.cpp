#include "orders/data/orderlineamounts.h"
#include <QTest>

using LineAmounts::Changed;
using LineAmounts::Dialog;
using LineAmounts::Fields;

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

    QTest::newRow("new income: product") << Dialog::NewIncome << Q << Fields{"3", "12.5", "0"} << Fields{"3", "12.5", "37.5"};
    QTest::newRow("new income: empty quantity reads 1") << Dialog::NewIncome << Q << Fields{"", "80", "5"} << Fields{"1", "80", "80"};
    QTest::newRow("new income: empty price and amount read 0") << Dialog::NewIncome << P << Fields{"2", "", ""} << Fields{"2", "0", "0"};
    QTest::newRow("new income: zero quantity stays") << Dialog::NewIncome << Q << Fields{"0", "80", "80"} << Fields{"0", "80", "0"};
    QTest::newRow("new income: quantity not a number keeps amount") << Dialog::NewIncome << Q << Fields{"-", "80", "160"} << Fields{"-", "80", "160"};
    QTest::newRow("new income: two points keep amount") << Dialog::NewIncome << P << Fields{"2", "1.2.3", "7"} << Fields{"2", "1.2.3", "7"};
    QTest::newRow("new income: empty amount of a failed step reads 0") << Dialog::NewIncome << Q << Fields{"-", "5", ""} << Fields{"-", "5", "0"};
    QTest::newRow("new income: no float noise") << Dialog::NewIncome << Q << Fields{"3", "0.1", "0"} << Fields{"3", "0.1", "0.3"};
    // The amount as it will be stored, listed and totalled: 4 decimals.
    QTest::newRow("new income: a fifth decimal is not shown") << Dialog::NewIncome << Q << Fields{"12.5", "0.0001", "0"} << Fields{"12.5", "0.0001", "0.0013"};
    QTest::newRow("new income: rounds as the store rounds") << Dialog::NewIncome << P << Fields{"3", "0.33333", "0"} << Fields{"3", "0.33333", "1"};
    QTest::newRow("new income: a half stored above rounds up") << Dialog::NewIncome << P << Fields{"0.5", "0.0001", "0"} << Fields{"0.5", "0.0001", "0.0001"};
    QTest::newRow("expense: a fifth decimal is not shown") << Dialog::Expense << Q << Fields{"1.5", "0.0003", "0"} << Fields{"1.5", "0.0003", "0.0004"};
    QTest::newRow("modify income: empty quantity reads 0") << Dialog::ModifyIncome << Q << Fields{"", "80", "160"} << Fields{"0", "80", "0"};
    QTest::newRow("modify income: price change recomputes") << Dialog::ModifyIncome << P << Fields{"2", "90", "160"} << Fields{"2", "90", "180"};

    QTest::newRow("expense: empty quantity after quantity change reads 1") << Dialog::Expense << Q << Fields{"", "12", "0"} << Fields{"1", "12", "12"};
    QTest::newRow("expense: empty quantity after price change reads 0") << Dialog::Expense << P << Fields{"", "12", "9"} << Fields{"0", "12", "0"};
    QTest::newRow("expense: zero quantity") << Dialog::Expense << Q << Fields{"0", "12", "12"} << Fields{"0", "12", "0"};
    QTest::newRow("expense: letters keep amount") << Dialog::Expense << Q << Fields{"abc", "12", "24"} << Fields{"abc", "12", "24"};
    QTest::newRow("expense: negative") << Dialog::Expense << P << Fields{"2", "-1.5", "0"} << Fields{"2", "-1.5", "-3"};

    // A stored line shows its own amount; the user's next change of quantity
    // or price recomputes it.
    QTest::newRow("expense: stored amount gives way to a quantity change") << Dialog::Expense << Q << Fields{"10", "80", "500"} << Fields{"10", "80", "800"};
    QTest::newRow("expense: stored amount gives way to a price change") << Dialog::Expense << P << Fields{"3", "70", "160"} << Fields{"3", "70", "210"};
    QTest::newRow("expense: price not a number keeps amount") << Dialog::Expense << P << Fields{"3", "x", "160"} << Fields{"3", "x", "160"};
}

void TestOrderLineAmounts::afterChange()
{
    QFETCH(Dialog, dialog);
    QFETCH(Changed, changed);
    QFETCH(Fields, before);
    QFETCH(Fields, after);
    const Fields got = LineAmounts::afterChange(dialog, changed, before);
    QCOMPARE(got.quantity, after.quantity);
    QCOMPARE(got.price, after.price);
    QCOMPARE(got.amount, after.amount);
}

QTEST_GUILESS_MAIN(TestOrderLineAmounts)
#include "tst_orderlineamounts.moc"
