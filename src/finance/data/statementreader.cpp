#include "finance/data/statementreader.h"

namespace {

// The three parts of an opening sum (hundred millions of ten-thousandths,
// the ten-thousandths below, the amounts of more decimals) as one amount.
double openingSum(SqlQuery& q)
{
    MoneySum s;
    if (!q.next())
        return 0;
    const auto units = [&](int column, qint64 times) {
        const QVariant v = q.raw().value(column);
        if (v.isNull())
            return;
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            throw DbError(QStringLiteral("无法读取期初金额的合计：%1").arg(v.toString()));
        s.addUnits(n, times);
    };
    units(0, 100000000);
    units(1, 1);
    const QVariant rest = q.raw().value(2);
    if (!rest.isNull())
        s.add(Db::toNumber(rest));
    return s.value();
}

} // namespace

StatementReader::StatementReader(const QSqlDatabase& business)
    : m_db(business),
      m_openingLines(business, StatementReadSql::openingLines),
      m_openingPayments(business, StatementReadSql::openingPayments),
      m_lines(business, StatementReadSql::lines),
      m_payments(business, StatementReadSql::payments)
{
    m_lines.raw().setForwardOnly(true);
    m_payments.raw().setForwardOnly(true);
}

void StatementReader::read(const QString& number, const QDate& start, const QDate& end, StatementInput& in)
{
    m_openingLines.bind(QStringLiteral("zcgsbh"), number).bind(QStringLiteral("rq0"), start).exec();
    in.openingPurchases = openingSum(m_openingLines);
    m_openingPayments.bind(QStringLiteral("khbh"), number)
        .bind(QStringLiteral("rq0"), start)
        .bind(QStringLiteral("bz"), StatementText::payable)
        .exec();
    in.openingPayments = openingSum(m_openingPayments);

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
