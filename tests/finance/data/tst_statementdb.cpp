// The statement read from the business database (SQLite and PostgreSQL) and
// written into the local working tables; the batch; the one transaction.
#include "data/db.h"
#include "data/schema.h"
#include "finance/data/statementbuild.h"
#include "finance/data/statementreader.h"
#include "finance/data/statementtables.h"
#include "statementfixture.h"
#include "testdb.h"
#include "platform/base/dateformat.h"
#include <QDir>
#include <cmath>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The workstation's own statement file beside a test's business database.
class LocalDb {
public:
    // Each instance opens a fresh SQLite file named "qejdemo.db" in its own temporary directory
    // under the connection name "local", and creates the working tables there. Two instances alive
    // at once would share the connection name.
    LocalDb()
    {
        Db::openSqlite(name(), QDir(m_dir.path()).filePath(QStringLiteral("qejdemo.db")));
        schema::ensureLocalSchema(db());
    }
    // The connection closes in the destructor body, before m_dir is destroyed and its directory
    // removed, so the file is no longer open when it is deleted.
    ~LocalDb() { Db::close(name()); }
    static QString name() { return QStringLiteral("local"); }
    // Passing false returns the connection that the constructor opened, without opening it again.
    QSqlDatabase db() const { return QSqlDatabase::database(name(), false); }

private:
    QTemporaryDir m_dir;
};

// SQL NULL prints as "-", matching the in-memory tests. Other values go through Db::toNumber, so
// numeric text and numbers print alike.
QString num(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("-") : QString::number(Db::toNumber(v), 'g', 15);
}

// strdrq|spmc|je|yfkje|qkje|ye|bzsm of the working lines, in the order given.
QStringList lines(const QSqlDatabase& local, const QString& orderBy, const QString& khbh = {})
{
    // orderBy is placed into the SQL text as given, while the company number is bound as :k.
    // Without a number, every company's lines are listed.
    SqlQuery q(local, QStringLiteral("select * from x_cwmxb %1 order by %2")
                          .arg(khbh.isEmpty() ? QString() : QStringLiteral("where khbh = :k"), orderBy));
    if (!khbh.isEmpty())
        q.bind(QStringLiteral("k"), khbh);
    q.exec();
    QStringList out;
    while (q.next())
        out << QStringList{q.text("strdrq"), q.text("spmc"), num(q.value("je")), num(q.value("yfkje")),
                           num(q.value("qkje")), num(q.value("ye")), q.text("bzsm")}
                   .join(QLatin1Char('|'));
    return out;
}

// khbh|khmc|lxdh|sqje|sqye|bqxsje|bqfkje|bqjyje|ye of the summary rows.
QStringList summaries(const QSqlDatabase& local, const QString& sql = QStringLiteral("select * from x_cwhzb order by iid"),
                      const std::vector<std::pair<QString, QVariant>>& binds = {})
{
    SqlQuery q(local, sql);
    for (const auto& [k, v] : binds)
        q.bind(k, v);
    q.exec();
    QStringList out;
    while (q.next())
        out << QStringList{q.text("khbh"), q.text("khmc"), q.text("lxdh"), num(q.value("sqje")), num(q.value("sqye")),
                           num(q.value("bqxsje")), num(q.value("bqfkje")), num(q.value("bqjyje")), num(q.value("ye"))}
                   .join(QLatin1Char('|'));
    return out;
}

// Everything the working tables hold, for before-and-after comparisons.
QStringList snapshot(const QSqlDatabase& local)
{
    // Lines in iid order followed by the summaries. The failure test compares this before and
    // after a build that throws.
    return lines(local, QStringLiteral("iid")) + summaries(local);
}

} // namespace

class TestStatementDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Resets the fixture's serials before each test, so the numbers the expectations name
    // ("H0006", "线4", "付3") stay the same whichever test runs first.
    void init() { resetFixtureSerials(); }

    void singleStatement_data() { addBackendRows(); }
    void singleStatement()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        LocalDb local;
        // The fixture data also holds a line of 25 at 2024-03-31 18:30 (quantity 2 at 12.5), which
        // the in-memory worked example lacks. This is why March shows 225 and the total shows 375.
        workedExample(t.db());
        // A previous statement of another company is replaced.
        buildPartnerStatement(t.db(), local.db(), QStringLiteral("G002"), QStringLiteral("x"), kFirstQuarter, {});

        // The name passed in ("花艺公司(改)") is what the summary stores, while the phone comes from
        // the company's record.
        buildPartnerStatement(t.db(), local.db(), QStringLiteral("G001"), QStringLiteral("花艺公司(改)"), kFirstQuarter,
                              QStringLiteral("张会计"));
        // Ordered as the window shows them (pxdrq, then iid). The February payment still moves
        // after the March subtotal with the note, and each expense carries its line label as
        // remark.
        QCOMPARE(lines(local.db(), QStringLiteral("pxdrq, iid")),
                 (QStringList{"上期余额(欠款)||30|10|20|-|", "2024-01-05|鲜花|100|-|-|-|线4",
                              "2024-01-10|合作公司付款|-|80|-|-|", "2024-01-20|鲜花|50|-|-|-|线3", "小计||150|80|-|-|",
                              "2024-03-03|鲜花|200|-|-|-|线5", "2024-03-20|合作公司付款|-|100|-|-|",
                              "2024-03-31 18:30:00|鲜花|25|-|-|-|线6", "小计||225|100|-|-|",
                              "2024-02-15|合作公司付款.|-|40|-|-|" + kNote, "总计||375|220|175|-|"}));
        // Only G001 remains: building it removed the G002 statement written just before.
        QCOMPARE(summaries(local.db()), QStringList{"G001|花艺公司(改)|13800000000|20|-|375|220|175|-"});

        // Every column of one expense row and of the summary as stored.
        SqlQuery q(local.db(), QStringLiteral("select * from x_cwmxb where strdrq = :s"));
        q.bind(QStringLiteral("s"), QStringLiteral("2024-03-31 18:30:00")).exec();
        QVERIFY(q.next());
        QCOMPARE(q.text("khbh"), QStringLiteral("G001"));
        QCOMPARE(q.dateTime("drq"), at("2024-03-31 18:30"));
        QCOMPARE(q.dateTime("pxdrq"), at("2024-03-31 18:30"));
        QCOMPARE(q.text("djh"), QStringLiteral("H0006"));
        QCOMPARE(q.text("xhgg"), QStringLiteral("鲜花"));
        QCOMPARE(num(q.value("sl")), QStringLiteral("2"));
        QCOMPARE(num(q.value("dj")), QStringLiteral("12.5"));
        QCOMPARE(q.dateTime("ksrq"), at("2024-01-01"));
        QCOMPARE(q.dateTime("jsrq"), at("2024-03-31"));
        QVERIFY(q.value("zdjh").isNull());
        SqlQuery h(local.db(), QStringLiteral("select * from x_cwhzb"));
        h.exec();
        QVERIFY(h.next());
        QCOMPARE(h.dateTime("dzrq"), at("2024-06-30"));
        QCOMPARE(h.text("zdr"), QStringLiteral("张会计"));
        QCOMPARE(h.text("lxr"), QString());
        QVERIFY(!h.value("lxr").isNull());
        // A single statement leaves the credit columns NULL in the summary, where the batch fills
        // them.
        QVERIFY(h.value("sqye").isNull() && h.value("ye").isNull());
        // The undated rows have no date, and no amounts where their kind has none.
        QCOMPARE(scalar(local.db(), QStringLiteral("select count(*) from x_cwmxb where drq is null")).toInt(), 4);
        // The same 4 undated rows plus the 3 payments have neither quantity nor price, giving 7.
        QCOMPARE(scalar(local.db(), QStringLiteral("select count(*) from x_cwmxb where sl is null and dj is null")).toInt(), 7);
        // All 11 rows are NULL in the credit column, since no row of this statement shows a
        // credit.
        QCOMPARE(scalar(local.db(), QStringLiteral("select count(*) from x_cwmxb where ye is null")).toInt(), 11);
    }

    void batchOfAllCompanies_data() { addBackendRows(); }
    void batchOfAllCompanies()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        LocalDb local;
        // Companies are added out of number order (G001, G003, G002, G004), and G004 shares G001's
        // name. The expected results are in number order and kept apart by number.
        partner(db, QStringLiteral("G001"), QStringLiteral("花艺公司"), QStringLiteral("1"));
        partner(db, QStringLiteral("G003"), QStringLiteral("车队"));
        partner(db, QStringLiteral("G002"), QStringLiteral("灯光"));
        partner(db, QStringLiteral("G004"), QStringLiteral("花艺公司"));
        expense(db, QStringLiteral("G001"), "2023-12-01", 5);
        expense(db, QStringLiteral("G001"), "2024-01-05", 100);
        expense(db, QStringLiteral("G001"), "2024-02-05", 20);
        payment(db, QStringLiteral("G001"), "2024-02-06", 30);
        // Overpaid, with a credit already before the period.
        payment(db, QStringLiteral("G003"), "2023-12-20", 15);
        expense(db, QStringLiteral("G003"), "2024-03-01", 40);
        payment(db, QStringLiteral("G003"), "2024-03-02", 50);
        payment(db, QStringLiteral("G003"), "2024-03-30 17:00", 0.1);
        expense(db, QStringLiteral("G004"), "2024-01-09", 8);

        // The batch replaces a single statement.
        buildPartnerStatement(db, local.db(), QStringLiteral("G001"), QStringLiteral("花艺公司"), kFirstQuarter, {});
        QList<int> progress;
        // The callback gets (0, total) before the first company and (done, total) after each one.
        // It returns the number of companies built.
        const int companies = buildAllStatements(db, local.db(), kFirstQuarter, QStringLiteral("张会计"),
                                                 [&](int done, int total) { progress << done << total; });
        QCOMPARE(companies, 4);
        QCOMPARE(progress, (QList<int>{0, 4, 1, 4, 2, 4, 3, 4, 4, 4}));
        // Summaries are in company-number order. G001 opens with 5 from December and owes 5 + 120
        // - 30 = 95. G002 has nothing. G003 is in credit, so its signed balance is 0 and its
        // credit 25.1.
        QCOMPARE(summaries(local.db()), (QStringList{"G001|花艺公司||5|-|120|30|95|-", "G002|灯光||0|-|0|0|0|-",
                                                     "G003|车队||0|15|40|50.1|0|25.1", "G004|花艺公司||0|-|8|0|8|-"}));
        // The lines of one company by its number, not its name.
        QCOMPARE(lines(local.db(), QStringLiteral("iid"), QStringLiteral("G001")),
                 (QStringList{"上期余额(欠款)||5|0|5|-|", "2024-01-05|鲜花|100|-|-|-|线2", "小计||100|0|-|-|",
                              "2024-02-05|鲜花|20|-|-|-|线3", "2024-02-06|合作公司付款|-|30|-|-|付1", "小计||20|30|-|-|",
                              "总计||120|30|95|-|"}));
        QCOMPARE(lines(local.db(), QStringLiteral("iid"), QStringLiteral("G002")),
                 (QStringList{"上期余额(欠款)||0|0|0|-|", "小计||0|0|-|-|", "总计||0|0|0|-|"}));
        QCOMPARE(lines(local.db(), QStringLiteral("iid"), QStringLiteral("G003")),
                 (QStringList{"上期余额(欠款)||0|15|0|15|", "2024-03-01|鲜花|40|-|-|-|线4",
                              "2024-03-02|合作公司付款|-|50|-|-|付3", "2024-03-30 17:00:00|合作公司付款|-|0.1|-|-|付4",
                              "小计||40|50.1|-|-|", "总计||40|50.1|0|25.1|"}));

        // Lists the company numbers that a filter's SQL returns, in the order that SQL gives them.
        const auto listed = [&](StatementFilter f) {
            QStringList numbers;
            const BoundSql q = statementSummaryQuery(f);
            for (const QString& row : summaries(local.db(), q.sql, q.params))
                numbers << row.section(QLatin1Char('|'), 0, 0);
            return numbers;
        };
        QCOMPARE(listed(StatementFilter::All), (QStringList{"G001", "G002", "G003", "G004"}));
        // Owing keeps the companies with a positive closing balance; Settled keeps a zero balance
        // (G002) and a credit (G003).
        QCOMPARE(listed(StatementFilter::Owing), (QStringList{"G001", "G004"}));
        QCOMPARE(listed(StatementFilter::Settled), (QStringList{"G002", "G003"}));
        QCOMPARE(statementCompanyCount(local.db()), 4);
    }

    // A period to the last day a date can have ("everything") finds every
    // row, and every sort key stays a date text, so "总计" stays last.
    void periodToTheLastDay_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // Each backend gets three year-end days of 9999 and a period from the first day a QDate
        // can have. Every row's QTest::addRow name includes the backend and the dates.
        for (const char* backend : {"sqlite", "postgres"}) {
            for (int day : {29, 30, 31})
                QTest::addRow("%s to 9999-12-%d", backend, day) << QString::fromLatin1(backend) << QDate(2024, 1, 1)
                                                                << QDate(9999, 12, day);
            QTest::addRow("%s 0001-01-01 to 9999-12-31", backend) << QString::fromLatin1(backend) << QDate(1, 1, 1)
                                                                  << QDate(9999, 12, 31);
        }
    }
    void periodToTheLastDay()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        LocalDb local;
        partner(db, QStringLiteral("G001"), QStringLiteral("花艺公司"));
        expense(db, QStringLiteral("G001"), "2024-01-05", 100);
        expense(db, QStringLiteral("G001"), "2024-03-03", 200);
        payment(db, QStringLiteral("G001"), "2024-02-15", 40); // a month without lines
        payment(db, QStringLiteral("G001"), "2024-03-20", 80);
        payment(db, QStringLiteral("G001"), "2025-06-01", 10); // after the last line's month
        const QDate today(2024, 6, 30);
        // Today is fixed, so sort keys computed from it are the same across runs. The period
        // itself comes from the data row.
        buildPartnerStatement(db, local.db(), QStringLiteral("G001"), QStringLiteral("花艺公司"), {start, end, today}, {});
        const QStringList shown = lines(local.db(), QStringLiteral("pxdrq, iid"));
        // The 9 rows are: the opening row, two months with their lines, the March payment and two
        // subtotals, the moved February payment, the 2025 later payment and the total.
        QCOMPARE(shown.size(), 9);
        QCOMPARE(shown.first(), QStringLiteral("上期余额(欠款)||0|0|0|-|"));
        QCOMPARE(shown.mid(1, 3), (QStringList{"2024-01-05|鲜花|100|-|-|-|线1", "小计||100|0|-|-|", "2024-03-03|鲜花|200|-|-|-|线2"}));
        // Totals are 100 + 200 bought and 40 + 80 + 10 paid, so 300 - 130 = 170 is owed.
        QCOMPARE(shown.last(), QStringLiteral("总计||300|130|170|-|"));
        QCOMPARE(shown.mid(4, 4), (QStringList{"2024-03-20|合作公司付款|-|80|-|-|", "小计||200|80|-|-|",
                                               "2024-02-15|合作公司付款.|-|40|-|-|" + kNote,
                                               "2025-06-01|合作公司付款|-|10|-|-|"}));
        // Every key a date text of four-digit years, in the order shown.
        const QStringList keys = Db::columnTexts(local.db(), QStringLiteral("select pxdrq from x_cwmxb order by pxdrq, iid"),
                                                 QStringLiteral("pxdrq"));
        // Each key is 19 characters ("yyyy-MM-dd HH:mm:ss") and parses as a date-time. Text order
        // therefore equals time order, and the last key does not pass the final second of 9999.
        for (const QString& k : keys)
            QVERIFY2(k.size() == 19 && Db::toDateTime(k).isValid(), qPrintable(k));
        QVERIFY(keys.last() <= QStringLiteral("9999-12-31 23:59:59"));
    }

    // Sums past the 64-bit range of ten-thousandths neither fail nor turn
    // their sign: 9,300 lines at the largest amount before the period, and
    // 10,000 payments at nearly that in its one month.
    void hugeSums_data() { addBackendRows(); }
    void hugeSums()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        LocalDb local;
        partner(db, QStringLiteral("G001"), QStringLiteral("花艺公司"));
        // Copies of a line and a payment of 0, dated by them.
        expense(db, QStringLiteral("G001"), "2023-12-01", 0);
        payment(db, QStringLiteral("G001"), "2024-02-10", 0);
        // A recursive CTE yields the numbers 1 to N and is used to insert thousands of rows in one
        // statement. Each row's number goes into its document number ('X' || n.i), so the numbers
        // stay distinct.
        const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i < %1) ");
        // Copies take the date of the zero line H0001 (2023-12-01), so all 9300 fall before the
        // period and add up into the opening row.
        execSql(db, numbers.arg(9300)
                        + QStringLiteral("insert into h_ddzcmxb(djh, zcdrq, zcgsbh, zcgsmc, zcxmmc, je) "
                                         "select 'X' || n.i, s.zcdrq, 'G001', 'G001', '鲜花', 99999999999.9999 "
                                         "from n, (select zcdrq from h_ddzcmxb where djh = 'H0001') s"));
        // Copies take the date of the zero payment CW00001 (2024-02-10), inside the period. A line
        // on 2024-02-05 gives February its month and a subtotal.
        execSql(db, numbers.arg(10000)
                        + QStringLiteral("insert into dd_hkb(zddh, khbh, khmc, djrq, hkje, bz, zy, bzsm) "
                                         "select 'X' || n.i, 'G001', 'G001', s.djrq, 99999999999.99, '应付款', '', '' "
                                         "from n, (select djrq from dd_hkb where zddh = 'CW00001') s"));
        expense(db, QStringLiteral("G001"), "2024-02-05", 1);
        buildPartnerStatement(db, local.db(), QStringLiteral("G001"), QStringLiteral("花艺公司"), kFirstQuarter, {});

        const auto amount = [&](const char* strdrq, const char* column) {
            return Db::toNumber(scalar(local.db(), QStringLiteral("select %1 from x_cwmxb where strdrq = :s")
                                                       .arg(QLatin1String(column)),
                                       {{":s", QString::fromUtf8(strdrq)}}));
        };
        // The products are taken in long double, then narrowed, to give expected values close to
        // the exact sums. The comparisons allow a relative error of 1e-12.
        const double opening = double(9300 * 99999999999.9999L);
        const double paid = double(10000 * 99999999999.99L);
        const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fabs(b); };
        QVERIFY2(near(amount("上期余额(欠款)", "je"), opening), qPrintable(QString::number(amount("上期余额(欠款)", "je"), 'f')));
        QVERIFY(near(amount("小计", "yfkje"), paid));
        QVERIFY(near(amount("总计", "yfkje"), paid));
        // The payments exceed what was owed: a credit, not a debt.
        QCOMPARE(amount("总计", "qkje"), 0.0);
        // 10,000 payments exceed 9,300 lines at a slightly larger amount. The credit equals what
        // was paid minus the opening debt minus the February line of 1.
        QVERIFY(near(amount("总计", "ye"), paid - opening - 1));
    }

    // Amounts of more than four decimals (older SQLite files; PostgreSQL
    // keeps four) sum the same way before the period and in it.
    void amountsOfMoreDecimalsSumOneWay()
    {
        TestDb t(TestDb::Backend::Sqlite);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        LocalDb local;
        partner(db, QStringLiteral("G001"), QStringLiteral("花艺公司"));
        for (int i = 0; i < 300; ++i) {
            // 300 × 0.00004 = 0.012 both before the period and in January. Both are expected to
            // show 0.01, and the total 0.01 + 0.01 = 0.02.
            expense(db, QStringLiteral("G001"), "2023-12-01", 0.00004);
            expense(db, QStringLiteral("G001"), "2024-01-05", 0.00004);
        }
        buildPartnerStatement(db, local.db(), QStringLiteral("G001"), QStringLiteral("花艺公司"), kFirstQuarter, {});
        const QStringList shown = lines(local.db(), QStringLiteral("pxdrq, iid"));
        QCOMPARE(shown.first(), QStringLiteral("上期余额(欠款)||0.01|0|0.01|-|"));
        QCOMPARE(shown.at(shown.size() - 2), QStringLiteral("小计||0.01|0|-|-|"));
        QCOMPARE(shown.last(), QStringLiteral("总计||0.01|0|0.02|-|"));
    }

    // 100 lines of 0.00005 before the period and 100 in it: the opening and
    // the month are summed and rounded one way, whatever the order or the
    // grouping of the rows (the doubles' exact sum, 0.0050000000000000002396…,
    // lies above the half cent), in the single and the batch build, and the
    // batch files the company by that balance.
    void halfCentsOfMoreDecimalsRoundOneWay()
    {
        TestDb t(TestDb::Backend::Sqlite);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        LocalDb local;
        partner(db, QStringLiteral("G001"), QStringLiteral("花艺公司"));
        partner(db, QStringLiteral("G002"), QStringLiteral("灯光"));
        for (int i = 0; i < 100; ++i) {
            expense(db, QStringLiteral("G001"), "2023-12-01", 0.00005);
            expense(db, QStringLiteral("G001"), "2024-01-05", 0.00005);
        }
        // Mixed with ten-thousandths and other odd amounts, in another order.
        for (int i = 0; i < 30; ++i) {
            // G002 splits its 30 half-hundredths across two dates on each side of the period's
            // start, giving 0.0015 per side.
            expense(db, QStringLiteral("G002"), i % 2 ? "2023-11-01" : "2023-12-20", 0.00005);
            expense(db, QStringLiteral("G002"), i % 2 ? "2024-01-20" : "2024-01-02", 0.00005);
        }
        // On each side, 1/3, 0.1, 70.0005 and -1/3 add 70.1005. With the 0.0015 above that is
        // 70.102, which rounds to 70.1 before the period and in January alike.
        for (const char* when : {"2023-10-01", "2024-01-10"}) {
            expense(db, QStringLiteral("G002"), when, 1.0 / 3);
            expense(db, QStringLiteral("G002"), when, 0.1);
            expense(db, QStringLiteral("G002"), when, 70.0005);
            expense(db, QStringLiteral("G002"), when, -1.0 / 3);
        }
        buildPartnerStatement(db, local.db(), QStringLiteral("G001"), QStringLiteral("花艺公司"), kFirstQuarter, {});
        QStringList shown = lines(local.db(), QStringLiteral("pxdrq, iid"));
        QCOMPARE(shown.first(), QStringLiteral("上期余额(欠款)||0.01|0|0.01|-|"));
        QCOMPARE(shown.at(shown.size() - 2), QStringLiteral("小计||0.01|0|-|-|"));
        QCOMPARE(shown.last(), QStringLiteral("总计||0.01|0|0.02|-|"));
        buildPartnerStatement(db, local.db(), QStringLiteral("G002"), QStringLiteral("灯光"), kFirstQuarter, {});
        shown = lines(local.db(), QStringLiteral("pxdrq, iid"));
        QCOMPARE(shown.first(), QStringLiteral("上期余额(欠款)||70.1|0|70.1|-|"));
        QCOMPARE(shown.at(shown.size() - 2), QStringLiteral("小计||70.1|0|-|-|"));
        QCOMPARE(shown.last(), QStringLiteral("总计||70.1|0|140.2|-|"));

        // With an empty callback and no operator, the batch reaches the same sums as the single
        // builds.
        buildAllStatements(db, local.db(), kFirstQuarter, {}, {});
        QCOMPARE(summaries(local.db()), (QStringList{"G001|花艺公司||0.01|-|0.01|0|0.02|-", "G002|灯光||70.1|-|70.1|0|140.2|-"}));
        QCOMPARE(lines(local.db(), QStringLiteral("iid"), QStringLiteral("G001")).first(),
                 QStringLiteral("上期余额(欠款)||0.01|0|0.01|-|"));
    }

    // Rows stored with a time the local clock skipped are read, listed and
    // counted like any other.
    void skippedLocalTimesCounted_data() { addSkippedTimeRows(); }
    void skippedLocalTimesCounted()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, typed);
        ZoneForTest inZone(zone);
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        LocalDb local;
        partner(db, QStringLiteral("G001"), QStringLiteral("花艺公司"));
        // The first 16 characters ("yyyy-MM-dd HH:mm") are what the fixture functions take. The
        // expected date text comes from the same parse and format the build is expected to use.
        const QByteArray when = typed.left(16).toLatin1();
        const QString shownDate = DateFormat::text(Db::toDateTime(typed));
        expense(db, QStringLiteral("G001"), when.constData(), 88);
        payment(db, QStringLiteral("G001"), when.constData(), 50);
        const QDate day = QDate::fromString(typed.left(10), Qt::ISODate);
        const QDate first(day.year(), day.month(), 1);
        // The period is the month of the typed day, with today two months after its first day.
        buildPartnerStatement(db, local.db(), QStringLiteral("G001"), QStringLiteral("花艺公司"),
                              {first, first.addMonths(1).addDays(-1), first.addMonths(2)}, {});
        // The line and the payment land in their month like any other rows: 88 - 50 leaves 38
        // owed.
        QCOMPARE(lines(local.db(), QStringLiteral("pxdrq, iid")),
                 (QStringList{"上期余额(欠款)||0|0|0|-|", shownDate + "|鲜花|88|-|-|-|线1", shownDate + "|合作公司付款|-|50|-|-|",
                              "小计||88|50|-|-|", "总计||88|50|38|-|"}));
    }

    // The opening sums read years of a partner's lines from the index alone;
    // a database of version 3 gets that index in place of the old one, and
    // the workstation's file drops its index by company name.
    void lineIndexCarriesAmounts_data() { addBackendRows(); }
    void lineIndexCarriesAmounts()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        const bool pg = t.backend() == TestDb::Backend::Postgres;
        const auto indexExists = [&](const char* name) {
            return scalar(db, pg ? QStringLiteral("select count(*) from pg_indexes where indexname = :n")
                                 : QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = :n"),
                          {{":n", QString::fromLatin1(name)}})
                       .toInt()
                > 0;
        };
        // Puts a version-3 business database in place: the index that includes je is dropped, the
        // old two-column one is created, and the schema version is set back to 3.
        // ensureBusinessSchema then has to swap them.
        execSql(db, QStringLiteral("DROP INDEX ix_h_ddzcmxb_zcgsbh_zcdrq_je"));
        execSql(db, QStringLiteral("CREATE INDEX ix_h_ddzcmxb_zcgsbh_zcdrq ON h_ddzcmxb (zcgsbh, zcdrq)"));
        execSql(db, QStringLiteral("update velnaro_schema set version = 3"));
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        QVERIFY(indexExists("ix_h_ddzcmxb_zcgsbh_zcdrq_je"));
        QVERIFY(!indexExists("ix_h_ddzcmxb_zcgsbh_zcdrq"));
        // The workstation's file loses the index by company name.
        LocalDb local;
        // The same for the workstation's file: an index on the company name is added and the
        // version is set to 3, so ensureLocalSchema has to remove it.
        execSql(local.db(), QStringLiteral("CREATE INDEX ix_x_cwmxb_khmc ON x_cwmxb (khmc)"));
        execSql(local.db(), QStringLiteral("update velnaro_schema set version = 3"));
        schema::ensureLocalSchema(local.db());
        QCOMPARE(scalar(local.db(), QStringLiteral("select count(*) from sqlite_master where name = 'ix_x_cwmxb_khmc'")).toInt(), 0);
        if (!pg) {
            // Only SQLite's query plan is checked. The plan's first row has to name the index as
            // covering, which means the opening sums read no table rows.
            SqlQuery plan(db, QStringLiteral("explain query plan ") + StatementReadSql::openingLines);
            plan.bind(QStringLiteral("zcgsbh"), QStringLiteral("G1")).bind(QStringLiteral("rq0"), QDate(2024, 1, 1)).exec();
            QVERIFY(plan.next());
            QVERIFY2(plan.text(QStringLiteral("detail")).contains(QStringLiteral("COVERING INDEX ix_h_ddzcmxb_zcgsbh_zcdrq_je")),
                     qPrintable(plan.text(QStringLiteral("detail"))));
        }
    }

    // A build that fails halfway leaves the previous statement as it was.
    void failedBuildKeepsThePreviousStatement()
    {
        TestDb t(TestDb::Backend::Sqlite);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        LocalDb local;
        workedExample(t.db());
        partner(t.db(), QStringLiteral("G003"), QStringLiteral("车队"));
        buildPartnerStatement(t.db(), local.db(), QStringLiteral("G001"), QStringLiteral("花艺公司"), kFirstQuarter, {});
        const QStringList before = snapshot(local.db());
        // 12 rows: the 11 lines of the worked statement and its one summary.
        QCOMPARE(before.size(), 12);

        // The trigger aborts the first insert of a subtotal, halfway through writing a statement.
        // The build has to throw DbError and leave the previous G001 statement in place, so the
        // removal and the inserts are one transaction.
        execSql(local.db(), QStringLiteral("create trigger fail_subtotal before insert on x_cwmxb when new.strdrq = '小计' "
                                           "begin select raise(abort, 'injected'); end"));
        QVERIFY_THROWS_EXCEPTION(DbError, buildPartnerStatement(t.db(), local.db(), QStringLiteral("G002"),
                                                                QStringLiteral("花艺公司"), kFirstQuarter, {}));
        QCOMPARE(snapshot(local.db()), before);
        execSql(local.db(), QStringLiteral("drop trigger fail_subtotal"));

        // The batch fails at its third company, after two were written.
        execSql(local.db(), QStringLiteral("create trigger fail_company before insert on x_cwmxb when new.khbh = 'G003' "
                                           "begin select raise(abort, 'injected'); end"));
        int done = 0;
        QVERIFY_THROWS_EXCEPTION(DbError, buildAllStatements(t.db(), local.db(), kFirstQuarter, {},
                                                             [&](int d, int) { done = d; }));
        // The callback reached 2, so two companies were written before G003's insert failed. The
        // snapshot still equals the G001 statement, so the batch is undone as a whole.
        QCOMPARE(done, 2);
        QCOMPARE(snapshot(local.db()), before);
        execSql(local.db(), QStringLiteral("drop trigger fail_company"));

        // Clearing the statements leaves both working tables empty.
        deleteStatements(local.db());
        QCOMPARE(snapshot(local.db()), QStringList());
    }
};

// Runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestStatementDb)
#include "tst_statementdb.moc"
