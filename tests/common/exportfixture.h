#pragma once
// The grid both export tests write: texts that every format has to escape,
// NULLs, integers outside 16 bits, a hidden column, a column whose field the
// query lacks and a footer row.
#include "platform/listgrid.h"
#include <QDateTime>
#include <memory>

namespace exportfixture {

inline QString longText()
{
    return QString(200, QChar(0x559C));   // 400 GBK bytes: more than a LABEL holds
}

inline QStringList names()
{
    return {QStringLiteral("鲜花布置"), QStringLiteral("say \"hi\""), QStringLiteral("a,b"),
            QStringLiteral("tab\there"), QStringLiteral("<&>"), QStringLiteral("\\{}"), QString(),
            QStringLiteral("喜糖\U0001F36C"), QStringLiteral("it's ￥5"), QStringLiteral(" 前后空格 "), longText()};
}

inline ListGridSpec spec()
{
    ListGridSpec s;
    s.name = QStringLiteral("dbgrid1");
    s.columns = {GridColumn(QStringLiteral("mc"), QStringLiteral("名称"), 160).footerLabel(QStringLiteral("合计：")),
                 GridColumn(QStringLiteral("iid"), QStringLiteral("序号"), 50),
                 GridColumn(QStringLiteral("bz"), QStringLiteral("备注"), 80).hidden(),
                 GridColumn(QStringLiteral("je"), QStringLiteral("金额"), 80).sum(),
                 GridColumn(QStringLiteral("sl"), QStringLiteral("数量"), 60),
                 GridColumn(QStringLiteral("rq"), QStringLiteral("日期"), 120).date(),
                 GridColumn(QStringLiteral("nosuch"), QStringLiteral("缺失"), 40)};
    return s;
}

// Row i (0-based) of the rows; the NULLs fall on different rows per column.
inline GridRows rows(int count)
{
    GridRows r;
    r.fields = {QStringLiteral("mc"), QStringLiteral("iid"), QStringLiteral("bz"), QStringLiteral("je"),
                QStringLiteral("sl"), QStringLiteral("rq")};
    r.types = {QMetaType(QMetaType::QString), QMetaType(QMetaType::LongLong), QMetaType(QMetaType::QString),
               QMetaType(QMetaType::Double), QMetaType(QMetaType::LongLong), QMetaType(QMetaType::QDateTime)};
    const QStringList n = names();
    for (int i = 0; i < count; ++i) {
        const QString name = n.at(i % n.size());
        const QVariant je = i % 7 == 3 ? QVariant() : QVariant(double(i % 50) * 10.25 + 0.5);
        QVariant sl = QVariant(qint64(i));
        if (i % 13 == 5)
            sl = QVariant(QMetaType(QMetaType::LongLong));
        else if (i % 10 == 1)
            sl = qint64(70000 + i);
        else if (i % 10 == 2)
            sl = qint64(-3);
        const QDateTime rq(QDate(2024, 5, 1).addDays(i), i % 2 ? QTime(14, 30) : QTime(0, 0));
        r.rows.push_back({name.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(name), qint64(1000 + i),
                          QStringLiteral("隐藏%1").arg(i), je, sl, rq});
    }
    return r;
}

inline std::unique_ptr<ListGrid> grid(int count)
{
    auto g = std::make_unique<ListGrid>(spec());
    g->resize(900, 400);
    g->load(rows(count));
    return g;
}

} // namespace exportfixture
