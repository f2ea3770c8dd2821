/*
 * Tests the payment functions: storing a form into dd_hkb and learning its remark as a phrase in
 * x_zyb, the order in which incomplete forms are refused, numbers drawn at once by two connections
 * and by two processes, list filtering by company and date, phrase searches, month and year
 * ranges, and payment methods. main doubles as a worker: when workers::role() is store-payments it
 * runs storePaymentsWorker instead of the tests, which is how twoWorkstationsStoreAtOnce starts
 * copies of this executable. Expected numbers are CW, kToday as yyMMdd, the operator id and a
 * five-digit serial.
 */
#include "../../data/workerprocesses.h"
#include "data/amount.h"
#include "data/db.h"
#include "data/docnumbers.h"
#include "finance/data/payments.h"
#include "data/schema.h"
#include "testdb.h"
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <functional>
#include <set>

namespace {

// kOperatorId enters the payment number; kOperatorCode is what the row stores in czy.
const QDate kToday(2024, 5, 7);
const QString kOperatorId = QStringLiteral("01");
const QString kOperatorCode = QStringLiteral("cw01");

// Saves refuse a partner number missing from h_hzgsmcb, so each test that saves adds G01 first.
void addPartner(const QSqlDatabase& db, const QString& gsbh, const QString& name)
{
    execSql(db, QStringLiteral("insert into h_hzgsmcb(gsbh, hzgsmc) values(:g, :n)"), {{":g", gsbh}, {":n", name}});
}

// Remark, amount, method, date, partner number and name, in that order; 15005000 units are 1500.5.
// Every field passes, so each refusal row empties or spoils exactly what it names.
PaymentForm validForm()
{
    return {QStringLiteral("五月花艺款"), Money::fromUnits(15005000), QStringLiteral("转账"),
            QStringLiteral("2024-05-06"), QStringLiteral("G01"), QStringLiteral("阳光花艺")};
}

// Fixes the operator and the day, so every save draws under the prefix CW24050701.
PaymentSave save(const QSqlDatabase& db, const PaymentForm& f)
{
    return savePayment(db, f, kOperatorCode, kOperatorId, kToday);
}

// The table name is spliced into the SQL; only the literal names in these tests are passed.
int count(const QSqlDatabase& db, const char* table)
{
    return scalar(db, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

// A payment row as the list reads it, written past the dialog.
void insertPayment(const QSqlDatabase& db, const QString& zddh, const QVariant& khmc, const QDateTime& djrq,
                   double hkje, const QString& bz = paymentKind())
{
    execSql(db,
            QStringLiteral("insert into dd_hkb(zddh, khmc, djrq, hkje, bz, khbh) values(:zddh, :khmc, :djrq, :hkje, :bz, 'G01')"),
            {{":zddh", zddh}, {":khmc", khmc}, {":djrq", djrq}, {":hkje", hkje}, {":bz", bz}});
}

// Returns zddh of each row paymentsQuery's filter yields, in its order, after binding every
// parameter it carries.
QStringList listed(const QSqlDatabase& db, const PaymentFilter& f)
{
    const BoundSql q = paymentsQuery(f);
    SqlQuery r(db, q.sql);
    for (const auto& [name, value] : q.params)
        r.bind(name, value);
    r.exec();
    QStringList out;
    while (r.next())
        out << r.text(QStringLiteral("zddh"));
    return out;
}

QStringList names(const std::vector<Phrase>& phrases)
{
    QStringList out;
    for (const Phrase& p : phrases)
        out << p.zymc;
    return out;
}

} // namespace

class TestPayments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A payment is stored as the dialog typed it, under a number drawn at the
    // store; its remark is learned once.
    void storeAndLearnPhraseOnce_data() { addBackendRows(); }
    // Saves once, checks every column, then repeats the remark, drops the phrase table and saves
    // again.
    void storeAndLearnPhraseOnce()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        addPartner(db, QStringLiteral("G01"), QStringLiteral("阳光花艺"));

        const PaymentSave first = save(db, validForm());
        QVERIFY(first.stored());
        // The first serial of the day for this operator.
        QCOMPARE(first.number, QStringLiteral("CW2405070100001"));
        SqlQuery q(db, QStringLiteral("select * from dd_hkb"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.text(QStringLiteral("zddh")), first.number);
        // 15005000 units read back as 1500.5.
        QCOMPARE(q.number(QStringLiteral("hkje")), 1500.5);
        // A date typed without a time is stored at midnight.
        QCOMPARE(q.dateTime(QStringLiteral("djrq")), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        QCOMPARE(q.text(QStringLiteral("czy")), kOperatorCode);
        QCOMPARE(q.text(QStringLiteral("khbh")), QStringLiteral("G01"));
        QCOMPARE(q.text(QStringLiteral("khmc")), QStringLiteral("阳光花艺"));
        QCOMPARE(q.text(QStringLiteral("bz")), QStringLiteral("应付款"));
        QCOMPARE(q.text(QStringLiteral("bzsm")), QStringLiteral("五月花艺款"));
        QCOMPARE(q.text(QStringLiteral("skfs")), QStringLiteral("转账"));
        // Columns the form has no field for are empty strings.
        for (const char* empty : {"sgdh", "qkdh", "zy", "lxdh"})
            QCOMPARE(q.value(QLatin1String(empty)).toString(), QString());
        QVERIFY(!q.next());

        // The same remark again: stored under the next serial, not learned twice.
        PaymentForm again = validForm();
        // A date typed with a time keeps it to the second.
        again.date = QStringLiteral("2024-05-07 14:05:09");
        QCOMPARE(save(db, again).number, QStringLiteral("CW2405070100002"));
        // The repeated remark did not add a second phrase.
        QCOMPARE(count(db, "x_zyb"), 1);
        QCOMPARE(Db::toDateTime(scalar(db, QStringLiteral("select djrq from dd_hkb where zddh='CW2405070100002'"))),
                 QDateTime(QDate(2024, 5, 7), QTime(14, 5, 9)));
        // learnPhrase returns false for a phrase already known and true for a new one; a shorter
        // beginning of a known phrase counts as new.
        QVERIFY(!learnPhrase(db, QStringLiteral("五月花艺款")));
        QVERIFY(learnPhrase(db, QStringLiteral("五月花艺")));
        QCOMPARE(count(db, "x_zyb"), 2);

        // A remark that cannot be learned does not stop its payment.
        execSql(db, QStringLiteral("drop table x_zyb"));
        PaymentForm other = validForm();
        other.remark = QStringLiteral("六月定金");
        QVERIFY(save(db, other).stored());
        QCOMPARE(count(db, "dd_hkb"), 3);
    }

    // Each refusal stores nothing and learns nothing; the required fields are
    // tested in the dialog's order, before the conversions and the company.
    void refusals_data()
    {
        // Declared here, unlike addBackendRows, because each row is added once per backend below.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<std::function<void(PaymentForm&)>>("change");
        QTest::addColumn<QString>("refusal");    // empty: a conversion error
        QTest::addColumn<QString>("conversion"); // the conversion error's text
        struct Row {
            const char* name;
            std::function<void(PaymentForm&)> change;
            const char* refusal;
            const char* conversion;
        };
        // Each change starts from validForm, so a row names only the fields it spoils.
        const std::vector<Row> rows{
            {"no remark", [](PaymentForm& f) { f.remark.clear(); }, "备注不能为空！", ""},
            {"no date", [](PaymentForm& f) { f.date.clear(); }, "登记日期不能为空！", ""},
            {"no company number", [](PaymentForm& f) { f.partnerNo.clear(); }, "合作公司编号不能为空！", ""},
            {"no amount", [](PaymentForm& f) { f.amount.reset(); }, "付款金额不能为空！", ""},
            {"remark before the rest", [](PaymentForm& f) { f = PaymentForm{}; }, "备注不能为空！", ""},
            {"date before company", [](PaymentForm& f) { f.date.clear(); f.partnerNo.clear(); f.amount.reset(); },
             "登记日期不能为空！", ""},
            {"a space is not empty", [](PaymentForm& f) { f.remark = QStringLiteral(" "); f.date = QStringLiteral("x"); },
             "", "日期 'x' 不是有效的日期时间"},
            {"unknown company", [](PaymentForm& f) { f.partnerNo = QStringLiteral("G09"); }, "合作公司编号不存在！", ""},
            {"company number is matched whole", [](PaymentForm& f) { f.partnerNo = QStringLiteral("G0"); },
             "合作公司编号不存在！", ""},
            {"date not a date", [](PaymentForm& f) { f.date = QStringLiteral("2024-02-30"); }, "",
             "日期 '2024-02-30' 不是有效的日期时间"},
            {"conversion before company", [](PaymentForm& f) { f.partnerNo = QStringLiteral("G09"); f.date = QStringLiteral("abc"); },
             "", "日期 'abc' 不是有效的日期时间"},
        };
        // Every row is added for both backends, named like sqlite/no remark.
        for (const char* backend : {"sqlite", "postgres"})
            for (const Row& r : rows)
                QTest::addRow("%s/%s", backend, r.name) << QString::fromLatin1(backend) << r.change
                                                        << QString::fromUtf8(r.refusal) << QString::fromUtf8(r.conversion);
    }
    // Applies the row's change to a valid form and expects either a returned refusal or a thrown
    // ConversionError.
    void refusals()
    {
        OPEN_TEST_DB(t);
        QFETCH(std::function<void(PaymentForm&)>, change);
        QFETCH(QString, refusal);
        QFETCH(QString, conversion);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        addPartner(db, QStringLiteral("G01"), QStringLiteral("阳光花艺"));
        PaymentForm f = validForm();
        change(f);
        // An empty refusal means the save must throw; returning at all fails the test.
        if (refusal.isEmpty()) {
            try {
                save(db, f);
                QFAIL("stored");
            } catch (const ConversionError& e) {
                QCOMPARE(e.message(), conversion);
            }
        } else {
            // A refusal is returned, not thrown, and carries no number.
            const PaymentSave s = save(db, f);
            QVERIFY(!s.stored());
            QCOMPARE(s.refusal, refusal);
            QVERIFY(s.number.isEmpty());
        }
        // In both branches nothing was stored and no phrase learned.
        QCOMPARE(count(db, "dd_hkb"), 0);
        QCOMPARE(count(db, "x_zyb"), 0);
        // The connection is usable after the refusal (PostgreSQL aborts a failed transaction).
        QVERIFY(save(db, validForm()).stored());
    }

    // The number shown when the dialog was reset is taken by another
    // workstation meanwhile: the payment is stored under the next one.
    void shownNumberTakenMeanwhile_data() { addBackendRows(); }
    // Numbers are drawn at the store, so a number shown earlier does not hold.
    void shownNumberTakenMeanwhile()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        addPartner(t.db(), QStringLiteral("G01"), QStringLiteral("阳光花艺"));
        {
            const QSqlDatabase a = t.db();
            const QSqlDatabase b = t.openAnother(QStringLiteral("workstation_b"));
            // Showing a number reserves nothing: both connections are shown CW2405070100001.
            const QString shownA = newPaymentNo(a, kToday, kOperatorId);
            const QString shownB = newPaymentNo(b, kToday, kOperatorId);
            QCOMPARE(shownA, shownB);
            // B stores first and gets the number it was shown.
            QCOMPARE(save(b, validForm()).number, shownB);
            // A was shown the same number but gets the next serial.
            QCOMPARE(save(a, validForm()).number, QStringLiteral("CW2405070100002"));
            QCOMPARE(scalar(a, QStringLiteral("select count(distinct zddh) from dd_hkb")).toInt(), 2);
        }
        Db::close(QStringLiteral("workstation_b"));
    }

    // Two processes, one operator, storing payments at the same time: every
    // save is stored under a number of its own.
    void twoWorkstationsStoreAtOnce_data() { addBackendRows(); }
    // Two worker processes save 60 payments each under one operator.
    void twoWorkstationsStoreAtOnce()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        addPartner(t.db(), QStringLiteral("G01"), QStringLiteral("阳光花艺"));
        constexpr int processes = 2;
        constexpr int perProcess = 60;
        // databaseEnv hands the workers the test database for this backend.
        QProcessEnvironment env = workers::databaseEnv(backend, t);
        // The worker reads this as the number of saves to make.
        env.insert(QStringLiteral("VELNARO_TEST_SAVES"), QString::number(perProcess));
        // Each worker must finish, exit with 0 and print its stored line; on failure its output is
        // the message.
        for (const workers::Run& r : workers::run(QStringLiteral("store-payments"), processes, env))
            QVERIFY2(r.finished && r.exitCode == 0 && r.output.contains(QStringLiteral("stored")), qPrintable(r.output));
        const QSqlDatabase db = t.db();
        // 2 × 60 = 120 rows, all under distinct numbers.
        QCOMPARE(count(db, "dd_hkb"), processes * perProcess);
        QCOMPARE(scalar(db, QStringLiteral("select count(distinct zddh) from dd_hkb")).toInt(), processes * perProcess);
        // The largest number is CW24050701 followed by 00120, so the serials run 00001 to 00120
        // without a gap.
        QCOMPARE(scalar(db, QStringLiteral("select max(zddh) from dd_hkb")).toString(),
                 QStringLiteral("CW24050701%1").arg(processes * perProcess, 5, 10, QLatin1Char('0')));
    }

    void listFilter_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        struct Row {
            const char* name;
            const char* company;
            const char* from;
            const char* to;
            QStringList expected;
        };
        // Each row gives a company text, a first and a last bound, and the numbers listed, traced
        // against the rows listFilter inserts. CW07, with a NULL name, and CW08, of another kind,
        // appear in none.
        const std::vector<Row> rows{
            // The month: its first midnight in, a time of day on its last day in, the next day out.
            {"month", "", "2024-05-01", "2024-05-31", {"CW02", "CW03", "CW04", "CW05"}},
            {"end day with a time", "", "2024-05-31", "2024-05-31", {"CW04", "CW05"}},
            {"end bound typed with a time", "", "2024-05-31", "2024-05-31 08:00:00", {"CW04", "CW05"}},
            {"start bound with a time", "", "2024-05-31 12:00:00", "", {"CW04", "CW06"}},
            {"month without leading zeros", "", "2024-5-1", "2024-5-31", {"CW02", "CW03", "CW04", "CW05"}},
            {"start bound without seconds", "", "2024-5-31 12:00", "", {"CW04", "CW06"}},
            {"no dates", "", "", "", {"CW01", "CW02", "CW03", "CW04", "CW05", "CW06"}},
            {"from only", "", "2024-06-01", "", {"CW06"}},
            {"to only", "", "", "2024-04-30", {"CW01"}},
            // Contains, either case; an empty filter matches an empty name but not NULL.
            {"company part", "光花", "", "", {"CW01", "CW04"}},
            {"company other case", "abc", "", "", {"CW06"}},
            {"company and range", "光花", "2024-05-01", "2024-05-31", {"CW04"}},
            {"company matches nothing", "无此公司", "", "", {}},
        };
        // Every row is added for both backends, plus one row with control characters.
        for (const char* backend : {"sqlite", "postgres"}) {
            for (const Row& r : rows)
                QTest::addRow("%s/%s", backend, r.name) << QString::fromLatin1(backend) << QString::fromUtf8(r.company)
                                                        << QString::fromLatin1(r.from) << QString::fromLatin1(r.to)
                                                        << r.expected;
            // A control character typed or pasted into the search is not searched for.
            QTest::addRow("%s/company with NUL", backend)
                << QString::fromLatin1(backend) << QStringLiteral("光") + QChar(0) + QStringLiteral("花\x01") << QString()
                << QString() << QStringList{"CW01", "CW04"};
        }
    }
    // The month expectations follow these rows: CW01 a second before May, CW02 at its first
    // midnight, CW04 and CW05 on its last day, CW06 on the next month's first day.
    void listFilter()
    {
        OPEN_TEST_DB(t);
        QFETCH(QString, company);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        insertPayment(db, QStringLiteral("CW01"), QStringLiteral("阳光花艺"), QDateTime(QDate(2024, 4, 30), QTime(23, 59, 59)), 1);
        insertPayment(db, QStringLiteral("CW02"), QStringLiteral("星光摄影"), QDateTime(QDate(2024, 5, 1), QTime(0, 0)), 2);
        // An empty company name, which an empty filter matches.
        insertPayment(db, QStringLiteral("CW03"), QString(), QDateTime(QDate(2024, 5, 15), QTime(0, 0)), 3);
        insertPayment(db, QStringLiteral("CW04"), QStringLiteral("阳光花艺"), QDateTime(QDate(2024, 5, 31), QTime(18, 30)), 4);
        insertPayment(db, QStringLiteral("CW05"), QStringLiteral("星光摄影"), QDateTime(QDate(2024, 5, 31), QTime(0, 0)), 5);
        insertPayment(db, QStringLiteral("CW06"), QStringLiteral("ABC婚车"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)), 6);
        // A NULL company name, which no filter matches.
        insertPayment(db, QStringLiteral("CW07"), QVariant(), QDateTime(QDate(2024, 5, 16), QTime(0, 0)), 7);
        insertPayment(db, QStringLiteral("CW08"), QStringLiteral("阳光花艺"), QDateTime(QDate(2024, 5, 16), QTime(0, 0)), 8,
                      QStringLiteral("应收款"));
        // The filter is company, first bound, last bound.
        QCOMPARE(listed(db, {company, from, to}), expected);
    }

    // A time the local clock skipped is stored as typed and listed by its day.
    void skippedLocalTimeKept_data() { addSkippedTimeRows(); }
    // Saves a payment at a time the switched local zone skips, then checks its stored text and its
    // day's list.
    void skippedLocalTimeKept()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, typed);
        ZoneForTest inZone(zone);
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        addPartner(db, QStringLiteral("G01"), QStringLiteral("阳光花艺"));
        PaymentForm f = validForm();
        f.date = typed;
        const PaymentSave saved = save(db, f);
        QVERIFY2(saved.stored(), qPrintable(saved.refusal));
        SqlQuery q(db, QStringLiteral("select djrq from dd_hkb"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(Db::dateParam(q.dateTime(QStringLiteral("djrq"))).toString(), typed);
        const QString day = typed.left(10);
        // The payment is listed when both bounds are its own day.
        QCOMPARE(listed(db, {{}, day, day}), QStringList{saved.number});
    }

    // No database is opened: paymentsQuery throws while building the query, for an hour without
    // minutes and for a 32nd day.
    void listFilterRefusesBadDates()
    {
        for (const PaymentFilter& f : {PaymentFilter{{}, QStringLiteral("2024-5-1 10"), {}},
                                       PaymentFilter{{}, {}, QStringLiteral("2024-05-32")}})
            QVERIFY_THROWS_EXCEPTION(ConversionError, paymentsQuery(f));
    }

    // 2024 is a leap year, so its February ends on the 29th; December ends on the 31st.
    void ranges()
    {
        QCOMPARE(monthRange(QDate(2024, 2, 17)), std::make_pair(QDate(2024, 2, 1), QDate(2024, 2, 29)));
        QCOMPARE(monthRange(QDate(2023, 12, 31)), std::make_pair(QDate(2023, 12, 1), QDate(2023, 12, 31)));
        QCOMPARE(yearRange(QDate(2024, 2, 17)), std::make_pair(QDate(2024, 1, 1), QDate(2024, 12, 31)));
    }

    // The payment dialog searches phrases by any part, the phrase dialog by
    // their beginning; a deleted phrase is gone from both.
    void phrases_data() { addBackendRows(); }
    // Three phrases, two sharing 尾款 at their end and two sharing 花艺 at their beginning.
    void phrases()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        for (const char* p : {"花艺定金", "婚车尾款", "花艺尾款"})
            learnPhrase(db, QString::fromUtf8(p));
        QCOMPARE(names(phrasesContaining(db, QStringLiteral("尾款"))).size(), 2);
        // An empty search text matches every phrase.
        QCOMPARE(names(phrasesContaining(db, {})).size(), 3);
        // 尾款 is inside two phrases but begins none.
        QCOMPARE(names(phrasesStartingWith(db, QStringLiteral("尾款"))), QStringList());
        const std::vector<Phrase> flowers = phrasesStartingWith(db, QStringLiteral("花艺"));
        QCOMPARE(names(flowers), (QStringList{QStringLiteral("花艺定金"), QStringLiteral("花艺尾款")}));
        // Deletes 花艺定金 by its iid.
        deletePhrase(db, flowers.front().iid);
        QCOMPARE(names(phrasesContaining(db, QStringLiteral("花艺"))), QStringList{QStringLiteral("花艺尾款")});
    }

    // The methods come from the value list; none leaves the default alone.
    void paymentMethods_data() { addBackendRows(); }
    void paymentMethods()
    {
        OPEN_TEST_DB(t);
        const QSqlDatabase db = t.db();
        schema::ensureBusinessSchema(db, QStringLiteral("1"));
        // Qualified because this slot has the same name as the free function.
        QStringList methods = ::paymentMethods(db);
        // Both lists are sorted, so only their members are compared.
        methods.sort();
        QStringList seeded{QStringLiteral("现金"), QStringLiteral("转账"), QStringLiteral("支票")};
        seeded.sort();
        QCOMPARE(methods, seeded);
        // With its value-list rows deleted, the method list is empty; defaultPaymentMethod takes
        // no database and still answers 现金.
        execSql(db, QStringLiteral("delete from dd_fzb where bz='付款方式'"));
        QVERIFY(::paymentMethods(db).isEmpty());
        QCOMPARE(defaultPaymentMethod(), QStringLiteral("现金"));
    }
};

// A worker of twoWorkstationsStoreAtOnce: one workstation saving payments.
int storePaymentsWorker()
{
    const QString connection = QStringLiteral("worker");
    int stored = 0;
    try {
        const QSqlDatabase db = workers::openDatabase(connection);
        const int saves = qEnvironmentVariableIntValue("VELNARO_TEST_SAVES");
        // Waits until the workers are ready, so their saves overlap.
        workers::readyAndWait();
        for (int i = 0; i < saves; ++i) {
            // A refusal ends the worker with exit code 1 and the count stored so far.
            if (!save(db, validForm()).stored()) {
                std::printf("refused after %d\n", stored);
                return 1;
            }
            ++stored;
        }
    } catch (const DbError& e) {
        std::printf("failed after %d: %s\n", stored, qPrintable(e.text()));
        return 1;
    }
    // Reached only when every save stored.
    Db::close(connection);
    // The parent looks for the word stored in this output.
    std::printf("stored %d\n", stored);
    return 0;
}

int main(int argc, char** argv)
{
    // The application object exists before either role runs.
    QCoreApplication app(argc, argv);
    if (workers::role() == QLatin1String("store-payments"))
        return storePaymentsWorker();
    TestPayments tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_payments.moc"
