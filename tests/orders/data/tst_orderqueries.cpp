/*
 * Checks the order list and due-order queries against real databases, and each data-driven test
 * runs once per backend row from addBackendRows. Rows go straight into h_ddhzb through insert,
 * where a null name pointer or an invalid date becomes SQL null. They are read back as the djh
 * column of a bound statement, so each comparison checks both which rows come back and their
 * order. The filter test covers name, date and state conditions and date texts that fail to
 * convert; the paged test compares a list read in pages with the whole list; the last two check
 * how the reminder's lead-days setting is read and applied.
 */
#include "data/amount.h"
#include "data/datamodule.h"
#include "data/db.h"
#include "orderfixture.h"
#include "data/rowsource.h"
#include "orders/data/orderqueries.h"
#include "data/schema.h"
#include "data/settings.h"
#include "testdb.h"
#include <QTest>

namespace {

// The fixed day the paged orders are registered on and the due orders are dated from; in
// duePredicate a lead of 3 puts the limit at 2024-05-10 00:00, as D01 (due) and D02 (a minute
// later, not due) show.
const QDate kToday(2024, 5, 7);

// One h_ddhzb row as the tests need it; insert turns a null name pointer and an invalid date into
// SQL nulls, so rows without a name or a date can be made.
struct Order {
    // Written to both djh and sgdh.
    const char* documentNo;
    QDateTime drq;
    const char* khmc1;
    const char* khmc2;
    // Read without a null check, so every row must give one.
    const char* ddzt;
    QDateTime fwdrq;
};

void insert(const QSqlDatabase& db, const Order& o)
{
    // The :djh placeholder appears twice and is bound once, so both columns get the same text.
    execSql(db,
            QStringLiteral("insert into h_ddhzb(djh, sgdh, drq, khmc1, khmc2, ddzt, fwdrq) "
                           "values(:djh, :djh, :drq, :k1, :k2, :ddzt, :fwdrq)"),
            {{":djh", QString::fromLatin1(o.documentNo)},
             {":drq", o.drq.isValid() ? QVariant(o.drq) : QVariant()},
             {":k1", o.khmc1 ? QVariant(QString::fromUtf8(o.khmc1)) : QVariant()},
             {":k2", o.khmc2 ? QVariant(QString::fromUtf8(o.khmc2)) : QVariant()},
             {":ddzt", QString::fromUtf8(o.ddzt)},
             {":fwdrq", o.fwdrq.isValid() ? QVariant(o.fwdrq) : QVariant()}});
}

// The statement's rows keep their order, so comparing with an expected list also checks the
// sorting.
QStringList orderNumbers(const QSqlDatabase& db, const BoundSql& b)
{
    return columnOf(db, b, QStringLiteral("djh"));
}

// A filter as typed in the list: customer text, start and end date texts, state text; an empty
// text adds no condition, as the no condition case shows.
OrderListFilter typed(const char* customer, const char* from = "", const char* to = "", const QString& state = {})
{
    return {QString::fromUtf8(customer), QString::fromLatin1(from), QString::fromLatin1(to), state};
}

// Defaults to midnight, the start of the given day.
QDateTime at(const QDate& d, int h = 0, int m = 0) { return QDateTime(d, QTime(h, m)); }

} // namespace

// The whole list of a filter: one page larger than any test's list.
BoundSql wholeList(const OrderListFilter& f)
{
    // An invalid after value starts from the first row.
    return orderListPage(f, QVariant(), 1000000);
}

class TestOrderQueries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filter_data() { addBackendRows(); }
    void filter()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        // Creates the business tables before any row is inserted.
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        const QString open = orderOpenState(), done = orderDoneState();
        // H01 at 23:59 tests the end-only case on 2024-04-30; H04 at midnight of 2024-05-08 falls
        // just past a range ending 2024-05-07; H05 has no registration date, so it shows only in
        // lists without a date condition.
        insert(db, {"H01", at(QDate(2024, 4, 30), 23, 59), "张三", "", "未完结", {}});
        insert(db, {"H02", at(QDate(2024, 5, 1)), "王五", "张小三", "完结", {}});
        insert(db, {"H03", at(QDate(2024, 5, 7), 15, 30), "Smith", "", "未完结", {}}); // a time of day on the end day
        insert(db, {"H04", at(QDate(2024, 5, 8)), "赵六", "李四", "完结", {}});
        insert(db, {"H05", {}, "钱七", "", "未完结", {}}); // no registration date
        insert(db, {"H06", at(QDate(2024, 5, 2)), nullptr, nullptr, "完结", {}}); // no name: in no list

        // Worked cases: 三 matches 张三 in khmc1 of H01 and 张小三 in khmc2 of H02; 张_三 needs one
        // character between, so only H02; a range 2024-05-01 to 2024-05-08 with the open state
        // leaves H03, since H02 and H04 are done and H05 has no date.
        const struct {
            const char* name;
            OrderListFilter filter;
            QStringList expected;
        } cases[] = {
            {"no condition", typed(""), {"H01", "H02", "H03", "H04", "H05"}},
            {"wildcard alone", typed("%"), {"H01", "H02", "H03", "H04", "H05"}},
            {"any one character", typed("_"), {"H01", "H02", "H03", "H04", "H05"}},
            {"either name", typed("三"), {"H01", "H02"}},
            {"second name only", typed("李"), {"H04"}},
            {"case ignored", typed("sMI"), {"H03"}},
            {"typed wildcard", typed("张_三"), {"H02"}},
            {"range, end day whole", typed("", "2024-05-01", "2024-05-07"), {"H02", "H03"}},
            {"start only", typed("", "2024-05-07"), {"H03", "H04"}},
            {"end only", typed("", "", "2024-04-30"), {"H01"}},
            {"all states", typed("", "", "", allStatesText()), {"H01", "H02", "H03", "H04", "H05"}},
            {"done", typed("", "", "", done), {"H02", "H04"}},
            {"open in range", typed("", "2024-05-01", "2024-05-08", open), {"H03"}},
        };
        // The case name is the failure message.
        for (const auto& c : cases)
            QVERIFY2(orderNumbers(db, wholeList(c.filter)) == c.expected, c.name);

        // A date that does not convert stops before anything runs.
        for (const auto& [from, to] : {std::pair{QStringLiteral("2024-13-01"), QString()},
                                       std::pair{QString(), QStringLiteral("2024-05-07x")}}) {
            try {
                wholeList(OrderListFilter{QString(), from, to, QString()});
                // Reached only if wholeList returns instead of throwing ConversionError.
                QFAIL("no conversion error");
            } catch (const ConversionError& e) {
                // The error carries the text that failed: month 13 in the start date, a trailing
                // character in the end date.
                QCOMPARE(e.text(), from.isEmpty() ? to : from);
            }
        }
    }

    // The list read in pages gives every order of the statement once, in
    // its order, whatever the page sizes; a last page that is exactly full
    // ends the list too.
    void pagedList_data() { addBackendRows(); }
    void pagedList()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        // Eleven orders P01 to P11, zero padded so text order matches number order; every third
        // one (P03, P06, P09) is named other, so wanted lists eight, the empty filter eleven and
        // nobody none.
        for (int i = 1; i <= 11; ++i)
            insert(db, {qPrintable(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'))), at(kToday),
                        i % 3 == 0 ? "other" : "wanted", "", "未完结", {}});
        for (const OrderListFilter& f : {typed("wanted"), typed(""), typed("nobody")}) {
            const QStringList all = orderNumbers(db, wholeList(f));
            // Page sizes in pairs; with 2 then 3, the eight wanted rows end on a full page (2+3+3)
            // and the eleven rows do too (2+3+3+3).
            for (const auto& [first, next] : {std::pair{2, 3}, std::pair{1, 1}, std::pair{5, 10}, std::pair{100, 100}}) {
                // The lambda keeps its own copy of the filter and builds each page after the given
                // key with the given limit; djh names the key column.
                auto rows = pagedRowSource(
                    db, [f](const QVariant& after, int limit) { return orderListPage(f, after, limit); },
                    QStringLiteral("djh"), first, next);
                // Looked up once, as the index is the same for every row.
                const int documentNoField = rows->fields().fieldIndex(QStringLiteral("djh"));
                QStringList read;
                while (rows->next())
                    read << rows->value(documentNoField).toString();
                QCOMPARE(read, all);
            }
        }
    }

    // Accepted texts are whole numbers from -36500 to 36500, with an optional sign and surrounding
    // spaces; a value past that range or beyond an int, an empty text, a fraction, a double sign
    // or an exponent gives no value.
    void leadDaysText()
    {
        const struct {
            const char* text;
            std::optional<int> days;
        } cases[] = {
            {"3", 3}, {"0", 0}, {"-2", -2}, {"+4", 4}, {" 5 ", 5}, {"36500", 36500}, {"-36500", -36500},
            {"36501", std::nullopt}, {"99999999", std::nullopt}, {"99999999999", std::nullopt},
            {"abc", std::nullopt}, {"", std::nullopt}, {"1.5", std::nullopt}, {"--1", std::nullopt}, {"1e3", std::nullopt},
        };
        for (const auto& c : cases)
            QVERIFY2(leadDaysFromText(QString::fromLatin1(c.text)) == c.days, c.text);
    }

    // The due list and the reminder's count over the same orders, for each
    // lead-days setting; invalid settings become "3".
    void duePredicate_data() { addBackendRows(); }
    // The limit is kToday plus the lead days at midnight, inclusive: D01 at that instant is due,
    // D02 a minute later is not; completed D05 and dateless D07 are never due, and overdue D04 is
    // due even with a lead of -1.
    void duePredicate()
    {
        OPEN_TEST_APP(app);
        app.connect();
        const QSqlDatabase db = app.data().business();
        insert(db, {"D01", {}, "a", "", "未完结", at(kToday.addDays(3))});         // on the limit of 3 days
        insert(db, {"D02", {}, "b", "", "未完结", at(kToday.addDays(3), 0, 1)});   // a minute later: not yet
        insert(db, {"D03", {}, "c", "", "未完结", at(kToday.addDays(4))});         // a day later
        insert(db, {"D04", {}, "d", "", "未完结", at(kToday.addDays(-10), 18)});   // overdue
        insert(db, {"D05", {}, "e", "", "完结", at(kToday)});                      // completed
        insert(db, {"D06", {}, "f", "", "未完结", at(kToday)});                    // today
        insert(db, {"D07", {}, "g", "", "未完结", {}});                            // no service date

        const struct {
            const char* setting;
            const char* after;  // the setting once read
            QStringList due;
        } cases[] = {
            {"3", "3", {"D01", "D04", "D06"}},
            {"4", "4", {"D01", "D02", "D03", "D04", "D06"}},
            {"0", "0", {"D04", "D06"}},
            {"-1", "-1", {"D04"}},
            {"abc", "3", {"D01", "D04", "D06"}},
            {"99999999", "3", {"D01", "D04", "D06"}},
        };
        for (const auto& c : cases) {
            // Each case overwrites the ss_tqts setting before it is read.
            app.settings().setValue(QStringLiteral("ss_tqts"), QString::fromLatin1(c.setting));
            const QDateTime limit = dueLimit(kToday, leadDaysSetting(app.settings()));
            // Reading an invalid setting writes 3 back, so the stored text after the read is
            // checked.
            QCOMPARE(app.settings().value(QStringLiteral("ss_tqts")), QString::fromLatin1(c.after));
            const QStringList rows = orderNumbers(db, dueOrdersQuery(limit));
            QVERIFY2(rows == c.due, c.setting);
            // The reminder's count must agree with the list it would open.
            QCOMPARE(dueOrderCount(db, limit), int(rows.size()));
        }
    }
};

QTEST_MAIN(TestOrderQueries)
#include "tst_orderqueries.moc"
