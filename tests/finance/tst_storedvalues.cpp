/*
 * Runs the same stored-value checks on each backend named by the data rows, "sqlite" or
 * "postgres". One test writes texts holding NUL and SOH through order headers, income lines,
 * partners, payments, daily expenses and salaries. It reads each back from its own table and
 * searches with a NUL in the typed key. Another passes typed amounts through TypedValue::money
 * into a payment, an expense and a salary, checking either the four-decimal value stored or the
 * ConversionError raised before any write. A third stores names starting with U+FEFF and reads
 * them back along every read path, including a grid round trip that saves each row again.
 */
#include "catalogues/data/cataloguedb.h"
#include "data/amount.h"
#include "moneyliteral.h"
#include "catalogues/data/picksearch.h"
#include "platform/gridstore.h"
#include "finance/data/dailyexpenses.h"
#include "data/db.h"
#include "data/typedvalue.h"
#include "orders/data/orderdb.h"
#include "orders/data/orderqueries.h"
#include "finance/data/payments.h"
#include "finance/data/salaries.h"
#include "data/schema.h"
#include "testdb.h"
#include <QSet>
#include <QTest>
#include <cmath>

// What one backend stores the other stores alike: typed texts with control
// characters, and amounts at the edges of the books' range.

namespace {

// One fixed day serves as every stored date and as the "today" argument, so the results do not
// depend on when the test runs.
const QDate kToday(2024, 5, 7);

// "婚<NUL>庆<SOH>公司<tab>" as pasted from elsewhere: the NUL and SOH go, the tab stays.
QString pasted(const QString& word)
{
    // Builds word, NUL, 庆, SOH, 公司, tab; the tab is a control character too, so the test also
    // shows that cleaning removes only NUL and SOH.
    return word + QChar(0) + QStringLiteral("庆") + QChar(1) + QStringLiteral("公司\t");
}
QString kept(const QString& word)
{
    // The same text as pasted gives for the same word, with only the NUL and SOH taken out.
    return word + QStringLiteral("庆公司\t");
}

QString stored(const QSqlDatabase& db, const QString& sql)
{
    // Reads the first column of the first row as text; each table read this way holds a single row
    // in the test, so no key or order is needed.
    return scalar(db, sql).toString();
}

QStringList column(const QSqlDatabase& db, const BoundSql& b, const QString& name)
{
    // Returns every value of one named column from the rows the bound statement returns, so a
    // search result is compared as a whole list.
    return columnOf(db, b, name);
}

void addPartnerG01(const QSqlDatabase& db)
{
    // Partner G01 gets a name and a remark that both carry NUL and SOH; the amount test also needs
    // it because its payment form refers to G01.
    QVERIFY(addPartner(db, {QStringLiteral("G01"), {}, pasted(QStringLiteral("花")), {}, {}, pasted(QStringLiteral("备"))})
                .saved());
}

} // namespace

class TestStoredValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every kind of write stores the text without its control characters,
    // and a search typed with one finds what it would find without.
    void controlCharactersInText_data() { addBackendRows(); }
    void controlCharactersInText()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        // Creates the business tables that the writes below need on an empty database.
        schema::ensureBusinessSchema(db, QStringLiteral("1"));

        OrderHeader h;
        h.documentNo = QStringLiteral("H2405070010001");
        h.registrationDate = QDateTime(kToday, QTime(0, 0));
        h.serviceDate = h.registrationDate;
        h.customer1 = pasted(QStringLiteral("张"));
        h.remark = pasted(QStringLiteral("备"));
        insertOrderHeader(db, h);
        // Customer and remark both come back in the form kept gives, with the tab still in place.
        QCOMPARE(readOrderHeader(db, h.documentNo)->customer1, kept(QStringLiteral("张")));
        QCOMPARE(readOrderHeader(db, h.documentNo)->remark, kept(QStringLiteral("备")));
        // The first filter field is 张 followed by NUL; the only document number in column djh must
        // be this header's.
        QCOMPARE(column(db, orderListPage({QStringLiteral("张") + QChar(0), {}, {}, {}}, QVariant(), 100), QStringLiteral("djh")),
                 QStringList{h.documentNo});

        IncomeLine line;
        line.item = pasted(QStringLiteral("婚"));
        line.amount = 1_money;
        // A new income line is written under header h; h_ddsrmxb then holds exactly this one row,
        // so srmc is read without a key.
        writeIncomeLine(db, LineWrite::New, h, line);
        QCOMPARE(stored(db, QStringLiteral("select srmc from h_ddsrmxb")), kept(QStringLiteral("婚")));

        addPartnerG01(db);
        QCOMPARE(stored(db, QStringLiteral("select hzgsmc from h_hzgsmcb")), kept(QStringLiteral("花")));
        // Once the NUL is dropped, the key 花庆 is a leading part of the stored 花庆公司 tab, so partner
        // G01 is the single match.
        QCOMPARE(column(db, catalogueSearch(Catalogue::Partners, QStringLiteral("花") + QChar(0) + QStringLiteral("庆")),
                        QStringLiteral("gsbh")),
                 QStringList{QStringLiteral("G01")});

        // The payment's remark carries the control characters; the form names partner G01 and the
        // same fixed day as the rest of the test.
        const PaymentSave payment = savePayment(
            db, {pasted(QStringLiteral("付")), Money::fromUnits(100000), {}, QStringLiteral("2024-05-07"), QStringLiteral("G01"), {}},
            QStringLiteral("cw01"), QStringLiteral("01"), kToday);
        // The refusal text shows in the failure message if the payment is not stored.
        QVERIFY2(payment.stored(), qPrintable(payment.refusal));
        // The remark is stored twice, in dd_hkb's bzsm and in x_zyb's zymc, and each copy must be
        // cleaned.
        QCOMPARE(stored(db, QStringLiteral("select bzsm from dd_hkb")), kept(QStringLiteral("付")));
        QCOMPARE(stored(db, QStringLiteral("select zymc from x_zyb")), kept(QStringLiteral("付")));

        DailyExpense e;
        e.date = QDateTime(kToday, QTime(0, 0));
        e.expenseName = pasted(QStringLiteral("房"));
        addDailyExpense(db, e, kToday, QStringLiteral("01"));
        QCOMPARE(stored(db, QStringLiteral("select fymc from h_rczcb")), kept(QStringLiteral("房")));

        Salary s;
        s.employeeName = pasted(QStringLiteral("李"));
        s.month = 5;
        // A salary needs only a name and a month here; the list below finds it by name.
        addSalary(db, s);
        QCOMPARE(stored(db, QStringLiteral("select xm from h_yggzb")), kept(QStringLiteral("李")));
        // The name filter is 李 followed by NUL, the second filter is empty and all months are
        // included; the one name returned is the cleaned one.
        QCOMPARE(column(db, salaryList(QStringLiteral("李") + QChar(0), {}, allMonths()), QStringLiteral("xm")),
                 QStringList{kept(QStringLiteral("李"))});
    }

    // One range and one precision on both backends: 4 decimals kept (a fifth
    // typed one rounded on its digits, a half to even), sizes from 1e11
    // refused with the field's caption as the dialogs convert it, before
    // anything is stored.
    void amountsThroughPaymentsAndExpenses_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("expected"); // NaN: refused
        // A NaN marks a text that must be refused; the test picks that path with std::isnan,
        // because NaN compares unequal to every value.
        const double refused = std::nan("");
        // Each case is added once per backend, with row names such as "sqlite/normal".
        for (const char* backend : {"sqlite", "postgres"}) {
            const auto row = [&](const char* name, const char* amount, double expected) {
                QTest::addRow("%s/%s", backend, name) << QString::fromLatin1(backend) << QString::fromLatin1(amount)
                                                      << expected;
            };
            row("normal", "1500.25", 1500.25);
            // 0.00001 has nothing at four decimals and is stored as 0.
            row("fifth decimal", "0.00001", 0.0);
            row("four decimals kept", "0.0001", 0.0001);
            // 12.34567 rounds up to 12.3457. 1.00025 lies halfway and goes to the even digit,
            // giving 1.0002. 1.00035 goes up to 1.0004.
            row("rounded to four", "12.34567", 12.3457);
            row("typed half to even", "1.00025", 1.0002);
            row("typed half up to even", "1.00035", 1.0004);
            // 99999999999.9999 is the largest magnitude below 1e11: eleven integer digits and four
            // decimals. 1e11 itself is the first text refused.
            row("largest", "99999999999.9999", 99999999999.9999);
            row("largest negative", "-99999999999.9999", -99999999999.9999);
            row("1e11", "1e11", refused);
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

        if (std::isnan(expected)) {
            // The expected message is the caption, a space, the typed text in quotes, then the
            // fixed range message.
            const QString tail = QStringLiteral(" '%1' 超出范围（绝对值必须小于 1000 亿）").arg(amount);
            for (const QString& caption : {QStringLiteral("付款金额"), QStringLiteral("金额")}) {
                try {
                    // The conversion must throw; reaching QFAIL means an out-of-range text was
                    // accepted.
                    TypedValue::money(amount, caption);
                    QFAIL("amount converted");
                } catch (const ConversionError& e) {
                    QCOMPARE(e.message(), caption + tail);
                }
            }
            // Refused rows end here, so nothing is written for them.
            return;
        }
        // The payment amount is converted under its own caption, and the form refers to partner
        // G01 added above.
        const PaymentForm form{QStringLiteral("付款"), TypedValue::money(amount, QStringLiteral("付款金额")), {},
                               QStringLiteral("2024-05-07"), QStringLiteral("G01"), {}};
        QVERIFY(savePayment(db, form, QStringLiteral("cw01"), QStringLiteral("01"), kToday).stored());
        DailyExpense e;
        e.date = QDateTime(kToday, QTime(0, 0));
        e.expenseName = QStringLiteral("房租");
        e.amount = TypedValue::money(amount, QStringLiteral("金额"));
        addDailyExpense(db, e, kToday, QStringLiteral("01"));
        Salary salary;
        salary.month = 5;
        // One value feeds both the salary total and its attendance days, so two columns of h_yggzb
        // are checked against the same number.
        salary.total = salary.attendanceDays = e.amount;
        addSalary(db, salary);
        // Read back exactly: the stored decimal text, not a double the driver rounded.
        const auto storedText = [&](const QString& sql) {
            // Formats the stored number with four decimals, so 1500.25 is compared as 1500.2500
            // and 0 as 0.0000.
            return QString::number(Db::toNumber(scalar(db, sql)), 'f', 4);
        };
        const QString want = QString::number(expected, 'f', 4);
        QCOMPARE(storedText(QStringLiteral("select hkje from dd_hkb")), want);
        QCOMPARE(storedText(QStringLiteral("select je from h_rczcb")), want);
        QCOMPARE(storedText(QStringLiteral("select zje from h_yggzb")), want);
        QCOMPARE(storedText(QStringLiteral("select cqts from h_yggzb")), want);
        // One plain double comparison as well; QCOMPARE on doubles allows a relative fuzz, so the
        // largest values still match their nearest double.
        QCOMPARE(Db::toNumber(scalar(db, QStringLiteral("select hkje from dd_hkb"))), expected);
    }

    // A text that starts with U+FEFF (pasted from a file written with a
    // byte-order mark) is text like any other: every read gives it whole, a
    // list, a record, a single value, and a record saved back keeps it.
    void leadingFeffIsKept_data() { addBackendRows(); }
    void leadingFeffIsKept()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        // The four cases are a BOM at the start, a BOM alone, two leading BOMs and one in the
        // middle. Each name is also stored as the remark, so both columns are checked.
        const QStringList names = {QStringLiteral("\uFEFF婚车"), QStringLiteral("\uFEFF"), QStringLiteral("\uFEFF\uFEFF花"),
                                   QStringLiteral("摄\uFEFF像")};
        for (const QString& name : names)
            QVERIFY(addItem(db, ItemKind::Income, {name, *Money::fromText(u"1"), name}).saved());
        // The test expects the iid order to give back the names in the order they were added, so
        // lists are compared element by element.
        const QString byKey = QStringLiteral("select xmmc from h_srmcb order by iid");

        // Reading a whole column must return each name unchanged, leading BOMs included.
        QCOMPARE(Db::columnTexts(db, byKey, QStringLiteral("xmmc")), names);
        // Reading a single value gives the first row, which is the name that starts with a BOM.
        QCOMPARE(scalar(db, byKey).toString(), names.first());
        QStringList picked;
        // With an empty search text every income item is picked. The results are compared as sets
        // because the test does not fix the pick order.
        for (const QVariantMap& row : pickRows(db, PickSearches::incomeItems(), QString()))
            picked << row.value(QStringLiteral("xmmc")).toString();
        QCOMPARE(QSet<QString>(picked.begin(), picked.end()), QSet<QString>(names.begin(), names.end()));

        // The list as the grid keeps it, and each row saved back from it.
        const std::unique_ptr<GridRowSource> rows = catalogueRows(db, Catalogue::IncomeItems, QString());
        GridStore list(rows->fields());
        while (rows->next())
            list.append(*rows);
        QCOMPARE(int(list.rows), int(names.size()));
        QStringList listed;
        for (size_t r = 0; r < list.rows; ++r) {
            GridRowValues row;
            // The keys are the lowercase field names, the form itemFromRow is given here.
            for (int f = 0; f < rows->fields().fields.size(); ++f)
                row.insert(rows->fields().fields.at(f).toLower(), list.value(r, f));
            const ItemRecord item = itemFromRow(ItemKind::Income, row);
            listed << item.name;
            QCOMPARE(item.remark, item.name);
            // Each record is saved back unchanged; afterwards both xmmc and bzsm must still hold
            // the names exactly.
            QCOMPARE(updateItem(db, ItemKind::Income, item), SaveResult::Saved);
        }
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(names.begin(), names.end()));
        QCOMPARE(Db::columnTexts(db, byKey, QStringLiteral("xmmc")), names);
        QCOMPARE(Db::columnTexts(db, QStringLiteral("select bzsm from h_srmcb order by iid"), QStringLiteral("bzsm")), names);
    }
};

QTEST_GUILESS_MAIN(TestStoredValues)
#include "tst_storedvalues.moc"
