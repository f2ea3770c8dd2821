/*
 * Tests the order-totals rule: the order total is income plus song fee minus discount, the
 * outstanding amount is that total minus the received amount, and the expense total takes no part.
 * The editor's fields are kept as texts. apply reads each text into a TotalsAmount, runs
 * applyOrderTotals and writes a value's text back only where the rule reports a change, as the
 * editor does. The data rows cover rounding to 4 decimals with halves to even, unreadable texts,
 * the range below 1e11 and empty fields becoming 0, and each run is followed by a second one that
 * must change nothing.
 */
#include "orders/data/ordertotals.h"
#include <QTest>

namespace {

// The editor's fields, as texts.
struct FieldTexts {
    QString income, songFee, discount, orderTotal, received, outstanding;
    // Absent when the editor has no expense field; an empty string is a present but empty field.
    std::optional<QString> expense;
    // Compares all seven fields, so a stray rewrite of any text fails the test.
    bool operator==(const FieldTexts&) const = default;
};

// Arguments follow the struct's field order.
FieldTexts fields(const QString& income, const QString& song, const QString& discount, const QString& total,
                         const QString& received, const QString& outstanding,
                         std::optional<QString> expense = std::nullopt)
{
    return {income, song, discount, total, received, outstanding, expense};
}

// What the rule does to the fields, read and written back as the editor
// does: each text read at its field, and the value's text written where the
// rule changed one.
OrderTotalsResult apply(FieldTexts& f, bool fillEmptyExpense = true)
{
    // The empty flag is kept beside the value, so the rule can tell an empty field, which becomes
    // 0, from a text such as 12a that it keeps.
    const auto read = [](const QString& text) { return TotalsAmount{Money::fromText(text), text.isEmpty()}; };
    OrderTotalsFields in{read(f.income), read(f.songFee), read(f.discount), read(f.orderTotal), read(f.received),
                         read(f.outstanding)};
    if (f.expense)
        in.expense = read(*f.expense);
    // fillEmptyExpense is passed through; false keeps an empty expense field empty.
    const OrderTotalsResult r = applyOrderTotals(in, fillEmptyExpense);
    // A field the rule did not change keeps its typed text, which is why 1.5e+3 or -0 stay as
    // typed.
    const auto write = [](QString& text, bool changed, const TotalsAmount& a) {
        if (changed)
            text = a.value->text();
    };
    write(f.income, r.changed.income, r.fields.income);
    write(f.songFee, r.changed.songFee, r.fields.songFee);
    write(f.discount, r.changed.discount, r.fields.discount);
    write(f.orderTotal, r.changed.orderTotal, r.fields.orderTotal);
    write(f.received, r.changed.received, r.fields.received);
    write(f.outstanding, r.changed.outstanding, r.fields.outstanding);
    // Written back only when the editor has an expense field.
    if (f.expense)
        write(*f.expense, r.changed.expense, *r.fields.expense);
    return r;
}

// Failure text, with (none) for an absent expense field.
QString show(const FieldTexts& f)
{
    return QStringLiteral("[%1|%2|%3|%4|%5|%6|%7]")
        .arg(f.income, f.songFee, f.discount, f.orderTotal, f.received, f.outstanding,
             f.expense ? *f.expense : QStringLiteral("(none)"));
}

} // namespace

// Needed so FieldTexts can be a data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(FieldTexts)

class TestOrderTotals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<FieldTexts>("before");
        QTest::addColumn<FieldTexts>("after");
        const QString e;
        QTest::newRow("no lines, song fee and discount")
            << fields(e, "100", "30", e, e, e) << fields("0", "100", "30", "70", "0", "70");
        // 1200.5 + 0 - 0.5 = 1200 for the total, and 1200 - 300 = 900 outstanding.
        QTest::newRow("income 1000.5 + 200, received 300, discount 0.5")
            << fields("1200.5", "0", "0.5", "0", "300", "0") << fields("1200.5", "0", "0.5", "1200", "300", "900");
        QTest::newRow("0.1 + 0.2 shows 0.3")
            << fields("0.1", "0.2", "0", e, "0", e) << fields("0.1", "0.2", "0", "0.3", "0", "0.3");
        // 10.125 + 0.001 = 10.126 and 10.126 - 3.3333 = 6.7927, with no rounding to cents.
        QTest::newRow("not rounded to cents")
            << fields("10.125", "0.001", "0", e, "3.3333", e) << fields("10.125", "0.001", "0", "10.126", "3.3333", "6.7927");
        // Each field's value as it is stored (4 decimals, a typed half to the
        // even neighbour), and the totals as they are stored: what the fields
        // show is what a save keeps.
        QTest::newRow("a fifth decimal is stored rounded")
            << fields("100", "0.00005", "0.00004", e, "0.00015", e) << fields("100", "0.00005", "0.00004", "100", "0.00015", "99.9998");
        // The previous row stores 0.00005 and 0.00004 as 0 and received 0.00015 as 0.0002, so
        // outstanding is 100 - 0.0002 = 99.9998; here 1.00025 becomes 1.0002 and 1.00035 becomes
        // 1.0004, summing to 2.0006.
        QTest::newRow("a typed half goes to the even neighbour")
            << fields("1.00025", "1.00035", "0", e, "0", e) << fields("1.00025", "1.00035", "0", "2.0006", "0", "2.0006");
        // 12a cannot be read, so neither total is written; the empty discount still becomes 0.
        QTest::newRow("song fee 12a: totals keep their texts, empties still 0")
            << fields("50", "12a", e, "40", "10", "30") << fields("50", "12a", "0", "40", "10", "30");
        // 50 + 5 - 0 = 55 is written; without a received value the outstanding 30 stays.
        QTest::newRow("received not a number: order total written, outstanding kept")
            << fields("50", "5", "0", "40", "1-", "30") << fields("50", "5", "0", "55", "1-", "30");
        // The rule writes over a typed total: 50 + 0 - 0 = 50.
        QTest::newRow("order total typed over is recomputed")
            << fields("50", "0", "0", "999", "0", "999") << fields("50", "0", "0", "50", "0", "50");
        QTest::newRow("empty discount shows 0")
            << fields("100", "0", e, "100", "0", "100") << fields("100", "0", "0", "100", "0", "100");
        QTest::newRow("negative amounts")
            << fields("-100.5", "0", "-20", e, "-50", e) << fields("-100.5", "0", "-20", "-80.5", "-50", "-30.5");
        // 10 - 30 = -20 for the total and, with nothing received, for outstanding too.
        QTest::newRow("discount over the total goes negative")
            << fields("10", "0", "30", e, "0", e) << fields("10", "0", "30", "-20", "0", "-20");
        // The range the books hold: below 1e11 in size.
        QTest::newRow("the largest amount, fifteen digits")
            << fields("99999999999.9999", "0", "0", e, "0.9999", e)
            << fields("99999999999.9999", "0", "0", "99999999999.9999", "0.9999", "99999999999");
        // Exponent texts are read as numbers; income keeps its text because it did not change.
        QTest::newRow("an exponent reads as its number")
            << fields("1.5e+3", "0", "0", e, "0", e) << fields("1.5e+3", "0", "0", "1500", "0", "1500");
        // An input at 1e11 stops the rule, so even the wrong total 5 stays.
        QTest::newRow("1e11 is past the range: the rule stops")
            << fields("1e11", "0", "0", "5", "0", "5") << fields("1e11", "0", "0", "5", "0", "5");
        // 60000000000 + 40000000000 reaches 1e11 for the total, so nothing is written.
        QTest::newRow("order total past the range stops the rule")
            << fields("60000000000", "40000000000", "0", "5", "0", "5")
            << fields("60000000000", "40000000000", "0", "5", "0", "5");
        // Only the total is checked against the range: the sum 120000000000 is past it, but minus
        // the discount the total is 70000000000.
        QTest::newRow("a step past the range, the total within it")
            << fields("60000000000", "60000000000", "50000000000", e, "0", e)
            << fields("60000000000", "60000000000", "50000000000", "70000000000", "0", "70000000000");
        // The total -99999999999.9999 fits, but minus received it is about -2e11, so only the
        // total is written.
        QTest::newRow("outstanding past the range: order total written, outstanding kept")
            << fields("-99999999999.9999", "0", "0", e, "99999999999.9999", "7")
            << fields("-99999999999.9999", "0", "0", "-99999999999.9999", "99999999999.9999", "7");
        // 0.3 - 0.3 = 0 for the total, and 0 - (-0) shows as 0.
        QTest::newRow("equal amounts give 0, not -0")
            << fields("0.3", "0", "0.3", e, "-0", e) << fields("0.3", "0", "0.3", "0", "-0", "0");
        // Outstanding is 100 - 40 = 60 whatever the expense total holds.
        QTest::newRow("expense total never enters the sums")
            << fields("100", "0", "0", e, "40", e, QStringLiteral("500"))
            << fields("100", "0", "0", "100", "40", "60", QStringLiteral("500"));
        QTest::newRow("empty expense total becomes 0")
            << fields("1", "0", "0", "1", "0", "1", QString()) << fields("1", "0", "0", "1", "0", "1", QStringLiteral("0"));
    }
    void rule()
    {
        QFETCH(FieldTexts, before);
        QFETCH(FieldTexts, after);
        FieldTexts f = before;
        apply(f);
        QVERIFY2(f == after, qPrintable(show(f) + " expected " + show(after)));
        // Run again on what it wrote (the order total's change handler): nothing changes.
        const OrderTotalsResult again = apply(f);
        QVERIFY2(f == after, qPrintable(show(f)));
        QVERIFY(!again.changed.any());
    }

    // The editor rewrites exactly the fields whose text changed.
    void changedFields()
    {
        // The empty song fee and the empty expense become 0; the total stays 100 with the same
        // text, so it is not marked; outstanding becomes 100 - 20 = 80.
        FieldTexts f = fields("100", "", "0", "100", "20", "0", QStringLiteral(""));
        const OrderTotalsResult r = apply(f);
        QVERIFY(!r.changed.income && r.changed.songFee && !r.changed.discount && !r.changed.orderTotal);
        QVERIFY(!r.changed.received && r.changed.outstanding && r.changed.expense);
        QCOMPARE(f.outstanding, QStringLiteral("80"));
    }

    // A run started by the received total leaves an empty expense total empty.
    void expenseLeftEmptyOnRequest()
    {
        FieldTexts f = fields("1", "0", "0", "1", "", "1", QString());
        // false, as in a run started by the received total; the empty received still becomes 0.
        const OrderTotalsResult r = apply(f, false);
        QCOMPARE(f.expense, std::optional<QString>(QString()));
        QCOMPARE(f.received, QStringLiteral("0"));
        QVERIFY(!r.changed.expense);
    }
};

QTEST_GUILESS_MAIN(TestOrderTotals)
#include "tst_ordertotals.moc"
