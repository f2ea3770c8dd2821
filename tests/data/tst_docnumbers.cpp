#include "clock.h"
#include "db.h"
#include "datamodule.h"
#include "docnumbers.h"
#include "schema.h"
#include "testdb.h"
#include <QTest>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

const QDate kToday(2024, 5, 7);
const QString kOperator = QStringLiteral("01");

struct Kind {
    const char* table;
    const char* column;
    QString (*draw)(const QSqlDatabase&, const QDate&, const QString&);
};

const std::map<QString, Kind>& kinds()
{
    static const std::map<QString, Kind> k{
        {QStringLiteral("order"), {"h_ddhzb", "djh", &NewOrderNo}},
        {QStringLiteral("partner"), {"h_hzgsmcb", "zdbh", &NewPartnerNo}},
        {QStringLiteral("expense"), {"h_rczcb", "djh", &NewExpenseNo}},
        {QStringLiteral("payment"), {"dd_hkb", "zddh", &NewPaymentNo}},
    };
    return k;
}

void storeNumber(const QSqlDatabase& db, const Kind& kind, const QString& no)
{
    // Partner companies carry the number as their visible number too.
    const QString sql = QLatin1String(kind.table) == QLatin1String("h_hzgsmcb")
        ? QStringLiteral("insert into h_hzgsmcb(zdbh, gsbh) values(:no, :no)")
        : QStringLiteral("insert into %1(%2) values(:no)").arg(QLatin1String(kind.table), QLatin1String(kind.column));
    execSql(db, sql, {{":no", no}});
}

void insertOrder(const QSqlDatabase& db, const QString& no)
{
    execSql(db, QStringLiteral("insert into h_ddhzb(djh, ddzt) values(:djh, '未完结')"), {{":djh", no}});
}

// 7 May 2024, operator 01, for every test.
class Today {
public:
    Today() : m_clock(QDateTime(QDate(2024, 5, 7), QTime(10, 30)))
    {
        setAppClock(&m_clock);
        programValues().OperatorId = QStringLiteral("01");
    }
    ~Today()
    {
        setAppClock(nullptr);
        resetProgramValues();
    }
private:
    FixedClock m_clock;
};

} // namespace

class TestDocNumbers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nextNumber_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("expected");
        struct Row {
            const char* name;
            const char* kind;
            QStringList stored;
            const char* expected;
        };
        const std::vector<Row> rows{
            {"first of the day", "order", {}, "H240507010001"},
            {"continues the largest", "order", {"H240507010003", "H240507010009", "H240507010004"}, "H240507010010"},
            {"to four digits", "order", {"H240507010999"}, "H240507011000"},
            {"past four digits", "order", {"H240507010999", "H240507011000"}, "H240507011001"},
            {"past the last serial", "order", {"H240507019999"}, "H2405070110000"},
            {"five digits count as more", "order", {"H240507019999", "H2405070110000", "H240507019998"}, "H2405070110001"},
            {"other days and operators", "order",
             {"H240506019999", "H240508010005", "H240507020007", "H240507000003", "ZC240507010009", "G240507010008"},
             "H240507010001"},
            {"not a serial", "order", {"H240507010002", "H24050701ABCD", "H2405070100x9"}, "H240507010003"},
            {"partner first", "partner", {}, "G240507010001"},
            {"partner", "partner", {"G240507010002", "H240507010007"}, "G240507010003"},
            {"expense first", "expense", {}, "ZC240507010001"},
            {"expense", "expense", {"ZC240507010041"}, "ZC240507010042"},
            {"payment first", "payment", {}, "CW2405070100001"},
            {"payment", "payment", {"CW2405070100099"}, "CW2405070100100"},
            {"payment past the last serial", "payment", {"CW2405070199999", "CW2405070100005"}, "CW24050701100000"},
        };
        for (const char* backend : {"sqlite", "postgres"})
            for (const Row& r : rows)
                QTest::addRow("%s/%s", backend, r.name)
                    << QString::fromLatin1(backend) << QString::fromLatin1(r.kind) << r.stored
                    << QString::fromLatin1(r.expected);
    }
    void nextNumber()
    {
        OPEN_TEST_DB(t);
        QFETCH(QString, kind);
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        Today today;
        const Kind& k = kinds().at(kind);
        for (const QString& no : stored) {
            const Kind& into = no.startsWith(QLatin1Char('H')) ? kinds().at(QStringLiteral("order"))
                : no.startsWith(QLatin1String("ZC")) ? kinds().at(QStringLiteral("expense"))
                : no.startsWith(QLatin1Char('G')) ? kinds().at(QStringLiteral("partner"))
                : kinds().at(QStringLiteral("payment"));
            storeNumber(t.db(), into, no);
        }
        const QString got = k.draw(t.db(), kToday, kOperator);
        QCOMPARE(got, expected);
        // Drawing stores nothing: the same number again until the row is stored.
        QCOMPARE(k.draw(t.db(), kToday, kOperator), expected);
        storeNumber(t.db(), k, got);
        QVERIFY(k.draw(t.db(), kToday, kOperator) != got);
    }

    void uniqueViolationIsRecognised_data() { addBackendRows(); }
    void uniqueViolationIsRecognised()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        insertOrder(t.db(), QStringLiteral("H240507010001"));
        try {
            insertOrder(t.db(), QStringLiteral("H240507010001"));
            QFAIL("a duplicate number was stored");
        } catch (const DbError& e) {
            QVERIFY2(e.isUniqueViolation(), qPrintable(e.code() + QLatin1Char(' ') + e.text()));
        }
        try {
            execSql(t.db(), QStringLiteral("insert into h_ddhzb(djh) values(NULL)"));
            QFAIL("a NULL number was stored");
        } catch (const DbError& e) {
            QVERIFY2(!e.isUniqueViolation(), qPrintable(e.code() + QLatin1Char(' ') + e.text()));
        }
    }

    // Two workstations draw the same number before either stores it: the one
    // that stores second is refused by the database and draws again.
    void secondStoreDrawsAgain_data() { addBackendRows(); }
    void secondStoreDrawsAgain()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        Today today;
        {
            QSqlDatabase a = t.db();
            QSqlDatabase b = t.openAnother(QStringLiteral("workstation_b"));
            const QString drawnByA = NewOrderNo(a, kToday, kOperator);
            int drawsB = 0;
            const QString storedB = StoreWithNewNumber(
                b, [&] { ++drawsB; return NewOrderNo(b, kToday, kOperator); },
                [&](const QString& no) {
                    if (drawsB == 1) {
                        QCOMPARE(no, drawnByA);
                        insertOrder(a, drawnByA); // A stores first
                    }
                    insertOrder(b, no);
                });
            QCOMPARE(drawsB, 2);
            QCOMPARE(storedB, QStringLiteral("H240507010002"));
            QCOMPARE(scalar(a, QStringLiteral("select count(*) from h_ddhzb")).toInt(), 2);
            QCOMPARE(scalar(a, QStringLiteral("select count(distinct djh) from h_ddhzb")).toInt(), 2);
        }
        Db::close(QStringLiteral("workstation_b"));
    }

    // A refused attempt leaves nothing behind; other errors and the last
    // refusal reach the caller.
    void failedAttemptsStoreNothing_data() { addBackendRows(); }
    void failedAttemptsStoreNothing()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        Today today;
        const QSqlDatabase db = t.db();
        insertOrder(db, QStringLiteral("H240507010001"));
        auto count = [&] { return scalar(db, QStringLiteral("select count(*) from h_ddhzb")).toInt(); };

        // The first statement of an attempt is rolled back with it.
        int draws = 0;
        auto sameNumber = [&] { ++draws; return QStringLiteral("H240507010001"); };
        auto withLine = [&](const QString& no) {
            execSql(db, QStringLiteral("insert into h_ddsrmxb(djh) values(:djh)"), {{":djh", no}});
            insertOrder(db, no);
        };
        QVERIFY_THROWS_EXCEPTION(DbError, StoreWithNewNumber(db, sameNumber, withLine, 3));
        QCOMPARE(draws, 3);
        QCOMPARE(count(), 1);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddsrmxb")).toInt(), 0);

        draws = 0;
        auto fresh = [&] { ++draws; return NewOrderNo(db, kToday, kOperator); };
        QVERIFY_THROWS_EXCEPTION(DbError, StoreWithNewNumber(db, fresh, [&](const QString&) {
            execSql(db, QStringLiteral("insert into h_ddhzb(djh) values(NULL)"));
        }));
        QCOMPARE(draws, 1);
        QCOMPARE(count(), 1);

        // The connection is usable afterwards (PostgreSQL aborts a failed transaction).
        QCOMPARE(StoreWithNewNumber(db, fresh, [&](const QString& no) { insertOrder(db, no); }),
                 QStringLiteral("H240507010002"));
    }

    // Two threads, each with its own connection, storing orders as fast as
    // they can: every row is stored, no number twice.
    void concurrentDraws_data() { addBackendRows(); }
    void concurrentDraws()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        Today today;
        constexpr int perThread = 40;
        std::atomic<int> retries{0};
        QStringList errors;
        std::mutex errorsLock;
        std::vector<QString> stored[2];
        auto workstation = [&](int n) {
            const QString name = QStringLiteral("workstation_%1").arg(n);
            try {
                QSqlDatabase db = t.openAnother(name);
                for (int i = 0; i < perThread; ++i) {
                    int draws = 0;
                    stored[n].push_back(StoreWithNewNumber(
                        db, [&] { ++draws; return NewOrderNo(db, kToday, kOperator); },
                        [&](const QString& no) { insertOrder(db, no); }, 100));
                    retries += draws - 1;
                }
            } catch (const DbError& e) {
                std::lock_guard<std::mutex> g(errorsLock);
                errors << e.text();
            }
            Db::close(name);
        };
        std::thread first(workstation, 0);
        std::thread second(workstation, 1);
        first.join();
        second.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        std::set<QString> all(stored[0].begin(), stored[0].end());
        all.insert(stored[1].begin(), stored[1].end());
        QCOMPARE(int(all.size()), 2 * perThread);
        QCOMPARE(scalar(t.db(), QStringLiteral("select count(distinct djh) from h_ddhzb")).toInt(), 2 * perThread);
        QCOMPARE(*all.rbegin(), QStringLiteral("H240507010080"));
        qInfo("draws refused and repeated: %d", retries.load());
    }
};

QTEST_GUILESS_MAIN(TestDocNumbers)
#include "tst_docnumbers.moc"
