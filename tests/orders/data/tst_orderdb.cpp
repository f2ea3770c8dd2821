/*
 * Tests the order database layer on SQLite and PostgreSQL. It covers the three line kinds and
 * their exact sums, header inserts and updates, and which header columns each line write copies.
 * It also covers order-number reservation, two connections drawing numbers at once, clearing lines
 * a killed program left, and an upgrade from schema version 2. The same executable hosts the
 * worker roles: main checks workers::role() before running the test class, so the role names
 * passed to workers::run and workers::Running lead to the worker functions at the end. Helpers
 * read rows back as column-to-text maps, with dates as ISO text and amounts as numbers, so both
 * backends compare alike.
 */
#include "storedlines.h"
#include "../../data/workerprocesses.h"
#include "data/amount.h"
#include "data/db.h"
#include "data/docnumbers.h"
#include "orders/data/orderdb.h"
#include "orderfixture.h"
#include "data/schema.h"
#include "data/workstations.h"
#include "moneyliteral.h"
#include "testdb.h"
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Registering these enums lets them serve as QTest data columns.
Q_DECLARE_METATYPE(LineKind)
Q_DECLARE_METATYPE(LineWrite)

namespace {

// A fixed clock for reservations and releases; the stamps read back must equal it, or kNow plus
// the offset given.
const QDateTime kNow(QDate(2024, 5, 7), QTime(10, 15, 30));
// The operator code becomes part of each number: with this code and kNow the prefix is H24050701,
// that is H, the date as yyMMdd, the operator, then the serial.
const QString kOperator = QStringLiteral("01");

OrderHeader headerA()
{
    // Every field filled, from the shared fixture; headerB below differs in each of them.
    return sampleOrderHeader();
}

// Every field differs from headerA's.
OrderHeader headerB()
{
    OrderHeader h;
    // The same document number as headerA, so inserting both is refused as a duplicate.
    h.documentNo = QStringLiteral("H2405070100001");
    h.orderNo = QStringLiteral("B-2");
    h.registrationDate = QDateTime(QDate(2024, 5, 8), QTime(0, 0));
    h.category = QStringLiteral("满月");
    h.customer1 = QStringLiteral("赵六");
    h.phone1 = QStringLiteral("13900000001");
    h.address1 = QStringLiteral("南街3号");
    h.customer2 = QStringLiteral("孙七");
    h.phone2 = QStringLiteral("13900000002");
    h.address2 = QStringLiteral("北街4号");
    h.serviceDate = QDateTime(QDate(2024, 11, 2), QTime(18, 30));
    h.employee = QStringLiteral("周八");
    h.venue = QStringLiteral("小礼堂");
    h.incomeTotal = "0.1"_money;
    h.songFee = "100"_money;
    h.discount = "30"_money;
    // The income total 0.1 plus the fee 100 minus the discount 30 gives 70.1.
    h.orderTotal = "70.1"_money;
    h.received = "12345678.9"_money;
    // 70.1 minus the 12345678.9 received gives -12345608.8.
    h.outstanding = "-12345608.8"_money;
    h.remark = QStringLiteral("改过");
    h.state = QStringLiteral("完结");
    h.expenseTotal = "500"_money;
    return h;
}

// A stored value as comparable text: dates as dates, amounts as numbers.
QString cell(const QVariant& v, const QString& column)
{
    // Line and header date columns are turned into ISO text, so a value from either driver
    // compares the same.
    static const QStringList dates{"drq", "dddrq", "zcdrq", "fwdrq", "skrq"};
    // A null becomes "NULL", so an uncopied column is told apart from an empty text.
    if (v.isNull())
        return QStringLiteral("NULL");
    if (dates.contains(column))
        return Db::toDateTime(v).toString(Qt::ISODate);
    static const QStringList amounts{"srzje", "dgje", "zkje", "ddzje", "yskje", "qkje", "zcje", "je", "sl", "dj"};
    // Amounts use 15 significant digits, so 1200.5 reads "1200.5" and zero reads "0", whatever
    // numeric type the backend returns.
    if (amounts.contains(column))
        return QString::number(Db::toNumber(v), 'g', 15);
    return v.toString();
}

// One row of a table as column -> text.
QMap<QString, QString> rowOf(const QSqlDatabase& db, const QString& table, const QString& where, const QVariant& key)
{
    // Table and key column are pasted into the text and only the key value is bound; callers pass
    // fixed names.
    SqlQuery q(db, QStringLiteral("select * from %1 where %2 = :k").arg(table, where));
    q.bind(QStringLiteral("k"), key).exec();
    QMap<QString, QString> out;
    // With no matching row the map is empty, and every value() on it gives an empty string.
    if (!q.next())
        return out;
    const QSqlRecord r = q.raw().record();
    for (int i = 0; i < r.count(); ++i)
        out[r.fieldName(i)] = cell(q.raw().value(i), r.fieldName(i));
    return out;
}

// The header a line column copies, as the order header stores it.
QString headerColumnOf(const QString& lineColumn)
{
    // A line's dddrq and zcdrq both copy the header's drq; every other copied column has the same
    // name in the header.
    return lineColumn == QLatin1String("dddrq") || lineColumn == QLatin1String("zcdrq") ? QStringLiteral("drq")
                                                                                      : lineColumn;
}

const QStringList& copyColumns(LineKind kind)
{
    // For each kind, every header column a line can copy; headerCopies gives the subset a given
    // write sets.
    static const QStringList income{"djh", "sgdh", "drq", "lb", "khmc1", "khdh1", "qbaddr", "fwdrq"};
    static const QStringList receipt{"djh", "sgdh", "dddrq", "khmc1", "khdh1", "lb", "qbaddr", "ywy", "fwdrq"};
    static const QStringList expense{"djh", "sgdh", "dddrq", "zcdrq", "khmc1", "khdh1"};
    return kind == LineKind::Income ? income : kind == LineKind::Receipt ? receipt : expense;
}

// Writes one line with fixed values per kind; iid is 0 for a new line and the stored iid for a
// modification.
void writeLine(const QSqlDatabase& db, LineKind kind, LineWrite write, const OrderHeader& h, qint64 iid)
{
    switch (kind) {
    // Quantity 2 at 500.25 makes the amount 1000.5, the sum copyTable expects for an income line.
    case LineKind::Income: writeIncomeLine(db, write, h, {iid, QStringLiteral("司仪"), 2_money, 500.25_money, 1000.5_money, {}}); break;
    case LineKind::Receipt:
        writeReceiptLine(db, write, h, {iid, QDateTime(QDate(2024, 5, 9), QTime(0, 0)), QStringLiteral("定金"), 300_money,
                                        QStringLiteral("现金"), {}});
        break;
    case LineKind::Expense:
        writeExpenseLine(db, write, h, {iid, QStringLiteral("G001"), QStringLiteral("花艺公司"), QStringLiteral("鲜花"),
                                        1_money, 500_money, 500_money, {}, QStringLiteral("转账")});
        break;
    }
}

qint64 lastIid(const QSqlDatabase& db, LineKind kind)
{
    // The largest iid is the line just written, because each test writes into an empty table.
    return scalar(db, QStringLiteral("select max(iid) from %1").arg(lineTable(kind))).toLongLong();
}

void openSchema(const QSqlDatabase& db)
{
    schema::ensureBusinessSchema(db, QStringLiteral("1"));
}

bool indexExists(const QSqlDatabase& db, const QString& name)
{
    // Each backend keeps its own index catalogue; on PostgreSQL the look-up is limited to the
    // current schema.
    const QString sql = Db::isPostgres(db)
        ? QStringLiteral("select count(*) from pg_indexes where schemaname = current_schema() and indexname = :n")
        : QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = :n");
    return scalar(db, sql, {{":n", name}}).toInt() > 0;
}

int countWhere(const QSqlDatabase& db, const QString& table, const QString& documentNo)
{
    // The table name is pasted in and the document number is bound.
    return scalar(db, QStringLiteral("select count(*) from %1 where djh = :d").arg(table), {{":d", documentNo}}).toInt();
}

int linesUnder(const QSqlDatabase& db, const QString& documentNo)
{
    // Adds the lines of all three kinds stored under one document number.
    int n = 0;
    for (const LineKind kind : {LineKind::Income, LineKind::Receipt, LineKind::Expense})
        n += countWhere(db, lineTable(kind), documentNo);
    return n;
}

// What a worker printed after "label ".
QString printed(const QString& output, const QString& label)
{
    // Takes the first word after the label; the workers print lines such as "left " followed by a
    // number.
    const QRegularExpressionMatch m = QRegularExpression(label + QStringLiteral(" (\\S+)")).match(output);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

class TestOrderDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Lines of one kind: read by iid, summed, deleted one and all, other
    // orders and kinds untouched.
    void linesOfOneKind_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<LineKind>("kind");
        // Each of the three kinds is run on each backend.
        for (const char* b : {"sqlite", "postgres"})
            for (const auto& [name, kind] : {std::pair{"income", LineKind::Income}, std::pair{"receipt", LineKind::Receipt},
                                             std::pair{"expense", LineKind::Expense}})
                QTest::addRow("%s %s", b, name) << QString::fromLatin1(b) << kind;
    }
    void linesOfOneKind()
    {
        OPEN_TEST_DB(t);
        QFETCH(LineKind, kind);
        const QSqlDatabase db = t.db();
        openSchema(db);
        const QString table = lineTable(kind);
        // A second line table gets a row under the same number, to show that deletes of one kind
        // leave the other kinds alone.
        const QString other = kind == LineKind::Income ? lineTable(LineKind::Receipt) : lineTable(LineKind::Income);
        // An order with no lines sums to a zero amount, not to an empty value.
        QCOMPARE(orderLineSum(db, kind, QStringLiteral("H1")).money(), std::optional<Money>(Money{}));
        // 1000.5 plus 200 minus 0.25 makes the 1200.25 checked below.
        for (const double je : {1000.5, 200.0, -0.25})
            execSql(db, QStringLiteral("insert into %1(djh, je) values('H1', :je)").arg(table), {{":je", je}});
        execSql(db, QStringLiteral("insert into %1(djh, je) values('H2', 7)").arg(table));
        execSql(db, QStringLiteral("insert into %1(djh, je) values('H1', 9)").arg(other));

        QList<qint64> iids;
        QList<double> amounts;
        SqlQuery q = storedOrderLines(db, kind, QStringLiteral("H1"));
        while (q.next()) {
            iids << q.value(QStringLiteral("iid")).toLongLong();
            amounts << q.number(QStringLiteral("je"));
        }
        // The lines come back with their exact amounts in the order they were inserted, and their
        // iids are ascending.
        QCOMPARE(amounts, (QList<double>{1000.5, 200.0, -0.25}));
        QVERIFY(std::is_sorted(iids.begin(), iids.end()));
        QCOMPARE(orderLineSum(db, kind, QStringLiteral("H1")).money(), std::optional<Money>(1200.25_money));

        // Deleting the 200 line by its iid leaves 1000.5 minus 0.25, which is 1000.25.
        deleteOrderLine(db, kind, iids[1]);
        QCOMPARE(orderLineSum(db, kind, QStringLiteral("H1")).money(), std::optional<Money>(1000.25_money));
        // Deleting every H1 line of this kind leaves H2's 7 and the H1 row in the other table.
        deleteOrderLines(db, kind, QStringLiteral("H1"));
        QCOMPARE(orderLineSum(db, kind, QStringLiteral("H1")).money(), std::optional<Money>(Money{}));
        QCOMPARE(orderLineSum(db, kind, QStringLiteral("H2")).money(), std::optional<Money>(7_money));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from %1 where djh='H1'").arg(other)).toInt(), 1);
    }

    // The sum is exact whatever its size and the backend's own sum; past
    // the range its header total keeps it shows whole, and is no money.
    void lineSumExactAndInRange_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<bool>("inRange");
        // 90000000000.0001 plus 100 times 0.0001 minus 90000000000 makes 0.0101; the small amounts
        // must not be lost beside the large one.
        QStringList manySmall{QStringLiteral("90000000000.0001")};
        for (int i = 0; i < 100; ++i)
            manySmall << QStringLiteral("0.0001");
        manySmall << QStringLiteral("-90000000000");
        for (const char* b : {"sqlite", "postgres"}) {
            const QString backend = QString::fromLatin1(b);
            QTest::addRow("%s small amounts beside a large one", b)
                << backend << LineKind::Income << manySmall << QStringLiteral("0.0101") << true;
            // 50000000000 plus 49999999999.9999 lands exactly on the largest amount in range.
            QTest::addRow("%s largest kept", b) << backend << LineKind::Receipt
                << QStringList{"50000000000", "49999999999.9999"} << QStringLiteral("99999999999.9999") << true;
            // The running total passes 1e11 after the first two lines, yet the final sum is in
            // range, so only the final sum is checked against the range.
            QTest::addRow("%s through 16 digits", b) << backend << LineKind::Expense
                << QStringList{"99999999999.9999", "99999999999.9999", "-99999999999.9999"}
                << QStringLiteral("99999999999.9999") << true;
            // 120000000000.0003 has 16 digits: its text is still exact, but money() has no value.
            QTest::addRow("%s 16 digits", b) << backend << LineKind::Income
                << QStringList{"60000000000.0001", "60000000000.0002"} << QStringLiteral("120000000000.0003") << false;
            // The sum reaches -100000000000, whose magnitude is not below 1e11, so it is out of
            // range.
            QTest::addRow("%s below the negative limit", b) << backend << LineKind::Receipt
                << QStringList{"-99999999999.9999", "-0.0001"} << QStringLiteral("-100000000000") << false;
        }
    }
    void lineSumExactAndInRange()
    {
        OPEN_TEST_DB(t);
        QFETCH(LineKind, kind);
        QFETCH(QStringList, amounts);
        QFETCH(QString, sum);
        QFETCH(bool, inRange);
        const QSqlDatabase db = t.db();
        openSchema(db);
        for (const QString& je : amounts)
            execSql(db, QStringLiteral("insert into %1(djh, je) values('H1', :je)").arg(lineTable(kind)),
                    {{":je", Db::moneyParam(*Money::fromText(je))}});
        const MoneySum got = orderLineSum(db, kind, QStringLiteral("H1"));
        QCOMPARE(got.text(), sum);
        QCOMPARE(got.money().has_value(), inRange);
    }

    // Insert and the two updates write exactly their columns.
    void headerWrites_data() { addBackendRows(); }
    void headerWrites()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        openSchema(db);
        const OrderHeader a = headerA();
        // headerA sets neither a state nor an expense total; the stored row shows 未完结 and 0 for
        // them.
        insertOrderHeader(db, a);
        const auto stored = [&] { return rowOf(db, QStringLiteral("h_ddhzb"), QStringLiteral("djh"), a.documentNo); };
        QMap<QString, QString> row = stored();
        QCOMPARE(row.value("ddzt"), QStringLiteral("未完结"));
        QCOMPARE(row.value("zcje"), QStringLiteral("0"));
        QCOMPARE(row.value("sgdh"), a.orderNo);
        QCOMPARE(row.value("drq"), a.registrationDate.toString(Qt::ISODate));
        QCOMPARE(row.value("fwdrq"), a.serviceDate.toString(Qt::ISODate));
        // 1200.5 and 0.5 come back exactly as cell renders amounts.
        QCOMPARE(row.value("srzje"), QStringLiteral("1200.5"));
        QCOMPARE(row.value("zkje"), QStringLiteral("0.5"));
        QCOMPARE(row.value("khdz2"), a.address2);

        // A second order of the same number is refused.
        try {
            // headerB has headerA's document number, so the unique index refuses it.
            insertOrderHeader(db, headerB());
            QFAIL("a duplicate order number was stored");
        } catch (const DbError& e) {
            QVERIFY2(e.isUniqueViolation(), qPrintable(e.driverText()));
        }
        // The refused insert leaves no second row behind.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddhzb")).toInt(), 1);

        // Modify-order editor: everything but the state and the expense total.
        const OrderHeader b = headerB();
        // headerB sets the state to 完结 and the expense total to 500, but this update leaves both
        // columns as they were.
        updateOrderHeader(db, b);
        row = stored();
        QCOMPARE(row.value("ddzt"), QStringLiteral("未完结"));
        QCOMPARE(row.value("zcje"), QStringLiteral("0"));
        QCOMPARE(row.value("sgdh"), b.orderNo);
        QCOMPARE(row.value("lb"), b.category);
        QCOMPARE(row.value("khmc2"), b.customer2);
        QCOMPARE(row.value("fwdrq"), b.serviceDate.toString(Qt::ISODate));
        // The large received amount and the negative outstanding amount are stored without
        // rounding.
        QCOMPARE(row.value("yskje"), QStringLiteral("12345678.9"));
        QCOMPARE(row.value("qkje"), QStringLiteral("-12345608.8"));
        QCOMPARE(row.value("bzsm"), b.remark);

        // Editor with expenses: state and expense total too.
        OrderHeader c = headerA();
        c.state = QStringLiteral("完结");
        c.expenseTotal = "500.75"_money;
        // The expenses editor's update writes the state and the expense total, and writes
        // headerA's other fields back, so sgdh returns to A-1 and qkje to 900.
        updateOrderHeaderWithExpenses(db, c);
        row = stored();
        QCOMPARE(row.value("ddzt"), QStringLiteral("完结"));
        QCOMPARE(row.value("zcje"), QStringLiteral("500.75"));
        QCOMPARE(row.value("sgdh"), a.orderNo);
        QCOMPARE(row.value("qkje"), QStringLiteral("900"));
    }

    // Each write sets exactly its copies: a new line takes them from the
    // editor's header, a modified one from the header of that moment and
    // keeps the rest as first written.
    void copyTable_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<LineWrite>("write");
        QTest::addColumn<QStringList>("copies");
        struct Row {
            const char* name;
            LineKind kind;
            LineWrite write;
            QStringList copies;
        };
        using K = LineKind;
        using W = LineWrite;
        // Lists shared by several rows: the expected copies of a modification, which never include
        // djh.
        const QStringList incomeModified{"sgdh", "drq", "lb", "khmc1", "khdh1", "qbaddr", "fwdrq"};
        const QStringList receiptFew{"sgdh", "dddrq", "khmc1", "khdh1"};
        const QStringList expenseModified{"sgdh", "dddrq", "zcdrq", "khmc1", "khdh1"};
        const Row rows[] = {
            {"income new", K::Income, W::New, {"djh", "sgdh", "drq", "lb", "khmc1", "khdh1", "qbaddr", "fwdrq"}},
            {"income new-order editor", K::Income, W::NewOrderEditor, incomeModified},
            {"income expenses editor", K::Income, W::ExpensesEditor, incomeModified},
            {"income modify-order editor", K::Income, W::ModifyOrderEditor, {"sgdh", "drq", "lb", "khmc1", "khdh1"}},
            {"receipt new", K::Receipt, W::New, {"djh", "sgdh", "dddrq", "khmc1", "khdh1", "lb", "qbaddr", "ywy", "fwdrq"}},
            {"receipt new-order editor", K::Receipt, W::NewOrderEditor,
             {"sgdh", "dddrq", "khmc1", "khdh1", "lb", "qbaddr", "ywy", "fwdrq"}},
            {"receipt modify-order editor", K::Receipt, W::ModifyOrderEditor, receiptFew},
            {"receipt expenses editor", K::Receipt, W::ExpensesEditor, receiptFew},
            {"expense new", K::Expense, W::New, {"djh", "sgdh", "dddrq", "zcdrq", "khmc1", "khdh1"}},
            {"expense new-order editor", K::Expense, W::NewOrderEditor, expenseModified},
            {"expense modify-order editor", K::Expense, W::ModifyOrderEditor, expenseModified},
            {"expense expenses editor", K::Expense, W::ExpensesEditor, expenseModified},
        };
        for (const char* b : {"sqlite", "postgres"})
            for (const Row& r : rows)
                QTest::addRow("%s %s", b, r.name) << QString::fromLatin1(b) << r.kind << r.write << r.copies;
    }
    void copyTable()
    {
        OPEN_TEST_DB(t);
        QFETCH(LineKind, kind);
        QFETCH(LineWrite, write);
        QFETCH(QStringList, copies);
        const QSqlDatabase db = t.db();
        openSchema(db);
        // The table returned by headerCopies must match the expected row exactly, including the
        // order of its entries.
        QCOMPARE(headerCopies(kind, write), copies);

        // Two headers of the same order: as first written, and as the editor
        // shows it later (the stored header is not read).
        OrderHeader first = headerA();
        OrderHeader later = headerB();
        later.documentNo = QStringLiteral("H2405070100009"); // a modified line keeps its order
        // Both headers are stored only so their copies can be read through header rows, with the
        // same formatting the line rows get.
        insertOrderHeader(db, first);
        const QString table = lineTable(kind);

        QMap<QString, QString> expectFirst, expectLater;
        {
            // The copies each header gives, read back through a header row.
            insertOrderHeader(db, later);
            const auto a = rowOf(db, QStringLiteral("h_ddhzb"), QStringLiteral("djh"), first.documentNo);
            const auto b = rowOf(db, QStringLiteral("h_ddhzb"), QStringLiteral("djh"), later.documentNo);
            // The expected values come from the stored headers, under the header column each line
            // column copies.
            for (const QString& c : copyColumns(kind)) {
                expectFirst[c] = a.value(headerColumnOf(c));
                expectLater[c] = b.value(headerColumnOf(c));
            }
        }

        // A new line takes its copies from first; the columns it does not copy stay NULL.
        if (write == LineWrite::New) {
            writeLine(db, kind, LineWrite::New, first, 0);
            const auto row = rowOf(db, table, QStringLiteral("iid"), lastIid(db, kind));
            for (const QString& c : copyColumns(kind))
                QCOMPARE(row.value(c), copies.contains(c) ? expectFirst[c] : QStringLiteral("NULL"));
            return;
        }
        // A modification needs an existing line, so one is written first from first and then
        // rewritten from later.
        writeLine(db, kind, LineWrite::New, first, 0);
        const qint64 iid = lastIid(db, kind);
        // Copied columns take later's values; the others keep what the first write stored.
        writeLine(db, kind, write, later, iid);
        const auto row = rowOf(db, table, QStringLiteral("iid"), iid);
        for (const QString& c : copyColumns(kind))
            QVERIFY2(row.value(c) == (copies.contains(c) ? expectLater[c] : expectFirst[c]), qPrintable(c + ": " + row.value(c)));
        // The line's own values are written too, amounts unrounded.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from %1").arg(table)).toInt(), 1);
        // The sum under first's number shows that the line kept its order and that its amount is
        // exact.
        QCOMPARE(orderLineSum(db, kind, first.documentNo).money(),
                 std::optional<Money>(kind == LineKind::Income ? 1000.5_money : kind == LineKind::Receipt ? 300_money : 500_money));
        if (kind == LineKind::Receipt)
            QCOMPARE(row.value("skrq"), QStringLiteral("2024-05-09T00:00:00"));
    }

    // A line write that does not match its iid is refused before any statement.
    void lineWriteNeedsItsKey_data() { addBackendRows(); }
    void lineWriteNeedsItsKey()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        openSchema(db);
        // A modification with iid 0 names no line, and a new line with iid 5 claims one it cannot
        // have; both throw before any write.
        QVERIFY_THROWS_EXCEPTION(DbError, writeLine(db, LineKind::Income, LineWrite::ModifyOrderEditor, headerA(), 0));
        QVERIFY_THROWS_EXCEPTION(DbError, writeLine(db, LineKind::Income, LineWrite::New, headerA(), 5));
        // Neither refused write left a row.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddsrmxb")).toInt(), 0);
    }

    // The serial follows every number used by a header, a line of any kind or
    // a reservation, released or not.
    void reservedNumbers_data() { addBackendRows(); }
    void reservedNumbers()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        openSchema(db);
        // H, the date 240507 and operator 01.
        const QString p = QStringLiteral("H24050701");
        QCOMPARE(reserveOrderNo(db, kNow, kOperator), p + "0001");
        QCOMPARE(reserveOrderNo(db, kNow, kOperator), p + "0002");
        // An abandoned editor's lines: the number is not drawn again.
        execSql(db, QStringLiteral("insert into h_ddsrmxb(djh, je) values(:d, 1)"), {{":d", p + "0007"}});
        QCOMPARE(reserveOrderNo(db, kNow, kOperator), p + "0008");
        // Serial 0020 is put in the receipt, expense and header tables and serial 0030 only in the
        // expense lines; the highest used, 0030, gives 0031.
        for (const auto& table : {"h_ddskmxb", "h_ddzcmxb", "h_ddhzb"})
            execSql(db, QStringLiteral("insert into %1(djh) values(:d)").arg(QLatin1String(table)), {{":d", p + "0020"}});
        execSql(db, QStringLiteral("insert into h_ddzcmxb(djh) values(:d)"), {{":d", p + "0030"}});
        QCOMPARE(reserveOrderNo(db, kNow, kOperator), p + "0031");
        // A released number stays used.
        releaseOrderNo(db, p + "0031", kNow.addSecs(90));
        QCOMPARE(reserveOrderNo(db, kNow, kOperator), p + "0032");
        // Past 9999 the serial grows a digit; other operators and days start afresh.
        execSql(db, QStringLiteral("insert into h_ddbhyl(djh) values(:d)"), {{":d", p + "9999"}});
        QCOMPARE(reserveOrderNo(db, kNow, kOperator), p + "10000");
        // Operator 02 and the next day each start again at 0001.
        QCOMPARE(reserveOrderNo(db, kNow, QStringLiteral("02")), QStringLiteral("H240507020001"));
        QCOMPARE(reserveOrderNo(db, kNow.addDays(1), kOperator), QStringLiteral("H240508010001"));
        // The reservation row records the operator who drew the number.
        QCOMPARE(scalar(db, QStringLiteral("select czy from h_ddbhyl where djh = :d"), {{":d", p + "0001"}}).toString(), kOperator);
        // Stamped with the times the caller passes.
        const auto stamp = [&](const char* column, const QString& documentNo) {
            return Db::toDateTime(scalar(db, QStringLiteral("select %1 from h_ddbhyl where djh = :d").arg(QLatin1String(column)),
                                         {{":d", documentNo}}));
        };
        // ydrq holds the time the number was reserved and sfrq the time it was released, both as
        // passed by the caller.
        QCOMPARE(stamp("ydrq", p + "0001"), kNow);
        QCOMPARE(stamp("sfrq", p + "0031"), kNow.addSecs(90));
    }

    // Two workstations of one operator drawing at once each get their own numbers.
    void connectionsDrawAtOnce_data() { addBackendRows(); }
    void connectionsDrawAtOnce()
    {
        OPEN_TEST_DB(t);
        openSchema(t.db());
        // Forty draws on each of the two connections gives 80 numbers.
        constexpr int perConnection = 40;
        QStringList drawn[2];
        QString failure[2];
        // A start barrier: each thread opens its own named connection and then spins until both
        // are ready, so their draws overlap.
        std::atomic<int> ready{0};
        auto draw = [&](int i) {
            const QString name = QStringLiteral("draw%1").arg(i);
            try {
                const QSqlDatabase db = t.openAnother(name);
                ++ready;
                while (ready.load() < 2)
                    std::this_thread::yield();
                for (int n = 0; n < perConnection; ++n)
                    drawn[i] << reserveOrderNo(db, kNow, kOperator);
            } catch (const DbError& e) {
                failure[i] = e.text();
                // A thread that fails still counts as ready, so the other one does not spin
                // forever.
                ++ready;
            }
            // Closed by name after the try block, once this thread's QSqlDatabase handle has gone
            // out of scope.
            Db::close(name);
        };
        std::thread a(draw, 0), b(draw, 1);
        a.join();
        b.join();
        QVERIFY2(failure[0].isEmpty() && failure[1].isEmpty(), qPrintable(failure[0] + failure[1]));
        QStringList all = drawn[0] + drawn[1];
        QCOMPARE(all.size(), 2 * perConnection);
        // After duplicates are removed the count must still be 80, so no number was handed to both
        // connections.
        all.removeDuplicates();
        QCOMPARE(all.size(), 2 * perConnection);
        // The reservation table holds the same 80 distinct numbers.
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(distinct djh) from h_ddbhyl")).toInt(), 2 * perConnection);
    }

    // A program killed with its new-order editors open left lines under
    // numbers it never stored. The next sign-in clears them and frees the
    // numbers; an order stored before the kill, and the open editor of a
    // program still running, keep theirs.
    void killedEditorsLinesCleared_data() { addBackendRows(); }
    void killedEditorsLinesCleared()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        openSchema(db);
        const QProcessEnvironment env = workers::databaseEnv(backend, t);
        // The live editor stays running throughout; the killed worker runs once and exits at once.
        workers::Running live(QStringLiteral("editing"), env);
        const std::vector<workers::Run> killed = workers::run(QStringLiteral("killed-while-editing"), 1, env);
        const QString stored = printed(killed[0].output, QStringLiteral("stored"));
        const QString left = printed(killed[0].output, QStringLiteral("left"));
        const QString program = printed(killed[0].output, QStringLiteral("program"));
        QVERIFY2(!left.isEmpty() && !stored.isEmpty() && !program.isEmpty(), qPrintable(killed[0].output));
        // The unsaved editor left one line of each kind under its number.
        QCOMPARE(linesUnder(db, left), 3);
        // The server notices the dropped connection a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(!Workstations::mayBeRunning(db, program), 30000);

        // The cleanup removes the killed editor's lines and stamps the number as released at kNow.
        clearAbandonedOrders(db, kNow);
        QCOMPARE(linesUnder(db, left), 0);
        QCOMPARE(Db::toDateTime(scalar(db, QStringLiteral("select sfrq from h_ddbhyl where djh = :d"), {{":d", left}})),
                 kNow);
        // The order the killed program had stored keeps its header and its single income line.
        QCOMPARE(countWhere(db, QStringLiteral("h_ddhzb"), stored), 1);
        QCOMPARE(linesUnder(db, stored), 1);

        // The live editor finishes after the cleanup; its open number still has all three lines
        // and no release stamp.
        const workers::Run editing = live.finish();
        QVERIFY2(editing.finished && editing.exitCode == 0, qPrintable(editing.output));
        const QString open = printed(editing.output, QStringLiteral("left"));
        QVERIFY2(!open.isEmpty(), qPrintable(editing.output));
        QCOMPARE(linesUnder(db, open), 3);
        QVERIFY(scalar(db, QStringLiteral("select sfrq from h_ddbhyl where djh = :d"), {{":d", open}}).isNull());
    }

    // Many programs storing new orders at once on one database, as the
    // editor does: the number, a line, then the header, each its own write.
    // Every save waits its turn: all stored, no line without its header.
    void manyProgramsStoreOrders_data() { addBackendRows(); }
    void manyProgramsStoreOrders()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        openSchema(db);
        // 30 programs saving 10 orders each makes 300 orders.
        constexpr int programs = 30;
        constexpr int perProgram = 10;
        QProcessEnvironment env = workers::databaseEnv(backend, t);
        // Each worker reads from this variable how many orders to save.
        env.insert(QStringLiteral("VELNARO_TEST_SAVES"), QString::number(perProgram));
        for (const workers::Run& r : workers::run(QStringLiteral("store-new-orders"), programs, env))
            QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.output));
        // The 300 headers, 300 income lines and no line without a header show that each save
        // completed, one after another.
        QCOMPARE(scalar(db, QStringLiteral("select count(distinct djh) from h_ddhzb")).toInt(), programs * perProgram);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddsrmxb")).toInt(), programs * perProgram);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddsrmxb l where not exists "
                                           "(select 1 from h_ddhzb h where h.djh = l.djh)"))
                     .toInt(),
                 0);
    }

    // A database of version 2 gains the reservations and the order lists' indexes.
    void upgradeAddsOrderIndexes_data() { addBackendRows(); }
    void upgradeAddsOrderIndexes()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        openSchema(db);
        // The indexes and the reservation table are dropped and the version is set back to 2;
        // ensuring the schema again must recreate all of them.
        const QStringList indexes{"ix_h_ddsrmxb_djh", "ix_h_ddskmxb_djh", "ix_h_ddzcmxb_djh", "ix_h_ddzcmxb_zcgsbh_zcdrq_je",
                                  "ix_h_ddhzb_drq", "ix_h_ddhzb_ddzt_fwdrq"};
        for (const QString& ix : indexes)
            execSql(db, QStringLiteral("DROP INDEX %1").arg(ix));
        execSql(db, QStringLiteral("DROP TABLE h_ddbhyl"));
        execSql(db, QStringLiteral("update velnaro_schema set version = 2"));
        openSchema(db);
        for (const QString& ix : indexes)
            QVERIFY2(indexExists(db, ix), qPrintable(ix));
        QVERIFY(indexExists(db, QStringLiteral("ux_h_ddhzb_djh")));
        QVERIFY(indexExists(db, QStringLiteral("ux_h_ddbhyl_djh")));
        // The recreated reservation table is empty, so the first serial of the day is 0001 again.
        QCOMPARE(reserveOrderNo(db, kNow, kOperator), QStringLiteral("H240507010001"));
    }
};

namespace {

// A new-order editor's work: a number reserved and a line of each kind
// stored under it; with the header too when stored.
QString editOrder(const QSqlDatabase& db, bool store, const std::vector<LineKind>& kinds)
{
    // The fixture header with a freshly reserved number.
    OrderHeader h = sampleOrderHeader();
    h.documentNo = reserveOrderNo(db, kNow, kOperator);
    for (const LineKind kind : kinds)
        writeLine(db, kind, LineWrite::New, h, 0);
    // When store is false the header is never written, which leaves lines under a number with no
    // order, as an abandoned editor does.
    if (store)
        insertOrderHeader(db, h);
    return h.documentNo;
}

const std::vector<LineKind> kAllKinds{LineKind::Income, LineKind::Receipt, LineKind::Expense};

// Workers of killedEditorsLinesCleared: a signed-in program with an editor
// open, killed or still running.
int editingWorker(bool killed)
{
    try {
        const QSqlDatabase db = workers::openDatabase(QStringLiteral("worker"));
        // Signing in records the program as running, which mayBeRunning checks in the test.
        Workstations::signIn(db);
        if (killed)
            std::printf("stored %s\n", qPrintable(editOrder(db, true, {LineKind::Income})));
        // Then an unsaved order with one line of each kind, and the program's name for
        // mayBeRunning.
        std::printf("left %s\nprogram %s\n", qPrintable(editOrder(db, false, kAllKinds)),
                    qPrintable(Workstations::programName()));
        // The output is flushed before waiting because std::_Exit does not flush stdio buffers,
        // and the test reads the numbers from this output.
        std::fflush(stdout);
        workers::readyAndWait();
        if (killed)
            std::_Exit(0); // no sign-out, no editor closed: as a kill would leave it
    } catch (const DbError& e) {
        std::printf("failed: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}

// A worker of manyProgramsStoreOrders.
int storeNewOrdersWorker()
{
    int stored = 0;
    try {
        const QSqlDatabase db = workers::openDatabase(QStringLiteral("worker"));
        // How many orders to save comes from the environment the test sets.
        const int saves = qEnvironmentVariableIntValue("VELNARO_TEST_SAVES");
        // Each try gives up soon, as the five seconds do on a slow machine:
        // the turns come round many times in a short test.
        if (!Db::isPostgres(db))
            execSql(db, QStringLiteral("pragma busy_timeout = 50"));
        workers::readyAndWait();
        // stored counts the completed saves, so a failure message tells how far the worker got.
        for (; stored < saves; ++stored)
            editOrder(db, true, {LineKind::Income});
    } catch (const DbError& e) {
        std::printf("failed after %d: %s\n", stored, qPrintable(e.text()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A core application is needed for the Qt SQL drivers, whether the process runs tests or acts
    // as a worker.
    QCoreApplication app(argc, argv);
    // Each role name here matches one passed to workers::run or workers::Running in the tests
    // above.
    if (workers::role() == QLatin1String("editing"))
        return editingWorker(false);
    if (workers::role() == QLatin1String("killed-while-editing"))
        return editingWorker(true);
    if (workers::role() == QLatin1String("store-new-orders"))
        return storeNewOrdersWorker();
    // Without a worker role the process runs the test class.
    TestOrderDb tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_orderdb.moc"
