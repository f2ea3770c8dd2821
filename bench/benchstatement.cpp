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
    RowBatch(const QSqlDatabase& db, QString head, int columns) : m_db(db), m_head(std::move(head)), m_columns(columns) {}
    ~RowBatch() = default;

    void add(const QVariantList& row)
    {
        m_values += row;
        if (m_values.size() >= m_columns * kRows)
            flush();
    }

    void flush()
    {
        const int rows = int(m_values.size()) / m_columns;
        if (rows == 0)
            return;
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

QString partnerNumber(int index) { return QStringLiteral("G%1").arg(index + 1, 6, 10, QLatin1Char('0')); }

// The first companies get most of the rows: the first about 1 % of them.
int skewedPartner(QRandomGenerator& rng, int partners)
{
    return std::min(partners - 1, int(partners * std::pow(rng.generateDouble(), 1.5)));
}

QString randomDay(QRandomGenerator& rng)
{
    return kFirstDay.addDays(rng.bounded(kDays)).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

void fillStatements(const QSqlDatabase& db, const StatementBenchSize& n)
{
    QRandomGenerator rng(20261218);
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
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select (select count(*) from h_hzgsmcb), (select count(*) from h_ddzcmxb), "
                                 "(select count(*) from dd_hkb), (select max(version) from velnaro_schema)"))
        && q.next() && q.value(0).toInt() == n.partners && q.value(1).toInt() == n.lines
        && q.value(2).toInt() == n.payments && q.value(3).toInt() == schema::kVersion;
}

QString literal(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

// A statement of the reader with its named values written in.
QString written(const QString& sql, const QString& number, int months)
{
    const QString day = QStringLiteral("yyyy-MM-dd 00:00:00");
    const std::pair<const char*, QString> values[] = {
        {"zcgsbh", literal(number)}, {"khbh", literal(number)}, {"gsbh", literal(number)},
        {"rq0", literal(statementStart(months).toString(day))}, {"rq1", literal(kStatementEnd.addDays(1).toString(day))},
        {"bz", literal(QStringLiteral("应付款"))}};
    QString out = sql;
    for (const auto& [name, value] : values)
        out.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(QString::fromLatin1(name))), value);
    return out + QStringLiteral(";\n");
}

} // namespace

StatementBenchSize statementBenchSize(bool quick)
{
    return quick ? StatementBenchSize{100, 100000, 10000} : StatementBenchSize{1000, 1000000, 100000};
}

QString largestPartner() { return partnerNumber(0); }

void makeSqliteStatements(const QString& path, const StatementBenchSize& n)
{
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

QString statementScript(bool single, int partners, int months)
{
    const QStringList reads{StatementReadSql::openingLines, StatementReadSql::openingPayments, StatementReadSql::lines,
                            StatementReadSql::payments};
    QString script;
    if (single) {
        for (const QString& sql : reads)
            script += written(sql, largestPartner(), months);
        return script + written(StatementReadSql::phone, largestPartner(), months);
    }
    script += written(StatementReadSql::partners, {}, months);
    for (int i = 0; i < partners; ++i)
        for (const QString& sql : reads)
            script += written(sql, partnerNumber(i), months);
    return script;
}

namespace {

// Every row of table as the values of an insert, literals written by the engine.
// The columns the program leaves to their default stay out.
struct TableRows {
    QString columns;
    std::vector<std::pair<QString, QString>> rows; // company, the row's values
};

TableRows rowLiterals(const QSqlDatabase& local, const QString& table, const QStringList& unwritten)
{
    QSqlQuery q(local);
    if (!q.exec(QStringLiteral("select * from %1 limit 0").arg(table)))
        throw BenchError(q.lastError().text());
    QStringList columns, quoted;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        if (!unwritten.contains(r.fieldName(i), Qt::CaseInsensitive))
            columns << r.fieldName(i);
    for (const QString& c : columns)
        quoted << QStringLiteral("quote(%1)").arg(c);
    TableRows out{columns.join(QLatin1Char(',')), {}};
    if (!q.exec(QStringLiteral("select khbh, '(' || %1 || ')' from %2 order by iid").arg(quoted.join(QStringLiteral("||','||")), table)))
        throw BenchError(q.lastError().text());
    while (q.next())
        out.rows.emplace_back(q.value(0).toString(), q.value(1).toString());
    return out;
}

} // namespace

QString statementInsertScript(const QSqlDatabase& local)
{
    QString script = QStringLiteral("PRAGMA synchronous=NORMAL;\nBEGIN;\ndelete from x_cwmxb ;\ndelete from x_cwhzb ;\n");
    // As the program writes them: a company's lines in whole batches, the rest one at a time.
    const TableRows lines = rowLiterals(local, QStringLiteral("x_cwmxb"), {QStringLiteral("iid"), QStringLiteral("zdjh")});
    const size_t per = size_t(StatementWriter::kRowsPerInsert);
    for (size_t at = 0; at < lines.rows.size();) {
        size_t end = at;
        while (end < lines.rows.size() && lines.rows[end].first == lines.rows[at].first)
            ++end;
        for (; end - at >= per; at += per) {
            QStringList values;
            for (size_t i = at; i < at + per; ++i)
                values << lines.rows[i].second;
            script += QStringLiteral("insert into x_cwmxb(%1) values %2;\n").arg(lines.columns, values.join(QLatin1Char(',')));
        }
        for (; at < end; ++at)
            script += QStringLiteral("insert into x_cwmxb(%1) values %2;\n").arg(lines.columns, lines.rows[at].second);
    }
    const TableRows summaries = rowLiterals(local, QStringLiteral("x_cwhzb"), {QStringLiteral("iid")});
    for (const auto& [company, values] : summaries.rows)
        script += QStringLiteral("insert into x_cwhzb(%1) values %2;\n").arg(summaries.columns, values);
    return script + QStringLiteral("COMMIT;\n");
}

int runSqliteScripts(int argc, char** argv)
{
    double ms = 0;
    qint64 bytes = 0;
    for (int a = 3; a + 1 < argc; a += 2) {
        QFile f(QString::fromLocal8Bit(argv[a + 1]));
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray sql = f.readAll();
        sqlite3* db = nullptr;
        if (sqlite3_open(argv[a], &db) != SQLITE_OK)
            return 1;
        QElapsedTimer t;
        t.start();
        const char* at = sql.constData();
        while (at && *at) {
            sqlite3_stmt* st = nullptr;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(db, at, -1, &st, &tail) != SQLITE_OK) {
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
                return 1;
            }
            at = tail;
            if (!st)
                continue;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    sqlite3_column_text(st, c);
                    bytes += sqlite3_column_bytes(st, c);
                }
            if (rc != SQLITE_DONE) {
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
                return 1;
            }
            sqlite3_finalize(st);
        }
        ms += double(t.nsecsElapsed()) / 1e6;
        sqlite3_close(db);
    }
    std::printf("bytes=%lld\nms=%.3f\n", static_cast<long long>(bytes), ms);
    return 0;
}
