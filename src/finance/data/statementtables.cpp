#include "finance/data/statementtables.h"
#include <QSqlError>
#include <QStringList>
#include <iterator>

namespace {

const char* const kLineColumns[] = {"khbh", "khmc", "drq", "strdrq", "djh", "spmc", "xhgg", "dw", "sl",
                                    "dj", "je", "yfkje", "qkje", "ye", "bzsm", "ksrq", "jsrq", "pxdrq"};
const char* const kSummaryColumns[] = {"khbh", "khmc", "lxr", "lxdh", "czhm", "ksrq", "jsrq", "sqje", "sqye",
                                       "bqxsje", "bqfkje", "bqjyje", "ye", "dzrq", "zdr", "zdjh", "bzsm"};
constexpr int kLineWidth = int(std::size(kLineColumns));
constexpr int kSummaryWidth = int(std::size(kSummaryColumns));

// An insert of rows rows into table, with positional parameters.
template <size_t N>
QString insertSql(const char* table, const char* const (&columns)[N], int rows)
{
    QStringList names;
    for (const char* c : columns)
        names << QLatin1String(c);
    const QString one = QLatin1Char('(') + QStringList(int(N), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("insert into %1(%2) values ").arg(QLatin1String(table), names.join(QLatin1Char(',')))
        + QStringList(rows, one).join(QLatin1Char(','));
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw Db::errorOf(db, q.lastError(), sql);
    return q;
}

void run(const QSqlDatabase& db, QSqlQuery& q)
{
    if (!q.exec())
        throw Db::errorOf(db, q.lastError(), q.lastQuery());
}

QVariant amount(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

// Text binds as the statements bind it: a null string as empty text.
QVariant text(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

void digits(char16_t*& at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char16_t(u'0' + value % 10);
    at += width;
}

// The stored text of a date and time, as Db::dateParam gives it (invalid:
// empty text), from its numbers rather than a format read for every row.
QVariant storedDate(const QDateTime& dt)
{
    if (!dt.isValid())
        return QStringLiteral("");
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 1000 || d.year() > 9999)
        return Db::dateParam(dt);
    QString s(19, Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(s.data());
    digits(at, d.year(), 4);
    *at++ = u'-';
    digits(at, d.month(), 2);
    *at++ = u'-';
    digits(at, d.day(), 2);
    *at++ = u' ';
    digits(at, t.hour(), 2);
    *at++ = u':';
    digits(at, t.minute(), 2);
    *at++ = u':';
    digits(at, t.second(), 2);
    return s;
}

QVariant storedDate(const QDate& d)
{
    return d.isValid() ? storedDate(QDateTime(d, QTime(0, 0), Qt::UTC)) : QVariant(QStringLiteral(""));
}

void deleteAll(const QSqlDatabase& local)
{
    execSql(local, QStringLiteral("delete from x_cwmxb "));
    execSql(local, QStringLiteral("delete from x_cwhzb "));
}

} // namespace

StatementWriter::StatementWriter(const QSqlDatabase& local)
    : m_db(local),
      m_tx(local),
      m_lines(prepared(local, insertSql("x_cwmxb", kLineColumns, kRowsPerInsert))),
      m_line(prepared(local, insertSql("x_cwmxb", kLineColumns, 1))),
      m_summary(prepared(local, insertSql("x_cwhzb", kSummaryColumns, 1)))
{
    deleteAll(local);
    m_pending.reserve(size_t(kLineWidth * kRowsPerInsert));
}

StatementWriter::~StatementWriter() = default;

void StatementWriter::add(const Statement& s)
{
    // Every row carries the period, and most rows sort by their own date:
    // each date is turned into text once.
    const QVariant ksrq = storedDate(s.summary.ksrq);
    const QVariant jsrq = storedDate(s.summary.jsrq);
    const QVariant khbh = text(s.summary.khbh);
    QDateTime lastKey;
    QVariant lastKeyParam;
    for (const StatementRow& r : s.rows) {
        const QVariant drq = r.drq.isValid() ? storedDate(r.drq) : QVariant();
        if (r.pxdrq == r.drq) {
            lastKeyParam = drq;
            lastKey = r.pxdrq;
        } else if (r.pxdrq != lastKey || !lastKeyParam.isValid()) {
            lastKeyParam = storedDate(r.pxdrq);
            lastKey = r.pxdrq;
        }
        const QVariant row[kLineWidth] = {r.khbh == s.summary.khbh ? khbh : text(r.khbh), text(r.khmc), drq,
                                          text(r.strdrq), text(r.djh), text(r.spmc), text(r.xhgg), text(r.dw),
                                          amount(r.sl), amount(r.dj), amount(r.je), amount(r.yfkje), amount(r.qkje),
                                          amount(r.ye), text(r.bzsm), r.ksrq == s.summary.ksrq ? ksrq : storedDate(r.ksrq),
                                          r.jsrq == s.summary.jsrq ? jsrq : storedDate(r.jsrq), lastKeyParam};
        for (const QVariant& v : row)
            m_pending.push_back(v);
        if (m_pending.size() == size_t(kLineWidth * kRowsPerInsert))
            flushLines();
    }
    // A company's rows are written when add returns: a row refused fails its own company.
    flushLines();
    const StatementSummary& h = s.summary;
    const QVariant summary[kSummaryWidth] = {khbh, text(h.khmc), text(h.lxr), text(h.lxdh), text(h.czhm), ksrq, jsrq,
                                             h.sqje, amount(h.sqye), h.bqxsje, h.bqfkje, h.bqjyje, amount(h.ye),
                                             storedDate(h.dzrq), text(h.zdr), text(h.zdjh), text(h.bzsm)};
    for (int i = 0; i < kSummaryWidth; ++i)
        m_summary.bindValue(i, summary[i]);
    run(m_db, m_summary);
}

// Whole batches of rows go in one statement each, the rest one by one.
void StatementWriter::flushLines()
{
    const size_t rows = m_pending.size() / kLineWidth;
    if (rows == size_t(kRowsPerInsert)) {
        for (size_t i = 0; i < m_pending.size(); ++i)
            m_lines.bindValue(int(i), m_pending[i]);
        run(m_db, m_lines);
    } else {
        for (size_t r = 0; r < rows; ++r) {
            for (int i = 0; i < kLineWidth; ++i)
                m_line.bindValue(i, m_pending[r * kLineWidth + size_t(i)]);
            run(m_db, m_line);
        }
    }
    m_pending.clear();
}

void StatementWriter::commit()
{
    m_tx.commit();
}

void DeleteStatements(const QSqlDatabase& local)
{
    Transaction tx(local);
    deleteAll(local);
    tx.commit();
}

int StatementCompanyCount(const QSqlDatabase& local)
{
    return scalar(local, QStringLiteral("select count(*) as expr1001  from x_cwhzb   ")).toInt();
}

BoundSql StatementSummaryQuery(StatementFilter filter)
{
    switch (filter) {
    case StatementFilter::All:
        break;
    case StatementFilter::Owing:
        return {QStringLiteral("select * from x_cwhzb where bqjyje> :t0  order by iid "), {{QStringLiteral(":t0"), 0}}};
    case StatementFilter::Settled:
        return {QStringLiteral("select * from x_cwhzb where bqjyje<= :t0  order by iid "), {{QStringLiteral(":t0"), 0}}};
    }
    return {QStringLiteral("select * from x_cwhzb    order by iid "), {}};
}

std::unique_ptr<GridRowSource> StatementSummaryRows(const QSqlDatabase& local, StatementFilter filter)
{
    return queryRowSource(local, StatementSummaryQuery(filter));
}

std::unique_ptr<GridRowSource> StatementLineRows(const QSqlDatabase& local, StatementLineOrder order)
{
    return queryRowSource(local, {order == StatementLineOrder::ByDate
                                      ? QStringLiteral("select * from x_cwmxb order by pxdrq,iid ")
                                      : QStringLiteral("select * from x_cwmxb order by iid "),
                                  {}});
}

std::unique_ptr<GridRowSource> StatementCompanyLineRows(const QSqlDatabase& local, const QString& khbh)
{
    return queryRowSource(local, {QStringLiteral("select * from x_cwmxb where khbh= :khbh  order by iid "),
                                  {{QStringLiteral(":khbh"), khbh}}});
}
