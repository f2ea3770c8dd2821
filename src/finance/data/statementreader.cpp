#include "finance/data/statementreader.h"
#include <functional>

namespace {

qint64 integerAt(SqlQuery& q, int column)
{
    const QVariant v = q.raw().value(column);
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
double openingSum(SqlQuery& q, SqlQuery& odd, const std::function<void(SqlQuery&)>& bind)
{
    MoneySum s;
    if (!q.next())
        return 0;
    s.addUnits(integerAt(q, 0), 100000000);
    s.addUnits(integerAt(q, 1));
    if (integerAt(q, 2) > 0) {
        bind(odd);
        odd.exec();
        while (odd.next())
            s.add(Db::toNumber(odd.raw().value(0)), integerAt(odd, 1));
    }
    return s.value();
}

} // namespace

StatementReader::StatementReader(const QSqlDatabase& business)
    : m_db(business),
      m_openingLines(business, StatementReadSql::openingLines),
      m_openingLinesOdd(business, StatementReadSql::openingLinesOdd),
      m_openingPayments(business, StatementReadSql::openingPayments),
      m_openingPaymentsOdd(business, StatementReadSql::openingPaymentsOdd),
      m_lines(business, StatementReadSql::lines),
      m_payments(business, StatementReadSql::payments)
{
    m_lines.raw().setForwardOnly(true);
    m_payments.raw().setForwardOnly(true);
}

void StatementReader::read(const QString& number, const QDate& start, const QDate& end, StatementInput& in)
{
    const auto linesBefore = [&](SqlQuery& q) {
        q.bind(QStringLiteral("zcgsbh"), number).bind(QStringLiteral("rq0"), start);
    };
    const auto paymentsBefore = [&](SqlQuery& q) {
        q.bind(QStringLiteral("khbh"), number)
            .bind(QStringLiteral("rq0"), start)
            .bind(QStringLiteral("bz"), StatementText::payable);
    };
    linesBefore(m_openingLines);
    m_openingLines.exec();
    in.openingPurchases = openingSum(m_openingLines, m_openingLinesOdd, linesBefore);
    paymentsBefore(m_openingPayments);
    m_openingPayments.exec();
    in.openingPayments = openingSum(m_openingPayments, m_openingPaymentsOdd, paymentsBefore);

    const QVariant lastSecond = Db::dayEndParam(end);
    in.lines.clear();
    if (start <= end) {
        m_lines.bind(QStringLiteral("zcgsbh"), number)
            .bind(QStringLiteral("rq0"), start)
            .bind(QStringLiteral("rq1"), lastSecond)
            .exec();
        const SqlQuery& q = m_lines;
        while (m_lines.next()) {
            StatementExpense l;
            l.id = q.value(0).toLongLong();
            l.date = Db::toDateTime(q.value(1));
            l.orderNo = q.value(2).toString();
            l.item = q.value(3).toString();
            l.quantity = Db::toNumber(q.value(4));
            l.price = Db::toNumber(q.value(5));
            l.amount = Db::toNumber(q.value(6));
            l.remark = q.value(7).toString();
            in.lines.push_back(std::move(l));
        }
    }

    in.payments.clear();
    if (start <= end) {
        m_payments.bind(QStringLiteral("khbh"), number)
            .bind(QStringLiteral("bz"), StatementText::payable)
            .bind(QStringLiteral("rq0"), start)
            .bind(QStringLiteral("rq1"), lastSecond)
            .exec();
        const SqlQuery& q = m_payments;
        while (m_payments.next()) {
            StatementPayment p;
            p.id = q.value(0).toLongLong();
            p.paymentNo = q.value(1).toString();
            p.date = Db::toDateTime(q.value(2));
            p.amount = Db::toNumber(q.value(3));
            p.summary = q.value(4).toString();
            p.remark = q.value(5).toString();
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
    SqlQuery q(m_db, StatementReadSql::partners);
    q.raw().setForwardOnly(true);
    q.exec();
    std::vector<StatementPartner> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}
