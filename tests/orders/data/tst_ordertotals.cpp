#include "orders/data/ordertotals.h"
#include <QTest>

Q_DECLARE_METATYPE(OrderTotalsFields)

namespace {

OrderTotalsFields fields(const QString& income, const QString& song, const QString& discount, const QString& total,
                         const QString& received, const QString& outstanding,
                         std::optional<QString> expense = std::nullopt)
{
    return {income, song, discount, total, received, outstanding, expense};
}

QString show(const OrderTotalsFields& f)
{
    return QStringLiteral("[%1|%2|%3|%4|%5|%6|%7]")
        .arg(f.income, f.songFee, f.discount, f.orderTotal, f.received, f.outstanding,
             f.expense ? *f.expense : QStringLiteral("(none)"));
}

} // namespace

class TestOrderTotals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<OrderTotalsFields>("before");
        QTest::addColumn<OrderTotalsFields>("after");
        const QString e;
        QTest::newRow("no lines, song fee and discount")
            << fields(e, "100", "30", e, e, e) << fields("0", "100", "30", "70", "0", "70");
        QTest::newRow("income 1000.5 + 200, received 300, discount 0.5")
            << fields("1200.5", "0", "0.5", "0", "300", "0") << fields("1200.5", "0", "0.5", "1200", "300", "900");
        QTest::newRow("0.1 + 0.2 shows 0.3")
            << fields("0.1", "0.2", "0", e, "0", e) << fields("0.1", "0.2", "0", "0.3", "0", "0.3");
        QTest::newRow("not rounded to cents")
            << fields("10.125", "0.001", "0", e, "3.3333", e) << fields("10.125", "0.001", "0", "10.126", "3.3333", "6.7927");
        // Each field's number as it is stored (4 decimals), and the totals as
        // they are stored: what the fields show is what a save keeps.
        QTest::newRow("a fifth decimal is stored rounded")
            << fields("100", "0.00005", "0.00004", e, "0.00015", e) << fields("100", "0.00005", "0.00004", "100.0001", "0.00015", "100");
        QTest::newRow("song fee 12a: totals keep their texts, empties still 0")
            << fields("50", "12a", e, "40", "10", "30") << fields("50", "12a", "0", "40", "10", "30");
        QTest::newRow("received not a number: order total written, outstanding kept")
            << fields("50", "5", "0", "40", "1-", "30") << fields("50", "5", "0", "55", "1-", "30");
        QTest::newRow("order total typed over is recomputed")
            << fields("50", "0", "0", "999", "0", "999") << fields("50", "0", "0", "50", "0", "50");
        QTest::newRow("empty discount shows 0")
            << fields("100", "0", e, "100", "0", "100") << fields("100", "0", "0", "100", "0", "100");
        QTest::newRow("negative amounts")
            << fields("-100.5", "0", "-20", e, "-50", e) << fields("-100.5", "0", "-20", "-80.5", "-50", "-30.5");
        QTest::newRow("discount over the total goes negative")
            << fields("10", "0", "30", e, "0", e) << fields("10", "0", "30", "-20", "0", "-20");
        QTest::newRow("fifteen digits exactly")
            << fields("999999999999.99", "0", "0", e, "0.99", e)
            << fields("999999999999.99", "0", "0", "999999999999.99", "0.99", "999999999999");
        // Past 15 digits the general format writes an exponent; the outstanding
        // step reads that text back.
        QTest::newRow("very large, exponent form")
            << fields("123456789012345678", "0", "0", e, "1", e)
            << fields("123456789012345678", "0", "0", "1.23456789012346e+17", "1", "1.23456789012346e+17");
        QTest::newRow("sum past a double stops the rule")
            << fields("1e308", "1e308", "0", "5", "0", "5") << fields("1e308", "1e308", "0", "5", "0", "5");
        QTest::newRow("equal amounts give 0, not -0")
            << fields("0.3", "0", "0.3", e, "-0", e) << fields("0.3", "0", "0.3", "0", "-0", "0");
        QTest::newRow("expense total never enters the sums")
            << fields("100", "0", "0", e, "40", e, QStringLiteral("500"))
            << fields("100", "0", "0", "100", "40", "60", QStringLiteral("500"));
        QTest::newRow("empty expense total becomes 0")
            << fields("1", "0", "0", "1", "0", "1", QString()) << fields("1", "0", "0", "1", "0", "1", QStringLiteral("0"));
    }
    void rule()
    {
        QFETCH(OrderTotalsFields, before);
        QFETCH(OrderTotalsFields, after);
        const OrderTotalsResult r = applyOrderTotals(before);
        QVERIFY2(r.fields == after, qPrintable(show(r.fields) + " expected " + show(after)));
        // Run again on what it wrote (the order total's change handler): nothing changes.
        const OrderTotalsResult again = applyOrderTotals(r.fields);
        QVERIFY2(again.fields == r.fields, qPrintable(show(again.fields)));
        QVERIFY(!again.changed.any());
    }

    // The editor rewrites exactly the fields whose text changed.
    void changedFields()
    {
        const OrderTotalsResult r = applyOrderTotals(fields("100", "", "0", "100", "20", "0", QStringLiteral("")));
        QVERIFY(!r.changed.income && r.changed.songFee && !r.changed.discount && !r.changed.orderTotal);
        QVERIFY(!r.changed.received && r.changed.outstanding && r.changed.expense);
        QCOMPARE(r.fields.outstanding, QStringLiteral("80"));
    }

    // A run started by the received total leaves an empty expense total empty.
    void expenseLeftEmptyOnRequest()
    {
        const OrderTotalsResult r = applyOrderTotals(fields("1", "0", "0", "1", "", "1", QString()), false);
        QCOMPARE(r.fields.expense, std::optional<QString>(QString()));
        QCOMPARE(r.fields.received, QStringLiteral("0"));
        QVERIFY(!r.changed.expense);
    }
};

QTEST_GUILESS_MAIN(TestOrderTotals)
#include "tst_ordertotals.moc"
