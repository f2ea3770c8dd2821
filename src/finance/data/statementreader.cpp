/*
 * Implements StatementReader by preparing its six per-company statements once in the constructor
 * and rerunning them in read for each company. Four of them go through the Query interface, which
 * hides whether SQLite's own engine reader or the PostgreSQL driver runs them and how each typed
 * value is taken from a column. Opening balances come from a two-part integer sum; only when that
 * sum counts odd amounts does a second grouped statement run, and MoneySum adds its values
 * exactly. phone and partners build their queries on each call.
 */
#include "finance/data/statementreader.h"
#include "data/sqliterows.h"
#include <functional>
#include <utility>

// The values a statement's rows read: as SqlQuery gives them on either backend.
class StatementReader::Query {
public:
    virtual ~Query() = default;
    // Returns the query itself so that binds chain, as read does.
    virtual Query& bind(const QString& name, const QVariant& value) = 0;
    virtual void exec() = 0;
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual double number(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual QDateTime dateTime(int column) const = 0;
};

namespace {

// A statement on one backend's query type, run and bound as it is.
template <typename Q>
class QueryOn : public StatementReader::Query {
public:
    // Forwards the constructor arguments unchanged to the wrapped backend query, so each subclass
    // passes its own database and statement.
    template <typename... Args>
    explicit QueryOn(Args&&... args) : m_q(std::forward<Args>(args)...) {}
    Query& bind(const QString& name, const QVariant& value) override
    {
        m_q.bind(name, value);
        return *this;
    }
    void exec() override { m_q.exec(); }
    bool next() override { return m_q.next(); }
    QVariant value(int column) const override { return m_q.value(column); }

protected:
    Q m_q;
};

// SQLite: the engine's own interface, each value taken by its type.
class EngineQuery final : public QueryOn<SqliteRowReader> {
public:
    EngineQuery(const QSqlDatabase& db, const QString& sql) : QueryOn(db, sql) {}
    QString text(int column) const override { return m_q.text(column); }
    double number(int column) const override { return m_q.number(column); }
    qint64 integer(int column) const override { return m_q.integer(column); }
    QDateTime dateTime(int column) const override { return m_q.dateTime(column); }
};

// PostgreSQL: the driver; a forward-only one holds one row at a time.
class DriverQuery final : public QueryOn<SqlQuery> {
public:
    // Forward-only is set on the driver query after it is built; the line and payment statements
    // pass true.
    DriverQuery(const QSqlDatabase& db, const QString& sql, bool forwardOnly) : QueryOn(db, sql)
    {
        m_q.raw().setForwardOnly(forwardOnly);
    }
    QString text(int column) const override { return m_q.value(column).toString(); }
    double number(int column) const override { return Db::toNumber(m_q.value(column)); }
    qint64 integer(int column) const override { return m_q.value(column).toLongLong(); }
    QDateTime dateTime(int column) const override { return Db::toDateTime(m_q.value(column)); }
};

// A statement of many rows is read forward only.
std::unique_ptr<StatementReader::Query> query(const QSqlDatabase& db, const QString& sql, bool manyRows)
{
    // On SQLite the manyRows flag has no effect, because the engine reader takes only the database
    // and the statement.
    if (Db::isPostgres(db))
        return std::make_unique<DriverQuery>(db, sql, manyRows);
    return std::make_unique<EngineQuery>(db, sql);
}

// NULL reads as 0, which is what a SQL sum over no matching rows gives. A value that does not
// convert to an integer throws DbError rather than quietly counting as 0.
qint64 integerOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("无法读取期初金额的合计：%1").arg(v.toString()));
    return n;
}

// An opening sum: the whole ten-thousandths in their two parts (hundred
// millions, the rest), then, when there are any, the amounts of more
// decimals each with its count, from the odd query (run here, with the
// sum's binds). MoneySum adds them as it adds a month's lines.
double openingSum(StatementReader::Query& q, SqlQuery& odd, const std::function<void(SqlQuery&)>& bind)
{
    MoneySum s;
    // With no result row the opening sum is 0, and the odd statement never runs.
    if (!q.next())
        return 0;
    // Column 0 is the hundred-millions part and is added back at that scale. For example,
    // 12345.6789 is 123456789 units: hi 1, lo 23456789.
    s.addUnits(integerOf(q.value(0)), 100000000);
    s.addUnits(integerOf(q.value(1)));
    // The odd statement is bound through the caller's lambda, so it uses exactly the same number
    // and start date as the sum it completes.
    if (integerOf(q.value(2)) > 0) {
        bind(odd);
        odd.exec();
        // Each distinct odd amount comes once, with how many times it occurs.
        while (odd.next())
            s.add(Db::toNumber(odd.raw().value(0)), integerOf(odd.raw().value(1)));
    }
    return s.value();
}

} // namespace

// The opening statements are not forward-only (manyRows false), while lines and payments are. The
// two odd statements are plain SqlQuery objects, prepared here even though they seldom run.
StatementReader::StatementReader(const QSqlDatabase& business)
    : m_db(business),
      m_openingLines(query(business, StatementReadSql::openingLines, false)),
      m_openingLinesOdd(business, StatementReadSql::openingLinesOdd),
      m_openingPayments(query(business, StatementReadSql::openingPayments, false)),
      m_openingPaymentsOdd(business, StatementReadSql::openingPaymentsOdd),
      m_lines(query(business, StatementReadSql::lines, true)),
      m_payments(query(business, StatementReadSql::payments, true))
{
}

StatementReader::~StatementReader() = default;

void StatementReader::read(const QString& number, const QDate& start, const QDate& end, StatementInput& in)
{
    // Both lambdas take auto& so one binding serves both the Query interface and the SqlQuery of
    // the odd statements.
    const auto linesBefore = [&](auto& q) {
        q.bind(QStringLiteral("zcgsbh"), number).bind(QStringLiteral("rq0"), start);
    };
    const auto paymentsBefore = [&](auto& q) {
        q.bind(QStringLiteral("khbh"), number)
            .bind(QStringLiteral("rq0"), start)
            .bind(QStringLiteral("bz"), StatementText::payable);
    };
    linesBefore(*m_openingLines);
    m_openingLines->exec();
    in.openingPurchases = openingSum(*m_openingLines, m_openingLinesOdd, linesBefore);
    paymentsBefore(*m_openingPayments);
    m_openingPayments->exec();
    in.openingPayments = openingSum(*m_openingPayments, m_openingPaymentsOdd, paymentsBefore);

    const QVariant lastSecond = Db::dayEndParam(end);
    // Both lists are cleared even when start is after end, so a reversed period yields no lines or
    // payments but still computes the opening sums.
    in.lines.clear();
    if (start <= end) {
        Query& q = *m_lines;
        q.bind(QStringLiteral("zcgsbh"), number)
            .bind(QStringLiteral("rq0"), start)
            .bind(QStringLiteral("rq1"), lastSecond)
            .exec();
        while (q.next()) {
            StatementExpense l;
            // Columns are read by position in the order the lines statement selects them: iid,
            // zcdrq, djh, zcxmmc, sl, dj, je, bzsm.
            l.id = q.integer(0);
            l.date = q.dateTime(1);
            l.orderNo = q.text(2);
            l.item = q.text(3);
            l.quantity = q.number(4);
            l.price = q.number(5);
            l.amount = q.number(6);
            l.remark = q.text(7);
            in.lines.push_back(std::move(l));
        }
    }

    in.payments.clear();
    if (start <= end) {
        Query& q = *m_payments;
        q.bind(QStringLiteral("khbh"), number)
            .bind(QStringLiteral("bz"), StatementText::payable)
            .bind(QStringLiteral("rq0"), start)
            .bind(QStringLiteral("rq1"), lastSecond)
            .exec();
        while (q.next()) {
            StatementPayment p;
            // Positions follow the payments select: iid, zddh, djrq, hkje, zy, bzsm; rows arrive
            // ordered by zddh, then iid.
            p.id = q.integer(0);
            p.paymentNo = q.text(1);
            p.date = q.dateTime(2);
            p.amount = q.number(3);
            p.summary = q.text(4);
            p.remark = q.text(5);
            in.payments.push_back(std::move(p));
        }
    }
}

QString StatementReader::phone(const QString& number)
{
    return scalar(m_db, StatementReadSql::phone, {{":gsbh", number}}).toString();
}

std::vector<StatementPartner> StatementReader::partners()
{
    // Read once front to back, so forward-only is enough; the pairs are number then name, in gsbh
    // order.
    SqlQuery q(m_db, StatementReadSql::partners);
    q.raw().setForwardOnly(true);
    q.exec();
    std::vector<StatementPartner> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}
