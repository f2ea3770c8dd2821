/*
 * Builds the statement benchmark's data and times a plain-C baseline against it. fillStatements
 * writes seeded partners, expense lines and payments through RowBatch in one transaction, and
 * holds lets the make functions keep a database whose counts and schema version already match.
 * statementAnchor loads the rows last written into the local x_cwmxb and x_cwhzb tables, then
 * times the statement reads through SqliteReads or PgReads followed by rewriting those rows. Both
 * reader classes prepare first and run by index, folding every fetched value into a sink, so the
 * printed rows and sink can be set against the program's own.
 */
#include "benchstatement.h"
#include "data/db.h"
#include "data/schema.h"
#include "finance/data/statementreader.h"
#include "finance/data/statementtables.h"
#include <QElapsedTimer>
#include <QFile>
#include <sqlite3.h>
#include <cstdio>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <memory>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <cmath>

namespace {

const QDate kFirstDay(2020, 1, 1);
const int kDays = 1827; // five years

// Rows inserted a few hundred per statement: PostgreSQL would otherwise
// spend the generation on round trips.
class RowBatch {
public:
    // m_head is the insert up to and including "values "; m_columns is the number of values in one
    // row, and every add must pass exactly that many for the flat list to split into rows.
    RowBatch(const QSqlDatabase& db, QString head, int columns) : m_db(db), m_head(std::move(head)), m_columns(columns) {}
    ~RowBatch() = default;

    void add(const QVariantList& row)
    {
        // Values are kept flat in row order; with 9 columns the batch flushes once 4500 values,
        // that is 500 rows, are held.
        m_values += row;
        if (m_values.size() >= m_columns * kRows)
            flush();
    }

    void flush()
    {
        // Called by add when full and once by the caller after the last row; with nothing held it
        // returns without touching the database.
        const int rows = int(m_values.size()) / m_columns;
        if (rows == 0)
            return;
        // One placeholder group, e.g. "(?,?,?,?,?)" for 5 columns, repeated once per held row to
        // form a single multi-row insert bound in the flat order of m_values.
        const QString one = QLatin1Char('(') + QStringList(m_columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        QSqlQuery q(m_db);
        if (!q.prepare(m_head + QStringList(rows, one).join(QLatin1Char(','))))
            throw BenchError(QStringLiteral("prepare: ") + q.lastError().text());
        for (const QVariant& v : m_values)
            q.addBindValue(v);
        if (!q.exec())
            throw BenchError(QStringLiteral("insert: ") + q.lastError().text());
        m_values.clear();
    }

private:
    static constexpr int kRows = 500;
    QSqlDatabase m_db;
    QString m_head;
    int m_columns;
    QVariantList m_values;
};

// G plus six zero-padded digits: index 0 gives "G000001", index 999 gives "G001000"; the same text
// is used for zdbh.
QString partnerNumber(int index) { return QStringLiteral("G%1").arg(index + 1, 6, 10, QLatin1Char('0')); }

// The first companies get most of the rows: the first about 1 % of them.
int skewedPartner(QRandomGenerator& rng, int partners)
{
    // Raising a uniform value in [0,1) to the power 1.5 pulls it toward 0, so low indexes win:
    // with 1000 partners a draw of 0.5 gives int(1000 × 0.354) = 353; the min keeps the result
    // below partners.
    return std::min(partners - 1, int(partners * std::pow(rng.generateDouble(), 1.5)));
}

QString randomDay(QRandomGenerator& rng)
{
    // A midnight timestamp on one of kDays days from kFirstDay; bounded(kDays) never reaches
    // kDays, so the last day is kFirstDay plus 1826.
    return kFirstDay.addDays(rng.bounded(kDays)).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

void fillStatements(const QSqlDatabase& db, const StatementBenchSize& n)
{
    // A fixed seed makes every build produce the same rows, so figures from separate builds
    // compare like with like.
    QRandomGenerator rng(20261218);
    // All three tables are filled inside one transaction, committed only after the last flush; a
    // throw from any batch leaves commit unreached.
    Transaction tx(db);
    {
        RowBatch partners(db, QStringLiteral("insert into h_hzgsmcb(gsbh, zdbh, hzgsmc, pyzjh, lxdh) values "), 5);
        for (int i = 0; i < n.partners; ++i)
            partners.add({partnerNumber(i), partnerNumber(i), QStringLiteral("合作公司%1").arg(i + 1),
                          QStringLiteral("hzgs%1").arg(i + 1), QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'))});
        partners.flush();
    }
    {
        RowBatch lines(db, QStringLiteral("insert into h_ddzcmxb(djh, zcdrq, zcgsbh, zcgsmc, zcxmmc, sl, dj, je, bzsm) values "), 9);
        for (int i = 0; i < n.lines; ++i) {
            // sl is 1 to 10 and cents 100 to 200099; e.g. cents 12345 and sl 3 give dj 123.45 and
            // je 370.35, je being multiplied in cents before dividing.
            const int p = skewedPartner(rng, n.partners);
            const int sl = 1 + int(rng.bounded(10));
            const qint64 cents = 100 + rng.bounded(200000);
            lines.add({QStringLiteral("H%1").arg(i + 1, 9, 10, QLatin1Char('0')), randomDay(rng), partnerNumber(p),
                       QStringLiteral("合作公司%1").arg(p + 1), QStringLiteral("婚庆项目%1").arg(i % 97), sl,
                       double(cents) / 100.0, double(cents * sl) / 100.0, QStringLiteral("备注%1").arg(i % 13)});
        }
        lines.flush();
    }
    {
        RowBatch payments(db, QStringLiteral("insert into dd_hkb(zddh, djrq, khbh, khmc, hkje, bz, zy, bzsm) values "), 8);
        for (int i = 0; i < n.payments; ++i) {
            const int p = skewedPartner(rng, n.partners);
            // hkje runs from 1.00 to 50000.99; one payment in twenty (index remainder 7) gets the
            // first bz text, the rest the second, and zy is an empty string.
            payments.add({QStringLiteral("CW%1").arg(i + 1, 10, 10, QLatin1Char('0')), randomDay(rng), partnerNumber(p),
                          QStringLiteral("合作公司%1").arg(p + 1), double(100 + rng.bounded(5000000)) / 100.0,
                          i % 20 == 7 ? QStringLiteral("预付款") : QStringLiteral("应付款"), QString(),
                          QStringLiteral("付款%1").arg(i % 11)});
        }
        payments.flush();
    }
    tx.commit();
}

// Made by this program's schema (its indexes are part of what is measured) with these counts.
bool holds(const QSqlDatabase& db, const StatementBenchSize& n)
{
    // One query returns all four figures; a failed exec, no row, or any count or highest schema
    // version differing from what is asked gives false.
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select (select count(*) from h_hzgsmcb), (select count(*) from h_ddzcmxb), "
                                 "(select count(*) from dd_hkb), (select max(version) from velnaro_schema)"))
        && q.next() && q.value(0).toInt() == n.partners && q.value(1).toInt() == n.lines
        && q.value(2).toInt() == n.payments && q.value(3).toInt() == schema::kVersion;
}

} // namespace

StatementBenchSize statementBenchSize(bool quick)
{
    // Quick size: 100 partners, 100000 lines, 10000 payments; the full size is ten times each.
    return quick ? StatementBenchSize{100, 100000, 10000} : StatementBenchSize{1000, 1000000, 100000};
}

QString largestPartner() { return partnerNumber(0); }

void makeSqliteStatements(const QString& path, const StatementBenchSize& n)
{
    // The first lambda decides whether the file at path can be kept; the second fills a fresh one
    // and then runs ANALYZE so SQLite's planner has statistics for the indexes being measured.
    makeSqliteDatabase(path, [n](const QSqlDatabase& db) { return holds(db, n); },
                       [n](const QSqlDatabase& db) {
                           fillStatements(db, n);
                           execSql(db, QStringLiteral("ANALYZE"));
                       });
}

void makePgStatements(const PgTarget& t, const StatementBenchSize& n)
{
    makePgDatabase(t, [n](const QSqlDatabase& db) { return holds(db, n); },
                   [n](const QSqlDatabase& db) { fillStatements(db, n); });
}

namespace {

// The anchor of the statement figures: what a C program does to build the
// same statements, each statement prepared once, through sqlite3's own
// interface or libpq. It reads what the program reads, taking every value
// out with the getter of its type, and writes the rows the program wrote
// last (held in memory beforehand) into the same file, in one transaction
// between the same deletes, a prepared insert run per row.

[[noreturn]] void sqliteFailed(sqlite3* db, const char* what)
{
    // Reads the connection's last error text, so it must follow the failing call on that
    // connection directly.
    throw BenchError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

sqlite3_stmt* sqlitePrepare(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    // The byte length is passed so SQLite need not look for a terminator; the caller owns the
    // returned statement and finalizes it.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        sqliteFailed(db, "prepare");
    return st;
}

void sqliteExec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        sqliteFailed(db, sql);
}

using Stmt = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
using Values = std::vector<sqlite3_value*>;

const char* const kLineColumns = "khbh,khmc,drq,strdrq,djh,spmc,xhgg,dw,sl,dj,je,yfkje,qkje,ye,bzsm,ksrq,jsrq,pxdrq";
const char* const kSummaryColumns = "khbh,khmc,lxr,lxdh,czhm,ksrq,jsrq,sqje,sqye,bqxsje,bqfkje,bqjyje,ye,dzrq,zdr,zdjh,bzsm";

// Every row of a working table as the engine holds it, column by column.
std::vector<Values> heldRows(sqlite3* db, const char* table, const char* columns)
{
    // Ordered by iid so rows are written back in their original order; the Stmt finalizes the
    // statement on every exit, including a throw.
    Stmt st(sqlitePrepare(db, QStringLiteral("select %1 from %2 order by iid").arg(QLatin1String(columns), QLatin1String(table))),
            sqlite3_finalize);
    std::vector<Values> rows;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        Values row;
        for (int c = 0; c < sqlite3_column_count(st.get()); ++c)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(st.get(), c)));
        rows.push_back(std::move(row));
    }
    return rows;
}

QString insertOf(const char* table, const char* columns)
{
    // Columns are counted from commas: "a,b,c" holds two, giving three "?" placeholders.
    const int n = int(QString::fromLatin1(columns).count(QLatin1Char(',')) + 1);
    return QStringLiteral("insert into %1(%2) values (%3)")
        .arg(QLatin1String(table), QLatin1String(columns), QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')));
}

void insertAll(sqlite3* db, sqlite3_stmt* st, const std::vector<Values>& rows)
{
    for (const Values& row : rows) {
        for (size_t c = 0; c < row.size(); ++c)
            sqlite3_bind_value(st, int(c) + 1, row[c]);
        if (sqlite3_step(st) != SQLITE_DONE)
            sqliteFailed(db, "insert");
        // Reset readies the same prepared statement for the next row, whose bindings replace the
        // old ones.
        sqlite3_reset(st);
    }
}

// The named values of the reads: the partner, the period's first day, its
// last second (the program's inclusive end), the kind of payment.
struct ReadValues {
    // Kept as UTF-8 bytes that both readers hand to the engine as text without conversion.
    QByteArray number, rq0, rq1, bz;
    const QByteArray* of(const QString& name) const
    {
        // All three partner-number parameter names map to the same value; an unknown name throws
        // rather than binding nothing.
        if (name == QLatin1String("zcgsbh") || name == QLatin1String("khbh") || name == QLatin1String("gsbh"))
            return &number;
        if (name == QLatin1String("rq0"))
            return &rq0;
        if (name == QLatin1String("rq1"))
            return &rq1;
        if (name == QLatin1String("bz"))
            return &bz;
        throw BenchError(QStringLiteral("no value for :") + name);
    }
};

// The read statements with their parameters' names in order.
struct Read {
    QString sql;           // :name replaced by ? (SQLite) or $n (libpq)
    QStringList names;
};

Read positional(const QString& named, bool dollar)
{
    static const QRegularExpression param(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    Read r;
    qsizetype at = 0;
    // Example: "khbh=:khbh and drq>=:rq0" becomes "khbh=$1 and drq>=$2" for libpq, or with "?" for
    // SQLite, and names becomes khbh, rq0; a name used twice is listed and bound twice.
    for (auto it = param.globalMatch(named); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r.sql += named.mid(at, m.capturedStart() - at);
        r.names << m.captured(1);
        r.sql += dollar ? QStringLiteral("$%1").arg(r.names.size()) : QStringLiteral("?");
        at = m.capturedEnd();
    }
    r.sql += named.mid(at);
    return r;
}

// The four reads run once per partner; their order fixes the indexes prepare returns.
const QString* const kPartnerReads[] = {&StatementReadSql::openingLines, &StatementReadSql::openingPayments,
                                        &StatementReadSql::lines, &StatementReadSql::payments};

// The reads through sqlite3: every column of every row by its type's getter.
class SqliteReads {
public:
    explicit SqliteReads(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            sqliteFailed(m_db, "open");
    }
    ~SqliteReads()
    {
        for (sqlite3_stmt* st : m_stmts)
            sqlite3_finalize(st);
        sqlite3_close(m_db);
    }
    int prepare(const QString& named)
    {
        m_reads.push_back(positional(named, false));
        m_stmts.push_back(sqlitePrepare(m_db, m_reads.back().sql));
        // m_reads and m_stmts grow together, so the returned index finds both in run.
        return int(m_stmts.size()) - 1;
    }
    // Runs a read; returns the first column of the last row as text (the partners' numbers: every row's).
    void run(int i, const ReadValues& v, std::vector<QByteArray>* firstColumn = nullptr)
    {
        sqlite3_stmt* st = m_stmts[size_t(i)];
        const QStringList& names = m_reads[size_t(i)].names;
        for (int p = 0; p < names.size(); ++p) {
            const QByteArray* b = v.of(names[p]);
            // SQLITE_STATIC means the bytes are not copied, so v must stay unchanged until this
            // run's reset.
            sqlite3_bind_text(st, p + 1, b->constData(), int(b->size()), SQLITE_STATIC);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++m_rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: m_sink += sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: m_sink += qint64(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT: m_sink += sqlite3_column_bytes(st, c) + *sqlite3_column_text(st, c); break;
                default: break;
                }
            if (firstColumn)
                firstColumn->emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        if (rc != SQLITE_DONE)
            sqliteFailed(m_db, "read");
        sqlite3_reset(st);
    }
    qint64 sink() const { return m_sink; }
    qint64 rows() const { return m_rows; }

private:
    sqlite3* m_db = nullptr;
    std::vector<Read> m_reads;
    std::vector<sqlite3_stmt*> m_stmts;
    qint64 m_sink = 0;
    qint64 m_rows = 0;
};

// The reads through libpq: each statement prepared on the server once, run
// with its values, every value of the result taken (numbers parsed).
class PgReads {
public:
    explicit PgReads(const PgTarget& t)
    {
        const QByteArray conn = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                    .arg(t.host).arg(t.port).arg(t.user, t.dbName).toUtf8();
        m_conn = PQconnectdb(conn.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw BenchError(QString::fromUtf8(PQerrorMessage(m_conn)));
    }
    ~PgReads() { PQfinish(m_conn); }
    int prepare(const QString& named)
    {
        m_reads.push_back(positional(named, true));
        // Server-side names are "r" plus the new count, so index 0 is "r1"; run rebuilds the name
        // as i + 1 and must keep the same rule.
        const QByteArray name = QByteArray("r") + QByteArray::number(m_reads.size());
        PGresult* r = PQprepare(m_conn, name.constData(), m_reads.back().sql.toUtf8().constData(), 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw BenchError(QString::fromUtf8(PQerrorMessage(m_conn)));
        return int(m_reads.size()) - 1;
    }
    void run(int i, const ReadValues& v, std::vector<QByteArray>* firstColumn = nullptr)
    {
        const QStringList& names = m_reads[size_t(i)].names;
        // libpq takes parameters as text; each pointer refers to bytes held in v.
        const char* values[8];
        for (int p = 0; p < names.size(); ++p)
            values[p] = v.of(names[p])->constData();
        const QByteArray name = QByteArray("r") + QByteArray::number(i + 1);
        PGresult* r = PQexecPrepared(m_conn, name.constData(), int(names.size()), values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            PQclear(r);
            throw BenchError(QString::fromUtf8(PQerrorMessage(m_conn)));
        }
        const int rows = PQntuples(r), columns = PQnfields(r);
        m_rows += rows;
        std::vector<bool> number(static_cast<size_t>(columns), false);
        for (int c = 0; c < columns; ++c) {
            const Oid type = PQftype(r, c);
            // Columns of these type identifiers are parsed with strtod and truncated, as
            // SqliteReads adds numbers; every other column adds its length plus its first byte.
            number[size_t(c)] = type == 20 || type == 21 || type == 23 || type == 700 || type == 701 || type == 1700;
        }
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(r, row, c))
                    continue;
                const char* text = PQgetvalue(r, row, c);
                m_sink += number[size_t(c)] ? qint64(std::strtod(text, nullptr)) : PQgetlength(r, row, c) + *text;
            }
            if (firstColumn)
                firstColumn->emplace_back(PQgetvalue(r, row, 0));
        }
        PQclear(r);
    }
    qint64 sink() const { return m_sink; }
    qint64 rows() const { return m_rows; }

private:
    PGconn* m_conn = nullptr;
    std::vector<Read> m_reads;
    qint64 m_sink = 0;
    qint64 m_rows = 0;
};

template <typename Reads>
void readStatements(Reads& reads, bool all, int months)
{
    const QString day = QStringLiteral("yyyy-MM-dd 00:00:00");
    // Bound to every read: the largest partner, midnight of the period's first day, the day-end
    // parameter of kStatementEnd, and the payable text for bz.
    ReadValues v{largestPartner().toUtf8(), statementStart(months).toString(day).toUtf8(),
                 Db::dayEndParam(kStatementEnd).toString().toUtf8(), StatementText::payable.toUtf8()};
    std::vector<int> perPartner;
    for (const QString* sql : kPartnerReads)
        perPartner.push_back(reads.prepare(*sql));
    // Without all, only the largest partner's four reads run, then the phone read; with all, the
    // partners read lists every partner and the four reads run for each.
    if (!all) {
        for (int i : perPartner)
            reads.run(i, v);
        reads.run(reads.prepare(StatementReadSql::phone), v);
        return;
    }
    std::vector<QByteArray> partners;
    reads.run(reads.prepare(StatementReadSql::partners), v, &partners);
    for (QByteArray& number : partners) {
        v.number = std::move(number);
        for (int i : perPartner)
            reads.run(i, v);
    }
}

} // namespace

int statementAnchor(const QString& business, bool postgres, const QString& localFile, bool all, int months)
{
    sqlite3* local = nullptr;
    // Opened read-write because the held rows are written back into this same file.
    if (sqlite3_open_v2(QFile::encodeName(localFile).constData(), &local, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        sqliteFailed(local, "open");
    // Waits up to 5000 ms for a lock instead of failing at once.
    sqlite3_busy_timeout(local, 5000);
    sqliteExec(local, "PRAGMA synchronous=NORMAL");
    // The rows the program wrote at its last build, which this one writes again.
    const std::vector<Values> lines = heldRows(local, "x_cwmxb", kLineColumns);
    const std::vector<Values> summaries = heldRows(local, "x_cwhzb", kSummaryColumns);
    // Both tables must already hold rows, which only an earlier build by the program leaves.
    if (lines.empty() || summaries.empty())
        throw BenchError(QStringLiteral("no statement in %1: the program builds it first").arg(localFile));
    std::unique_ptr<SqliteReads> sqliteReads;
    std::unique_ptr<PgReads> pgReads;
    // The read connection is opened and the held rows loaded before the timer starts, so neither
    // is measured.
    if (postgres)
        pgReads = std::make_unique<PgReads>(pgTarget(business));
    else
        sqliteReads = std::make_unique<SqliteReads>(business);

    QElapsedTimer t;
    t.start();
    if (postgres)
        readStatements(*pgReads, all, months);
    else
        readStatements(*sqliteReads, all, months);
    // The deletes and both inserts share one transaction, so the commit's cost is within ms.
    sqliteExec(local, "BEGIN");
    sqliteExec(local, "delete from x_cwmxb");
    sqliteExec(local, "delete from x_cwhzb");
    {
        Stmt line(sqlitePrepare(local, insertOf("x_cwmxb", kLineColumns)), sqlite3_finalize);
        Stmt summary(sqlitePrepare(local, insertOf("x_cwhzb", kSummaryColumns)), sqlite3_finalize);
        insertAll(local, line.get(), lines);
        insertAll(local, summary.get(), summaries);
    }
    sqliteExec(local, "COMMIT");
    const double ms = double(t.nsecsElapsed()) / 1e6;

    // Frees every duplicated value from heldRows; reached only when nothing above threw.
    for (const auto* rows : {&lines, &summaries})
        for (const Values& row : *rows)
            for (sqlite3_value* v : row)
                sqlite3_value_free(v);
    sqlite3_close(local);
    // The rows read, to set against the program's.
    std::printf("rows=%lld\nsink=%lld\nms=%.3f\n", static_cast<long long>(postgres ? pgReads->rows() : sqliteReads->rows()),
                static_cast<long long>(postgres ? pgReads->sink() : sqliteReads->sink()), ms);
    return 0;
}
