/*
 * Tests how document numbers are drawn and stored. A number is a kind's letters, the date as
 * yymmdd and the operator, then a serial one past the largest serial already stored under that
 * prefix. A drawn number is only shown: storeWithNewNumber stores it inside its own attempt and
 * draws again when the insert is refused as a duplicate. The same executable also runs as the
 * worker process for severalProcessesStore, chosen in main by workers::role(), so the parent and
 * its workers share these helpers and constants.
 */
#include "testclock.h"
#include "platform/base/clock.h"
#include "data/db.h"
#include "data/datamodule.h"
#include "data/docnumbers.h"
#include "data/schema.h"
#include "testdb.h"
#include "workerprocesses.h"
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// These match the clock and operator that Today sets, so every order prefix is "H" + "240507" +
// "01" = "H24050701", as failedAttemptsStoreNothing checks.
const QDate kToday(2024, 5, 7);
const QString kOperator = QStringLiteral("01");

// Pairs the table and column that hold a kind's numbers with that kind's drawing function, so
// nextNumber can store and draw any kind by its name.
struct Kind {
    const char* table;
    const char* column;
    QString (*draw)(const QSqlDatabase&, const QDate&, const QString&);
};

// The document numbers' drawing with the order prefix; the order editors
// reserve theirs (reserveOrderNo), which also counts lines and reservations.
QString orderNumber(const QSqlDatabase& db, const QDate& today, const QString& operatorId)
{
    return newNumber(db, DocumentKind::Order, today, operatorId);
}

const std::map<QString, Kind>& kinds()
{
    // Built once on first use; at() on an unknown name throws std::out_of_range instead of adding
    // an entry.
    static const std::map<QString, Kind> k{
        {QStringLiteral("order"), {"h_ddhzb", "djh", &orderNumber}},
        {QStringLiteral("partner"), {"h_hzgsmcb", "zdbh", &newPartnerNo}},
        {QStringLiteral("expense"), {"h_rczcb", "djh", &newExpenseNo}},
        {QStringLiteral("payment"), {"dd_hkb", "zddh", &newPaymentNo}},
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
    // Fixes the clock at 10:30 on kToday and sets the operator for the object's lifetime; the
    // destructor calls resetProgramValues so a later test does not inherit the operator.
    Today() : m_clock(QDateTime(QDate(2024, 5, 7), QTime(10, 30)))
    {
        programValues().OperatorId = QStringLiteral("01");
    }
    ~Today()
    {
        resetProgramValues();
    }
private:
    ScopedClock m_clock;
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
        // Worked cases: stored 0003, 0009 and 0004 give 0010, so the largest counts, not the
        // latest. After 9999 comes the five-digit 10000. With 10000 and 9999 stored the next is
        // 10001, so serials compare as numbers: as text "…9999" would sort after "…10000". Other
        // dates, operators 02 and 00, and the ZC and G prefixes are ignored, as are serials that
        // are not all digits. Payment serials have five digits.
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
        // Each row runs on both backends under a name such as "sqlite/first of the day".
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
            // Routes each stored number to its kind's table by prefix. H, ZC and G are checked in
            // turn, and anything else is stored as a payment.
            const Kind& into = no.startsWith(QLatin1Char('H')) ? kinds().at(QStringLiteral("order"))
                : no.startsWith(QLatin1String("ZC")) ? kinds().at(QStringLiteral("expense"))
                : no.startsWith(QLatin1Char('G')) ? kinds().at(QStringLiteral("partner"))
                : kinds().at(QStringLiteral("payment"));
            storeNumber(t.db(), into, no);
        }
        // Two draws with nothing stored between them must agree. Once the drawn number is stored,
        // the next draw must differ from it.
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
        // The second insert of the same number must be reported as a unique violation. The NULL
        // insert also fails, but for a different reason, and must not be reported that way. This
        // is what lets storeWithNewNumber redraw after a duplicate and pass other errors on.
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

    // A number shown before the row is stored may be taken meanwhile: the
    // store takes the next one without a refusal.
    void shownNumberTakenMeanwhile_data() { addBackendRows(); }
    void shownNumberTakenMeanwhile()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        Today today;
        {
            // b shows 0001, then a stores 0001 first. b's store is refused on 0001, draws again
            // and gets 0002, so both rows exist with distinct numbers.
            QSqlDatabase a = t.db();
            QSqlDatabase b = t.openAnother(QStringLiteral("workstation_b"));
            const QString shownByB = orderNumber(b, kToday, kOperator);
            insertOrder(a, orderNumber(a, kToday, kOperator));
            const QString storedB = storeWithNewNumber(b, DocumentKind::Order, kToday, kOperator,
                                                       [&](const QString& no) { insertOrder(b, no); });
            QCOMPARE(shownByB, QStringLiteral("H240507010001"));
            QCOMPARE(storedB, QStringLiteral("H240507010002"));
            QCOMPARE(scalar(a, QStringLiteral("select count(distinct djh) from h_ddhzb")).toInt(), 2);
        }
        // The block ends first, so the handles a and b are gone before the second connection is
        // closed.
        Db::close(QStringLiteral("workstation_b"));
    }

    // A refused attempt leaves nothing behind and draws again; other errors
    // and the last refusal reach the caller.
    void failedAttemptsStoreNothing_data() { addBackendRows(); }
    void failedAttemptsStoreNothing()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        Today today;
        const QSqlDatabase db = t.db();
        const QString prefix = numberPrefix(DocumentKind::Order, kToday, kOperator);
        QCOMPARE(prefix, QStringLiteral("H24050701"));
        insertOrder(db, QStringLiteral("H240507010001"));
        auto count = [&] { return scalar(db, QStringLiteral("select count(*) from h_ddhzb")).toInt(); };

        // The first statement of an attempt is rolled back with it.
        int draws = 0;
        // Every draw returns the taken 0001. With at most 3 attempts the last refusal is thrown
        // after three draws. Each attempt's line insert is rolled back, leaving one order and no
        // lines.
        auto sameNumber = [&] { ++draws; return QStringLiteral("H240507010001"); };
        auto withLine = [&](const QString& no) {
            execSql(db, QStringLiteral("insert into h_ddsrmxb(djh) values(:djh)"), {{":djh", no}});
            insertOrder(db, no);
        };
        QVERIFY_THROWS_EXCEPTION(DbError, storeWithNewNumber(db, prefix, sameNumber, withLine, 3));
        QCOMPARE(draws, 3);
        QCOMPARE(count(), 1);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddsrmxb")).toInt(), 0);

        // A number stored by a program that takes no lock is refused once, then the next is drawn.
        draws = 0;
        // The first draw returns 0001, stored as if by a program that takes no lock. That is
        // refused once, and the second, fresh draw gives 0002 with its one line.
        auto staleThenFresh = [&] { return ++draws == 1 ? QStringLiteral("H240507010001") : orderNumber(db, kToday, kOperator); };
        QCOMPARE(storeWithNewNumber(db, prefix, staleThenFresh, withLine), QStringLiteral("H240507010002"));
        QCOMPARE(draws, 2);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddsrmxb")).toInt(), 1);

        draws = 0;
        auto fresh = [&] { ++draws; return orderNumber(db, kToday, kOperator); };
        // A NULL number is an error other than a refusal, so it is thrown after the first draw
        // with nothing redrawn. The count stays at the two orders 0001 and 0002.
        QVERIFY_THROWS_EXCEPTION(DbError, storeWithNewNumber(db, prefix, fresh, [&](const QString&) {
            execSql(db, QStringLiteral("insert into h_ddhzb(djh) values(NULL)"));
        }));
        QCOMPARE(draws, 1);
        QCOMPARE(count(), 2);

        // The connection is usable afterwards (PostgreSQL aborts a failed transaction).
        QCOMPARE(storeWithNewNumber(db, DocumentKind::Order, kToday, kOperator, [&](const QString& no) { insertOrder(db, no); }),
                 QStringLiteral("H240507010003"));
    }

    // Three processes, each as one workstation with the same operator,
    // storing orders with a line as fast as they can: every save is stored,
    // no number twice, and no number is refused and drawn again.
    void severalProcessesStore_data() { addBackendRows(); }
    void severalProcessesStore()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        // 3 × 300 = 900 saves. The workers read their count from the environment variable set
        // below.
        constexpr int processes = 3;
        constexpr int perProcess = 300;
        QProcessEnvironment env = workers::databaseEnv(backend, t);
        env.insert(QStringLiteral("VELNARO_TEST_SAVES"), QString::number(perProcess));
        QElapsedTimer clock;
        clock.start();
        const std::vector<workers::Run> runs = workers::run(QStringLiteral("store-orders"), processes, env);
        const qint64 ms = clock.elapsed();

        int saves = 0, retries = 0;
        // Matches the summary line that storeOrdersWorker prints when it succeeds.
        static const QRegularExpression result(QStringLiteral("stored (\\d+) retries (\\d+)"));
        for (const workers::Run& r : runs) {
            // A worker that crashed, timed out or printed a failure fails the test with its output
            // shown.
            QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.output));
            const QRegularExpressionMatch m = result.match(r.output);
            QVERIFY2(m.hasMatch(), qPrintable(r.output));
            saves += m.captured(1).toInt();
            retries += m.captured(2).toInt();
        }
        const QSqlDatabase db = t.db();
        QCOMPARE(saves, processes * perProcess);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddhzb")).toInt(), processes * perProcess);
        QCOMPARE(scalar(db, QStringLiteral("select count(distinct djh) from h_ddhzb")).toInt(), processes * perProcess);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_ddsrmxb l join h_ddhzb h on h.djh = l.djh")).toInt(),
                 processes * perProcess);
        // The 900 numbers must be exactly 0001 to 0900 with no gaps, so the largest is "H24050701"
        // + "0900".
        QCOMPARE(scalar(db, QStringLiteral("select max(djh) from h_ddhzb")).toString(),
                 QStringLiteral("H24050701%1").arg(processes * perProcess, 4, 10, QLatin1Char('0')));
        // No save may be refused and redrawn, so concurrent draws from one prefix must be kept
        // apart rather than settled by retries.
        QCOMPARE(retries, 0);
        qInfo("%s: %d processes stored %d orders (%d each), %d numbers refused and drawn again, %lld ms",
              qPrintable(backend), processes, saves, perProcess, retries, ms);
    }
};

// A worker of severalProcessesStore: one workstation storing orders.
int storeOrdersWorker()
{
    const QString connection = QStringLiteral("worker");
    int stored = 0, retries = 0;
    try {
        // Each worker opens its own connection under this name and closes it again on success.
        const QSqlDatabase db = workers::openDatabase(connection);
        const int saves = qEnvironmentVariableIntValue("VELNARO_TEST_SAVES");
        const QString prefix = numberPrefix(DocumentKind::Order, kToday, kOperator);
        // The saves begin only after this call, so the processes store at the same time.
        workers::readyAndWait();
        for (int i = 0; i < saves; ++i) {
            int draws = 0;
            storeWithNewNumber(db, prefix, [&] { ++draws; return orderNumber(db, kToday, kOperator); },
                               [&](const QString& no) {
                                   insertOrder(db, no);
                                   execSql(db, QStringLiteral("insert into h_ddsrmxb(djh, srmc, je) values(:djh, :m, 100)"),
                                           {{":djh", no}, {":m", QStringLiteral("司仪")}});
                               });
            ++stored;
            // A save drawn once counts no retry; each extra draw was a refused number drawn again.
            retries += draws - 1;
        }
    } catch (const DbError& e) {
        // Any DbError ends the worker with exit code 1, and the parent reports the printed text.
        std::printf("failed after %d: %s\n", stored, qPrintable(e.text()));
        return 1;
    }
    Db::close(connection);
    std::printf("stored %d retries %d\n", stored, retries);
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A process started as a worker stores orders and exits without running the test slots.
    if (workers::role() == QLatin1String("store-orders"))
        return storeOrdersWorker();
    TestDocNumbers tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_docnumbers.moc"
