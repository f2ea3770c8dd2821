/*
 * Tests the daily-expense data functions on each backend row of the data functions: adding,
 * changing and deleting rows of h_rczcb, drawing document numbers from several connections at
 * once, filtering the list by date range and name, keeping a locally skipped time, and ordering
 * the choice lists. Each database test opens a fresh test database with OPEN_TEST_DB and builds
 * the business schema before anything else. Rows are read back through dailyExpenseFromRow, the
 * mapping the list uses, so a stored expense compares equal to the one handed in. Every document
 * number expected here comes from the fixed day kToday and operator kOperator.
 */
#include "catalogues/data/cataloguedb.h"
#include "data/typedvalue.h"
#include "finance/data/dailyexpenses.h"
#include "data/db.h"
#include "data/docnumbers.h"
#include "data/schema.h"
#include "testdb.h"
#include <QTest>
#include <thread>

namespace {

// The issue day passed to every save. With kOperator it forms the number's prefix: 2024-05-07
// gives 240507 and operator 01, so the first number is ZC240507010001 and the next ZC240507010002.
const QDate kToday(2024, 5, 7);
const QString kOperator = QStringLiteral("01");

// Builds an expense of whole units, at midnight of kToday unless a time is given. Settlement
// method and remark are non-empty so that a change to another or an empty value is visible after
// an update.
DailyExpense expense(const QString& name, qint64 amount, const QDateTime& when = QDateTime(kToday, QTime(0, 0)))
{
    DailyExpense e;
    e.date = when;
    e.expenseName = name;
    // fromUnits counts in steps of 1/kScale, so whole units are scaled first; addModifyDelete
    // passes 12345600 units for 1234.56.
    e.amount = Money::fromUnits(amount * Money::kScale);
    e.settlementMethod = QStringLiteral("现金");
    e.remark = QStringLiteral("备注");
    return e;
}

// The stored row of an iid, read back as the list reads it.
DailyExpense stored(const QSqlDatabase& db, qint64 iid)
{
    // Selects every column so any field dailyExpenseFromRow asks for is present.
    SqlQuery q(db, QStringLiteral("select * from h_rczcb where iid= :iid"));
    q.bind(QStringLiteral("iid"), iid).exec();
    // A missing row yields a default DailyExpense, which makes the comparison with an expected
    // expense fail instead of reading past the result.
    if (!q.next())
        return {};
    // The lambda reads each field by name from the current row.
    return dailyExpenseFromRow([&](const QString& field) { return q.value(field); });
}

// Returns one column of the rows a bound list query yields, in its order; fymc, the expense name,
// by default.
QStringList listed(const QSqlDatabase& db, const BoundSql& query, const QString& column = QStringLiteral("fymc"))
{
    return columnOf(db, query, column);
}

} // namespace

class TestDailyExpenses : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An expense is stored under a number drawn for it, changed in its own
    // row (same iid, same number) and deleted by iid.
    void addModifyDelete_data() { addBackendRows(); }
    // Exercises the three writes in order, checking each one's row and the row count after it.
    void addModifyDelete()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        DailyExpense rent = expense(QStringLiteral("房租"), 0);
        // Set in units directly so a fraction is stored and compared exactly.
        rent.amount = Money::fromUnits(12345600); // 1234.56
        const DailyExpense first = addDailyExpense(db, rent, kToday, kOperator);
        QCOMPARE(first.documentNo, QStringLiteral("ZC240507010001"));
        QVERIFY(first.iid > 0);
        QCOMPARE(stored(db, first.iid), first);
        // The columns the dialog does not show are stored empty, not NULL.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_rczcb where zy='' and jbr='' and czy='' and lx='' "
                                           "and cphm='' and sjxm=''")).toInt(), 1);
        // The second save on the same day and operator takes the next serial, since the first took
        // 0001.
        const DailyExpense second = addDailyExpense(db, expense(QStringLiteral("水电"), 0), kToday, kOperator);
        QCOMPARE(second.documentNo, QStringLiteral("ZC240507010002"));

        // A copy of first keeps its iid and document number, so the update targets that row.
        DailyExpense changed = first;
        changed.date = QDateTime(QDate(2024, 5, 1), QTime(9, 15));
        changed.expenseName = QStringLiteral("随手写的费用"); // not an expense item: stored as typed
        changed.amount = Money::fromUnits(999900); // 99.99
        changed.settlementMethod = QStringLiteral("微信");
        // An emptied remark must read back equal, showing an update can clear a field.
        changed.remark = QString();
        updateDailyExpense(db, changed);
        QCOMPARE(stored(db, first.iid), changed);
        // Still two rows: the update changed the row in place instead of inserting one.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_rczcb")).toInt(), 2);

        deleteDailyExpense(db, first.iid);
        // An empty filter lists every remaining row, so only the second expense is left.
        QCOMPARE(listed(db, dailyExpenseList({})), QStringList{QStringLiteral("水电")});
        // A row deleted meanwhile is not changed silently.
        QVERIFY_THROWS_EXCEPTION(DbError, updateDailyExpense(db, changed));
        // The refused update did not insert the row again.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_rczcb")).toInt(), 1);
    }

    // Two workstations draw numbers at once: both dialogs show the same
    // number, and each save stores its own expense under its own number;
    // neither replaces the other's.
    void numbersDrawnAtOnceAreDistinct_data() { addBackendRows(); }
    // First two named connections, then two threads, each saving under the same day and operator.
    void numbersDrawnAtOnceAreDistinct()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        {
            const QSqlDatabase a = t.db();
            const QSqlDatabase b = t.openAnother(QStringLiteral("workstation_b"));
            // Showing the next number reserves nothing, so both connections are shown the same
            // one.
            QCOMPARE(newExpenseNo(a, kToday, kOperator), newExpenseNo(b, kToday, kOperator));
            // The number is drawn when the save stores, so B gets the serial after A's.
            const DailyExpense fromA = addDailyExpense(a, expense(QStringLiteral("房租"), 100), kToday, kOperator);
            const DailyExpense fromB = addDailyExpense(b, expense(QStringLiteral("水电"), 200), kToday, kOperator);
            QCOMPARE(fromA.documentNo, QStringLiteral("ZC240507010001"));
            QCOMPARE(fromB.documentNo, QStringLiteral("ZC240507010002"));
            QCOMPARE(stored(a, fromA.iid), fromA);
            // A reads B's row, so each save is committed when addDailyExpense returns.
            QCOMPARE(stored(a, fromB.iid), fromB);
        }
        // The block has ended, so a and b no longer hold the workstation_b connection when it is
        // closed.
        Db::close(QStringLiteral("workstation_b"));

        // Two connections storing as fast as they can.
        constexpr int perWorkstation = 25;
        // One slot per worker index for the text of a DbError; any text makes the check after the
        // joins fail with that text shown.
        QString problems[2];
        // Each thread opens and closes its own connection, named ws0 or ws1, and names its
        // expenses the same way.
        auto work = [&](int ws) {
            const QString name = QStringLiteral("ws%1").arg(ws);
            try {
                const QSqlDatabase db = t.openAnother(name);
                for (int i = 0; i < perWorkstation; ++i)
                    addDailyExpense(db, expense(name, i), kToday, kOperator);
            } catch (const DbError& e) {
                problems[ws] = e.text();
            }
            // Outside the try, so the connection is closed after an error too.
            Db::close(name);
        };
        std::thread one(work, 0), two(work, 1);
        one.join();
        two.join();
        QCOMPARE(problems[0] + problems[1], QString());
        // The two saves of the first part plus 25 per thread: 2 + 2 × 25 = 52.
        const int rows = 2 + 2 * perWorkstation;
        // 52 distinct numbers for 52 saves means no two saves shared a number.
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(distinct djh) from h_rczcb")).toInt(), rows);
        // With 52 distinct numbers, a largest serial of 0052 means the serials run 0001 to 0052
        // without a gap.
        QCOMPARE(scalar(t.db(), QStringLiteral("select max(djh) from h_rczcb")).toString(),
                 QStringLiteral("ZC24050701%1").arg(rows, 4, 10, QLatin1Char('0')));
    }

    // The list: from the start of the first day to the end of the last, an
    // expense with a time of day on the last day included; an empty date
    // leaves that end open; a name narrows to that name.
    void listRange_data() { addBackendRows(); }
    void listRange()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        // One row a second before the range, one at each boundary midnight, one late on the last
        // day and one on the day after.
        const struct {
            const char* name;
            QDateTime when;
        } rows[] = {
            {"before", QDateTime(QDate(2024, 5, 5), QTime(23, 59, 59))},
            {"first day", QDateTime(QDate(2024, 5, 6), QTime(0, 0))},
            {"last day", QDateTime(QDate(2024, 5, 7), QTime(0, 0))},
            {"last day evening", QDateTime(QDate(2024, 5, 7), QTime(23, 59, 59))},
            {"after", QDateTime(QDate(2024, 5, 8), QTime(0, 0))},
        };
        for (const auto& r : rows)
            addDailyExpense(db, expense(QString::fromLatin1(r.name), 1, r.when), kToday, kOperator);

        const QStringList all{"before", "first day", "last day", "last day evening", "after"};
        // The filter holds the first day, the last day and a name, in that order.
        QCOMPARE(listed(db, dailyExpenseList({QStringLiteral("2024-05-06"), QStringLiteral("2024-05-07"), {}})),
                 (QStringList{"first day", "last day", "last day evening"}));
        // allExpenseNames() as the name leaves the list unnarrowed.
        QCOMPARE(listed(db, dailyExpenseList({QStringLiteral("2024-05-07"), QStringLiteral("2024-05-07"),
                                              allExpenseNames()})),
                 (QStringList{"last day", "last day evening"}));
        // No first day: everything up to the end of 2024-05-06.
        QCOMPARE(listed(db, dailyExpenseList({{}, QStringLiteral("2024-05-06"), {}})), (QStringList{"before", "first day"}));
        // No last day: everything from the start of 2024-05-07.
        QCOMPARE(listed(db, dailyExpenseList({QStringLiteral("2024-05-07"), {}, {}})),
                 (QStringList{"last day", "last day evening", "after"}));
        QCOMPARE(listed(db, dailyExpenseList({})), all);
        QCOMPARE(listed(db, dailyExpenseList({{}, {}, QStringLiteral("after")})), QStringList{"after"});
        // In number order, the number in the first column.
        QCOMPARE(listed(db, dailyExpenseList({}), QStringLiteral("djh")).first(), QStringLiteral("ZC240507010001"));
    }

    // A time the local clock skipped is stored as typed and found by the
    // list's range over its day.
    void skippedLocalTimeKept_data() { addSkippedTimeRows(); }
    // ZoneForTest switches the local zone for this scope; typed is a time that zone skips.
    void skippedLocalTimeKept()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, typed);
        ZoneForTest inZone(zone);
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        // The typed text goes through TypedValue::dateTime as the dialog's field would, with its
        // field label.
        const DailyExpense added =
            addDailyExpense(db, expense(QStringLiteral("餐费"), 88, TypedValue::dateTime(typed, QStringLiteral("日期"))), kToday,
                            kOperator);
        // The skipped time is not stored as NULL.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_rczcb where drq is null")).toInt(), 0);
        // Formatting the read-back value as a parameter gives back the text as typed.
        QCOMPARE(Db::dateParam(stored(db, added.iid).date).toString(), typed);
        // The first ten characters are the yyyy-MM-dd day, used as both ends of the range.
        const QString day = typed.left(10);
        QCOMPARE(listed(db, dailyExpenseList({day, day, {}})), QStringList{QStringLiteral("餐费")});
    }

    // No database is opened: each bad bound throws while the list query is built. A month of 13, a
    // day-first order and plain text are refused for either end.
    void listDateNotADate()
    {
        for (const QString& typed : {QStringLiteral("2024-13-01"), QStringLiteral("5/7/2024"), QStringLiteral("x")}) {
            QVERIFY_THROWS_EXCEPTION(ConversionError, dailyExpenseList({typed, {}, {}}));
            QVERIFY_THROWS_EXCEPTION(ConversionError, dailyExpenseList({{}, typed, {}}));
        }
    }

    void choicesInPinyinOrder_data() { addBackendRows(); }
    // Inserted out of order; the expected lists follow pinyin: ban, fang, shui, and xian before
    // zhuan.
    void choicesInPinyinOrder()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        for (const char* n : {"水电", "房租", "办公用品"})
            execSql(db, QStringLiteral("insert into h_zcmcb(zcmc) values(:n)"), {{":n", QString::fromUtf8(n)}});
        for (const char* n : {"转账", "现金"})
            execSql(db, QStringLiteral("insert into h_jsfsb(jsfs) values(:n)"), {{":n", QString::fromUtf8(n)}});
        QCOMPARE(expenseNames(db), (QStringList{"办公用品", "房租", "水电"}));
        QCOMPARE(settlementMethodNames(db), (QStringList{"现金", "转账"}));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestDailyExpenses)
#include "tst_dailyexpenses.moc"
