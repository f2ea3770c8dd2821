#include "benchstatement.h"
#include "data/db.h"
#include "data/schema.h"
#include "finance/data/statementreader.h"
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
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
QString written(const QString& sql, const QString& number)
{
    const QString day = QStringLiteral("yyyy-MM-dd 00:00:00");
    const std::pair<const char*, QString> values[] = {
        {"zcgsbh", literal(number)}, {"khbh", literal(number)}, {"gsbh", literal(number)},
        {"rq0", literal(kStatementStart.toString(day))}, {"rq1", literal(kStatementEnd.addDays(1).toString(day))},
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

QString statementScript(bool single, int partners)
{
    const QStringList reads{StatementReadSql::openingLines, StatementReadSql::openingPayments, StatementReadSql::lines,
                            StatementReadSql::payments};
    QString script;
    if (single) {
        for (const QString& sql : reads)
            script += written(sql, largestPartner());
        return script + written(StatementReadSql::phone, largestPartner());
    }
    script += written(StatementReadSql::partners, {});
    for (int i = 0; i < partners; ++i)
        for (const QString& sql : reads)
            script += written(sql, partnerNumber(i));
    return script;
}
