// The statement builder in memory: every rule of the walk, the sums and the
// sort keys, one table row per case.
#include "data/amount.h"
#include "finance/data/statement.h"
#include "finance/data/statementbuild.h"
#include <QTest>
#include <algorithm>
#include <cmath>
#include <numeric>

Q_DECLARE_METATYPE(StatementInput)

namespace {

const QDate kToday(2024, 6, 30);
// Note text that the expected rows append to the remark of a payment whose month has no expense
// lines. Such rows also show a trailing period after the item name and are listed after the last
// subtotal.
const QString kNote = QStringLiteral("(所在月份没有销售明细记录,财务对账放到最后了)");

// Reads "yyyy-MM-dd HH:mm" when the text is longer than ten characters, and otherwise reads a
// plain date at midnight. For example, "2024-01-31 18:30" keeps its time, while "2024-01-31"
// becomes 00:00 of that day.
QDateTime at(const char* text)
{
    const QString s = QString::fromLatin1(text);
    return s.size() > 10 ? QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm"))
                         : QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
}

qint64 nextIid()
{
    // Static counter shared by line() and pay(), so ids grow in call order across both kinds of
    // record and stay distinct within one run. Nothing resets it, so the ids in a row depend on
    // which cases were built before.
    static qint64 iid = 0;
    return ++iid;
}

// Quantity is 1 and price equals the amount, so the price column mirrors the amount. The order
// number comes from the id: an id of 7 gives "H7".
StatementExpense line(const char* date, double amount, const char* item = "鲜花")
{
    StatementExpense l;
    l.id = nextIid();
    l.date = at(date);
    l.orderNo = QStringLiteral("H%1").arg(l.id);
    l.item = QString::fromUtf8(item);
    l.quantity = 1;
    l.price = amount;
    l.amount = amount;
    return l;
}

// Summary and remark default to empty, so the remark column stays empty unless a case sets one.
// The batch case shows which of the two the build picks.
StatementPayment pay(const char* paymentNo, const char* date, double amount, const char* summary = "",
                     const char* remark = "")
{
    StatementPayment p;
    p.id = nextIid();
    p.paymentNo = QString::fromLatin1(paymentNo);
    p.date = at(date);
    p.amount = amount;
    p.summary = QString::fromUtf8(summary);
    p.remark = QString::fromUtf8(remark);
    return p;
}

// Only the period and the opening sums vary between cases. Today is fixed at kToday, so sort keys
// derived from today compare the same on every run. The opening debt is openingPurchases minus
// openingPayments, for example 30 - 10 = 20.
StatementInput input(const char* start, const char* end, double openingPurchases = 0, double openingPayments = 0)
{
    StatementInput in;
    in.number = QStringLiteral("G001");
    in.name = QStringLiteral("花艺公司");
    in.phone = QStringLiteral("13800000000");
    in.start = at(start).date();
    in.end = at(end).date();
    in.today = kToday;
    in.operatorName = QStringLiteral("张会计");
    in.openingPurchases = openingPurchases;
    in.openingPayments = openingPayments;
    return in;
}

// A worked statement, built in 2024.
StatementInput workedExample()
{
    StatementInput in = input("2024-01-01", "2024-03-31", 30, 10);
    in.lines = {line("2024-01-05", 100), line("2024-01-20", 50), line("2024-03-03", 200)};
    in.payments = {pay("CW001", "2024-01-10", 80), pay("CW002", "2024-02-15", 40), pay("CW003", "2024-03-20", 100)};
    return in;
}

QString num(const std::optional<double>& v)
{
    // An absent value prints as "-". With 15 significant digits in 'g' form, whole numbers print
    // without decimals ("30") and 12.35 prints as "12.35" rather than its binary expansion.
    return v ? QString::number(*v, 'g', 15) : QStringLiteral("-");
}

// strdrq|spmc|je|yfkje|qkje|ye|bzsm
QString describe(const StatementRow& r)
{
    // Column order matches the comment above, so the expected strings in rules_data read date or
    // label, item, amount, paid, owed, credit, remark.
    return QStringList{r.dateText, r.item, num(r.amount), num(r.paid), num(r.owed), num(r.credit), r.remark}.join(QLatin1Char('|'));
}

// The rows as the window lists them: by pxdrq, then insertion order.
QStringList shown(const Statement& s)
{
    std::vector<size_t> order(s.rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // A stable sort keeps the build's insertion order among equal keys, which stands in for the
    // window's secondary order on iid. Two rows with the same sortDate, such as a line and a
    // payment at the same time, stay in the order the build added them.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return s.rows[a].sortDate < s.rows[b].sortDate; });
    QStringList out;
    for (size_t i : order)
        out << describe(s.rows[i]);
    return out;
}

QString summaryText(const StatementSummary& s)
{
    // Labels follow the summary table's columns. Each value goes through num(), so an absent
    // credit or closing credit shows as "-".
    return QStringLiteral("sqje %1 sqye %2 bqxsje %3 bqfkje %4 bqjyje %5 ye %6")
        .arg(num(s.openingDebt), num(s.openingCredit), num(s.periodPurchases), num(s.periodPayments), num(s.closingBalance), num(s.closingCredit));
}

} // namespace

// Works only on the in-memory builder: no database, no window. Each data row drives rules() once.
class TestStatement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an input, the expected rows in window order, and the summary line.
    void rules_data()
    {
        QTest::addColumn<StatementInput>("in");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("summary");

        // The February payment falls in a month without lines, so it comes after the March
        // subtotal with the note. The opening row shows 30 bought, 10 paid and 20 owed.
        QTest::newRow("worked example") << workedExample()
            << QStringList{"上期余额(欠款)||30|10|20|-|", "2024-01-05|鲜花|100|-|-|-|", "2024-01-10|合作公司付款|-|80|-|-|",
                           "2024-01-20|鲜花|50|-|-|-|", "小计||150|80|-|-|", "2024-03-03|鲜花|200|-|-|-|",
                           "2024-03-20|合作公司付款|-|100|-|-|", "小计||200|100|-|-|",
                           "2024-02-15|合作公司付款.|-|40|-|-|" + kNote, "总计||350|220|150|-|"}
            << "sqje 20 sqye - bqxsje 350 bqfkje 220 bqjyje 150 ye -";

        {
            // 10 bought against 50 paid leaves a credit of 40 in the opening row and 0 owed. After
            // 30 more is bought, the total row shows a credit of 10. The single-kind summary
            // records this as a signed balance of -10 with no credit column.
            StatementInput in = input("2024-01-01", "2024-03-31", 10, 50);
            in.lines = {line("2024-02-10", 30)};
            QTest::newRow("opening credit") << in
                << QStringList{"上期余额(欠款)||10|50|0|40|", "2024-02-10|鲜花|30|-|-|-|", "小计||30|0|-|-|",
                               "总计||30|0|0|10|"}
                << "sqje 0 sqye - bqxsje 30 bqfkje 0 bqjyje -10 ye -";
        }
        {
            // With no lines at all there is one empty subtotal. Both payments follow it as later
            // payments, without the note, ordered by date: CW001 in January before CW002 in March,
            // although they were given in the reverse order. Closing balance is 100 - 50 = 50.
            StatementInput in = input("2024-01-01", "2024-03-31", 100, 0);
            in.payments = {pay("CW002", "2024-03-01", 30, "三月"), pay("CW001", "2024-01-15", 20, "一月")};
            QTest::newRow("payments without lines are later payments") << in
                << QStringList{"上期余额(欠款)||100|0|100|-|", "小计||0|0|-|-|", "2024-01-15|合作公司付款|-|20|-|-|一月",
                               "2024-03-01|合作公司付款|-|30|-|-|三月", "总计||0|50|50|-|"}
                << "sqje 100 sqye - bqxsje 0 bqfkje 50 bqjyje 50 ye -";
        }
        // An empty period still produces the opening row, one zero subtotal and the total. 12.5 -
        // 20 gives a credit of 7.5, shown in the opening and total rows.
        QTest::newRow("nothing in the period: three rows") << input("2024-01-01", "2024-03-31", 12.5, 20)
            << QStringList{"上期余额(欠款)||12.5|20|0|7.5|", "小计||0|0|-|-|", "总计||0|0|0|7.5|"}
            << "sqje 0 sqye - bqxsje 0 bqfkje 0 bqjyje -7.5 ye -";
        {
            // With the start after the end, the line and the payment are both left out. Only the
            // opening debt of 20 carries through to the total.
            StatementInput in = input("2024-03-31", "2024-01-01", 30, 10);
            in.lines = {line("2024-02-01", 100)};
            in.payments = {pay("CW001", "2024-02-02", 40)};
            QTest::newRow("start after end: three rows") << in
                << QStringList{"上期余额(欠款)||30|10|20|-|", "小计||0|0|-|-|", "总计||0|0|20|-|"}
                << "sqje 20 sqye - bqxsje 0 bqfkje 0 bqjyje 20 ye -";
        }
        {
            // Placed by payment number within a month, by date when moved; a
            // payment before the month's first line still belongs to the month.
            StatementInput in = input("2024-01-01", "2024-05-31");
            in.lines = {line("2024-01-20", 10), line("2024-01-05", 20), line("2024-03-25", 40), line("2024-03-26", 1)};
            in.payments = {pay("CW009", "2024-01-02", 3), pay("CW004", "2024-01-28", 4), pay("CW008", "2024-02-20", 5),
                           pay("CW001", "2024-02-10", 6), pay("CW007", "2024-03-01", 7), pay("CW006", "2024-05-31", 8),
                           pay("CW005", "2024-04-02", 9)};
            QTest::newRow("months, moved and later payments") << in
                << QStringList{"上期余额(欠款)||0|0|0|-|", "2024-01-02|合作公司付款|-|3|-|-|", "2024-01-05|鲜花|20|-|-|-|",
                               "2024-01-20|鲜花|10|-|-|-|", "2024-01-28|合作公司付款|-|4|-|-|", "小计||30|7|-|-|",
                               "2024-03-01|合作公司付款|-|7|-|-|", "2024-03-25|鲜花|40|-|-|-|", "2024-03-26|鲜花|1|-|-|-|",
                               "小计||41|7|-|-|", "2024-02-10|合作公司付款.|-|6|-|-|" + kNote,
                               "2024-02-20|合作公司付款.|-|5|-|-|" + kNote, "2024-04-02|合作公司付款|-|9|-|-|",
                               "2024-05-31|合作公司付款|-|8|-|-|", "总计||71|42|29|-|"}
                << "sqje 0 sqye - bqxsje 71 bqfkje 42 bqjyje 29 ye -";
        }
        {
            // 0.1 + 0.2 - 0.3 in doubles is 5.55e-17: a debt of nothing.
            StatementInput in = input("2024-01-01", "2024-01-31", 0.1, 0);
            // The expected opening row shows 0.1 owed, and the closing balance shows 0, not a tiny
            // positive debt.
            in.lines = {line("2024-01-03", 0.2)};
            in.payments = {pay("CW001", "2024-01-04", 0.3)};
            QTest::newRow("settles to zero") << in
                << QStringList{"上期余额(欠款)||0.1|0|0.1|-|", "2024-01-03|鲜花|0.2|-|-|-|", "2024-01-04|合作公司付款|-|0.3|-|-|",
                               "小计||0.2|0.3|-|-|", "总计||0.2|0.3|0|-|"}
                << "sqje 0.1 sqye - bqxsje 0.2 bqfkje 0.3 bqjyje 0 ye -";
        }
        {
            // The rows show 10, 12.35 (12.345 is stored just above the half)
            // and 0.38 (an exact half goes to the even neighbour); the "小计"
            // and the "总计" add the rows as shown, 22.73, where the raw
            // amounts give 22.72.
            StatementInput in = input("2024-01-01", "2024-01-31");
            in.lines = {line("2024-01-03", 30)};
            in.payments = {pay("CW001", "2024-01-04", 10), pay("CW002", "2024-01-05", 12.345),
                           pay("CW003", "2024-01-06", 0.375)};
            QTest::newRow("subtotal adds the payments as shown") << in
                << QStringList{"上期余额(欠款)||0|0|0|-|", "2024-01-03|鲜花|30|-|-|-|", "2024-01-04|合作公司付款|-|10|-|-|",
                               "2024-01-05|合作公司付款|-|12.35|-|-|", "2024-01-06|合作公司付款|-|0.38|-|-|",
                               "小计||30|22.73|-|-|", "总计||30|22.73|7.27|-|"}
                << "sqje 0 sqye - bqxsje 30 bqfkje 22.73 bqjyje 7.27 ye -";
        }
        {
            // A time of day on a month's last day or the period's end keeps the
            // row in its month; the "小计" follows it.
            StatementInput in = input("2024-01-01", "2024-02-29");
            // The payment at 2024-03-01 00:00 lies after the period's end and is left out. That is
            // why the total paid is 5, not 104.
            in.lines = {line("2024-01-31 18:30", 5), line("2024-02-29 18:30", 7)};
            in.payments = {pay("CW001", "2024-01-31 20:00", 2), pay("CW002", "2024-02-29 18:30", 3),
                           pay("CW003", "2024-03-01 00:00", 99)};
            QTest::newRow("a time of day on the last day") << in
                << QStringList{"上期余额(欠款)||0|0|0|-|", "2024-01-31 18:30:00|鲜花|5|-|-|-|",
                               "2024-01-31 20:00:00|合作公司付款|-|2|-|-|", "小计||5|2|-|-|",
                               "2024-02-29 18:30:00|鲜花|7|-|-|-|", "2024-02-29 18:30:00|合作公司付款|-|3|-|-|",
                               "小计||7|3|-|-|", "总计||12|5|7|-|"}
                << "sqje 0 sqye - bqxsje 12 bqfkje 5 bqjyje 7 ye -";
        }
        {
            // More than ten years back: the lines are older than today - 3650,
            // yet the opening row stays first.
            StatementInput in = input("2010-01-01", "2010-02-28", 1, 0);
            // A period far in the past: the expected rows still begin with the opening row and end
            // with the total, with each month's lines and payments between them.
            in.lines = {line("2010-01-10", 10), line("2010-02-10", 20)};
            in.payments = {pay("CW001", "2010-01-20", 4), pay("CW002", "2010-02-27", 6)};
            QTest::newRow("a period more than ten years back") << in
                << QStringList{"上期余额(欠款)||1|0|1|-|", "2010-01-10|鲜花|10|-|-|-|", "2010-01-20|合作公司付款|-|4|-|-|",
                               "小计||10|4|-|-|", "2010-02-10|鲜花|20|-|-|-|", "2010-02-27|合作公司付款|-|6|-|-|",
                               "小计||20|6|-|-|", "总计||30|10|21|-|"}
                << "sqje 1 sqye - bqxsje 30 bqfkje 10 bqjyje 21 ye -";
        }
        {
            // Beyond today + 3640: moved and later payments and the total still
            // come after every dated row.
            StatementInput in = input("2036-01-01", "2036-04-30");
            // A period far in the future: the moved February payment and the April later payment
            // still sit after the March subtotal, and the total comes last.
            in.lines = {line("2036-01-10", 10), line("2036-03-10", 20)};
            in.payments = {pay("CW001", "2036-02-10", 1), pay("CW002", "2036-04-29", 2)};
            QTest::newRow("a period beyond the sort offsets") << in
                << QStringList{"上期余额(欠款)||0|0|0|-|", "2036-01-10|鲜花|10|-|-|-|", "小计||10|0|-|-|",
                               "2036-03-10|鲜花|20|-|-|-|", "小计||20|0|-|-|", "2036-02-10|合作公司付款.|-|1|-|-|" + kNote,
                               "2036-04-29|合作公司付款|-|2|-|-|", "总计||30|3|27|-|"}
                << "sqje 0 sqye - bqxsje 30 bqfkje 3 bqjyje 27 ye -";
        }
        {
            // The batch takes the payment's remark for the last month and the
            // later payments, and parts credits from debts in its summary.
            StatementInput in = input("2024-01-01", "2024-03-31", 10, 50);
            // Remarks: January's payment shows its summary ("摘要1"); the last month with lines
            // (February) and the later March payment show their remarks. Opening 10 - 50 is a
            // credit, so the batch summary has debt 0 and credit 40. The closing credit is 40 - 25
            // + 6 = 21, with a signed balance of 0.
            in.kind = StatementKind::Batch;
            in.lines = {line("2024-01-05", 20), line("2024-02-05", 5)};
            in.payments = {pay("CW001", "2024-01-06", 1, "摘要1", "备注1"), pay("CW002", "2024-02-06", 2, "摘要2", "备注2"),
                           pay("CW003", "2024-03-06", 3, "摘要3", "备注3")};
            QTest::newRow("batch remarks and credits") << in
                << QStringList{"上期余额(欠款)||10|50|0|40|", "2024-01-05|鲜花|20|-|-|-|",
                               "2024-01-06|合作公司付款|-|1|-|-|摘要1", "小计||20|1|-|-|", "2024-02-05|鲜花|5|-|-|-|",
                               "2024-02-06|合作公司付款|-|2|-|-|备注2", "小计||5|2|-|-|",
                               "2024-03-06|合作公司付款|-|3|-|-|备注3", "总计||25|6|0|21|"}
                << "sqje 0 sqye 40 bqxsje 25 bqfkje 6 bqjyje 0 ye 21";
        }
    }

    void rules()
    {
        QFETCH(StatementInput, in);
        QFETCH(QStringList, rows);
        QFETCH(QString, summary);
        const Statement s = buildStatement(in);
        // Compares in window order, which the helper shown() rebuilds from sortDate, and checks
        // the summary through summaryText().
        QCOMPARE(shown(s), rows);
        QCOMPARE(summaryText(s.summary), summary);
        // Every row carries the company and the period.
        for (const StatementRow& r : s.rows) {
            QCOMPARE(r.partnerNo, in.number);
            QCOMPARE(r.partnerName, in.name);
            QCOMPARE(r.periodStart, in.start);
            QCOMPARE(r.periodEnd, in.end);
            // The unit column is expected to be an empty QString on every row, including the
            // undated ones.
            QCOMPARE(r.unit, QString());
        }
    }

    // The worked example as the build inserts it (the order a reopened window
    // and the print show), with the columns the table above leaves out.
    void workedExampleInInsertionOrder()
    {
        const StatementInput in = workedExample();
        const Statement s = buildStatement(in);
        QStringList inserted;
        for (const StatementRow& r : s.rows)
            inserted << r.dateText + QLatin1Char(' ') + num(r.amount.has_value() ? r.amount : r.paid);
        // Within a month the lines come first, then the payments. The moved February payment is
        // inserted while March is walked, after March's line and before March's own payment. The
        // window's order differs only through the sort keys.
        QCOMPARE(inserted, (QStringList{"上期余额(欠款) 30", "2024-01-05 100", "2024-01-20 50", "2024-01-10 80", "小计 150",
                                        "2024-03-03 200", "2024-02-15 40", "2024-03-20 100", "小计 200", "总计 350"}));

        const StatementRow& expense = s.rows[1];
        QCOMPARE(expense.date, at("2024-01-05"));
        QCOMPARE(expense.orderNo, in.lines[0].orderNo);
        QCOMPARE(expense.item, QStringLiteral("鲜花"));
        // The spec column repeats the item text of the expense line.
        QCOMPARE(expense.spec, QStringLiteral("鲜花"));
        QCOMPARE(num(expense.quantity), QStringLiteral("1"));
        QCOMPARE(num(expense.price), QStringLiteral("100"));
        // The opening row has no date, quantity or price. Only its amounts and sort key place it.
        QVERIFY(!s.rows[0].date.isValid());
        QVERIFY(!s.rows[0].quantity && !s.rows[0].price);
        // A payment row keeps the payment's own date; here rows[3] is the January payment of 80.
        QCOMPARE(s.rows[3].date, at("2024-01-10"));

        // The usual sort keys when the period lies within ten years of today.
        const auto key = [&](int i) { return s.rows[size_t(i)].sortDate; };
        // Row 0 is the opening row. Row 6 is the moved February payment, keyed 3000 days after
        // today. Row 9 is the total, keyed 3640 days after today. Rows 4 and 8, the subtotals,
        // take the last day of their month.
        QCOMPARE(key(0), QDateTime(kToday.addDays(-3650), QTime(0, 0)));
        QCOMPARE(key(6), QDateTime(kToday.addDays(3000), QTime(0, 0)));
        QCOMPARE(key(9), QDateTime(kToday.addDays(3640), QTime(0, 0)));
        QCOMPARE(key(4).date(), QDate(2024, 1, 31));
        QCOMPARE(key(8).date(), QDate(2024, 3, 31));

        // Every summary field below comes from the input. The contact is an empty QString.
        const StatementSummary& sum = s.summary;
        QCOMPARE(sum.partnerNo, in.number);
        QCOMPARE(sum.partnerName, in.name);
        QCOMPARE(sum.phone, in.phone);
        QCOMPARE(sum.contact, QString());
        QCOMPARE(sum.statementDate, kToday);
        QCOMPARE(sum.preparedBy, in.operatorName);
        QCOMPARE(sum.periodStart, in.start);
        QCOMPARE(sum.periodEnd, in.end);
    }

    // With its only line in January, a March payment counts as a later payment. It is inserted
    // before the subtotal, yet its key of today + 3635 days sorts it after that subtotal. The last
    // subtotal is keyed to the period's end (March 31), not to January's end.
    void laterPaymentsSortAfterTheLastSubtotal()
    {
        StatementInput in = input("2024-01-01", "2024-03-31");
        in.lines = {line("2024-01-05", 10)};
        in.payments = {pay("CW001", "2024-03-20", 5)};
        const Statement s = buildStatement(in);
        QCOMPARE(s.rows.size(), size_t(5));
        QCOMPARE(s.rows[2].dateText, QStringLiteral("2024-03-20"));
        QCOMPARE(s.rows[2].sortDate, QDateTime(kToday.addDays(3635), QTime(0, 0)));
        QCOMPARE(s.rows[3].dateText, QStringLiteral("小计"));
        QCOMPARE(s.rows[3].sortDate.date(), in.end);
        QVERIFY(s.rows[3].sortDate < s.rows[2].sortDate);
    }

    // What a build checks before anything is touched, in order.
    void inputsCheckedFirst()
    {
        // Fields are checked in the order number, start, end. The number is checked only when the
        // last argument is true. A start of " " counts as given, so the third call reports the
        // missing end. When everything needed is present, the result is an empty string.
        QCOMPARE(statementMissingField({}, {}, {}, true), QStringLiteral("合作公司编号不能为空！"));
        QCOMPARE(statementMissingField(QStringLiteral("G1"), {}, {}, true), QStringLiteral("账期开始日期不能为空！"));
        QCOMPARE(statementMissingField({}, QStringLiteral(" "), {}, false), QStringLiteral("账期截止日期不能为空！"));
        QCOMPARE(statementMissingField({}, QStringLiteral("a"), QStringLiteral("b"), false), QString());

        // A time on the end text is dropped and only its date kept. Today passes through
        // unchanged.
        const StatementPeriod p = statementPeriodFromTexts(QStringLiteral("2024-01-01"),
                                                           QStringLiteral("2024-03-31 18:30:00"), kToday);
        QCOMPARE(p.start, QDate(2024, 1, 1));
        QCOMPARE(p.end, QDate(2024, 3, 31));
        QCOMPARE(p.today, kToday);
        // Without leading zeros, or with a time but no seconds.
        const StatementPeriod typed = statementPeriodFromTexts(QStringLiteral("2024-1-1"),
                                                               QStringLiteral("2024-01-01 10:00"), kToday);
        QCOMPARE(typed.start, QDate(2024, 1, 1));
        QCOMPARE(typed.end, QDate(2024, 1, 1));
        // A day that does not exist (February 30) and a slash-separated date both throw
        // ConversionError rather than giving an invalid date.
        QVERIFY_THROWS_EXCEPTION(ConversionError, statementPeriodFromTexts(QStringLiteral("2024-01-01"),
                                                                           QStringLiteral("2024-02-30"), kToday));
        QVERIFY_THROWS_EXCEPTION(ConversionError, statementPeriodFromTexts(QStringLiteral("1/1/2024"),
                                                                           QStringLiteral("2024-02-01"), kToday));
    }

    void moneySumIsExactForStoredAmounts()
    {
        // Amounts with at most four decimals add exactly, so 0.1 + 0.2 - 0.3 and a large pair that
        // cancels leave exactly 0.0.
        MoneySum s;
        for (double v : {0.1, 0.2, -0.3, 1234567.8912, -1234567.8912})
            s.add(v);
        QCOMPARE(s.value(), 0.0);
        MoneySum t;
        t.add(0.1);
        t.add(0.025);
        QCOMPARE(t.value(), 0.125); // a double sum gives 0.12500000000000001, rounding up
        MoneySum odd;
        odd.add(1.0 / 3);
        odd.add(1);
        // 1/3 has no exact ten-thousandths form. The expected value is the plain double sum, not
        // 0.3333 + 1.
        QCOMPARE(odd.value(), 1.0 / 3 + 1);
        // The largest amounts the books take still sum in ten-thousandths.
        MoneySum edge;
        edge.add(99999999999.9999);
        edge.add(-99999999999.9998);
        QCOMPARE(edge.value(), 0.0001);
        // Past the 64-bit range of ten-thousandths: no wrap to the other sign.
        MoneySum huge;
        // 9300 times 99999999999.9999 is about 9.3e18 ten-thousandths, beyond the signed 64-bit
        // maximum of about 9.22e18. The test expects about 9.3e14 with the right sign, within 0.2.
        for (int i = 0; i < 9300; ++i)
            huge.add(99999999999.9999);
        QVERIFY(std::fabs(huge.value() - 929999999999999.07) < 0.2);
        // 9300 times -999999999999999 ten-thousandths is 9300 × -99999999999.9999, which exactly
        // cancels the adds above.
        huge.addUnits(-999999999999999, 9300);
        QCOMPARE(huge.value(), 0.0);
    }

    // 9,300 lines at the largest amount in one month: a positive "小计".
    void hugeMonthSums()
    {
        // The same overflow range reached through a whole month of lines. There is no opening or
        // payment, so the total's owed column must equal the subtotal.
        StatementInput in = input("2024-01-01", "2024-01-31");
        for (int i = 0; i < 9300; ++i)
            in.lines.push_back(line("2024-01-05", 99999999999.9999));
        const Statement s = buildStatement(in);
        // The rows end with the month's subtotal and then the total, so the subtotal is second
        // from last.
        const StatementRow& subtotal = s.rows.at(s.rows.size() - 2);
        QCOMPARE(subtotal.dateText, QStringLiteral("小计"));
        QVERIFY(*subtotal.amount > 9.29e14);
        QCOMPARE(*s.rows.back().owed, *subtotal.amount);
    }
};

// No QApplication is needed; the tests run the builder and the sums only.
QTEST_APPLESS_MAIN(TestStatement)
#include "tst_statement.moc"
