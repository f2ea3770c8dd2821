#include "cataloguedb.h"
#include "dailyexpenses.h"
#include "db.h"
#include "orderdb.h"
#include "orderqueries.h"
#include "payments.h"
#include "salaries.h"
#include "schema.h"
#include "testdb.h"
#include <QTest>
#include <cmath>

// What one backend stores the other stores alike: amounts at the edges of
// the books' range.

namespace {

const QDate kToday(2024, 5, 7);

void addPartnerG01(const QSqlDatabase& db)
{
    QVERIFY(addPartner(db, {QStringLiteral("G01"), {}, QStringLiteral("花店"), {}, {}, {}}).saved());
}

} // namespace

class TestStoredValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One range and one precision on both backends: 4 decimals kept, sizes
    // from 1e11 refused with the field's caption before anything is stored.
    void amountsThroughPaymentsAndExpenses_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("expected"); // NaN: refused
        const double refused = std::nan("");
        for (const char* backend : {"sqlite", "postgres"}) {
            const auto row = [&](const char* name, const char* amount, double expected) {
                QTest::addRow("%s/%s", backend, name) << QString::fromLatin1(backend) << QString::fromLatin1(amount)
                                                      << expected;
            };
            row("normal", "1500.25", 1500.25);
            row("fifth decimal", "0.00001", 0.0);
            row("four decimals kept", "0.0001", 0.0001);
            row("rounded to four", "12.34567", 12.3457);
            row("largest", "99999999999.9999", 99999999999.9999);
            row("largest negative", "-99999999999.9999", -99999999999.9999);
            row("1e15", "1e15", refused);
            row("1e16", "1e16", refused);
            row("-1e16", "-1e16", refused);
            row("1e300", "1e300", refused);
        }
    }
    void amountsThroughPaymentsAndExpenses()
    {
        OPEN_TEST_DB(t);
        QFETCH(QString, amount);
        QFETCH(double, expected);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        addPartnerG01(db);

        const PaymentForm form{QStringLiteral("付款"), amount, {}, QStringLiteral("2024-05-07"), QStringLiteral("G01"), {}};
        const DailyExpenseFields fields{QStringLiteral("2024-05-07"), {}, QStringLiteral("房租"), amount, {}, {}};
        if (std::isnan(expected)) {
            const QString tail = QStringLiteral(" '%1' 超出范围（绝对值必须小于 1000 亿）").arg(amount);
            try {
                SavePayment(db, form, QStringLiteral("cw01"), QStringLiteral("01"), kToday);
                QFAIL("payment stored");
            } catch (const ConversionError& e) {
                QCOMPARE(e.message(), QStringLiteral("付款金额") + tail);
            }
            try {
                dailyExpenseFromFields(fields);
                QFAIL("expense converted");
            } catch (const ConversionError& e) {
                QCOMPARE(e.message(), QStringLiteral("金额") + tail);
            }
            QCOMPARE(scalar(db, QStringLiteral("select count(*) from dd_hkb")).toInt(), 0);
            return;
        }
        QVERIFY(SavePayment(db, form, QStringLiteral("cw01"), QStringLiteral("01"), kToday).stored());
        addDailyExpense(db, dailyExpenseFromFields(fields), kToday, QStringLiteral("01"));
        // Read back exactly: the stored decimal text, not a double the driver rounded.
        const auto storedText = [&](const QString& sql) {
            return QString::number(Db::toNumber(scalar(db, sql)), 'f', 4);
        };
        const QString want = QString::number(expected, 'f', 4);
        QCOMPARE(storedText(QStringLiteral("select hkje from dd_hkb")), want);
        QCOMPARE(storedText(QStringLiteral("select je from h_rczcb")), want);
        QCOMPARE(Db::toNumber(scalar(db, QStringLiteral("select hkje from dd_hkb"))), expected);
    }
};

QTEST_GUILESS_MAIN(TestStoredValues)
#include "tst_storedvalues.moc"
