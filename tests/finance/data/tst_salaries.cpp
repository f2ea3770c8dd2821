#include "data/amount.h"
#include "data/db.h"
#include "finance/data/salaries.h"
#include "data/schema.h"
#include "testdb.h"
#include <QTest>

namespace {

SalaryFields fields(const QString& name, const QString& year, const QString& month, const QString& base = QStringLiteral("3000"))
{
    SalaryFields f;
    f.name = name;
    f.base = base;
    f.service = QStringLiteral("200");
    f.days = QStringLiteral("22");
    f.commission = QStringLiteral("500.5");
    f.other = QString();
    f.total = QStringLiteral("3700.5");
    f.year = year;
    f.month = month;
    f.remark = QStringLiteral("备注");
    return f;
}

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
    // The total adds the money only: base salary, service fee, commission
    // and other amounts. Attendance days are no money.
    void total_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("commission");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("total"); // "-": left as it was
        QTest::newRow("days not added") << "3000" << "200" << "22" << "500" << "100" << "3800";
        QTest::newRow("days alone") << "" << "" << "26" << "" << "" << "0";
        QTest::newRow("nothing typed") << "" << "" << "" << "" << "" << "0";
        QTest::newRow("zeros add nothing") << "0" << "0" << "0" << "0" << "0" << "0";
        QTest::newRow("decimals exactly") << "0.1" << "0.2" << "" << "" << "" << "0.3";
        QTest::newRow("cents") << "12345678.91" << "" << "" << "0.09" << "" << "12345679";
        QTest::newRow("as stored: 4 decimals") << "0.00005" << "0.00005" << "" << "" << "" << "0.0002";
        QTest::newRow("negative other") << "3000" << "" << "" << "" << "-250.5" << "2749.5";
        QTest::newRow("half-typed days do not matter") << "3000" << "" << "2x" << "" << "" << "3000";
        QTest::newRow("half-typed minus") << "3000" << "-" << "" << "" << "" << "-";
        QTest::newRow("comma") << "1,5" << "" << "" << "" << "" << "-";
        QTest::newRow("half-typed exponent") << "3000" << "" << "" << "1e" << "" << "-";
        QTest::newRow("past what can be stored") << "1e308" << "1e308" << "" << "" << "" << "-";
    }
    void total()
    {
        QFETCH(QString, base);
        QFETCH(QString, service);
        QFETCH(QString, days);
        QFETCH(QString, commission);
        QFETCH(QString, other);
        QFETCH(QString, total);
        SalaryFields f;
        f.base = base;
        f.service = service;
        f.days = days;
        f.commission = commission;
        f.other = other;
        f.total = QStringLiteral("typed");
        const std::optional<QString> computed = salaryTotal(f);
        QCOMPARE(computed.value_or(QStringLiteral("-")), total);
    }

    // The texts as a salary: empty amounts are 0, the month a number; the
    // first text that does not convert is the one reported.
    void fromFields()
    {
        SalaryFields f = fields(QStringLiteral("张三"), QStringLiteral("2024"), QStringLiteral("03"));
        const Salary s = salaryFromFields(f, 7);
        QCOMPARE(s.iid, qint64(7));
        QCOMPARE(s.baseSalary, 3000.0);
        QCOMPARE(s.attendanceDays, 22.0);
        QCOMPARE(s.otherAmount, 0.0);
        QCOMPARE(s.total, 3700.5);
        QCOMPARE(s.month, std::optional<int>(3));
        QCOMPARE(salaryFields(s).month, QStringLiteral("3"));
        QCOMPARE(salaryFields(s).commission, QStringLiteral("500.5"));
        QCOMPARE(salaryFromFields(salaryFields(s), 7), s);

        f.days = QStringLiteral("2x");
        f.month = QStringLiteral("三月");
        try {
            salaryFromFields(f);
            QFAIL("a bad amount was taken");
        } catch (const ConversionError& e) {
            QCOMPARE(e.message(), conversionError(QStringLiteral("2x"), QStringLiteral("出勤天数")));
        }
        f.days = QStringLiteral("22");
        try {
            salaryFromFields(f);
            QFAIL("a bad month was taken");
        } catch (const ConversionError& e) {
            QCOMPARE(e.message(), QStringLiteral("月份 '三月' 不是有效的整数"));
        }
        QCOMPARE(monthNumber(QStringLiteral(" 12 ")), 12);
        for (const QString& bad : {QString(), QStringLiteral("3.5"), QStringLiteral("所有")})
            QVERIFY_THROWS_EXCEPTION(ConversionError, monthNumber(bad));
    }

    // A salary is added, changed in its row and deleted.
    void addUpdateDelete_data() { addBackendRows(); }
    void addUpdateDelete()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        Salary s = salaryFromFields(fields(QStringLiteral("张三"), QStringLiteral("2024"), QStringLiteral("5")));
        s.iid = addSalary(db, s);
        QVERIFY(s.iid > 0);
        QCOMPARE(storedSalary(db, s.iid), s);
        Salary other = salaryFromFields(fields(QStringLiteral("李四"), QStringLiteral("2024"), QStringLiteral("5")));
        other.iid = addSalary(db, other);

        Salary changed = salaryFromFields(fields(QStringLiteral("王五"), QStringLiteral("2023"), QStringLiteral("12"),
                                                 QStringLiteral("4321.25")), s.iid);
        changed.remark = QString();
        updateSalary(db, changed);
        QCOMPARE(storedSalary(db, s.iid), changed);
        QCOMPARE(storedSalary(db, other.iid), other);

        deleteSalary(db, s.iid);
        QCOMPARE(listed(db, salaryList({}, {}, allMonths())), QStringList{QStringLiteral("李四/2024/5")});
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
            addSalary(db, salaryFromFields(fields(QString::fromUtf8(name), QString::fromLatin1(year), QString::fromLatin1(month))));

        QCOMPARE(listed(db, salaryList(QString(), QStringLiteral("2024"), QStringLiteral("3"))),
                 (QStringList{"李四/2024/3", "张三/2024/3"}));
        QCOMPARE(listed(db, salaryList(QString(), QStringLiteral("2024"), QStringLiteral("03"))),
                 (QStringList{"李四/2024/3", "张三/2024/3"}));
        QCOMPARE(listed(db, salaryList(QStringLiteral("张三"), QString(), allMonths())),
                 (QStringList{"张三/2024/2", "张三/2024/3", "张三/2024/10", "张三丰/2023/3"}));
        QCOMPARE(listed(db, salaryList(QString(), QStringLiteral("2023"), allMonths())), (QStringList{"张三丰/2023/3"}));
        QCOMPARE(listed(db, salaryList(QString(), QStringLiteral("24"), allMonths())), QStringList());
        QCOMPARE(listed(db, salaryList(QString(), QString(), allMonths())).size(), 5);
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
        QCOMPARE(employeeNames(db), (QStringList{"阿明", "李四", "张三", "张三"}));
        QCOMPARE(proposedBaseSalary(db, QStringLiteral("张三")), 3500.5); // the first of that name
        QCOMPARE(proposedBaseSalary(db, QStringLiteral("阿明")), 0.0);
        QCOMPARE(proposedBaseSalary(db, QStringLiteral("王五")), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestSalaries)
#include "tst_salaries.moc"
