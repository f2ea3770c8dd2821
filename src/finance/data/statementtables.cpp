#include "finance/data/statementtables.h"

namespace {

const QString kInsertLineSql = QStringLiteral(
    "insert into x_cwmxb(khbh,khmc,drq,strdrq,djh,spmc,xhgg,dw,sl,dj,je,yfkje,qkje,ye,bzsm,ksrq,jsrq,pxdrq)"
    " values(:khbh,:khmc,:drq,:strdrq,:djh,:spmc,:xhgg,:dw,:sl,:dj,:je,:yfkje,:qkje,:ye,:bzsm,:ksrq,:jsrq,:pxdrq)");
const QString kInsertSummarySql = QStringLiteral(
    "insert into x_cwhzb(khbh,khmc,lxr,lxdh,czhm,ksrq,jsrq,sqje,sqye,bqxsje,bqfkje,bqjyje,ye,dzrq,zdr,zdjh,bzsm)"
    " values(:khbh,:khmc,:lxr,:lxdh,:czhm,:ksrq,:jsrq,:sqje,:sqye,:bqxsje,:bqfkje,:bqjyje,:ye,:dzrq,:zdr,:zdjh,:bzsm)");

QVariant amount(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

void deleteAll(const QSqlDatabase& local)
{
    execSql(local, QStringLiteral("delete from x_cwmxb "));
    execSql(local, QStringLiteral("delete from x_cwhzb "));
}

} // namespace

StatementWriter::StatementWriter(const QSqlDatabase& local)
    : m_tx(local), m_line(local, kInsertLineSql), m_summary(local, kInsertSummarySql)
{
    deleteAll(local);
}

StatementWriter::~StatementWriter() = default;

void StatementWriter::add(const Statement& s)
{
    // Every row carries the period, and a dated row sorts by its own date:
    // each date is converted once.
    const QVariant ksrq = Db::dateParam(s.summary.ksrq);
    const QVariant jsrq = Db::dateParam(s.summary.jsrq);
    QDateTime lastKey;
    QVariant lastKeyParam;
    for (const StatementRow& r : s.rows) {
        const QVariant drq = r.drq.isValid() ? Db::dateParam(r.drq) : QVariant();
        if (r.pxdrq == r.drq) {
            lastKeyParam = drq;
            lastKey = r.pxdrq;
        } else if (r.pxdrq != lastKey || !lastKeyParam.isValid()) {
            lastKeyParam = Db::dateParam(r.pxdrq);
            lastKey = r.pxdrq;
        }
        m_line.bind(QStringLiteral("khbh"), r.khbh)
            .bind(QStringLiteral("khmc"), r.khmc)
            .bind(QStringLiteral("drq"), drq)
            .bind(QStringLiteral("strdrq"), r.strdrq)
            .bind(QStringLiteral("djh"), r.djh)
            .bind(QStringLiteral("spmc"), r.spmc)
            .bind(QStringLiteral("xhgg"), r.xhgg)
            .bind(QStringLiteral("dw"), r.dw)
            .bind(QStringLiteral("sl"), amount(r.sl))
            .bind(QStringLiteral("dj"), amount(r.dj))
            .bind(QStringLiteral("je"), amount(r.je))
            .bind(QStringLiteral("yfkje"), amount(r.yfkje))
            .bind(QStringLiteral("qkje"), amount(r.qkje))
            .bind(QStringLiteral("ye"), amount(r.ye))
            .bind(QStringLiteral("bzsm"), r.bzsm)
            .bind(QStringLiteral("ksrq"), ksrq)
            .bind(QStringLiteral("jsrq"), jsrq)
            .bind(QStringLiteral("pxdrq"), lastKeyParam)
            .exec();
    }
    const StatementSummary& h = s.summary;
    m_summary.bind(QStringLiteral("khbh"), h.khbh)
        .bind(QStringLiteral("khmc"), h.khmc)
        .bind(QStringLiteral("lxr"), h.lxr)
        .bind(QStringLiteral("lxdh"), h.lxdh)
        .bind(QStringLiteral("czhm"), h.czhm)
        .bind(QStringLiteral("ksrq"), ksrq)
        .bind(QStringLiteral("jsrq"), jsrq)
        .bind(QStringLiteral("sqje"), h.sqje)
        .bind(QStringLiteral("sqye"), amount(h.sqye))
        .bind(QStringLiteral("bqxsje"), h.bqxsje)
        .bind(QStringLiteral("bqfkje"), h.bqfkje)
        .bind(QStringLiteral("bqjyje"), h.bqjyje)
        .bind(QStringLiteral("ye"), amount(h.ye))
        .bind(QStringLiteral("dzrq"), h.dzrq)
        .bind(QStringLiteral("zdr"), h.zdr)
        .bind(QStringLiteral("zdjh"), h.zdjh)
        .bind(QStringLiteral("bzsm"), h.bzsm)
        .exec();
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

QString StatementSummarySql(StatementFilter filter, std::vector<std::pair<QString, QVariant>>* binds)
{
    binds->clear();
    switch (filter) {
    case StatementFilter::All:
        break;
    case StatementFilter::Owing:
        binds->emplace_back(QStringLiteral(":t0"), 0);
        return QStringLiteral("select * from x_cwhzb where bqjyje> :t0  order by iid ");
    case StatementFilter::Settled:
        binds->emplace_back(QStringLiteral(":t0"), 0);
        return QStringLiteral("select * from x_cwhzb where bqjyje<= :t0  order by iid ");
    }
    return QStringLiteral("select * from x_cwhzb    order by iid ");
}
