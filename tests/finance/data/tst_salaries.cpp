/*
 * Tests the salary functions: the total of four components with exact decimal arithmetic, month
 * parsing, adding, changing and deleting rows of h_yggzb, the list filters and their order, and
 * the employee choices with their proposed base salary. Amounts are built from text through
 * money(), and salary() fills every stored field, so comparing a read-back Salary covers every
 * column the tests touch.
 */
#include "data/amount.h"
#include "platform/base/moneysum.h"
#include "data/db.h"
#include "finance/data/salaries.h"
#include "data/schema.h"
#include "testdb.h"
#include <QTest>

namespace {

// Takes the value without a check, so the text must be a valid amount.
Money money(const char* text)
{
    return Money::fromText(QString::fromLatin1(text)).value();
}

// The total is a fixed value, not the sum of the components; the month text goes through
// monthNumber as the dialog's would.
Salary salary(const QString& name, const QString& year, const QString& month, Money base = money("3000"))
{
    Salary s;
    s.employeeName = name;
    s.baseSalary = base;
    s.serviceFee = money("200");
    s.attendanceDays = money("22");
    s.commission = money("500.5");
    s.total = money("3700.5");
    s.year = year;
    s.month = monthNumber(month);
    s.remark = QStringLiteral("备注");
    return s;
}

// Missing row: a default Salary, which fails a comparison with a stored one.
Salary storedSalary(const QSqlDatabase& db, qint64 iid)
{
    SqlQuery q(db, QStringLiteral("select * from h_yggzb where iid= :iid"));
    q.bind(QStringLiteral("iid"), iid).exec();
    if (!q.next())
        return {};
    return salaryFromRow([&](const QString& field) { return q.value(field); });
}

// Name, year and month of each row the list shows, in its order.
QStringList listed(const QSqlDatabase& db, const BoundSql& query)
{
    SqlQuery q(db, query.sql);
    for (const auto& [name, value] : query.params)
        q.bind(name, value);
    q.exec();
    QStringList out;
    while (q.next())
        out << q.text(QStringLiteral("xm")) + QLatin1Char('/') + q.text(QStringLiteral("nf")) + QLatin1Char('/')
                   + q.text(QStringLiteral("yf"));
    return out;
}

} // namespace

class TestSalaries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The total adds the four components exactly, of any size: one past
    // what the book stores shows whole, for the save to refuse. It waits
    // while a component is no amount.
    void total_data()
    {
        QTest::addColumn<QStringList>("components"); // base, service, commission, other; "-": none
        QTest::addColumn<QString>("total");          // "-": left as it was
        QTest::newRow("money only") << QStringList{"3000", "200", "500", "100"} << "3800";
        QTest::newRow("zeros") << QStringList{"0", "0", "0", "0"} << "0";
        QTest::newRow("decimals exactly") << QStringList{"0.1", "0.2", "0", "0"} << "0.3";
        QTest::newRow("cents") << QStringList{"12345678.91", "0", "0.09", "0"} << "12345679";
        QTest::newRow("negative other") << QStringList{"3000", "0", "0", "-250.5"} << "2749.5";
        QTest::newRow("16 digits") << QStringList{"12345678901.2345", "0.0001", "0", "0"} << "12345678901.2346";
        QTest::newRow("largest kept") << QStringList{"99999999999.9999", "0", "0", "0"} << "99999999999.9999";
        QTest::newRow("just past the range") << QStringList{"99999999999.9999", "0.0001", "0", "0"} << "100000000000";
        QTest::newRow("each at the edge")
            << QStringList{"99999999999.9999", "99999999999.9999", "99999999999.9999", "99999999999.9999"}
            << "399999999999.9996";
        QTest::newRow("cancelling at the edges") << QStringList{"99999999999.9999", "-99999999999.9999", "0.0001", "0"}
                                                 << "0.0001";
        QTest::newRow("a component not yet an amount") << QStringList{"3000", "-", "0", "0"} << "-";
    }
    // A '-' component stays empty; salaryTotal then returns no sum, shown as '-'.
    void total()
    {
        QFETCH(QStringList, components);
        QFETCH(QString, total);
        std::optional<Money> c[4];
        for (int i = 0; i < 4; ++i)
            if (components[i] != QLatin1String("-"))
                c[i] = Money::fromText(components[i]).value();
        const std::optional<MoneySum> computed = salaryTotal({c[0], c[1], c[2], c[3]});
        QCOMPARE(computed ? computed->text() : QStringLiteral("-"), total);
    }

    void months()
    {
        QCOMPARE(monthNumber(QStringLiteral("03")), 3);
        // Spaces around the number are taken.
        QCOMPARE(monthNumber(QStringLiteral(" 12 ")), 12);
        // An empty text, a decimal and a word are each refused.
        for (const QString& bad : {QString(), QStringLiteral("3.5"), QStringLiteral("所有")})
            QVERIFY_THROWS_EXCEPTION(ConversionError, monthNumber(bad));
        try {
            monthNumber(QStringLiteral("三月"));
            QFAIL("a bad month was taken");
        } catch (const ConversionError& e) {
            QCOMPARE(e.message(), QStringLiteral("月份 '三月' 不是有效的整数"));
        }
    }

    // A salary is added, changed in its row and deleted.
    void addUpdateDelete_data() { addBackendRows(); }
    void addUpdateDelete()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        Salary s = salary(QStringLiteral("张三"), QStringLiteral("2024"), QStringLiteral("5"));
        // addSalary returns the new row's iid, stored in s so the comparison covers it.
        s.iid = addSalary(db, s);
        QVERIFY(s.iid > 0);
        QCOMPARE(storedSalary(db, s.iid), s);
        Salary other = salary(QStringLiteral("李四"), QStringLiteral("2024"), QStringLiteral("5"));
        other.iid = addSalary(db, other);

        Salary changed = salary(QStringLiteral("王五"), QStringLiteral("2023"), QStringLiteral("12"), money("4321.25"));
        changed.iid = s.iid;
        changed.remark = QString();
        // The range's edges and a fourth decimal come back exactly.
        changed.otherAmount = money("-99999999999.9999");
        changed.total = money("99999999999.9999");
        changed.attendanceDays = money("21.0005");
        updateSalary(db, changed);
        QCOMPARE(storedSalary(db, s.iid), changed);
        // The other row is untouched by the update.
        QCOMPARE(storedSalary(db, other.iid), other);

        deleteSalary(db, s.iid);
        QCOMPARE(listed(db, salaryList({}, {}, allMonths())), QStringList{QStringLiteral("李四/2024/5")});
        // The deleted row cannot be updated; the call throws.
        QVERIFY_THROWS_EXCEPTION(DbError, updateSalary(db, changed));
    }

    // The filters: a name part, the year as typed, the month as a number,
    // so "03" and "3" are one month; sorted by name, year, month.
    void listFilters_data() { addBackendRows(); }
    void listFilters()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        const char* const rows[][3] = {{"张三", "2024", "03"}, {"张三", "2024", "10"}, {"张三", "2024", "2"},
                                       {"张三丰", "2023", "3"}, {"李四", "2024", "3"}};
        for (const auto& [name, year, month] : rows)
            addSalary(db, salary(QString::fromUtf8(name), QString::fromLatin1(year), QString::fromLatin1(month)));

        // The month filter 3 finds rows saved as 03 and as 3; 张三丰 is out by year.
        QCOMPARE(listed(db, salaryList(QString(), QStringLiteral("2024"), QStringLiteral("3"))),
                 (QStringList{"李四/2024/3", "张三/2024/3"}));
        QCOMPARE(listed(db, salaryList(QString(), QStringLiteral("2024"), QStringLiteral("03"))),
                 (QStringList{"李四/2024/3", "张三/2024/3"}));
        // A name part includes 张三丰; months come in number order, 2, 3, 10.
        QCOMPARE(listed(db, salaryList(QStringLiteral("张三"), QString(), allMonths())),
                 (QStringList{"张三/2024/2", "张三/2024/3", "张三/2024/10", "张三丰/2023/3"}));
        QCOMPARE(listed(db, salaryList(QString(), QStringLiteral("2023"), allMonths())), (QStringList{"张三丰/2023/3"}));
        // The year must match whole: 24 finds nothing.
        QCOMPARE(listed(db, salaryList(QString(), QStringLiteral("24"), allMonths())), QStringList());
        QCOMPARE(listed(db, salaryList(QString(), QString(), allMonths())).size(), 5);
        // A month that is not a number throws while building the query.
        QVERIFY_THROWS_EXCEPTION(ConversionError, salaryList(QString(), QString(), QStringLiteral("三月")));
    }

    void employeeChoices_data() { addBackendRows(); }
    void employeeChoices()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        execSql(db, QStringLiteral("insert into h_ygb(xm,jbgz) values('张三',3500.5)"));
        execSql(db, QStringLiteral("insert into h_ygb(xm,jbgz) values('张三',9999)"));
        execSql(db, QStringLiteral("insert into h_ygb(xm,jbgz) values('阿明',NULL)"));
        execSql(db, QStringLiteral("insert into h_ygb(xm,jbgz) values('李四',4000)"));
        // Names come in pinyin order, a, li, zhang, duplicates kept.
        QCOMPARE(employeeNames(db), (QStringList{"阿明", "李四", "张三", "张三"}));
        QCOMPARE(proposedBaseSalary(db, QStringLiteral("张三")), money("3500.5")); // the first of that name
        // A NULL base salary and an unknown name both propose an empty Money.
        QCOMPARE(proposedBaseSalary(db, QStringLiteral("阿明")), Money());
        QCOMPARE(proposedBaseSalary(db, QStringLiteral("王五")), Money());
    }
};

QTEST_GUILESS_MAIN(TestSalaries)
#include "tst_salaries.moc"
